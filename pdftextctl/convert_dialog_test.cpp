/*
 * Tests the conversion dialog under QtTest by finding its controls through their object names and
 * clicking them. A scripted DialogHost records every box, prompt, beep and opened path, which the
 * assertions read in title|text form. Before each test, init creates a fresh Siftx control and a
 * fresh host and empties the config folder that XDG_CONFIG_HOME points to inside the temporary
 * folder. PDFs are built in memory by PagesPdf, encrypted ones come from mutool when it is
 * installed, and modal windows opened by a click are driven from the event loop through
 * WhenModalShows.
 */
#include "pdftextctl/convert_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "foundation/mru.h"
#include "foundation/settings_location.h"
#include "pdftextctl/advanced_dialog.h"
#include "platform/ini/ini.h"
#include "testsupport/recording_text_library.h"
#include "testsupport/scripted_dialog_host.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

using pdftextctl::frmConvertPDFDialog;
using pdftextctl::Siftx;

namespace {

template <typename T>
T* Child(QWidget& dialog, const char* name) {
    // A missing control aborts the whole run with its name instead of returning null, so a renamed
    // control fails loudly rather than crashing on the next call.
    T* found = dialog.findChild<T*>(name);
    if (found == nullptr) qFatal("no control %s", name);
    return found;
}

// Runs act on the modal window of type W once it shows; act must close it.
template <typename W>
void WhenModalShows(const std::function<void(W&)>& act) {
    // Must be queued before the click that opens the window, because exec() keeps the click from
    // returning until the window closes; a zero-delay timer fires inside that nested event loop.
    // Until a visible modal of type W appears, it requeues itself, so it keeps polling without
    // limit if none ever shows.
    QTimer::singleShot(0, [act] {
        auto* window = dynamic_cast<W*>(QApplication::activeModalWidget());
        if (window == nullptr || !window->isVisible()) {
            WhenModalShows<W>(act);
            return;
        }
        act(*window);
    });
}

std::string PagesPdf(const std::vector<std::string>& words) {
    // Objects are numbered from 1: the catalog is 1, the Pages node 2 (filled in last, once every
    // kid is known), the font 3, then one page and one content stream per word. For {"one"}, the
    // page is object 4 pointing at contents 5, and the Pages node lists "4 0 R " with Count 1.
    // Each word goes into a PDF literal string unchanged.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (const std::string& word : words) {
        const std::string content = "BT /F1 12 Tf 72 700 Td (" + word + ") Tj ET";
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents " +
            std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(words.size()) + " >>";
    return testsupport::AssemblePdf(objects);
}

}  // namespace

class ConvertDialogTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder folder;
    // Members are built in declaration order, so folder already exists when config takes its path.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    std::unique_ptr<Siftx> control;
    testsupport::ScriptedDialogHost host;

    // show() is used instead of exec() so the test keeps control; destroying the returned dialog
    // also runs its settings write.
    std::unique_ptr<frmConvertPDFDialog> Open() {
        auto dialog = std::make_unique<frmConvertPDFDialog>(*control, host);
        dialog->show();
        return dialog;
    }
    void SetPaths(QWidget& dialog, const std::string& source, const std::string& target) {
        Child<QComboBox>(dialog, "cbOriginalFile")->setEditText(QString::fromStdString(source));
        Child<QComboBox>(dialog, "cbTargetFile")->setEditText(QString::fromStdString(target));
    }
    void ConvertNotified(QWidget& dialog) {
        Child<QCheckBox>(dialog, "cbNotifyWhenDone")->setChecked(true);
        QTest::mouseClick(Child<QPushButton>(dialog, "cmdConvert"), Qt::LeftButton);
    }
    // Encrypts a one-page PDF with user password userpw and owner password ownerpw. An empty
    // return means mutool failed or is absent, and the caller then skips.
    std::string Locked() {
        testsupport::WriteFile(folder / "plain.pdf", PagesPdf({"secret"}));
        const auto made = testsupport::RunTool("mutool clean -E aes-128 -U userpw -O ownerpw '" + folder / "plain.pdf" +
                                               "' '" + folder / "locked.pdf" + "' 2>&1");
        return made.exitCode == 0 ? folder / "locked.pdf" : "";
    }

private slots:
    void init() {
        // Resetting the settings location and deleting the config folder stops recent lists or a
        // type index from leaking into the next test; the host is replaced for the same reason.
        foundation::ResetSettingsLocationForTesting();
        std::filesystem::remove_all(folder / "config");
        control = std::make_unique<Siftx>();
        host = testsupport::ScriptedDialogHost();
    }
    void cleanup() { control.reset(); }

    void aWorkerThreadOfTheHostShowsNoDialog() {
        std::atomic<bool> done{false};
        bool built = false;
        // Both Show calls run off the GUI thread, and the test passes only if neither builds a
        // QDialog there.
        std::thread worker([&] {
            control->ShowConvertPDFDialog();
            control->ShowConvertPDFAdvancedDialog();
            done = true;
        });
        // A dialog built there would wait on that thread for an answer nobody gives: closed from here.
        while (!done) {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget)) {
                    built = true;
                    QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
                }
            }
            // The loop polls every 5 ms until the worker returns, so the join that follows does
            // not block.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
        QVERIFY(!built);
    }

    void listsHtmlFirstAndSelectsTheControlsType() {
        // Trace: the default type gives index 1 (Text) and type 2 gives index 0. Type 7 matches no
        // item data, so index 1, set when the list was filled, stays.
        auto dialog = Open();
        auto* types = Child<QComboBox>(*dialog, "cbFileTypeTarget");
        QCOMPARE(types->count(), 2);
        QCOMPARE(types->itemText(0), QString("[2] As HTML (HTM)"));
        QCOMPARE(types->itemText(1), QString("[1] As Text"));
        QCOMPARE(types->currentIndex(), 1);
        dialog->reject();
        control->SetTargetFileType(2);
        dialog = Open();
        QCOMPARE(Child<QComboBox>(*dialog, "cbFileTypeTarget")->currentIndex(), 0);
        dialog->reject();
        // Closing with HTML selected wrote its position.
        QCOMPARE(platform::ini::GetProfileString(control->StateFileUser(), "frmMain", "cbFileTypeTarget.ListIndex", ""),
                 std::string("0"));
        control->SetTargetFileType(7);  // no such entry: the selection stays
        dialog = Open();
        QCOMPARE(Child<QComboBox>(*dialog, "cbFileTypeTarget")->currentIndex(), 1);
        dialog->reject();
    }

    void convertsNotifiesAndKeepsTheRecentListsInTheSettingsFile() {
        const std::string source = folder / "three.pdf";
        // Three conversions, the second with a source that does not exist, leave only two distinct
        // entries in each list; converting the same paths again moves them to the top instead of
        // adding them twice.
        testsupport::WriteFile(source, PagesPdf({"one", "two", "three"}));
        control->SetPageBreakString("");
        auto dialog = Open();
        SetPaths(*dialog, source, folder / "out.htm");
        Child<QComboBox>(*dialog, "cbFileTypeTarget")->setCurrentIndex(0);
        ConvertNotified(*dialog);
        // The dialog passes an empty title, hence the leading bar in the recorded box.
        QCOMPARE(host.boxes, std::vector<std::string>{"|Success!"});
        QCOMPARE(host.beeps, 1);
        QCOMPARE(control->TargetFileType(), 2L);
        QVERIFY(testsupport::ReadFile(folder / "out.htm").find("<html") != std::string::npos);
        // The same paths again: listed once, at the top.
        SetPaths(*dialog, folder / "other.pdf", folder / "x.txt");
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdConvert"), Qt::LeftButton);
        SetPaths(*dialog, source, folder / "out.htm");
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdConvert"), Qt::LeftButton);
        auto* sources = Child<QComboBox>(*dialog, "cbOriginalFile");
        QCOMPARE(sources->count(), 2);
        QCOMPARE(sources->itemText(0).toStdString(), source);
        // Done closes through reject and done, so the recent lists reach the settings file, where
        // a separate clsMRU reads them back.
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdDone"), Qt::LeftButton);
        foundation::clsMRU list;
        list.Setup(20, control->StateFileUser(), "mruTarget", "");
        QCOMPARE(list.Count(), 2L);
        QCOMPARE(list.Item(2), folder / "out.htm");
        // Shown again: the lists come back newest first.
        dialog = Open();
        QCOMPARE(Child<QComboBox>(*dialog, "cbOriginalFile")->currentText().toStdString(), source);
        dialog->reject();
    }

    void anEmptySourceIsAFailureShowingTheCurrentErrorText() {
        auto dialog = Open();
        SetPaths(*dialog, "", folder / "out.txt");
        QCOMPARE(dialog->PerformConversionItemSiftx(), -100L);
        // No exception occurs here, so the text after the prefix comes from the control's
        // ErrorString rather than from lastFailure_.
        ConvertNotified(*dialog);
        QCOMPARE(host.boxes, std::vector<std::string>{"|Failure!:  "});
        QVERIFY(!std::filesystem::exists(folder / "out.txt"));
        dialog->reject();
    }

    void aProtectedPdfAsksForItsPasswordOnce() {
        const std::string locked = Locked();
        if (locked.empty()) QSKIP("mutool cannot encrypt here");
        struct Case {
            std::deque<std::string> typed;
            long result;
        } cases[] = {{{"userpw"}, 0}, {{"wrong"}, -3}, {{}, -3}};
        for (const Case& c : cases) {
            host = testsupport::ScriptedDialogHost();
            host.passwords = c.typed;
            std::filesystem::remove(folder / "out.txt");
            auto dialog = Open();
            SetPaths(*dialog, locked, folder / "out.txt");
            QCOMPARE(dialog->PerformConversionItemSiftx(), c.result);
            QCOMPARE(host.prompts, std::vector<std::string>{"Password|" + locked +
                                                            "\nis password protected.\nPlease enter a valid password"});
            QCOMPARE(std::filesystem::exists(folder / "out.txt"), c.result == 0);
            // The typed password served this conversion only.
            QCOMPARE(control->PasswordUser(), std::string(" "));
            QCOMPARE(control->PasswordOwner(), std::string(" "));
            dialog->reject();
        }
    }

    void otherFailuresAskNothingAndComeBackAsTheyAre() {
        auto library = std::make_shared<testsupport::RecordingTextLibrary>();
        pdftextctl::ScopedTextLibrary recording(library);
        control = std::make_unique<Siftx>();
        struct Case {
            long lastPage;
            std::int32_t convertResult;
            long result;
        } cases[] = {{9, 1, -9}, {0, 0, -11}, {0, 1, -100}};
        for (const Case& c : cases) {
            library->convertResult = c.convertResult;
            control->SetLastPage(c.lastPage);
            auto dialog = Open();
            SetPaths(*dialog, folder / "in.pdf", folder / "none.txt");
            QCOMPARE(dialog->PerformConversionItemSiftx(), c.result);
            QVERIFY(host.prompts.empty());
            dialog->reject();
        }
    }

    void anErrorThrownInsideTheConversionIsAFailure() {
        pdftextctl::ScopedTextLibrary recording(std::make_shared<testsupport::RecordingTextLibrary>());
        control = std::make_unique<Siftx>();
        // The handler throws from inside ConvertPDFToFile; the dialog's catch turns this into -11,
        // and the notification shows the exception's text.
        control->SetOnError([](long&, std::string&) { throw std::runtime_error("the host's handler broke"); });
        control->SetLastPage(9);  // past the end of the stand-in's 3 pages: the event is raised
        auto dialog = Open();
        SetPaths(*dialog, folder / "in.pdf", folder / "out.txt");
        ConvertNotified(*dialog);
        QCOMPARE(host.boxes, std::vector<std::string>{"|Failure!: the host's handler broke"});
        // The handler is cleared before the dialog closes, so no later call reaches the throwing
        // one.
        control->SetOnError(nullptr);
        dialog->reject();
    }

    void launchOpensFilesAndFoldersAndNamesWhatIsMissing() {
        testsupport::WriteFile(folder / "here.pdf", "%PDF-1.4\n");
        auto dialog = Open();
        // Each path goes through both launch buttons. The file and the folder are opened twice
        // each, in click order, and the missing path gives one error box per button.
        const std::string paths[] = {folder / "here.pdf", folder.path(), folder / "nothing/here"};
        for (const std::string& path : paths) {
            SetPaths(*dialog, path, path);
            QTest::mouseClick(Child<QToolButton>(*dialog, "cmdLaunchOriginal"), Qt::LeftButton);
            QTest::mouseClick(Child<QToolButton>(*dialog, "cmdLaunchTarget"), Qt::LeftButton);
        }
        QCOMPARE(host.opened, (std::vector<std::string>{paths[0], paths[0], paths[1], paths[1]}));
        const std::string missing = "Error|File/Folder does not exist:\n\n" + paths[2];
        QCOMPARE(host.boxes, (std::vector<std::string>{missing, missing}));
        dialog->reject();
    }

    void aNarrowerWindowSnapsBackToTheFloor() {
        auto dialog = Open();
        // 250 is below the 400 floor, so resizeEvent snaps the width back.
        dialog->resize(250, dialog->height());
        QCOMPARE(dialog->width(), 400);
        dialog->reject();
    }

    void theTargetPickersFilterCarriesIntoTheSourcePicker() {
        // The index is thread_local and outlives dialogs, so it is reset first to keep earlier
        // tests from deciding this outcome.
        frmConvertPDFDialog::SharedFilterIndex() = 0;
        auto dialog = Open();
        // Queued before the click, because the click stays inside the picker's exec until this
        // handler accepts.
        WhenModalShows<QFileDialog>([&](QFileDialog& files) {
            QCOMPARE(files.windowTitle(), QString("Select Target"));
            files.selectNameFilter(files.nameFilters().at(1));
            files.selectFile(QString::fromStdString(folder / "picked.htm"));
            static_cast<QDialog&>(files).accept();
        });
        QTest::mouseClick(Child<QToolButton>(*dialog, "cmdSelectTargetFile"), Qt::LeftButton);
        QCOMPARE(Child<QComboBox>(*dialog, "cbTargetFile")->currentText().toStdString(), folder / "picked.htm");
        QCOMPARE(frmConvertPDFDialog::SharedFilterIndex(), 2);
        // The cancel handler must also close the picker, or the click below would never return.
        WhenModalShows<QFileDialog>([&](QFileDialog& files) { static_cast<QDialog&>(files).reject(); });
        QTest::mouseClick(Child<QToolButton>(*dialog, "cmdSelectSourceFile"), Qt::LeftButton);
        QCOMPARE(Child<QComboBox>(*dialog, "cbOriginalFile")->currentText(), QString());  // a cancel changes nothing
        QCOMPARE(frmConvertPDFDialog::SharedFilterIndex(), 2);
        dialog->reject();
    }

    void aTypeChosenInTheAdvancedDialogShowsHere() {
        auto dialog = Open();
        // Applying HTML sets the control's type to 2, and once the advanced dialog closes,
        // ShowAdvanced's UpdateGUI moves the type list to index 0.
        WhenModalShows<pdftextctl::frmConvertPDFAdvancedDialog>([](pdftextctl::frmConvertPDFAdvancedDialog& advanced) {
            advanced.findChild<QRadioButton*>("rbHTMLOutput")->click();
            advanced.findChild<QPushButton*>("cmdApply")->click();
            advanced.reject();
        });
        QTest::mouseClick(Child<QPushButton>(*dialog, "cmdAdvanced"), Qt::LeftButton);
        QCOMPARE(control->TargetFileType(), 2L);
        QCOMPARE(Child<QComboBox>(*dialog, "cbFileTypeTarget")->currentIndex(), 0);
        dialog->reject();
    }
};

// QTEST_MAIN creates the QApplication the dialogs need and runs each private slot as a test, with
// init and cleanup around each one.
QTEST_MAIN(ConvertDialogTest)
#include "convert_dialog_test.moc"
