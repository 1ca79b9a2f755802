#include "ui/item_editor.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <fstream>

#include "jobs/job_commands.h"
#include "jobs/job_files.h"
#include "jobs/job_grid.h"
#include "testsupport/options_mother.h"
#include "testsupport/test_support.h"
#include "ui/conversion_options_dialog.h"
#include "ui/fenmoor_options_dialog.h"
#include "ui/editor_settings_controls.h"
#include "ui/job_row_editor.h"

namespace {

using foundation::BoxAnswer;
using foundation::BoxButtons;

// One message box as the editor showed it, kept so a test can compare its text and title.
struct Box {
    std::string text;
    std::string title;
};

// The window as the editor and the job commands see it, with the person at it: boxes recorded and
// answered from a script (Ok when it runs out), the never-again notice continued; nothing else to
// show.
class ScriptedWindow : public jobs::WindowlessJobWindow, public foundation::HeadlessHost {
public:
    // Every box shown, in order, including boxes that only offered Ok.
    std::vector<Box> boxes;
    // Answers handed out front first to boxes with more than an Ok button.
    std::deque<BoxAnswer> answers;
    // Runs before the box is recorded, so a test can capture what the editor shows at the moment
    // it asks.
    std::function<void()> onBox;

    // Ok-only boxes never use up a scripted answer, and an empty script answers Ok, so a test
    // scripts only the questions it cares about.
    BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons,
                             foundation::BoxIcon) override {
        if (onBox) onBox();
        boxes.push_back({text, title});
        if (buttons == BoxButtons::Ok || answers.empty()) return BoxAnswer::Ok;
        const BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Text comes back untranslated, so the tests compare against the English texts the code passes
    // in.
    std::string Translate(const std::string& text) override { return text; }
    bool HasPerson() const override { return true; }
    jobs::PromptWithDisableOptionAnswer PromptWithDisableOption(const std::string&, const std::string&) override {
        return {true, false};
    }
    void SetCaption(const std::string&) override {}
    bool IsCommandLineMode() const override { return false; }
};

// Both pickers draw from the same queue of choices, so a test lines up folder and file answers in
// the order the clicks happen.
class ScriptedPickers : public ui::EditorPickers {
public:
    std::deque<std::string> choices;  // "" cancels
    std::vector<std::string> titles;
    std::vector<int> filterIndexes;

    std::string PickFileInFolder(QWidget*, const std::string& title, const std::string&, int& filterIndex,
                                 const std::string&) override {
        titles.push_back(title);
        // The filter index is recorded as the editor passes it in, which shows which filter the
        // picker would open on.
        filterIndexes.push_back(filterIndex);
        return Next();
    }
    std::string PickFolder(QWidget*, const std::string&) override { return Next(); }

private:
    // Running out of choices gives an empty string, which the editor treats as a cancel.
    std::string Next() {
        if (choices.empty()) return {};
        std::string next = choices.front();
        choices.pop_front();
        return next;
    }
};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Selecting all first makes the keystrokes replace the whole text; each character then arrives as
// a key event, so the handlers that react to typing run, unlike with setEditText.
void Type(QComboBox& combo, const QString& text) {
    combo.lineEdit()->selectAll();
    QTest::keyClicks(combo.lineEdit(), text);
}

// Writes one byte so the file exists for the editor's existence checks.
void Touch(const std::filesystem::path& file) { std::ofstream(file) << "x"; }

// One window's worth of editor: settings, flag, the scripted window, pickers, grids and the two
// editors.
struct Window {
    // The members below are declared in the order they are needed: context refers to the prompter,
    // pickers, settings and both flags, so those must be constructed first.
    ScriptedWindow prompter;
    ScriptedPickers pickers;
    foundation::MainSettings settings;
    bool bIgnoreControlEvents = false;
    bool bAskToSaveZQWFileBeforeExit = false;
    bool bCurrentActionItemDirty = false;
    // The context holds references, so the flags it changes are this Window's own fields and the
    // tests read them directly.
    ui::EditorContext context{prompter, settings, bIgnoreControlEvents, bCurrentActionItemDirty, pickers};
    std::vector<std::string> opened;
    std::vector<std::string> launched;
    int menuUpdates = 0;
    // Both grids take the same ignore flag as the editor, so loading a row into the editor does
    // not count as an edit.
    jobs::Grid fgToDo{jobs::GridKind::JobGrid, bIgnoreControlEvents, prompter};
    jobs::Grid fgLog{jobs::GridKind::LogGrid, bIgnoreControlEvents, prompter};
    std::unique_ptr<ui::ItemEditor> editor;
    std::unique_ptr<ui::JobRowEditor> rows;

    Window() {
        // Counts menu and toolbar refreshes instead of touching a real menu.
        context.updateMenuToolbar = [this] { ++menuUpdates; };
        // Opening and launching are only recorded, and each returns true as if it worked, so tests
        // can compare the exact target and arguments.
        context.openWithDefaultProgram = [this](const std::string& target) {
            opened.push_back(target);
            return true;
        };
        context.launchProgram = [this](const std::string& program, const std::string& parameters) {
            launched.push_back(program + "|" + parameters);
            return true;
        };
        // The editor is built only after the callbacks are set, and the row editor needs the
        // finished editor; the grids are laid out afterwards.
        editor = std::make_unique<ui::ItemEditor>(context);
        rows = std::make_unique<ui::JobRowEditor>(*editor, fgToDo, fgLog, bAskToSaveZQWFileBeforeExit);
        jobs::SetUpToDoGrid(fgToDo);
        jobs::SetUpLogGrid(fgLog);
        // Showing the editor lets isVisible and isVisibleTo report what a person would see.
        editor->show();
    }
    ui::ConvertPanel& convert() { return *editor->convertPanel; }
    ui::SpecialPanel& special() { return *editor->specialPanel; }
    void SelectOutputType(int code) { ui::SelectByData(*convert().cbFileTypeTarget, code); }
    std::optional<std::int32_t> InputType() { return ui::SelectedData(*convert().cbFileTypeOriginal); }
    std::optional<std::int32_t> OutputType() { return ui::SelectedData(*convert().cbFileTypeTarget); }
    // Adds the edited item, validated, as a new row: the Add command.
    bool AddEditedItem() {
        // A new file-open list each time, so adding rows leaves no recent-file state between
        // calls.
        foundation::clsMRU mruFileOpen;
        jobs::ConversionJobCommands commands({fgToDo, fgLog, prompter, *editor, mruFileOpen});
        // When validation or the command refuses, false comes back and the row is neither adopted
        // nor the mark cleared.
        if (!commands.AddFileToConvertGUI()) return false;
        // After a row is added, the row editor takes it as its current row and the item counts as
        // saved, as it does after Add in the window.
        rows->AdoptCurrentRow();
        context.bCurrentActionItemDirty = false;
        return true;
    }
    // Visible relative to the editor, so the answer depends only on the panel's own arrangement,
    // not on the top-level window.
    bool Visible(QWidget* widget) { return widget->isVisibleTo(editor.get()); }
};

}  // namespace

class ItemEditorTest : public QObject {
    Q_OBJECT

private slots:
    // Selecting output type 1 first gives the proposed output its extension: typing Report.DOCX
    // selects input type 13 and proposes /home/…/Report.jpg beside it.
    void typingAnInputRecognisesItsTypeAndProposesTheOutput() {
        Window w;
        w.SelectOutputType(1);
        ui::ConvertPanel& p = w.convert();

        Type(*p.cbOriginalFile, QStringLiteral("/home/ann/Report.DOCX"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(13));
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/home/ann/Report.jpg"));
        // Typing marks the item changed, and the refresh leaves the ignore flag clear when it is
        // done.
        QVERIFY(w.context.bCurrentActionItemDirty);
        QVERIFY(!w.bIgnoreControlEvents);
        // A single file hides "Do Subfolders" and keeps the output's file button.
        QVERIFY(!w.Visible(p.cbDoSubfolders));
        QVERIFY(w.Visible(p.cmdSelectTargetFile));

        // A mask selects type 4, carries the mask into the output as *.jpg, shows the folder
        // options and hides the file button.
        Type(*p.cbOriginalFile, QStringLiteral("/home/ann/Docs/*.htm"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(4));
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/home/ann/Docs/*.jpg"));
        QVERIFY(w.Visible(p.cbDoSubfolders));
        QVERIFY(w.Visible(p.cbSaveToOriginalFolder));
        QVERIFY(!w.Visible(p.cmdSelectTargetFile));

        // Ticking "Save to Input folder" hides the output path; a single input unticks it again.
        p.cbSaveToOriginalFolder->setChecked(true);
        QVERIFY(!w.Visible(p.frameTargetFile));
        Type(*p.cbOriginalFile, QStringLiteral("/home/ann/Docs/one.htm"));
        QVERIFY(!p.cbSaveToOriginalFolder->isChecked());
        QVERIFY(w.Visible(p.frameTargetFile));

        // An output set by hand stays through an input with no extension, which also leaves the
        // input type alone.
        p.cbTargetFile->setEditText(QStringLiteral("/keep/this.jpg"));
        const auto before = w.InputType();
        Type(*p.cbOriginalFile, QStringLiteral("/home/ann/readme"));
        QCOMPARE(w.InputType(), before);
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/keep/this.jpg"));

        // A known extension still selects its input type (9 here), but the hand-set output is not
        // replaced.
        Type(*p.cbOriginalFile, QStringLiteral("*.doc"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(9));
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/keep/this.jpg"));

        // Quotes around a path are stripped even when the text is set directly, and the type
        // follows the unquoted extension.
        p.cbOriginalFile->setEditText(QStringLiteral("\"/home/ann/My Docs/a.rtf\""));
        QCOMPARE(p.cbOriginalFile->currentText(), QStringLiteral("/home/ann/My Docs/a.rtf"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(5));
    }

    // Opening a recent-item list counts as an edit only while the ignore flag is clear.
    void openingARecentListCountsAsAnEditUnlessIgnored() {
        Window w;
        ui::ConvertPanel& p = w.convert();
        w.bIgnoreControlEvents = true;
        p.cbTargetFile->showPopup();
        p.cbTargetFile->hidePopup();
        QVERIFY(!w.context.bCurrentActionItemDirty);
        w.bIgnoreControlEvents = false;
        p.cbOriginalFile->showPopup();
        p.cbOriginalFile->hidePopup();
        QVERIFY(w.context.bCurrentActionItemDirty);
    }

    // A typed output selects its type (.tiff gives 3), but with type 14 selected a .pdf output
    // keeps 14 rather than changing the choice.
    void typingAnOutputSelectsItsTypeButPdfKeepsPdfA() {
        Window w;
        ui::ConvertPanel& p = w.convert();
        Type(*p.cbTargetFile, QStringLiteral("/out/page.tiff"));
        QCOMPARE(w.OutputType(), std::optional<std::int32_t>(3));
        w.SelectOutputType(14);
        Type(*p.cbTargetFile, QStringLiteral("/out/page.pdf"));
        QCOMPARE(w.OutputType(), std::optional<std::int32_t>(14));
        // Quoted output text is unquoted and its extension (.png) selects type 8.
        p.cbTargetFile->setEditText(QStringLiteral("\"/out/x.png\""));
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/out/x.png"));
        QCOMPARE(w.OutputType(), std::optional<std::int32_t>(8));
    }

    void pickersAppendTheTypesMaskAndCancelChangesNothing() {
        Window w;
        ui::ConvertPanel& p = w.convert();
        w.SelectOutputType(8);
        // The first folder pick answers with a folder, the second with an empty string, which
        // cancels.
        w.pickers.choices = {"/data/pictures", ""};
        p.cmdSelectTargetFolder->click();
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/data/pictures/*.png"));
        p.cmdSelectTargetFolder->click();
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/data/pictures/*.png"));

        // With the Word conversion method set, the source-folder button appends the mask *.DOC.
        w.settings.lConversionMethod = jobs::ConversionMethodWord;
        w.pickers.choices = {"/data/in"};
        p.cmdSelectSourceFolder->click();
        QCOMPARE(p.cbOriginalFile->currentText(), QStringLiteral("/data/in/*.DOC"));

        // The input picker opens on the filter of the selected type; a chosen file runs the
        // input's own handler.
        ui::SelectByData(*p.cbFileTypeOriginal, 4);
        w.pickers.choices = {"/data/in/page.docx"};
        p.cmdSelectSourceFile->click();
        // Input type 4 opens the file picker on filter index 7, and the chosen .docx then goes
        // through the same handler as typing: type 13, and an output with the still-selected type
        // 8's .png.
        QCOMPARE(w.pickers.filterIndexes.back(), 7);
        QCOMPARE(w.pickers.titles.back(), std::string("Select Input"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(13));
        QCOMPARE(p.cbTargetFile->currentText(), QStringLiteral("/data/in/page.png"));
    }

    void launchButtonsOpenTheFileOrItsFolderOrSaySoWithoutAShell() {
        const testsupport::TempFolder folder;
        // The apostrophe and semicolon in the name check that the path reaches the opener exactly
        // as written.
        const std::filesystem::path file = std::filesystem::path(folder.path()) / "it's; a file.doc";
        Touch(file);
        Window w;
        ui::ConvertPanel& p = w.convert();
        p.cbOriginalFile->setEditText(Q(file.string()));
        p.cmdLaunchOriginal->click();
        // For a mask the launch button opens the folder, with a trailing slash, and no box
        // appears.
        p.cbTargetFile->setEditText(Q(folder.path() + "/*.jpg"));
        p.cmdLaunchTarget->click();
        QCOMPARE(w.opened, (std::vector<std::string>{file.string(), folder.path() + "/"}));
        QVERIFY(w.prompter.boxes.empty());

        // A missing target opens nothing and shows one "Error" box that quotes the path after two
        // line breaks.
        p.cbTargetFile->setEditText(QStringLiteral("/no/such/folder/x.jpg"));
        p.cmdLaunchTarget->click();
        QCOMPARE(w.opened.size(), std::size_t{2});
        QCOMPARE(w.prompter.boxes.size(), std::size_t{1});
        QCOMPARE(w.prompter.boxes[0].text, std::string("File/Folder does not exist:\r\n\r\n/no/such/folder/x.jpg"));
        QCOMPARE(w.prompter.boxes[0].title, std::string("Error"));

        // The program is started with its arguments as they stand, never through a shell.
        ui::SpecialPanel& s = w.special();
        // The command-line box strips quotes too, leaving the bare program path.
        s.cbCommandLine->setEditText(Q("\"" + file.string() + "\""));
        QCOMPARE(s.cbCommandLine->currentText(), Q(file.string()));
        // Shell syntax in the arguments reaches the launcher unchanged; the recorder joins program
        // and arguments with "|".
        s.cbCommandLineArguments->setEditText(QStringLiteral("$(rm -rf /) 'two words'"));
        s.cmdLaunchCommandLine->click();
        QCOMPARE(w.launched, (std::vector<std::string>{file.string() + "|$(rm -rf /) 'two words'"}));
        // A bare name is the file in the current folder, never one found along PATH.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(Q(folder.path()));
        Touch(std::filesystem::path(folder.path()) / "true");
        s.cbCommandLine->setEditText(QStringLiteral("true"));
        s.cbCommandLineArguments->setEditText(QString());
        s.cmdLaunchCommandLine->click();
        QDir::setCurrent(cwd);
        QCOMPARE(w.launched.back(), folder.path() + "/true|");
        // A missing program shows a box quoting its path, with the same two line breaks.
        s.cbCommandLine->setEditText(QStringLiteral("/no/such/program"));
        s.cmdLaunchCommandLine->click();
        QCOMPARE(w.prompter.boxes.back().text, std::string("File does not exist:\r\n\r\n/no/such/program"));
    }

    void specialProcessChoiceArrangesTheFrames() {
        Window w;
        // Clicking the Special option button sets sActionToDo to "S" and swaps the Special panel
        // in for the Convert panel.
        w.editor->rbActionToDo[1]->click();
        QCOMPARE(w.settings.sActionToDo, std::string("S"));
        QVERIFY(w.editor->specialPanel->isVisible());
        QVERIFY(!w.editor->convertPanel->isVisible());
        ui::SpecialPanel& s = w.special();

        // Process 56 shows the search-and-replace frame and the "Advanced Options" button and
        // hides the launch frame.
        ui::SelectByData(*s.cbSpecialProcesses, 56);
        QVERIFY(w.Visible(s.frameSearchAndReplace));
        QVERIFY(w.Visible(s.cmdAdvancedOptionsFenmoor));
        QCOMPARE(s.cmdAdvancedOptionsFenmoor->text(), QStringLiteral("Advanced Options"));
        QVERIFY(!w.Visible(s.frameCommandLine));

        // Process 60 shows the launch frame and hides the specialized advanced options.
        ui::SelectByData(*s.cbSpecialProcesses, 60);
        QVERIFY(w.Visible(s.frameCommandLine));
        QVERIFY(!w.Visible(s.frameSpecializedAdvancedOptions));

        // Append with a mask: "Do Subfolders" shows, "Save to Input folder" never, the output
        // keeps its file button.
        ui::SelectByData(*s.cbSpecialProcesses, 50);
        QVERIFY(w.Visible(s.frameConcatenate));
        QVERIFY(!w.Visible(s.frameCommandLine));
        // A mask input in the Special panel selects its file type 1 there.
        Type(*s.cbOriginalFileSpecialized, QStringLiteral("/logs/*.txt"));
        QVERIFY(w.Visible(s.cbDoSubfoldersSpecialized));
        QVERIFY(!w.Visible(s.cbSaveToOriginalFolderSpecialized));
        QVERIFY(w.Visible(s.cmdSelectTargetFileSpecialized));
        QVERIFY(!w.Visible(s.cmdSelectTargetFolderSpecialized));
        QCOMPARE(ui::SelectedData(*s.cbFileTypeOriginalSpecialized), std::optional<std::int32_t>(1));

        // Ticking "Save to Input folder" hides the whole output part but the box itself.
        ui::SelectByData(*s.cbSpecialProcesses, 55);
        QVERIFY(w.Visible(s.cbSaveToOriginalFolderSpecialized));
        s.cbSaveToOriginalFolderSpecialized->setChecked(true);
        QVERIFY(!w.Visible(s.cbTargetFileSpecialized));
        QVERIFY(!w.Visible(s.cmdSelectTargetFolderSpecialized));
        QVERIFY(w.Visible(s.cbSaveToOriginalFolderSpecialized));
        s.cbSaveToOriginalFolderSpecialized->setChecked(false);
        QVERIFY(w.Visible(s.cbTargetFileSpecialized));
    }

    // The request entry is no process: the item shown keeps its own process, unchanged.
    void requestEntryReturnsToTheProcessShownAndAsksBeforeOpeningMail() {
        Window w;
        w.editor->rbActionToDo[1]->click();
        ui::SpecialPanel& s = w.special();
        ui::SelectByData(*s.cbSpecialProcesses, 56);
        QVERIFY(w.Visible(s.frameSearchAndReplace));
        // Clearing the mark first shows that choosing the request entry does not mark the item.
        w.bCurrentActionItemDirty = false;
        QStringList shownAtFirstBox;
        // Captures the process combo's text at the moment of the box, which shows the selection
        // has already returned to process 56 before the question appears.
        w.prompter.onBox = [&] { shownAtFirstBox.append(s.cbSpecialProcesses->currentText()); };

        // Cancelling the "Special Request" question opens nothing and leaves process 56 and its
        // frames as they were.
        w.prompter.answers = {BoxAnswer::Cancel};
        ui::SelectByData(*s.cbSpecialProcesses, -1);
        QCOMPARE(w.prompter.boxes.size(), std::size_t{1});
        QVERIFY(shownAtFirstBox.at(0).startsWith(QStringLiteral("[56]")));
        QCOMPARE(w.prompter.boxes[0].title, std::string("Special Request"));
        QVERIFY(w.opened.empty());
        QCOMPARE(ui::SelectedData(*s.cbSpecialProcesses).value_or(0), 56);
        QVERIFY(w.Visible(s.frameSearchAndReplace));
        QVERIFY(!w.Visible(s.frameConcatenate));
        QVERIFY(!w.bCurrentActionItemDirty);

        // Agreeing brings two more boxes, the last naming the support address, and opens a mailto
        // link to it.
        w.prompter.answers = {BoxAnswer::Ok, BoxAnswer::Ok};
        ui::SelectByData(*s.cbSpecialProcesses, -1);
        QCOMPARE(w.prompter.boxes.size(), std::size_t{3});
        QVERIFY(w.prompter.boxes[2].text.find(" EMail to: " + w.context.sSupportMailAddress) != std::string::npos);
        QCOMPARE(w.opened, (std::vector<std::string>{"mailto:" + w.context.sSupportMailAddress}));
    }

    void characterPickersAppendTheCodeAndReturnToTheirCaption() {
        Window w;
        ui::SpecialPanel& s = w.special();
        s.cbFindString->setEditText(QStringLiteral("a"));
        w.context.bCurrentActionItemDirty = false;
        s.cbCharacter1->setCurrentIndex(9);
        QCOMPARE(s.cbFindString->currentText(), QStringLiteral("a\u00A99\u00A9"));
        QCOMPARE(s.cbCharacter1->currentIndex(), 0);
        QCOMPARE(s.cbCharacter1->currentText(), QStringLiteral("ASCII Char"));
        QVERIFY(w.context.bCurrentActionItemDirty);
        s.cbCharacter2->setCurrentIndex(13);
        QCOMPARE(s.cbReplacementString->currentText(), QStringLiteral("\u00A913\u00A9"));
    }

    void recentListsTakeTheTextsButAnEmptyReplacementStaysEmpty() {
        const testsupport::TempFolder folder;
        const std::string ini = folder.path() + "/settings.INI";
        Window w;
        using foundation::RecentList;
        // Each list starts with one entry, "earlier", so the tests can tell what the push added.
        for (RecentList list :
             {RecentList::mruReplaceString, RecentList::mruCommandLineArguments, RecentList::mruFindString}) {
            w.settings.SetUpRecentList(list, ini).AddUniqueItemToCollection("earlier");
        }
        ui::SpecialPanel& s = w.special();
        // UpdateMRUs pushes only the panel that sActionToDo names, so it is set to "S" here.
        w.settings.sActionToDo = "S";
        s.cbFindString->setEditText(QStringLiteral("needle"));
        s.cbReplacementString->setEditText(QString());
        s.cbCommandLineArguments->setEditText(QString());
        w.editor->UpdateMRUs();
        // The empty replacement is skipped entirely: its list still holds one entry and the box
        // stays empty.
        QCOMPARE(s.cbReplacementString->currentText(), QString());
        QCOMPARE(w.settings.Recent(RecentList::mruReplaceString)->Count(), 1L);
        // The empty arguments text is not kept; refilling the box from its list shows the newest
        // entry, "earlier".
        QCOMPARE(s.cbCommandLineArguments->currentText(), QStringLiteral("earlier"));
        // A pushed text becomes the first item of its list.
        QCOMPARE(s.cbFindString->itemText(0), QStringLiteral("needle"));
        QVERIFY(!w.bIgnoreControlEvents);
    }

    // Builds five rows, one for each kind, enters and updates them, then writes the job to a file
    // and reads it into a fresh window to compare every cell.
    void enteringEditingAndUpdatingARowRoundTripsThroughAJobFile() {
        const testsupport::TempFolder folder;
        const std::string in = folder.path() + "/in";
        const std::string out = folder.path() + "/out";
        std::filesystem::create_directories(in);
        std::filesystem::create_directories(out);
        Touch(in + "/a.docx");
        Touch(in + "/b.txt");

        Window w;
        ui::ConvertPanel& p = w.convert();
        w.SelectOutputType(1);
        Type(*p.cbOriginalFile, Q(in + "/a.docx"));
        p.cbTargetFile->setEditText(Q(out + "/a.jpg"));
        QVERIFY(w.AddEditedItem());
        w.editor->rbActionToDo[1]->click();
        ui::SpecialPanel& s = w.special();
        ui::SelectByData(*s.cbSpecialProcesses, 56);
        Type(*s.cbOriginalFileSpecialized, Q(in + "/b.txt"));
        s.cbTargetFileSpecialized->setEditText(Q(out + "/b.txt"));
        s.cbFindString->setEditText(QStringLiteral("old"));
        s.cbReplacementString->setEditText(QStringLiteral("new"));
        QVERIFY(w.AddEditedItem());

        // One item of each other kind: append a mask onto one file, remove empty lines beside the
        // inputs, launch a program.
        ui::SelectByData(*s.cbSpecialProcesses, 50);
        Type(*s.cbOriginalFileSpecialized, Q(in + "/*.txt"));
        s.cbTargetFileSpecialized->setEditText(Q(out + "/all.txt"));
        s.cbDoSubfoldersSpecialized->setChecked(true);
        QVERIFY(w.AddEditedItem());
        ui::SelectByData(*s.cbSpecialProcesses, 55);
        s.cbSaveToOriginalFolderSpecialized->setChecked(true);
        QVERIFY(w.AddEditedItem());
        // With "Save to Input folder" ticked, the row's output is the input's folder with an
        // upper-cased mask.
        QCOMPARE(w.fgToDo.TextMatrix(4, jobs::TaskColumnOutput), in + "/*.TXT");
        ui::SelectByData(*s.cbSpecialProcesses, 60);
        s.cbCommandLine->setEditText(QStringLiteral("/bin/sh"));
        s.cbCommandLineArguments->setEditText(QStringLiteral("-c 'exit 3'"));
        s.txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("5"));
        QVERIFY(w.AddEditedItem());
        // Seven rows: the header, the five items and the empty placeholder at the end.
        QCOMPARE(w.fgToDo.Rows(), 7L);
        // On failure the first box's text is printed, which says why an add was refused.
        QVERIFY2(w.prompter.boxes.empty(), w.prompter.boxes.empty() ? "" : w.prompter.boxes[0].text.c_str());

        // Entering the first row loads the Convert panel from it.
        w.fgToDo.SetRow(1);
        // Entering row 1 selects the Convert button, loads the panel and leaves both flags clear.
        w.rows->fgToDo_EnterCell();
        QVERIFY(w.editor->rbActionToDo[0]->isChecked());
        QCOMPARE(p.cbOriginalFile->currentText(), Q(in + "/a.docx"));
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(13));
        QVERIFY(!w.context.bCurrentActionItemDirty);
        QVERIFY(!w.bIgnoreControlEvents);

        // An edit marks the item; "&Update" writes it into the row and clears the mark.
        w.SelectOutputType(8);
        p.cbTargetFile->setEditText(Q(out + "/a.png"));
        QVERIFY(w.context.bCurrentActionItemDirty);
        w.rows->cmdUpdate_Click();
        QVERIFY(!w.context.bCurrentActionItemDirty);
        QVERIFY(w.bAskToSaveZQWFileBeforeExit);
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnOutput), out + "/a.png");
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnOutputType), std::string("8"));
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnNumber), std::string("1"));

        // Entering the second row loads the Special panel with its find and replace texts.
        w.fgToDo.SetRow(2);
        w.rows->fgToDo_EnterCell();
        QVERIFY(w.editor->rbActionToDo[1]->isChecked());
        QCOMPARE(w.settings.sActionToDo, std::string("S"));
        QCOMPARE(s.cbFindString->currentText(), QStringLiteral("old"));
        QCOMPARE(s.cbReplacementString->currentText(), QStringLiteral("new"));
        QVERIFY(w.Visible(s.frameSearchAndReplace));

        // An append row never offers "Save to Input folder", even for a mask.
        w.fgToDo.SetRow(3);
        w.rows->fgToDo_EnterCell();
        QCOMPARE(s.cbOriginalFileSpecialized->currentText(), Q(in + "/*.txt"));
        QVERIFY(w.Visible(s.frameConcatenate));
        QVERIFY(w.Visible(s.cbDoSubfoldersSpecialized) && s.cbDoSubfoldersSpecialized->isChecked());
        QVERIFY(!w.Visible(s.cbSaveToOriginalFolderSpecialized));

        // A launch row shows the launch frame and leaves the search switches as they were.
        w.settings.bFenmMultiLine = true;
        w.fgToDo.SetRow(5);
        w.rows->fgToDo_EnterCell();
        QVERIFY(w.Visible(s.frameCommandLine));
        QCOMPARE(s.cbCommandLine->currentText(), QStringLiteral("/bin/sh"));
        QCOMPARE(s.txtCommandLineWaitTimeInSeconds->text(), QStringLiteral("5"));
        QVERIFY(w.settings.bFenmMultiLine);
        // Any other special row sets them from its letters.
        w.fgToDo.SetRow(4);
        w.rows->fgToDo_EnterCell();
        QVERIFY(!w.settings.bFenmMultiLine);
        QVERIFY(!w.Visible(s.frameCommandLine));
        QVERIFY(s.cbSaveToOriginalFolderSpecialized->isChecked());
        QVERIFY(!w.Visible(s.cbTargetFileSpecialized));

        // Saved and read back, the job holds the same rows.
        std::vector<std::vector<std::string>> before;
        // Rows from 1 to Rows() - 2, skipping the header and the placeholder.
        for (long row = 1; row < w.fgToDo.Rows() - 1; ++row) {
            before.emplace_back();
            for (int col = 0; col < jobs::kJobGridColumns; ++col)
                before.back().push_back(w.fgToDo.TextMatrix(row, col));
        }
        const std::string job = folder.path() + "/job.ZQW";
        // The job is written and then read into a second Window with its own grid, so nothing can
        // carry over through shared widgets.
        QCOMPARE(jobs::WriteJobGridToFile(job, w.fgToDo), jobs::JobFileWrite::Written);
        Window again;
        QCOMPARE(jobs::ReadJobFileIntoGrid(job, 1, again.fgToDo, again.prompter), jobs::JobFileLoad::Loaded);
        QCOMPARE(again.fgToDo.Rows(), w.fgToDo.Rows());
        for (long row = 1; row < again.fgToDo.Rows() - 1; ++row) {
            for (int col = 0; col < jobs::kJobGridColumns; ++col) {
                QCOMPARE(again.fgToDo.TextMatrix(row, col),
                         before[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col)]);
            }
        }
        // A row read back loads into the second window's editor with the same texts.
        again.fgToDo.SetRow(2);
        again.rows->fgToDo_EnterCell();
        QCOMPARE(again.special().cbFindString->currentText(), QStringLiteral("old"));
        QCOMPARE(again.special().cbOriginalFileSpecialized->currentText(), Q(in + "/b.txt"));
    }

    void imageOptionsStoreTheRowAtOnceButNeverIntoThePlaceholder() {
        const testsupport::TempFolder folder;
        Touch(folder.path() + "/a.docx");
        Window w;
        ui::ConvertPanel& p = w.convert();
        w.SelectOutputType(1);
        Type(*p.cbOriginalFile, Q(folder.path() + "/a.docx"));
        QVERIFY(w.AddEditedItem());
        // The settings' options text before any dialog, used as the first answer so the first
        // double click changes nothing.
        const std::string original = w.settings.sImageConversionOptions;

        std::string answer = original;
        int shown = 0;
        // Stands in for the image-options dialog: it receives the current options text and
        // replaces it with the scripted answer.
        w.context.showImageOptions = [&](std::string& sDataTransfer) {
            ++shown;
            QCOMPARE(sDataTransfer, w.settings.sImageConversionOptions);
            sDataTransfer = answer;
        };
        // An answer equal to what was shown leaves the item unmarked and the job unmarked.
        w.rows->fgToDo_DblClick();
        QCOMPARE(shown, 1);
        QVERIFY(!w.context.bCurrentActionItemDirty);
        QVERIFY(!w.bAskToSaveZQWFileBeforeExit);

        answer = "1-2^0^FALSE^90^150^0^0^0^^";
        // On a real row the options button writes the answer into that row's options cell at once,
        // without marking the item.
        p.cmdAdvancedOptions->click();
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnOptions), answer);
        QVERIFY(!w.context.bCurrentActionItemDirty);

        // On the placeholder the change stays in the editor, marked; the placeholder stays as it is.
        w.fgToDo.SetRow(w.fgToDo.Rows() - 1);
        std::vector<std::string> placeholder;
        for (int col = 0; col < jobs::kJobGridColumns; ++col)
            placeholder.push_back(w.fgToDo.TextMatrix(w.fgToDo.Row(), col));
        answer = "3^0^FALSE^90^150^0^0^0^^";
        p.cmdAdvancedOptions->click();
        // There the answer goes into the settings and marks the item, and the placeholder's cells
        // stay as they were.
        QCOMPARE(w.settings.sImageConversionOptions, answer);
        QVERIFY(w.context.bCurrentActionItemDirty);
        for (int col = 0; col < jobs::kJobGridColumns; ++col) {
            QCOMPARE(w.fgToDo.TextMatrix(w.fgToDo.Row(), col), placeholder[static_cast<std::size_t>(col)]);
        }
    }

    void theRealOptionDialogsChangeTheItem() {
        const testsupport::TempFolder folder;
        Touch(folder.path() + "/a.txt");
        Window w;
        testsupport::OptionsMotherFixture f;
        // The options dialogs work over this Window's settings, prompter and change flag, so their
        // effect shows in w.
        ui::OptionsMother mother(w.settings, w.prompter, f.formatting, w.bCurrentActionItemDirty);
        ui::ConnectOptionDialogs(*w.editor, mother);
        ui::ConvertPanel& p = w.convert();
        w.SelectOutputType(1);
        Type(*p.cbOriginalFile, Q(folder.path() + "/a.txt"));
        QVERIFY(w.AddEditedItem());

        // The dialog runs modally inside the double click; a zero-time single shot runs once its
        // event loop is running, moves the slider to 40 and presses Done.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::frmConversionOptions*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            dialog->HScrollValue->setValue(40);
            dialog->cmdDone->click();
        });
        w.rows->fgToDo_DblClick();
        // The new value reaches row 1's options cell, and storing it leaves the item unmarked.
        QVERIFY(w.fgToDo.TextMatrix(1, jobs::TaskColumnOptions).find("^40^") != std::string::npos);
        QVERIFY(!w.bCurrentActionItemDirty);

        // The search-and-replace dialog edits the window's switches; the item counts as changed.
        w.editor->rbActionToDo[1]->click();
        ui::SelectByData(*w.special().cbSpecialProcesses, 56);
        w.bCurrentActionItemDirty = false;
        w.settings.bFenmMultiLine = false;
        // Return closes the search-and-replace dialog after the multi-line box is clicked; the
        // switch ends up on and the item is marked.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<ui::frmFenmoorAdvancedOptions*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            dialog->cbMultiLine->click();
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        w.special().cmdAdvancedOptionsFenmoor->click();
        QVERIFY(w.settings.bFenmMultiLine);
        QVERIFY(w.bCurrentActionItemDirty);
    }

    void refusedOrBrokenUpdatesLeaveTheRowButMarkTheJob() {
        const testsupport::TempFolder folder;
        Touch(folder.path() + "/a.docx");
        Window w;
        ui::ConvertPanel& p = w.convert();
        w.SelectOutputType(1);
        Type(*p.cbOriginalFile, Q(folder.path() + "/a.docx"));
        QVERIFY(w.AddEditedItem());
        // Row 1's input cell before the refused updates, to show they leave it untouched.
        const std::string row = w.fgToDo.TextMatrix(1, jobs::TaskColumnInput);

        // Validation refuses an input that does not exist.
        p.cbOriginalFile->setEditText(Q(folder.path() + "/missing.docx"));
        // A missing input fails validation: the update returns false, a box is shown, the row
        // keeps its input, and the job is still marked for saving.
        QVERIFY(!w.rows->ConversionJobUpdate());
        QVERIFY(w.bAskToSaveZQWFileBeforeExit);
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnInput), row);
        QVERIFY(!w.prompter.boxes.empty());

        // A launch item whose wait is not a number cannot be built.
        w.editor->rbActionToDo[1]->click();
        ui::SpecialPanel& s = w.special();
        ui::SelectByData(*s.cbSpecialProcesses, 60);
        s.cbCommandLine->setEditText(QStringLiteral("/usr/bin/true"));
        // A wait of "soon" is not a number, so no item can be built; the single box starts with
        // the update's own failure text and the row stays a Convert row.
        s.txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("soon"));
        w.prompter.boxes.clear();
        w.bAskToSaveZQWFileBeforeExit = false;
        QVERIFY(!w.rows->ConversionJobUpdate());
        QVERIFY(w.bAskToSaveZQWFileBeforeExit);
        QCOMPARE(w.prompter.boxes.size(), std::size_t{1});
        QVERIFY(w.prompter.boxes[0].text.rfind("ConversionJobUpdate: Unable to update\r\r", 0) == 0);
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnAction), std::string("C"));

        s.txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("30"));
        ui::SelectByData(*s.cbCommandLineThreadPriority, 32);
        ui::SelectByData(*s.cbCommandLineWindowState, 1);
        QVERIFY(w.rows->ConversionJobUpdate());
        // Priority 32, window state 1 and a wait of 30 are written into the letters cell as "T32
        // S1 W30".
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnLetters), std::string("T32 S1 W30"));

        // A text that would split the row or shift its cells is refused, the row left as it was.
        s.cbCommandLineArguments->setEditText(QStringLiteral("a\tb"));
        w.prompter.boxes.clear();
        QVERIFY(!w.rows->ConversionJobUpdate());
        QCOMPARE(w.prompter.boxes.size(), std::size_t{1});
        QVERIFY(w.prompter.boxes[0].text.find(jobs::kItemTextHoldsLineBreak) != std::string::npos);
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnOutput), std::string());
        s.cbCommandLineArguments->setEditText(QString());

        // The launch lists take a typed entry or number; other text selects nothing.
        s.cbCommandLineWindowState->setEditText(QStringLiteral("maximized"));
        s.cbCommandLineThreadPriority->setEditText(QStringLiteral("16"));
        QVERIFY(w.rows->ConversionJobUpdate());
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnLetters), std::string("T16 S3 W30"));
        w.rows->fgToDo_EnterCell();
        QCOMPARE(s.cbCommandLineThreadPriority->currentText(), QStringLiteral("16"));
        QCOMPARE(s.cbCommandLineWindowState->currentText(), QStringLiteral("Maximized"));
        // Text that is neither an entry nor a number selects nothing, so the update is refused and
        // the letters stay "T16 S3 W30".
        s.cbCommandLineWindowState->setEditText(QStringLiteral("sideways"));
        QVERIFY(!w.rows->ConversionJobUpdate());
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnLetters), std::string("T16 S3 W30"));
    }

    void settingsStoreTheEditorsControlsAndListsAndReadThemBack() {
        const testsupport::TempFolder folder;
        const std::string ini = folder.path() + "/Lomf_SearchHistory.INI";
        {
            Window w;
            ui::EditorSettingsControls controls(*w.editor);
            // Reading before the changes sets up the recent lists, so UpdateMRUs has lists to push
            // into and the save writes them.
            w.settings.ReadIniFile(ini, false, controls);
            ui::SelectByData(*w.convert().cbFileTypeOriginal, 5);
            ui::SelectByData(*w.convert().cbFileTypeTarget, 8);
            ui::SelectByData(*w.special().cbSpecialProcesses, 60);
            ui::SelectByData(*w.special().cbCommandLineThreadPriority, 64);
            w.special().txtCommandLineWaitTimeInSeconds->setText(QStringLiteral("12"));
            w.special().cbAddPageBrake->setChecked(true);
            w.settings.sActionToDo = "S";
            w.special().cbFindString->setEditText(QStringLiteral("needle"));
            w.editor->UpdateMRUs();
            w.settings.SaveIniFile(ini, false, controls);
        }
        // A fresh window reading the same file gets back the types, process, priority, wait,
        // page-break box and newest find text.
        Window w;
        ui::EditorSettingsControls controls(*w.editor);
        w.settings.ReadIniFile(ini, false, controls);
        QCOMPARE(w.InputType(), std::optional<std::int32_t>(5));
        QCOMPARE(w.OutputType(), std::optional<std::int32_t>(8));
        QCOMPARE(ui::SelectedData(*w.special().cbSpecialProcesses), std::optional<std::int32_t>(60));
        QCOMPARE(ui::SelectedData(*w.special().cbCommandLineThreadPriority), std::optional<std::int32_t>(64));
        QCOMPARE(w.special().txtCommandLineWaitTimeInSeconds->text(), QStringLiteral("12"));
        QVERIFY(w.special().cbAddPageBrake->isChecked());
        QCOMPARE(w.special().cbFindString->currentText(), QStringLiteral("needle"));
        // The saved "S" brings back the Special panel, and the saved process 60 its launch frame;
        // the ignore flag is clear after the read.
        QVERIFY(w.editor->specialPanel->isVisible());
        QVERIFY(w.Visible(w.special().frameCommandLine));
        QVERIFY(!w.bIgnoreControlEvents);
    }

    void aWindowKeepsItsOwnActionButtons() {
        Window w;
        QWidget frameSelectAction;
        QRadioButton convert(QStringLiteral("(&C)onvert Files"), &frameSelectAction);
        QRadioButton special(QStringLiteral("(&S)pecial Processing on Files"), &frameSelectAction);
        // Once adopted, the window's buttons carry the selection: the Convert button starts
        // checked.
        w.editor->AdoptActionButtons(&convert, &special);
        QVERIFY(convert.isChecked());
        w.fgToDo.SetRow(1);
        w.settings.sActionToDo = "S";
        // A refresh with sActionToDo "S" checks the window's Special button and shows the Special
        // panel, and IsConvertSelected reads the adopted buttons.
        w.editor->RefreshConvertOptionsGUI();
        QVERIFY(special.isChecked());
        QVERIFY(w.editor->specialPanel->isVisible());
        QVERIFY(!w.editor->IsConvertSelected());
    }

    void gridHandlersDoNothingDuringARunOrWhileIgnoring() {
        Window w;
        const testsupport::TempFolder folder;
        Touch(folder.path() + "/a.docx");
        w.SelectOutputType(1);
        Type(*w.convert().cbOriginalFile, Q(folder.path() + "/a.docx"));
        QVERIFY(w.AddEditedItem());
        int offers = 0;
        // Counts each time the row editor offers a changed item for updating, and agrees to it.
        w.rows->checkToUpdateDirtyConversionItem = [&] {
            ++offers;
            return true;
        };
        w.convert().cbOriginalFile->setEditText(QStringLiteral("/elsewhere/x.doc"));
        // While a run is on, entering a row loads nothing and leaving it offers nothing, so the
        // edited input survives.
        w.prompter.SetRunning(true);
        w.fgToDo.SetRow(1);
        w.rows->fgToDo_EnterCell();
        w.rows->fgToDo_LeaveCell();
        QCOMPARE(w.convert().cbOriginalFile->currentText(), QStringLiteral("/elsewhere/x.doc"));
        QCOMPARE(offers, 0);
        // With the run over, leaving the row offers the change once.
        w.prompter.SetRunning(false);
        w.rows->fgToDo_LeaveCell();
        QCOMPARE(offers, 1);
        // Moving to another row offers the edit to the row left, never to the row entered.
        w.rows->checkToUpdateDirtyConversionItem = [&] {
            ++offers;
            return w.rows->ConversionJobUpdate();
        };
        Type(*w.convert().cbOriginalFile, Q(folder.path() + "/a.docx"));
        QVERIFY(w.AddEditedItem());
        QCOMPARE(w.fgToDo.Row(), 2L);
        const std::string second = w.fgToDo.TextMatrix(2, jobs::TaskColumnInput);
        w.fgToDo.SetRow(1);
        w.rows->fgToDo_EnterCell();
        w.convert().cbTargetFile->setEditText(Q(folder.path() + "/edited.jpg"));
        // Moving from row 1 to row 2 writes the edit into row 1, leaves row 2 as it was, and then
        // loads row 2's output into the editor.
        w.rows->fgToDo_ChangeRow(2);
        QCOMPARE(w.fgToDo.TextMatrix(1, jobs::TaskColumnOutput), folder.path() + "/edited.jpg");
        QCOMPARE(w.fgToDo.TextMatrix(2, jobs::TaskColumnOutput), folder.path() + "/a.jpg");
        QCOMPARE(w.fgToDo.TextMatrix(2, jobs::TaskColumnInput), second);
        QCOMPARE(w.convert().cbTargetFile->currentText(), Q(folder.path() + "/a.jpg"));

        // The header and the placeholder load nothing.
        w.convert().cbOriginalFile->setEditText(QStringLiteral("/elsewhere/x.doc"));
        // Entering the placeholder row leaves the editor's texts as they were.
        w.fgToDo.SetRow(w.fgToDo.Rows() - 1);
        w.rows->fgToDo_EnterCell();
        QCOMPARE(w.convert().cbOriginalFile->currentText(), QStringLiteral("/elsewhere/x.doc"));
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(ItemEditorTest)
#include "item_editor_test.moc"
