/*
 * Tests of ConversionJobCommands, run against a fake window and editor, two real grids and a
 * recent-file list kept in a temporary settings file. Each test builds a job, either from JobText
 * written to disk or from repeated AddFileToConvertGUI calls, and then drives one command. It then
 * checks the grid rows, the job name and changed flag, the recent list, the caption, and what the
 * fake recorded: message boxes, picker calls and counters. Answers to message boxes and picker
 * choices are queued beforehand, in the order the commands will ask for them.
 */
#include "jobs/job_commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/settings_location.h"
#include "foundation/utilities.h"
#include "testsupport/job_fakes.h"
#include "testsupport/test_support.h"

namespace jobs {
namespace {

using testing::FakeEditor;
using testing::FakeWindow;

// The end-mark row that closes every job text JobText builds; its third field is "*". A saved job
// with one item is expected to end with this line.
const std::string kPlaceholderLine = "\t\t*\t\t\t\t\t\t\t\t\t\r\n";

// Task rows are numbered 1..tasks and each names /in/<n>.pdf; the end mark follows. A job of n
// tasks opens as n + 2 grid rows, so JobText(2) gives the 4 rows the first test expects.
std::string JobText(long tasks) {
    std::string text;
    for (long n = 1; n <= tasks; ++n) {
        text +=
            "1\tD\t" + std::to_string(n) + "\tC\t/in/" + std::to_string(n) + ".pdf\t12\tPDF\t/o/*.jpg\t1\tjpg\t\t\r\n";
    }
    return text + kPlaceholderLine;
}

// Members are built in declaration order, and commands is built last because its Parts hold
// references to the grids, window, editor and list declared above it.
class JobCommandsTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    // Handed by reference to both grids; the move test expects it to still be false after its
    // moves.
    bool ignore = false;
    FakeWindow window;
    Grid fgToDo{GridKind::JobGrid, ignore, window};
    Grid fgLog{GridKind::LogGrid, ignore, window};
    FakeEditor editor;
    foundation::clsMRU mru;
    ConversionJobCommands commands{{fgToDo, fgLog, window, editor, mru}};

    // An empty job grid has 2 rows, which the add test relies on. The editor holds a complete
    // pdf-to-jpg item, so AddItems can add it again and again.
    void SetUp() override {
        SetUpToDoGrid(fgToDo);
        SetUpLogGrid(fgLog);
        mru.Setup(5, folder / "settings.INI", "mruFileOpen", "-1");
        editor.item.sExtraParams = "*^0^FALSE^75^100^0^0^0^^";
        editor.item.sOriginalFile = "/in/a.pdf";
        editor.item.lOriginalFileType = 12;
        editor.item.sTargetFile = "/out/*.jpg";
        editor.item.lTargetFileType = 1;
    }

    std::string Job(const std::string& name, long tasks) {
        const std::string path = folder / name;
        testsupport::WriteFile(path, JobText(tasks));
        return path;
    }

    void AddItems(int count) {
        // ASSERT_TRUE inside this void helper returns only from the helper, so a refused add stops
        // the adding here.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(commands.AddFileToConvertGUI());
    }

    // Message-box texts in the order the fake recorded them.
    std::vector<std::string> ShownTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : window.shown) texts.push_back(box.text);
        return texts;
    }
};

// Before the open the job is untitled with no items, so the set changed flag brings no save
// question. After the open, 4 rows means the 2 tasks plus 2 fixed rows, and row 1, the first task,
// is current.
TEST_F(JobCommandsTest, OpeningAJobNamesItAndAddsItToTheRecentList) {
    const std::string path = Job("weekly.ZQW", 2);
    commands.bAskToSaveZQWFileBeforeExit = true;
    ASSERT_TRUE(commands.ConversionJobOpen(path));
    EXPECT_EQ(commands.sConversionJobFile, path);
    EXPECT_EQ(window.caption, "weekly.ZQW");
    EXPECT_EQ(mru.Item(mru.Count()), path);
    EXPECT_EQ(window.recentMenuFills, 1);
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_EQ(fgToDo.Rows(), 4);
    EXPECT_EQ(fgToDo.Row(), 1);
    EXPECT_EQ(window.dirtyClears, 1);
    EXPECT_TRUE(window.shown.empty()) << "an untitled job without items is replaced without a question";

    // In command-line mode the open leaves the caption alone and does not add the file to the
    // recent list, which keeps its one entry.
    window.bCommandLineMode = true;
    window.caption = "unchanged";
    ASSERT_TRUE(commands.ConversionJobOpen(Job("other.ZQW", 1)));
    EXPECT_EQ(window.caption, "unchanged");
    EXPECT_EQ(mru.Count(), 1);
}

// The grid still holds the 2 added items (4 rows), and the job stays untitled and marked changed.
TEST_F(JobCommandsTest, OpeningAMissingFileChangesNothing) {
    AddItems(2);
    const std::string missing = folder / "missing.ZQW";
    EXPECT_FALSE(commands.ConversionJobOpen(missing));
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{missing + " does not exist."});
    EXPECT_EQ(fgToDo.Rows(), 4);
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_EQ(window.caption, "unchanged");
    EXPECT_EQ(mru.Count(), 0);
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);
}

TEST_F(JobCommandsTest, ALoadStoppedByPauseLeavesTheJobUntitled) {
    const std::string path = Job("big.ZQW", 3000);
    // The fake stops the run whenever pending events are processed, and the load takes this as
    // Pause. 1002 rows means 1000 tasks plus the 2 fixed rows were kept, and the job stays
    // untitled.
    window.onPendingEvents = [this] { window.SetRunning(false); };
    EXPECT_FALSE(commands.ConversionJobOpen(path));
    EXPECT_EQ(fgToDo.Rows(), 1002);
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_EQ(window.caption, "*");
    EXPECT_EQ(mru.Count(), 0);
}

// Only the first Open dialog starts in the program's folder under the special folder. Later ones
// start at the current job file, or nowhere in particular while the job is untitled.
TEST_F(JobCommandsTest, TheOpenDialogStartsInTheProgramsFolderThenAtTheCurrentJob) {
    EXPECT_FALSE(commands.ConversionJobOpen(""));
    ASSERT_EQ(window.pickerCalls.size(), 1u);
    EXPECT_EQ(window.pickerCalls[0].title, "Open Conversion Job");
    EXPECT_EQ(window.pickerCalls[0].filter, "Conversion Job (*.ZQW)|*.ZQW");
    EXPECT_EQ(window.pickerCalls[0].startPath, foundation::GetSpecialFolderByCsidl(26) + "/Brimwell, Inc/Loomfold/");
    EXPECT_EQ(commands.sConversionJobFile, "*") << "a cancelled dialog changes nothing";

    const std::string path = Job("job.ZQW", 1);
    window.pickerChoices = {path, ""};
    ASSERT_TRUE(commands.ConversionJobOpen(""));
    EXPECT_EQ(window.pickerCalls[1].startPath, "") << "untitled: wherever the dialog starts";
    commands.bAskToSaveZQWFileBeforeExit = true;
    // The titled, changed, one-item job brings the save question; No lets the open go on to the
    // picker, which is then cancelled.
    window.answers = {BoxAnswer::No};
    EXPECT_FALSE(commands.ConversionJobOpen(""));
    EXPECT_EQ(window.pickerCalls[2].startPath, path);
    // Cancelled: the job keeps its file and its changes, so the close still offers to save it there.
    EXPECT_EQ(commands.sConversionJobFile, path);
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_EQ(fgToDo.Rows(), 3);
}

// The saved file begins with the edited item's image options. The second save targets a path below
// a plain file, so the folder cannot exist and the write fails.
TEST_F(JobCommandsTest, SaveWritesTheJobAndAFailedSaveKeepsTheChangedFlag) {
    AddItems(2);
    commands.sConversionJobFile = folder / "job.ZQW";
    ASSERT_TRUE(commands.ConversionJobSave());
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_EQ(testsupport::ReadFile(folder / "job.ZQW").substr(0, 3), "*^0");

    const std::string blocker = folder / "file";
    testsupport::WriteFile(blocker, "x");
    commands.bAskToSaveZQWFileBeforeExit = true;
    commands.sConversionJobFile = blocker + "/job.ZQW";
    EXPECT_FALSE(commands.ConversionJobSave());
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kUnableToCreateFile});
}

// Three Save As calls use the picker choices in turn. The cancelled one shows nothing, the blocked
// path shows one message and leaves name and flag as they were, and the third writes and names the
// job.
TEST_F(JobCommandsTest, SaveAsNamesTheJobOnlyWhenItWasWritten) {
    AddItems(1);
    const std::string blocker = folder / "file";
    testsupport::WriteFile(blocker, "x");
    window.pickerChoices = {"", blocker + "/job.ZQW", folder / "saved.ZQW"};

    EXPECT_FALSE(commands.ConversionJobSaveAs());
    EXPECT_TRUE(window.shown.empty());
    EXPECT_FALSE(commands.ConversionJobSaveAs());
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{kUnableToCreateFile});
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);

    ASSERT_TRUE(commands.ConversionJobSaveAs());
    EXPECT_EQ(window.pickerCalls[0].title, "Save Conversion Job As");
    EXPECT_EQ(window.pickerCalls[0].startPath, "");
    EXPECT_EQ(commands.sConversionJobFile, folder / "saved.ZQW");
    EXPECT_EQ(window.caption, "saved.ZQW");
    EXPECT_EQ(mru.Item(mru.Count()), folder / "saved.ZQW");
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_TRUE(foundation::IsExistingFile(folder / "saved.ZQW"));
}

// Save As and "Save Log as a Conversion Job" choose their file the same way.
TEST_F(JobCommandsTest, EachSaveEndsANameInZqwAndReplacesAFileOnlyAfterAYes) {
    AddItems(1);
    fgLog.AddItem("1^\tD\t4\tC\t/in/x.doc\t9\tDOC\t/o/*.jpg\t1\tjpg\t\tLoad failed", 1);
    // Both commands run through the same checks; SCOPED_TRACE tells which one failed.
    const std::pair<const char*, std::function<bool()>> saves[] = {
        {"Save As", [this] { return commands.ConversionJobSaveAs(); }},
        {"Save Log as a Conversion Job", [this] { return commands.ConversionJobSaveLogAs(); }},
    };
    for (const auto& [name, save] : saves) {
        SCOPED_TRACE(name);
        window.shown.clear();
        window.pickerCalls.clear();
        const std::string bare = folder / (std::string(name) + " bare");
        const std::string existing = folder / (std::string(name) + " kept.ZQW");
        testsupport::WriteFile(existing, "before");
        // Names typed without ".ZQW" at their end, a dot of their own or not, end in it; one typed
        // with it in any case stays as typed.
        const std::pair<std::string, std::string> typed[] = {
            {bare, bare + ".ZQW"},
            {folder / (std::string(name) + " report.v2"), folder / (std::string(name) + " report.v2.ZQW")},
            {folder / (std::string(name) + " lower.zqw"), folder / (std::string(name) + " lower.zqw")},
        };
        for (const auto& [chosen, saved] : typed) {
            SCOPED_TRACE(chosen);
            window.pickerChoices = {chosen};
            ASSERT_TRUE(save());
            EXPECT_TRUE(foundation::IsExistingFile(saved));
            // Where ".ZQW" was appended, the name as typed must not have been written as well.
            if (chosen != saved) {
                EXPECT_FALSE(foundation::IsExistingFile(chosen));
            }
        }
        EXPECT_TRUE(window.shown.empty());
        window.pickerCalls.clear();
        // The existing job, refused; then the existing job, replaced.
        window.pickerChoices = {existing, existing};
        window.answers = {BoxAnswer::No, BoxAnswer::Yes};

        ASSERT_TRUE(save());
        EXPECT_EQ(window.pickerCalls.size(), 2u) << "a No asks for another name";
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>(
                                    2, std::string(name) + " kept.ZQW already exists.\nDo you want to replace it?")));
        EXPECT_NE(testsupport::ReadFile(existing), "before");
    }
    // Only Save As changes the current file; the log save that ran after it left the name at its
    // last Save As target.
    EXPECT_EQ(commands.sConversionJobFile, folder / "Save As kept.ZQW");
}

// With no items, Save first adds the edited item. The fake's validation result -4 refuses it, so
// nothing is written and the editor reports once.
TEST_F(JobCommandsTest, SavingAnEmptyJobStoresTheEditedItemFirst) {
    commands.sConversionJobFile = folder / "job.ZQW";
    editor.lValidationResult = -4;
    EXPECT_FALSE(commands.ConversionJobSave());
    EXPECT_FALSE(foundation::IsExistingFile(folder / "job.ZQW"));
    EXPECT_EQ(editor.reports, 1);

    editor.lValidationResult = 0;
    ASSERT_TRUE(commands.ConversionJobSave());
    // The item is written as task 1, followed by the end mark.
    EXPECT_EQ(testsupport::ReadFile(folder / "job.ZQW"),
              "*^0^FALSE^75^100^0^0^0^^\tD\t1\tC\t/in/a.pdf\t12\tPDF\t/out/*.jpg\t1\tjpg\t\t\r\n" + kPlaceholderLine);
}

TEST_F(JobCommandsTest, AChunkOfALongJobIsNeverSavedAsTheWholeJob) {
    // 30005 tasks exceed the 30,000-task limit, so the job loads in parts. The 30002 rows below
    // are a part of 30000 tasks plus the 2 fixed rows.
    const std::string path = Job("long.ZQW", 30005);
    ASSERT_TRUE(commands.ConversionJobOpen(path));
    ASSERT_TRUE(IsPartOfLongJob(fgToDo));
    const std::string before = testsupport::ReadFile(path);
    commands.bAskToSaveZQWFileBeforeExit = true;

    EXPECT_FALSE(commands.ConversionJobSave());
    EXPECT_FALSE(commands.ConversionJobSaveAs());
    EXPECT_TRUE(window.pickerCalls.empty());
    // New asks its save question; Yes then meets the same refusal, so New stops and the job, the
    // file and the flag stay as they were.
    window.answers = {BoxAnswer::Yes};
    EXPECT_FALSE(commands.ConversionJobNew()) << "the save it asked for failed, so the job stays";
    EXPECT_EQ(fgToDo.Rows(), 30002);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{kPartOfLongJob, kPartOfLongJob, "Save Conversion Job?", kPartOfLongJob}));
    EXPECT_EQ(testsupport::ReadFile(path), before);
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);

    // No discards the part and starts an empty job, which is no longer part of a long one.
    window.answers = {BoxAnswer::No};
    EXPECT_TRUE(commands.ConversionJobNew());
    EXPECT_FALSE(IsPartOfLongJob(fgToDo));
}

// The save question comes only for a changed job, outside command-line mode, when it is titled or
// holds at least two items. An untitled job with a single item is replaced without asking.
TEST_F(JobCommandsTest, TheSaveQuestionComesOnlyForAChangedJobWorthKeeping) {
    const struct {
        const char* name;
        int items;
        bool titled;
        bool changed;
        bool commandLine;
        bool asked;
    } cases[] = {
        {"untitled, one item", 1, false, true, false, false}, {"untitled, two items", 2, false, true, false, true},
        {"titled, one item", 1, true, true, false, true},     {"unchanged", 2, true, false, false, false},
        {"command line", 2, true, true, true, false},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty grid; No lets every case go on, so each call returns
        // true.
        SetUpToDoGrid(fgToDo);
        AddItems(c.items);
        commands.sConversionJobFile = c.titled ? folder / "job.ZQW" : "*";
        commands.bAskToSaveZQWFileBeforeExit = c.changed;
        window.bCommandLineMode = c.commandLine;
        window.shown.clear();
        window.answers = {BoxAnswer::No};
        EXPECT_TRUE(commands.CheckToSaveFileBeforeErasing()) << c.name;
        EXPECT_EQ(!window.shown.empty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(window.shown[0].title, "Save");
            EXPECT_EQ(window.shown[0].buttons, BoxButtons::YesNoCancel);
        }
    }
}

// Each Yes is followed by a cancelled Save As picker, which stops New and then Open; the grid
// keeps its 2 items.
TEST_F(JobCommandsTest, YesToTheSaveQuestionThenACancelledSaveStopsNewAndOpen) {
    AddItems(2);
    const std::string other = Job("other.ZQW", 1);
    window.answers = {BoxAnswer::Yes, BoxAnswer::Yes};
    window.pickerChoices = {"", ""};
    EXPECT_FALSE(commands.ConversionJobNew());
    EXPECT_FALSE(commands.ConversionJobOpen(other));
    EXPECT_EQ(fgToDo.Rows(), 4);
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);

    // This time the save succeeds, so New goes on to an empty untitled job (2 rows) and the file
    // holds the old job.
    window.answers = {BoxAnswer::Yes};
    window.pickerChoices = {folder / "kept.ZQW"};
    ASSERT_TRUE(commands.ConversionJobNew());
    EXPECT_EQ(fgToDo.Rows(), 2);
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_EQ(window.caption, "*");
    EXPECT_TRUE(foundation::IsExistingFile(folder / "kept.ZQW"));
}

// Cancel stops each command before any picker opens.
TEST_F(JobCommandsTest, CancelInTheSaveQuestionLeavesTheJobAsItWas) {
    AddItems(2);
    const std::string other = Job("other.ZQW", 1);
    window.answers = {BoxAnswer::Cancel, BoxAnswer::Cancel};
    EXPECT_FALSE(commands.ConversionJobNew());
    EXPECT_FALSE(commands.ConversionJobOpen(other));
    EXPECT_EQ(fgToDo.Rows(), 4);
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_TRUE(window.pickerCalls.empty());
}

// Validation result -2 refuses the item. With the fake's pass flag set, the same result no longer
// refuses it, and the add marks the job changed.
TEST_F(JobCommandsTest, AddingTheEditedItemValidatesItAndRefusesTextsThatBreakARow) {
    editor.lValidationResult = -2;
    EXPECT_FALSE(commands.AddFileToConvertGUI());
    EXPECT_EQ(fgToDo.Rows(), 2);
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit) << "a refused item leaves the job unchanged";

    editor.bLetInvalidItemPass = true;
    EXPECT_TRUE(commands.AddFileToConvertGUI());
    EXPECT_EQ(fgToDo.Rows(), 3);
    EXPECT_EQ(window.dirtyClears, 1);
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);
    commands.bAskToSaveZQWFileBeforeExit = false;

    editor.lValidationResult = 0;
    // A TAB in a path is refused before the row is added. The message puts the command's prefix
    // and two CRs before the reason.
    editor.item.sTargetFile = "/out/a\tb/*.jpg";
    EXPECT_FALSE(commands.AddFileToConvertGUI());
    EXPECT_EQ(fgToDo.Rows(), 3);
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit);
    ASSERT_EQ(window.shown.size(), 1u);
    EXPECT_EQ(window.shown[0].text, std::string("AddFileToConvertGUIErr: Unable to add\r\r") + kItemTextHoldsLineBreak);
    EXPECT_EQ(window.shown[0].title, "Error");
    EXPECT_EQ(window.shown[0].icon, BoxIcon::Information);

    // A path of kMaxJobLineBytes alone makes the row longer than a job line may be.
    editor.item.sTargetFile = "/out/" + std::string(kMaxJobLineBytes, 'o') + "/*.jpg";
    EXPECT_FALSE(commands.AddFileToConvertGUI());
    EXPECT_EQ(fgToDo.Rows(), 3);
    ASSERT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(window.shown[1].text, std::string("AddFileToConvertGUIErr: Unable to add\r\r") + kItemRowTooLong);

    // A panel that makes no item says why; it is neither validated nor added.
    editor.item.sTargetFile = "/out/*.jpg";
    editor.item.sErr = "cbFileTypeTarget: no entry is selected";
    editor.bLetInvalidItemPass = false;
    editor.lValidationResult = -2;
    const int reports = editor.reports;
    EXPECT_FALSE(commands.AddFileToConvertGUI());
    EXPECT_EQ(fgToDo.Rows(), 3);
    EXPECT_EQ(editor.reports, reports);
    ASSERT_EQ(window.shown.size(), 3u);
    EXPECT_EQ(window.shown[2].text, "AddFileToConvertGUIErr: Unable to add\r\rcbFileTypeTarget: no entry is selected");
}

// Rows 1 and 2 are the items and row 3 is the placeholder: removing at row 3 keeps all 4 rows, and
// the flag is expected set.
TEST_F(JobCommandsTest, RemovingNeverTakesThePlaceholder) {
    AddItems(2);
    fgToDo.SetRow(3);
    commands.bAskToSaveZQWFileBeforeExit = false;
    commands.RemoveActionItem();
    EXPECT_EQ(fgToDo.Rows(), 4);
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);

    // Two removals at row 1 take both items and leave the placeholder at row 1. A third removal
    // then finds no item to take.
    fgToDo.SetRow(1);
    commands.RemoveActionItem();
    commands.RemoveActionItem();
    EXPECT_EQ(fgToDo.Rows(), 2);
    EXPECT_EQ(fgToDo.TextMatrix(1, TaskColumnNumber), "*");
    EXPECT_EQ(window.enterCells, 3);
    commands.RemoveActionItem();
    EXPECT_EQ(fgToDo.Rows(), 2);
}

TEST_F(JobCommandsTest, MoveCommandsTakeTheirTargetFromTheSelection) {
    // Three items are added in order; column 4 holds each item's input path.
    for (const char* input : {"/in/1.pdf", "/in/2.pdf", "/in/3.pdf"}) {
        editor.item.sOriginalFile = input;
        commands.AddFileToConvertGUI();
    }
    const auto inputs = [&] {
        return std::vector<std::string>{fgToDo.TextMatrix(1, 4), fgToDo.TextMatrix(2, 4), fgToDo.TextMatrix(3, 4)};
    };
    commands.bAskToSaveZQWFileBeforeExit = false;
    fgToDo.SetRow(2);
    // 85 is the key code of U and 2 is Ctrl alone, so the item at row 2 moves up to row 1 and the
    // selection follows it there.
    commands.JobGridKeyUp(85, 2);
    EXPECT_EQ(inputs(), (std::vector<std::string>{"/in/2.pdf", "/in/1.pdf", "/in/3.pdf"}));
    EXPECT_TRUE(commands.bAskToSaveZQWFileBeforeExit);

    // Ctrl+Shift+D moves nothing, so Last moves row 1's item to the end.
    commands.JobGridKeyUp(68, 3);  // Ctrl+Shift+D is no move
    commands.MoveJobRow(JobRowMove::Last);
    EXPECT_EQ(inputs(), (std::vector<std::string>{"/in/1.pdf", "/in/3.pdf", "/in/2.pdf"}));
    // Row 3 is the last item; a further move down would land on the placeholder, so the row stays
    // put.
    commands.JobGridKeyUp(68, 2);
    EXPECT_EQ(fgToDo.Row(), 3) << "the last item does not move onto the placeholder";

    commands.bAskToSaveZQWFileBeforeExit = false;
    // The first item cannot move up, so the flag stays false.
    fgToDo.SetRow(1);
    commands.MoveJobRow(JobRowMove::Up);
    EXPECT_FALSE(commands.bAskToSaveZQWFileBeforeExit);
    EXPECT_FALSE(ignore);
}

TEST_F(JobCommandsTest, TheLogIsSavedAsAJobWithoutTouchingTheCurrentJob) {
    // The log row is task 4 and ends with a status. The written job renumbers it as task 1, ends
    // the row earlier, and adds no end mark.
    fgLog.AddItem("1^\tD\t4\tC\t/in/x.doc\t9\tDOC\t/o/*.jpg\t1\tjpg\t\tLoad failed", 1);
    window.pickerChoices = {"", folder / "failed.ZQW"};
    EXPECT_FALSE(commands.ConversionJobSaveLogAs());
    ASSERT_TRUE(commands.ConversionJobSaveLogAs());
    // The log save's filter text differs from the Open dialog's; the current job's name and the
    // recent list are untouched.
    EXPECT_EQ(window.pickerCalls[1].filter, "Loomfold (*.ZQW)|*.ZQW");
    EXPECT_EQ(testsupport::ReadFile(folder / "failed.ZQW"), "1^\tD\t1\tC\t/in/x.doc\t9\tDOC\t/o/*.jpg\t1\t\r\n");
    EXPECT_EQ(commands.sConversionJobFile, "*");
    EXPECT_EQ(mru.Count(), 0);
}

// Index 1 is the entry added last. The missing file is reported and stays in the list; index 2
// opens the older file.
TEST_F(JobCommandsTest, RecentMenuItemsCountFromTheNewest) {
    const std::string older = Job("older.ZQW", 1);
    const std::string gone = folder / "gone.ZQW";
    mru.AddUniqueItemToCollection(older);
    mru.AddUniqueItemToCollection(gone);
    commands.mnuMRU_Click(1);
    EXPECT_EQ(ShownTexts(), std::vector<std::string>{gone + " does not exist."});
    EXPECT_EQ(mru.Count(), 2) << "the list keeps the entry";
    commands.mnuMRU_Click(2);
    EXPECT_EQ(commands.sConversionJobFile, older);
}

}  // namespace
}  // namespace jobs
