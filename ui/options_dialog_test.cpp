/*
 * Drives frmOptions through a testsupport OptionsMotherFixture. Each test sets the fixture's
 * settings and the mother's callbacks, opens a dialog over them, and works its controls by clicks
 * and key presses. It then checks the settings written, the boxes recorded on the fixture's host
 * and the dialog's result. Because init builds a new fixture before every test, no settings, box
 * records or callbacks carry from one test to the next.
 */
#include "ui/options_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

#include "testsupport/options_mother.h"
#include "testsupport/test_support.h"

using foundation::BoxAnswer;

class OptionsDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::OptionsMotherFixture> f;
    // A real folder on disk, because Apply tests whether the move folder exists; one test needs
    // both a path that exists and a path beneath it that does not.
    testsupport::TempFolder folder;

    // Builds the dialog over the fixture's mother with no owner and shows it without exec, so the
    // test keeps control; the unique_ptr destroys the dialog when its scope ends, which is why the
    // rendering test opens each dialog inside its own block.
    std::unique_ptr<ui::frmOptions> Open() {
        auto dialog = std::make_unique<ui::frmOptions>(f->mother);
        dialog->show();
        return dialog;
    }

private slots:
    // QtTest calls init before each test slot, so every test starts from default settings and an
    // empty record of shown boxes.
    void init() { f = std::make_unique<testsupport::OptionsMotherFixture>(); }

    // Move is on in the settings, yet Load leaves the folder box and its button disabled; only a
    // click on Move enables them, as the next test shows. bOptimizeForSpeed false shows up as the
    // memory button checked.
    void loadsTheSettingsAndKeepsTheMoveFolderDisabled() {
        f->settings.bSkipProcessedFiles = true;
        f->settings.bMoveOriginalFileAfterProcessing = true;
        f->settings.sMoveFileToFolder = "/somewhere";
        f->settings.bOptimizeForSpeed = false;
        f->settings.sInputFile_Password = "secret";
        auto d = Open();
        QVERIFY(d->cbSkipProcessedFiles->isChecked());
        QVERIFY(d->cbMoveAfterProcessing->isChecked());
        QCOMPARE(d->txtMoveToFolder->text(), QStringLiteral("/somewhere"));
        QVERIFY(!d->txtMoveToFolder->isEnabled());
        QVERIFY(!d->cmdSelectMoveFolder->isEnabled());
        QVERIFY(d->rbOptimizeForMemory->isChecked());
        QCOMPARE(d->windowTitle(), QStringLiteral("'Loomfold' Program Options"));
        for (QLineEdit* box : {d->txtInputFile_Password, d->txtInputFile_Password_TW, d->txtTemplateFile_Password,
                               d->txtTemplateFile_Password_TW}) {
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QVERIFY(box->toolTip().isEmpty());
        }
        QCOMPARE(d->txtInputFile_Password->text(), QStringLiteral("secret"));
    }

    // Checking Delete unchecks Move and disables its folder controls, and checking Move unchecks
    // Delete, so after any click at most one of the two is checked.
    void moveAndDeleteExcludeEachOther() {
        auto d = Open();
        d->cbMoveAfterProcessing->click();
        QVERIFY(d->txtMoveToFolder->isEnabled());
        QVERIFY(d->cmdSelectMoveFolder->isEnabled());
        d->cbDeleteAfterProcessing->click();
        QVERIFY(d->cbDeleteAfterProcessing->isChecked());
        QVERIFY(!d->cbMoveAfterProcessing->isChecked());
        QVERIFY(!d->txtMoveToFolder->isEnabled());
        QVERIFY(!d->cmdSelectMoveFolder->isEnabled());
        d->cbMoveAfterProcessing->click();
        QVERIFY(d->cbMoveAfterProcessing->isChecked());
        QVERIFY(!d->cbDeleteAfterProcessing->isChecked());
    }

    // A folder of blanks counts as none: Apply accepts without a box, turns Move off and writes an
    // empty folder over the old one.
    void applyWithABlankMoveFolderTurnsMoveOffWithoutABox() {
        f->settings.sMoveFileToFolder = "/old";
        auto d = Open();
        d->cbMoveAfterProcessing->click();
        d->txtMoveToFolder->setText(QStringLiteral("   "));
        d->cmdApply->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(f->host.shown.empty());
        QVERIFY(!f->settings.bMoveOriginalFileAfterProcessing);
        QCOMPARE(f->settings.sMoveFileToFolder, std::string());
    }

    // A missing folder keeps the dialog open with one untitled box naming the path. It writes no
    // setting at all, not even the Skip box clicked first, and leaves the path selected with focus
    // in its box for correction; a second Apply with an existing folder then writes everything.
    void applyWithAMissingMoveFolderStaysOpenAndWritesNothing() {
        const std::string missing = folder / "not here";
        f->settings.bSkipProcessedFiles = false;
        auto d = Open();
        d->cbSkipProcessedFiles->click();
        d->cbMoveAfterProcessing->click();
        d->txtMoveToFolder->setText(QString::fromStdString(missing));
        d->cmdApply->click();
        QVERIFY(d->isVisible());
        QCOMPARE(f->host.Texts(), std::vector<std::string>{missing + "\r\rdoes not exist."});
        QCOMPARE(f->host.shown[0].title, std::string());
        QVERIFY(!f->settings.bSkipProcessedFiles);
        QVERIFY(!f->settings.bMoveOriginalFileAfterProcessing);
        QCOMPARE(d->txtMoveToFolder->selectedText(), QString::fromStdString(missing));
        QCOMPARE(d->focusWidget(), d->txtMoveToFolder);

        // An existing folder, with blanks round it, is written trimmed.
        d->txtMoveToFolder->setText(QString::fromStdString("  " + folder.path() + " "));
        d->cmdApply->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QVERIFY(f->settings.bMoveOriginalFileAfterProcessing);
        QCOMPARE(f->settings.sMoveFileToFolder, folder.path());
        QVERIFY(f->settings.bSkipProcessedFiles);
    }

    // The folder is checked only while Move is on: with Move off, even a missing folder is written
    // as typed and no box appears.
    void aMissingFolderIsWrittenWhenMoveIsOff() {
        auto d = Open();
        d->txtMoveToFolder->setText(QStringLiteral("/no/such/folder"));
        d->cmdApply->click();
        QVERIFY(f->host.shown.empty());
        QCOMPARE(f->settings.sMoveFileToFolder, std::string("/no/such/folder"));
        QVERIFY(!f->settings.bMoveOriginalFileAfterProcessing);
    }

    // lConversionMethod 2 loads with the Word box unchecked. An Apply without change leaves the
    // dirty flag and the refresh count alone. Turning Word on writes 1, sets bUserMSWordToConvert,
    // marks the item and calls UpdateMenuToolbar once. Turning it off again writes 2 and marks the
    // item again.
    void theRenderingChoiceMarksTheItemOnlyWhenItChanges() {
        f->settings.lConversionMethod = 2;
        int refreshes = 0;
        f->mother.UpdateMenuToolbar = [&refreshes] { ++refreshes; };
        {
            auto d = Open();
            d->cmdApply->click();
            QCOMPARE(f->settings.lConversionMethod, 2);
            QVERIFY(!f->bCurrentActionItemDirty);
            QCOMPARE(refreshes, 0);
        }
        // Both Word checks now pass (TestSaveAsPDF returns 0), so the click on the Word box is
        // kept.
        f->mother.bWordVersionAtLeast2007 = [] { return true; };
        f->mother.TestSaveAsPDF = [] { return 0; };
        {
            auto d = Open();
            d->cbUseMSWordToRender->click();
            QVERIFY(d->cbUseMSWordToRender->isChecked());
            d->cmdApply->click();
            QCOMPARE(f->settings.lConversionMethod, 1);
            QVERIFY(f->settings.bUserMSWordToConvert);
            QVERIFY(f->bCurrentActionItemDirty);
            QCOMPARE(refreshes, 1);
        }
        // The third block has to start from false to show that turning Word off marks the item
        // too.
        f->bCurrentActionItemDirty = false;
        {
            auto d = Open();
            QVERIFY(d->cbUseMSWordToRender->isChecked());
            d->cbUseMSWordToRender->click();
            d->cmdApply->click();
            QCOMPARE(f->settings.lConversionMethod, 2);
            QVERIFY(!f->settings.bUserMSWordToConvert);
            QVERIFY(f->bCurrentActionItemDirty);
        }
    }

    // With the PDF test failing, one click runs TestSaveAsPDF exactly once and asks a Yes/No
    // question titled Error. The queued No answer leaves the box unchecked.
    void aWordThatCannotSaveAsPdfIsRefusedAtOnce() {
        // Word 2007 or later whose PDF test fails: the add-in question, answered No.
        f->mother.bWordVersionAtLeast2007 = [] { return true; };
        int calls = 0;
        f->mother.TestSaveAsPDF = [&calls] {
            ++calls;
            return -1;
        };
        f->host.answers = {BoxAnswer::No};
        auto d = Open();
        d->cbUseMSWordToRender->click();
        QCOMPARE(calls, 1);
        QVERIFY(!d->cbUseMSWordToRender->isChecked());
        QCOMPARE(f->host.shown.size(), std::size_t(1));
        QCOMPARE(f->host.shown[0].text,
                 std::string(
                     "You must download and install the 'Microsoft Office Add-in: Microsoft Save as PDF'. Do it now?"));
        QCOMPARE(f->host.shown[0].title, std::string("Error"));
        QVERIFY(f->host.shown[0].buttons == foundation::BoxButtons::YesNo);

        // No Word 2007: the version message, and the control is not asked.
        f->mother.bWordVersionAtLeast2007 = [] { return false; };
        // Emptied so that only the boxes from the second click are checked.
        f->host.shown.clear();
        d->cbUseMSWordToRender->click();
        // The count stays at one: when the version check fails, the PDF test is not run and only
        // the version message shows.
        QCOMPARE(calls, 1);
        QVERIFY(!d->cbUseMSWordToRender->isChecked());
        QCOMPARE(f->host.Texts(),
                 std::vector<std::string>{"You must have Word 2007 or greater to enable this option. Also, you must "
                                          "have the 'Microsoft Office Add-in: Microsoft Save as PDF'"});
    }

    // Escape rejects and writes nothing, not even a typed password. Return accepts and writes the
    // check box, the memory choice and the template password, which lands in
    // sInputFileTemplate_Password_TW.
    void escapeClosesWithoutWritingAndEnterApplies() {
        auto d = Open();
        d->cbSkipProcessedFiles->click();
        d->txtInputFile_Password->setText(QStringLiteral("typed"));
        QTest::keyClick(d.get(), Qt::Key_Escape);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(!f->settings.bSkipProcessedFiles);
        QCOMPARE(f->settings.sInputFile_Password, std::string());

        auto e = Open();
        e->cbSkipProcessedFiles->click();
        e->rbOptimizeForMemory->click();
        e->txtTemplateFile_Password_TW->setText(QStringLiteral("w"));
        QTest::keyClick(e.get(), Qt::Key_Return);
        QCOMPARE(e->result(), int(QDialog::Accepted));
        QVERIFY(f->settings.bSkipProcessedFiles);
        QVERIFY(!f->settings.bOptimizeForSpeed);
        QCOMPARE(f->settings.sInputFileTemplate_Password_TW, std::string("w"));
    }

    // The three pages cycle with wrap-around: Ctrl+Tab goes forward from the last page to the
    // first, and Ctrl+Shift+Tab (sent as Tab or as Backtab) goes backward from the first page to
    // the last. This works also while focus is in a control on the page.
    void ctrlTabCyclesTheTabs() {
        auto d = Open();
        d->activateWindow();
        // The shortcut checks need the window to be active, so the test waits for it before
        // pressing keys.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        QCOMPARE(d->TabStrip1->currentIndex(), 0);
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d->TabStrip1->currentIndex(), 2);
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->TabStrip1->currentIndex(), 0);
        QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->TabStrip1->currentIndex(), 1);
        // What a keyboard sends for Ctrl+Shift+Tab.
        QTest::keyClick(d.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(d->TabStrip1->currentIndex(), 0);
        // With the focus in a box on the page.
        d->cbSkipProcessedFiles->setFocus();
        QTest::keyClick(d->cbSkipProcessedFiles, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(d->TabStrip1->currentIndex(), 1);
    }
};

// QTEST_MAIN creates the application and runs every private slot, calling init before each one.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
