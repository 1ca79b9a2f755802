/*
 * Drives the Advanced Settings dialog through its named child controls, against a real Siftx
 * control and a scripted host that records message boxes. Before each case the settings location
 * is reset and its folder removed, so no root file or recent list carries over. Each case reads
 * its results back from the control, the dialog's fields and the ini files. Dialogs are rejected
 * at the end of each case.
 */
#include "pdftextctl/advanced_dialog.h"

#include "pdftextctl/thresholds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <memory>

#include "foundation/mru.h"
#include "foundation/settings_location.h"
#include "platform/ini/ini.h"
#include "testsupport/recording_text_library.h"
#include "testsupport/scripted_dialog_host.h"
#include "testsupport/test_support.h"

using pdftextctl::frmConvertPDFAdvancedDialog;
using pdftextctl::Siftx;
using pdftextctl::Threshold;

namespace {

// Looks up a child by type and object name. A missing control ends the run with a fatal message,
// since every check after it would use a null pointer.
template <typename T>
T* Child(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(name);
    if (found == nullptr) qFatal("no control %s", name);
    return found;
}

// Runs act on the file dialog once it is shown modally; act must close it.
void WhenFileDialogShows(const std::function<void(QFileDialog&)>& act) {
    // A modal file dialog blocks inside its own event loop, so act is queued before the click. It
    // re-queues itself until that dialog is the visible active modal widget.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            WhenFileDialogShows(act);
            return;
        }
        act(*dialog);
    });
}

std::string Text(QWidget& dialog, const char* box) { return Child<QLineEdit>(dialog, box)->text().toStdString(); }

}  // namespace

class AdvancedDialogTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    // Points XDG_CONFIG_HOME into the temporary folder, so the settings the dialog writes land
    // there.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    std::unique_ptr<Siftx> control;
    testsupport::ScriptedDialogHost host;

    std::string Root() const { return Siftx::RootSettingsIni(); }
    std::unique_ptr<frmConvertPDFAdvancedDialog> Open() {
        auto dialog = std::make_unique<frmConvertPDFAdvancedDialog>(*control, host);
        dialog->show();
        return dialog;
    }
    QPushButton* ApplyButton(QWidget& dialog) { return Child<QPushButton>(dialog, "cmdApply"); }

private slots:
    // Resets the settings location and removes the config folder so nothing carries over between
    // cases. A recording text library is in place while the control is built, and the host is
    // replaced to clear its recorded boxes.
    void init() {
        foundation::ResetSettingsLocationForTesting();
        std::filesystem::remove_all(folder / "config");
        pdftextctl::ScopedTextLibrary recording(std::make_shared<testsupport::RecordingTextLibrary>());
        control = std::make_unique<Siftx>();
        host = testsupport::ScriptedDialogHost();
    }
    void cleanup() { control.reset(); }

    // A fresh dialog is opened for each box and then rejected, so every single edit is seen to
    // enable an Apply button that starts disabled.
    void showsTheControlWithApplyDisabledAndAnyEditEnablesIt() {
        control->SetFirstPage(2);
        control->SetLastPage(5);
        control->SetTargetFileType(2);
        control->SetPasswordUser("pw");
        control->SetThreshold(Threshold::tsLineMinDeltaX, -0.75);
        const char* boxes[] = {"txtPageFrom",          "txtPageTo",          "txtUserPW",
                               "txtOwnerPW",           "txtEndOfPageString", "tsWordMinSpaceWidth",
                               "tsBlockkOverlapSlack", "tsFlowMaxDeltaY"};
        for (const char* box : boxes) {
            auto dialog = Open();
            QCOMPARE(Text(*dialog, "txtPageFrom"), std::string("2"));
            QCOMPARE(Text(*dialog, "txtPageTo"), std::string("5"));
            QVERIFY(Child<QRadioButton>(*dialog, "rbHTMLOutput")->isChecked());
            QVERIFY(Child<QCheckBox>(*dialog, "cbSpecifyPageRange")->isChecked());
            QVERIFY(Child<QFrame>(*dialog, "framePageRange")->isVisible());
            QCOMPARE(Text(*dialog, "txtUserPW"), std::string("pw"));
            QCOMPARE(Child<QLineEdit>(*dialog, "txtUserPW")->echoMode(), QLineEdit::Password);
            QCOMPARE(Text(*dialog, "tsLineMinDeltaX"), std::string("-0.75"));
            QCOMPARE(Text(*dialog, "tsLineMaxSubscriptFontSizeRatio"), std::string("1.01"));
            QCOMPARE(Child<QComboBox>(*dialog, "cbStateFileUser")->currentText().toStdString(), Root());
            QVERIFY(!ApplyButton(*dialog)->isEnabled());
            QTest::keyClick(Child<QLineEdit>(*dialog, box), Qt::Key_7);
            QVERIFY2(ApplyButton(*dialog)->isEnabled(), box);
            dialog->reject();
        }
        for (const char* click : {"rbTextOutput", "cbSpecifyPageRange"}) {
            auto dialog = Open();
            Child<QAbstractButton>(*dialog, click)->click();
            QVERIFY2(ApplyButton(*dialog)->isEnabled(), click);
            dialog->reject();
        }
        // Nothing reached the control without Apply.
        QCOMPARE(control->FirstPage(), 2L);
        QCOMPARE(control->TargetFileType(), 2L);
    }

    // The control's blank "no password" shows as an empty field, not as one masked character, and
    // an emptied field gives the control its blank back.
    void anEmptyPasswordLooksEmptyAndStaysTheControlsBlank() {
        // stored is the control's password before opening, and shown is what the field displays.
        // typed replaces the field's text (nullptr leaves it alone), and applied is what the
        // control holds after Apply.
        struct Case {
            const char* stored;
            const char* shown;
            const char* typed;
            const char* applied;
        } cases[] = {
            {" ", "", nullptr, " "}, {"pw", "pw", "", " "}, {" ", "", "new", "new"}, {"pw", "pw", nullptr, "pw"}};
        for (const Case& c : cases) {
            control->SetStateFileUser(folder / "passwords.INI");
            control->SetPasswordUser(c.stored);
            control->SetPasswordOwner(c.stored);
            auto dialog = Open();
            for (const char* name : {"txtUserPW", "txtOwnerPW"}) {
                auto* field = Child<QLineEdit>(*dialog, name);
                QCOMPARE(field->text(), QString::fromLatin1(c.shown));
                // An empty text must also display as empty, not as a mask character.
                QCOMPARE(field->displayText().isEmpty(), *c.shown == '\0');
                if (c.typed != nullptr) field->setText(QString::fromLatin1(c.typed));
            }
            // Some edit is needed for the cases that type nothing: Apply stays disabled without
            // one, and a click on a disabled button does nothing.
            Child<QLineEdit>(*dialog, "txtEndOfPageString")->setText("<PB>");
            QTest::mouseClick(ApplyButton(*dialog), Qt::LeftButton);
            QCOMPARE(control->PasswordUser(), std::string(c.applied));
            QCOMPARE(control->PasswordOwner(), std::string(c.applied));
            dialog->reject();
        }
    }

    void applyFollowsThePageFieldsNotTheCheckBox() {
        // from and to are typed into the page boxes, and uncheck clears the check box before
        // Apply. first and last are the control's pages after Apply, and fieldsAfter is the two
        // boxes' text joined by a dash.
        struct Case {
            const char* from;
            const char* to;
            bool uncheck;
            long first, last;
            const char* fieldsAfter;
        } cases[] = {
            {"0", "0", false, 0, 0, "0-0"}, {"0", "5", false, 0, 5, "0-5"}, {"2", "5", true, 2, 5, "2-5"},
            {"x", "5", false, 0, 0, "0-0"}, {"", "3", false, 0, 0, "0-0"},  {"-2", "-1", false, 0, 0, "0-0"},
        };
        for (const Case& c : cases) {
            control->SetStateFileUser(folder / "pages.INI");
            auto dialog = Open();
            Child<QLineEdit>(*dialog, "txtPageFrom")->setText(c.from);
            Child<QLineEdit>(*dialog, "txtPageTo")->setText(c.to);
            auto* box = Child<QCheckBox>(*dialog, "cbSpecifyPageRange");
            if (c.uncheck) {
                // Clicks once more if needed, so the box ends up cleared whatever its starting
                // state.
                if (!box->isChecked()) box->click();
                box->click();
                QVERIFY(!Child<QFrame>(*dialog, "framePageRange")->isVisible());
            }
            QTest::mouseClick(ApplyButton(*dialog), Qt::LeftButton);
            QCOMPARE(control->FirstPage(), c.first);
            QCOMPARE(control->LastPage(), c.last);
            const bool range = c.first != 0 || c.last != 0;
            QCOMPARE(box->isChecked(), range);
            QCOMPARE(Child<QFrame>(*dialog, "framePageRange")->isVisible(), range);
            QCOMPARE(Text(*dialog, "txtPageFrom") + "-" + Text(*dialog, "txtPageTo"), std::string(c.fieldsAfter));
            // A successful save disables Apply again.
            QVERIFY(!ApplyButton(*dialog)->isEnabled());
            dialog->reject();
        }
    }

    void applySavesIntoTheComboFileAndNamesItInTheRootFile() {
        const std::string user = folder / "mine.INI";
        auto dialog = Open();
        Child<QComboBox>(*dialog, "cbStateFileUser")->setEditText(QString::fromStdString(user));
        Child<QRadioButton>(*dialog, "rbHTMLOutput")->click();
        Child<QLineEdit>(*dialog, "tsWordMaxSpaceWidth")->setText("3.5");
        // Unparsable text leaves the control's value alone, and after the read-back the box shows
        // that value again.
        Child<QLineEdit>(*dialog, "tsWordMinSpaceWidth")->setText("not a number");
        Child<QLineEdit>(*dialog, "txtEndOfPageString")->setText("<PB>");
        QTest::mouseClick(ApplyButton(*dialog), Qt::LeftButton);
        QVERIFY(host.boxes.empty());
        QVERIFY(!ApplyButton(*dialog)->isEnabled());
        QCOMPARE(control->StateFileUser(), user);
        QCOMPARE(control->TargetFileType(), 2L);
        QCOMPARE(control->GetThreshold(Threshold::tsWordMaxSpaceWidth), 3.5);
        QCOMPARE(control->GetThreshold(Threshold::tsWordMinSpaceWidth), 0.15);  // kept
        QCOMPARE(Text(*dialog, "tsWordMinSpaceWidth"), std::string("0.15"));
        QCOMPARE(control->PageBreakString(), std::string("<PB>"));
        // The root file names the chosen file as the current settings file, and the chosen file
        // holds the saved values.
        QCOMPARE(platform::ini::GetProfileString(Root(), "Properties", "msStateFileUser", ""), user);
        QCOMPARE(platform::ini::GetProfileString(user, "Properties", "md_tsWordMaxSpaceWidth", ""), std::string("3.5"));
        QCOMPARE(platform::ini::GetProfileString(user, "Properties", "mlTargetFileType", ""), std::string("2"));
        QCOMPARE(Child<QComboBox>(*dialog, "cbStateFileUser")->itemText(0).toStdString(), user);
        dialog->reject();
        // Closing wrote the recent list into the root settings file.
        foundation::clsMRU list;
        list.Setup(20, Root(), "mruStateFileUser", "");
        QCOMPARE(list.Item(list.Count()), user);
    }

    void applyIntoAMissingFolderSaysSoAndStaysEnabled() {
        auto dialog = Open();
        // A path inside a folder that does not exist cannot be saved.
        Child<QComboBox>(*dialog, "cbStateFileUser")->setEditText(QString::fromStdString(folder / "no/such/x.INI"));
        Child<QLineEdit>(*dialog, "txtUserPW")->setText("pw");
        QTest::mouseClick(ApplyButton(*dialog), Qt::LeftButton);
        QCOMPARE(host.boxes,
                 std::vector<std::string>{"|Unable to save to file, check that folder exists and/or user rights."});
        // Apply stays enabled, and the control keeps the applied password even though nothing was
        // saved.
        QVERIFY(ApplyButton(*dialog)->isEnabled());
        QCOMPARE(control->PasswordUser(), std::string("pw"));
        dialog->reject();
    }

    void reloadLoadsAnExistingFileAndRefusesAMissingOne() {
        const std::string other = folder / "other.INI";
        // The threshold is written with a decimal comma, and the box later shows it as 4.5.
        testsupport::WriteFile(other, "[Properties]\r\nmlLastPage=9\r\nmd_tsFlowMaxDeltaY=4,5\r\n");
        auto dialog = Open();
        auto* combo = Child<QComboBox>(*dialog, "cbStateFileUser");
        auto* reload = Child<QPushButton>(*dialog, "cmdLoadSettings");
        // The missing file is refused with a message, and the control keeps the root file as its
        // settings file.
        combo->setEditText(QString::fromStdString(folder / "missing.INI"));
        QTest::mouseClick(reload, Qt::LeftButton);
        QCOMPARE(host.boxes, std::vector<std::string>{"|Settings File does not exist: " + folder / "missing.INI"});
        QCOMPARE(control->StateFileUser(), Root());
        combo->setEditText(QString::fromStdString(other));
        QTest::mouseClick(reload, Qt::LeftButton);
        QCOMPARE(control->StateFileUser(), other);
        QCOMPARE(control->LastPage(), 9L);
        QCOMPARE(Text(*dialog, "txtPageTo"), std::string("9"));
        QCOMPARE(Text(*dialog, "tsFlowMaxDeltaY"), std::string("4.5"));
        QCOMPARE(combo->itemText(0).toStdString(), other);
        dialog->reject();
    }

    void aRecentFileThatIsGoneChangesNothingAndAnExistingOneIsLoadedAndApplied() {
        const std::string gone = folder / "gone.INI";
        const std::string kept = folder / "kept.INI";
        testsupport::WriteFile(kept, "[Properties]\r\nmlFirstPage=3\r\nmlLastPage=4\r\n");
        {
            foundation::clsMRU list;
            list.Setup(20, Root(), "mruStateFileUser", "");
            list.AddUniqueItemToCollection(gone);
            list.AddUniqueItemToCollection(kept);
            list.ShutDown();
        }
        auto dialog = Open();
        auto* combo = Child<QComboBox>(*dialog, "cbStateFileUser");
        QCOMPARE(combo->count(), 2);
        emit combo->activated(1);  // gone
        QCOMPARE(host.boxes, std::vector<std::string>{"|Settings File does not exist: " + gone});
        QCOMPARE(control->StateFileUser(), Root());
        // Choosing the missing file created nothing and wrote no current settings file into the
        // root file.
        QVERIFY(!std::filesystem::exists(gone));
        QCOMPARE(platform::ini::GetProfileString(Root(), "Properties", "msStateFileUser", "<none>"),
                 std::string("<none>"));
        // The existing file is loaded and applied: the root file names it, and the file gains
        // values it lacked, such as this threshold.
        emit combo->activated(combo->findText(QString::fromStdString(kept)));
        QCOMPARE(control->StateFileUser(), kept);
        QCOMPARE(control->FirstPage(), 3L);
        QCOMPARE(platform::ini::GetProfileString(Root(), "Properties", "msStateFileUser", ""), kept);
        QCOMPARE(platform::ini::GetProfileString(kept, "Properties", "md_tsFlowMaxDeltaY", ""), std::string("1"));
        QVERIFY(!ApplyButton(*dialog)->isEnabled());
        dialog->reject();
    }

    void pickingANewSettingsFileShowsDefaultsAndApplyCreatesIt() {
        const std::string fresh = folder / "fresh.INI";
        control->SetThreshold(Threshold::tsBlockMaxSpacing, 7);
        control->SetLastPage(2);
        auto dialog = Open();
        // Queued before the click, since the click returns only after the file dialog has closed.
        WhenFileDialogShows([&](QFileDialog& files) {
            QCOMPARE(files.windowTitle(), QString("Select Conversion Settings"));
            files.selectFile(QString::fromStdString(fresh));
            static_cast<QDialog&>(files).accept();
        });
        QTest::mouseClick(Child<QToolButton>(*dialog, "cmdSelectSettingsFile"), Qt::LeftButton);
        QCOMPARE(control->StateFileUser(), fresh);
        // The picked file does not exist, so the fields show defaults rather than the 7 and 2 set
        // before opening.
        QCOMPARE(Text(*dialog, "tsBlockMaxSpacing"), std::string("2"));
        QCOMPARE(Text(*dialog, "txtPageTo"), std::string("0"));
        QVERIFY(ApplyButton(*dialog)->isEnabled());
        // Only Apply creates the file.
        QVERIFY(!std::filesystem::exists(fresh));
        QTest::mouseClick(ApplyButton(*dialog), Qt::LeftButton);
        QVERIFY(std::filesystem::exists(fresh));
        QCOMPARE(platform::ini::GetProfileString(Root(), "Properties", "msStateFileUser", ""), fresh);
        dialog->reject();
    }

    void restoreDefaultsFillsTheBoxesAndWaitsForApply() {
        const std::string user = folder / "defaults.INI";
        control->SetStateFileUser(user);
        // Every threshold is set away from its default, so the restore shows in each box.
        for (const auto& info : pdftextctl::ThresholdTable()) control->SetThreshold(info.which, 9.25);
        auto dialog = Open();
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdRestoreDefaultTextSettings"), Qt::LeftButton);
        for (const auto& info : pdftextctl::ThresholdTable()) {
            QCOMPARE(Text(*dialog, info.name.data()), Siftx::DoubleToStringForLocale(info.defaultValue));
        }
        QVERIFY(ApplyButton(*dialog)->isEnabled());
        // Restoring writes nothing until Apply.
        QVERIFY(!std::filesystem::exists(user));
        dialog->reject();
    }

    void escapeClosesWithoutApplyingAndKeepsTheRecentList() {
        const std::string listed = folder / "listed.INI";
        testsupport::WriteFile(listed, "[Properties]\r\n");
        auto dialog = Open();
        auto* combo = Child<QComboBox>(*dialog, "cbStateFileUser");
        combo->setEditText(QString::fromStdString(listed));
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdLoadSettings"), Qt::LeftButton);
        Child<QLineEdit>(*dialog, "txtPageTo")->setText("8");
        // Escape in a field closes the dialog through reject.
        QTest::keyClick(Child<QLineEdit>(*dialog, "txtPageTo"), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        // The typed page never reached the control.
        QCOMPARE(control->LastPage(), 0L);
        foundation::clsMRU list;
        list.Setup(20, Root(), "mruStateFileUser", "");
        // The reloaded file is the only recent entry, written when Escape closed the dialog.
        QCOMPARE(list.Count(), 1L);
        QCOMPARE(list.Item(1), listed);
    }
};

// QTEST_MAIN supplies the QApplication the dialog needs and runs the slots, with init and cleanup
// around each one.
QTEST_MAIN(AdvancedDialogTest)
#include "advanced_dialog_test.moc"
