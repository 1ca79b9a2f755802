/*
 * Tests the job-file reader, the two writers and the row operations against a job grid and a log
 * grid that share one fake window and a temporary folder. A test fills a grid (by AddItem,
 * AddItemToGrid or by loading a file it wrote), calls one job-file function, then checks the
 * file's bytes, the grid's columns, or what the fake window recorded: status texts, busy pointer,
 * running flag, pending-event runs and message boxes. The grid column helper includes the
 * placeholder row, so callers either drop that last entry or expect "" or "*" there.
 */
#include "jobs/job_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/job_fakes.h"
#include "testsupport/test_support.h"

namespace jobs {
namespace {

using testing::CountingObserver;
using testing::FakeWindow;

// Bytes WriteJobGridToFile must reproduce exactly for the two tasks the first test builds.
const std::string kExpectedJob = std::string(LOOMFOLD_TEST_DATA_DIR) + "/two_tasks.ZQW";
// The placeholder as WriteJobGridToFile writes it: two TABs, "*", then one TAB per column from the
// number column on, then CR LF; reading skips it because its third character is "*".
const std::string kPlaceholderLine = "\t\t*\t\t\t\t\t\t\t\t\t\r\n";

// The line of a task converting /in/<input>.pdf, numbered number.
std::string TaskLine(long input, long number = 0) {
    // Eleven cells, each followed by a TAB. A number of 0 puts the input's own number in the task
    // number cell, so TaskLine(7) reads "7" there while TaskLine(7, 1) reads "1", the form a
    // loaded job is saved back in after renumbering.
    return "1\tD\t" + std::to_string(number ? number : input) + "\tC\t/in/" + std::to_string(input) +
           ".pdf\t12\tPDF\t/out/*.jpg\t1\tjpg\t\t\r\n";
}

// Tasks 1 to count, each numbered as its input and with no placeholder line, so a test can place
// that itself or leave it out.
std::string JobOfLines(long count) {
    std::string text;
    for (long n = 1; n <= count; ++n) text += TaskLine(n);
    return text;
}

// Members are built in declaration order, so ignore and window exist before the two grids that are
// handed them.
class JobFilesTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    bool ignore = false;
    FakeWindow window;
    Grid grid{GridKind::JobGrid, ignore, window};
    Grid log{GridKind::LogGrid, ignore, window};

    void SetUp() override {
        SetUpToDoGrid(grid);
        SetUpLogGrid(log);
    }

    // lStartTask 1 loads the whole file; a later value skips the file's earlier lines and numbers
    // from that task.
    JobFileLoad Load(const std::string& path, long lStartTask = 1) {
        return ReadJobFileIntoGrid(path, lStartTask, grid, window);
    }

    // Rows go in before the placeholder (Rows() - 1); their text leaves the number cell empty, so
    // the numbers are written afterwards by position, 1 for row 1 and so on.
    void AddTasks(int count) {
        for (int i = 1; i <= count; ++i) grid.AddItem("\t\t\tC\tin" + std::to_string(i), grid.Rows() - 1);
        for (long row = 1; row < grid.Rows() - 1; ++row) grid.SetTextMatrix(row, TaskColumnNumber, std::to_string(row));
    }

    // From row 1 through the placeholder row, so the result has one entry more than there are
    // tasks.
    std::vector<std::string> Column(int col) const {
        std::vector<std::string> cells;
        for (long row = 1; row < grid.Rows(); ++row) cells.push_back(grid.TextMatrix(row, col));
        return cells;
    }
};

// The first item's options, mask and types come out as the options cell and the input and output
// cells; the search item is a special process whose input holds a two-byte UTF-8 character, which
// must be written unchanged.
TEST_F(JobFilesTest, JobGridIsWrittenByteForByte) {
    clsConversionOptions conversion;
    conversion.sExtraParams = "1-3^0^FALSE^75^100^0^0^1^";
    conversion.bDoSubFolders = conversion.bSaveInOriginalFolder = true;
    conversion.sOriginalFile = "/in/*.docx";
    conversion.lOriginalFileType = 13;
    conversion.sTargetFile = "/out/*.jpg";
    conversion.lTargetFileType = 1;
    ASSERT_EQ(AddItemToGrid(conversion, grid), AddItemResult::Added);
    // A pass mark in a task row is part of the bytes compared, unlike anything the placeholder row
    // holds.
    grid.SetTextMatrix(1, TaskColumnPass, "+");

    clsConversionOptions search;
    search.sActionToDo = "S56";
    search.lSpecialProcess = SpecialProcessSearchAndReplace;
    search.lConversionMethod = ConversionMethodSpecialProcess;
    search.bCaseSensitive = false;
    search.sOriginalFile = "/in/caf\xC3\xA9.txt";
    search.sTargetFile = "/out/*.txt";
    search.lOriginalFileType = search.lTargetFileType = 1;
    search.sFindString = "abc";
    search.sReplaceString = "xyz";
    ASSERT_EQ(AddItemToGrid(search, grid), AddItemResult::Added);
    // Whatever the placeholder row picked up, it is written as the placeholder.
    grid.SetTextMatrix(grid.Rows() - 1, TaskColumnOptions, "1^");

    const std::string path = folder / "job.ZQW";
    ASSERT_EQ(WriteJobGridToFile(path, grid), JobFileWrite::Written);
    EXPECT_EQ(testsupport::ReadFile(path), testsupport::ReadFile(kExpectedJob));
}

// Both placeholder lines are skipped on reading and one placeholder is added after the last task;
// the numbers 7 and 9 in the file give way to positions 1 and 2.
TEST_F(JobFilesTest, ASavedJobReopensWithOnePlaceholderAndRenumberedTasks) {
    const std::string path = folder / "job.ZQW";
    testsupport::WriteFile(path, TaskLine(7) + kPlaceholderLine + TaskLine(9) + kPlaceholderLine);
    ASSERT_EQ(Load(path), JobFileLoad::Loaded);
    EXPECT_EQ(Column(TaskColumnNumber), (std::vector<std::string>{"1", "2", "*"}));
    EXPECT_EQ(Column(TaskColumnInput), (std::vector<std::string>{"/in/7.pdf", "/in/9.pdf", ""}));
    EXPECT_EQ(grid.Row(), grid.Rows() - 1);
    // The running flag was off before the load, so it is switched back off, and the busy pointer
    // is cleared.
    EXPECT_FALSE(window.bRunning());
    EXPECT_FALSE(window.busy);
    EXPECT_EQ(window.panels.back().second, "Completed loading conversion job: " + path);

    // Saving writes the renumbered tasks and one placeholder, so the two placeholder lines read in
    // do not multiply.
    ASSERT_EQ(WriteJobGridToFile(path, grid), JobFileWrite::Written);
    EXPECT_EQ(testsupport::ReadFile(path), TaskLine(7, 1) + TaskLine(9, 2) + kPlaceholderLine);
}

TEST_F(JobFilesTest, LoadingFromALaterTaskNumbersFromThatTask) {
    const std::string path = folder / "job.ZQW";
    testsupport::WriteFile(path, JobOfLines(8) + kPlaceholderLine);
    ASSERT_EQ(Load(path, 5), JobFileLoad::Loaded);
    EXPECT_EQ(Column(TaskColumnNumber), (std::vector<std::string>{"5", "6", "7", "8", "*"}));
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInput), "/in/5.pdf");
    EXPECT_EQ(grid.FirstTask(), 5);
    EXPECT_TRUE(IsPartOfLongJob(grid));
}

// 70,000 lines give more rows than one chunk takes, so the load stops early and ends the grid with
// a reload row.
TEST_F(JobFilesTest, ALongJobLoadsInChunksEndedByAReloadRow) {
    const std::string path = folder / "long.ZQW";
    testsupport::WriteFile(path, JobOfLines(70000));
    CountingObserver observer;
    grid.SetObserver(&observer);
    ASSERT_EQ(Load(path), JobFileLoad::Loaded);
    // The rows are gathered in a staging grid and handed over whole, so an observer sees a single
    // reset and no row or cell events.
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(observer.inserts + observer.removes + observer.cellChanges, 0);
    grid.SetObserver(nullptr);

    // Header, 29,999 task rows, the reload row at 30000 and the placeholder: after the 29,999th
    // line the staging grid passes its row limit and ReloadRowText(30000, path) is added.
    ASSERT_EQ(grid.Rows(), 30002);
    EXPECT_EQ(grid.TextMatrix(29999, TaskColumnInput), "/in/29999.pdf");
    EXPECT_EQ(grid.TextMatrix(29999, TaskColumnNumber), "29999");
    const std::vector<std::string> reload{
        " ", "", "30000", "S1", "Reload conversion job start at task 30000", "0", "0", path, "30000", "", ""};
    for (int col = 0; col < grid.Cols(); ++col) EXPECT_EQ(grid.TextMatrix(30000, col), reload[col]) << col;
    EXPECT_EQ(grid.TextMatrix(30001, TaskColumnNumber), "*");
    EXPECT_EQ(window.pendingEventRuns, 29);
    EXPECT_TRUE(IsPartOfLongJob(grid));

    // Saving a chunk as if it were the whole job would drop the other 40,000 tasks.
    const std::string before = testsupport::ReadFile(path);
    // The chunk is refused before any bytes are built, so the long file stays byte for byte as it
    // was.
    EXPECT_EQ(WriteJobGridToFile(path, grid), JobFileWrite::RefusedPartOfLongJob);
    EXPECT_EQ(testsupport::ReadFile(path), before);

    // The reload row's step carries the run on from task 30000.
    std::string sErr;
    ASSERT_EQ(ReloadJobFileIntoGrid(grid.TextMatrix(30000, TaskColumnOutput), 30000, grid, window, sErr), 0);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnNumber), "30000");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInput), "/in/30000.pdf");
    EXPECT_EQ(grid.TextMatrix(30000, TaskColumnOutputType), "59999");

    // A reload that does not move past the chunk in the grid stops the run.
    EXPECT_EQ(ReloadJobFileIntoGrid(path, 30000, grid, window, sErr), ReloadJobFailed);
    // sErr names the path of the reload that could not move on.
    EXPECT_NE(sErr.find(path), std::string::npos);
    // 30000 is not past the grid's FirstTask of 30000, so no load happens and the grid keeps the
    // chunk it had.
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnNumber), "30000");
    // 60000 is past the chunk, but the file is missing, so the load returns Missing and the reload
    // still fails.
    EXPECT_EQ(ReloadJobFileIntoGrid(folder / "gone.ZQW", 60000, grid, window, sErr), ReloadJobFailed);
}

TEST_F(JobFilesTest, PauseStopsTheLoadWithTheRowsReadSoFarNumbered) {
    const std::string path = folder / "job.ZQW";
    testsupport::WriteFile(path, JobOfLines(5000));
    window.onPendingEvents = [this] {
        if (window.pendingEventRuns == 2) window.SetRunning(false);
    };
    // The flag is on before the load, as in a run; a pause must still leave it off afterwards.
    window.SetRunning(true);  // loaded by a reload row during a run
    ASSERT_EQ(Load(path), JobFileLoad::Paused);
    // Header, 2000 loaded rows and the placeholder, numbered 1 to 2000.
    EXPECT_EQ(grid.Rows(), 2002);
    EXPECT_EQ(grid.TextMatrix(2000, TaskColumnNumber), "2000");
    EXPECT_FALSE(window.bRunning()) << "the pause reaches the run";
}

// Each file loads as Loaded whatever its bytes, and reading never writes to it.
TEST_F(JobFilesTest, BadJobFilesLoadWhatCanBeReadAndStayUnchanged) {
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> inputs;  // column 4 of the loaded rows
    } cases[] = {
        {"empty", "", {}},
        {"no placeholder, no final line end", "a\tb\t\tC\tone\r\n\t\t\tC\ttwo", {"one", "two"}},
        {"short lines", "x\r\n\t\t\tC\r\n", {"", ""}},
        {"stray CR and LF", "\t\t\tC\tone\r\t\t\tC\ttwo\n\t\t\tC\tthree\r\n", {"one", "two", "three"}},
        {"NUL bytes", std::string("\t\t\tC\to\0ne\r\n", 11), {"one"}},
        {"placeholder in the middle", "\t\t*\r\n\t\t\tC\tone\r\n", {"one"}},
        {"Windows-1252", "\t\t\tC\tcaf\xE9\r\n", {"caf\xC3\xA9"}},
        // The whole file is Windows-1252: a line whose bytes happen to read as UTF-8 too is no exception.
        {"Windows-1252 with a line that looks like UTF-8",
         "\t\t\tC\t\xC3\xA9t\xE9\r\n\t\t\tC\t\xC3\xA9\r\n",
         {"\xC3\x83\xC2\xA9t\xC3\xA9", "\xC3\x83\xC2\xA9"}},
        {"more cells than columns", "0\t1\t2\t3\tfour\t5\t6\t7\t8\t9\t10\t11\t12\r\n", {"four"}},
        {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xFE", 18), {"", "", "", ""}},
    };
    // The same path is written and loaded for every case; each load replaces the grid's whole
    // content, so no rows carry over.
    for (const auto& c : cases) {
        const std::string path = folder / "bad.ZQW";
        testsupport::WriteFile(path, c.bytes);
        // Binary bytes split at CR LF, LF, a lone CR and the file's end into four lines, none
        // holding a TAB, so four rows with empty inputs; the three NULs before the CR make an
        // empty line that still counts.
        EXPECT_EQ(Load(path), JobFileLoad::Loaded) << c.name;
        std::vector<std::string> inputs = Column(TaskColumnInput);
        inputs.pop_back();
        EXPECT_EQ(inputs, c.inputs) << c.name;
        EXPECT_EQ(grid.TextMatrix(grid.Rows() - 1, TaskColumnNumber), "*") << c.name;
        // Loading opens the file read-only; its bytes must be what was written.
        EXPECT_EQ(testsupport::ReadFile(path), c.bytes) << c.name;

        // Every loaded row, however malformed, is also turned back into conversion options; only
        // that this returns is checked.
        clsConversionOptions item;
        for (long row = 1; row < grid.Rows() - 1; ++row) GetConversionOptionsFromGridRow(item, row, grid);
    }
}

// 3 MiB of "x" on one line after a five-byte prefix.
TEST_F(JobFilesTest, AnOverlongLineIsCutAndTheNextLineStillLoads) {
    const std::string path = folder / "long-line.ZQW";
    testsupport::WriteFile(path, "\t\t\tC\t" + std::string(3u << 20, 'x') + "\r\n\t\t\tC\tnext\r\n");
    ASSERT_EQ(Load(path), JobFileLoad::Loaded);
    // Header, the cut line, the next line and the placeholder: the rest of the long line is
    // skipped up to its CR LF, not taken as further lines.
    ASSERT_EQ(grid.Rows(), 4);
    // The line is cut when it reaches 1 << 20 bytes; the five prefix bytes leave (1 << 20) - 5 for
    // the input cell, and since every byte is ASCII no partial character is trimmed.
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInput).size(), (1u << 20) - 5);
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnInput), "next");
}

// The third-character test for the placeholder runs on decoded text, and a byte-order mark is
// dropped only at the very start of the file.
TEST_F(JobFilesTest, LegacyAndMarkedFilesSkipOnlyThePlaceholderAndKeepTheFirstCell) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> options;  // column 0 of the loaded rows
        std::vector<std::string> inputs;   // column 4 of the loaded rows
    } cases[] = {
        // A Windows-1252 byte above 127 is one character, never a continuation byte to pass over.
        {"Windows-1252 third character",
         "a\xB1"
         "b*\tD\t1\tC\t/in/kept.docx\t13\tDOCX\t/o\t1\tjpg\t\t\r\n"
         "1\xB1*\tD\t2\tC\t/in/skipped.docx\t13\tDOCX\t/o\t1\tjpg\t\t\r\n",
         {"a\xC2\xB1"
          "b*"},
         {"/in/kept.docx"}},
        {"UTF-8 byte-order mark before a task",
         bom + "*^0^FALSE^75^100^0^0^1^\tD\t1\tC\t/in/a.docx\t13\tDOCX\t/o\t1\tjpg\t\t\r\n" + kPlaceholderLine,
         {"*^0^FALSE^75^100^0^0^1^"},
         {"/in/a.docx"}},
        {"UTF-8 byte-order mark before the placeholder", bom + kPlaceholderLine, {}, {}},
        {"a byte-order mark later on is text", TaskLine(1) + bom + "x\r\n", {"1", bom + "x"}, {"/in/1.pdf", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "legacy.ZQW";
        testsupport::WriteFile(path, c.bytes);
        // ASSERT rather than EXPECT, so one failing case stops this loop before its columns are
        // compared.
        ASSERT_EQ(Load(path), JobFileLoad::Loaded);
        std::vector<std::string> options = Column(TaskColumnOptions);
        std::vector<std::string> inputs = Column(TaskColumnInput);
        options.pop_back();
        inputs.pop_back();
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(inputs, c.inputs);
    }
}

// The longest item the job takes is saved and read back whole; one byte more is refused when added.
TEST_F(JobFilesTest, TheLongestRowAJobTakesReadsBackWhole) {
    clsConversionOptions item;
    item.sActionToDo = "S56";
    item.lSpecialProcess = SpecialProcessSearchAndReplace;
    item.lConversionMethod = ConversionMethodSpecialProcess;
    item.sOriginalFile = "/in/*.txt";
    item.sTargetFile = "/out/*.txt";
    item.sReplaceString = "r";
    std::size_t length = kMaxJobLineBytes;
    for (;; --length) {
        item.sFindString.assign(length, 'f');
        const AddItemResult added = AddItemToGrid(item, grid);
        if (added == AddItemResult::Added) break;
        ASSERT_EQ(added, AddItemResult::RefusedRowTooLong);
        ASSERT_GT(length, kMaxJobLineBytes - 200);
    }
    // A second row after the longest shows the long row's line end was written and read in its
    // place.
    item.sFindString = "a short one";
    ASSERT_EQ(AddItemToGrid(item, grid), AddItemResult::Added);

    const std::string path = folder / "long-row.ZQW";
    ASSERT_EQ(WriteJobGridToFile(path, grid), JobFileWrite::Written);
    // Resets the grid, so what is compared comes only from the file.
    SetUpToDoGrid(grid);
    ASSERT_EQ(Load(path), JobFileLoad::Loaded);
    // Header, the two items and the placeholder: the longest row was not cut or split.
    ASSERT_EQ(grid.Rows(), 4);
    clsConversionOptions back;
    ASSERT_TRUE(GetConversionOptionsFromGridRow(back, 1, grid));
    EXPECT_EQ(back.sFindString, std::string(length, 'f'));
    EXPECT_EQ(back.sReplaceString, "r");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInput), "/in/*.txt");
    ASSERT_TRUE(GetConversionOptionsFromGridRow(back, 2, grid));
    EXPECT_EQ(back.sFindString, "a short one");
}

// Neither a missing path nor a folder counts as an existing file, and that check comes before the
// busy pointer, the running flag or the menu are touched.
TEST_F(JobFilesTest, AMissingFileLeavesTheGridUntouched) {
    AddTasks(2);
    CountingObserver observer;
    grid.SetObserver(&observer);
    EXPECT_EQ(Load(folder / "missing.ZQW"), JobFileLoad::Missing);
    EXPECT_EQ(Load(folder.path()), JobFileLoad::Missing);
    EXPECT_EQ(observer.resets + observer.inserts + observer.cellChanges + observer.currentChanges, 0);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(window.menuUpdates, 0);
}

// Opening /proc/self/mem succeeds but reading its first bytes fails on Linux, so the failure is
// met mid-load.
TEST_F(JobFilesTest, AReadFailureIsReportedAndEndsTheLoad) {
    window.SetRunning(true);
    EXPECT_EQ(Load("/proc/self/mem"), JobFileLoad::Failed);
    ASSERT_EQ(window.shown.size(), 1u);
    // The message box shows the errno's text, not a translated sentence.
    EXPECT_EQ(window.shown[0].text, "Input/output error");
    // The staging grid, holding only header and placeholder, is still taken into the grid.
    EXPECT_EQ(grid.Rows(), 2);
    // Not paused, so the running flag is restored to the value it had before the load.
    EXPECT_TRUE(window.bRunning());
    EXPECT_FALSE(window.busy);
}

TEST_F(JobFilesTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    AddTasks(1);
    // A regular file where a folder is needed, so creating anything beneath it fails.
    const std::string blocker = folder / "file";
    testsupport::WriteFile(blocker, "x");
    EXPECT_EQ(WriteJobGridToFile(blocker + "/job.ZQW", grid), JobFileWrite::Failed);
    EXPECT_EQ(WriteLogGridAsJobFile(blocker + "/log.ZQW", log), JobFileWrite::Failed);
    // The path names a folder, which a file cannot replace.
    EXPECT_EQ(WriteJobGridToFile(folder.path(), grid), JobFileWrite::Failed);

    // A folder the writer may not write in: the old job stays as it was.
    folder.OpenToNobody();
    const std::string locked = folder / "locked";
    testsupport::WriteFile(locked + "/job.ZQW", "old");
    std::filesystem::permissions(locked + "/job.ZQW", std::filesystem::perms(0666));
    // The file is writable by anyone, but the folder is not, so a replace that writes a temporary
    // file beside it and renames it over must fail. RunAsNobody's 126 means the switch of user
    // could not be made.
    const int result = testsupport::RunAsNobody([&] {
        if (testsupport::ReadFile(locked + "/job.ZQW") != "old") return 2;  // the folder must be reachable
        return WriteJobGridToFile(locked + "/job.ZQW", grid) == JobFileWrite::Failed ? 0 : 1;
    });
    ASSERT_NE(result, 126) << "cannot run as nobody";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(testsupport::ReadFile(locked + "/job.ZQW"), "old");
    // The folder still holds only the old file: a failed replace leaves no temporary file behind.
    EXPECT_EQ(testsupport::FolderNames(locked), std::vector<std::string>{"job.ZQW"});
}

// The link keeps naming the same file, whose content is replaced.
TEST_F(JobFilesTest, ReplacingAJobGivesItANewFilesPermissionsAndWritesThroughALink) {
    AddTasks(1);
    const std::string path = folder / "job.ZQW";
    testsupport::WriteFile(path, "old");
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    std::filesystem::create_symlink(path, folder / "link.ZQW");
    ASSERT_EQ(WriteJobGridToFile(folder / "link.ZQW", grid), JobFileWrite::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.ZQW"));
    EXPECT_EQ(testsupport::ReadFile(path).substr(0, 6), "\t\t1\tC\t");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t umask = ::umask(0);
    ::umask(umask);
    // The replaced file has a new file's mode (0666 less the umask), not the old file's.
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~umask);
    EXPECT_EQ(testsupport::FolderNames(folder.path()), (std::vector<std::string>{"job.ZQW", "link.ZQW"}));
}

// Only rows holding an item and not a reload action are written, and no placeholder line is added.
TEST_F(JobFilesTest, TheLogIsWrittenAsAJobOfItsFailedItemsOnly) {
    const std::string path = folder / "failed.ZQW";
    ASSERT_EQ(WriteLogGridAsJobFile(path, log), JobFileWrite::Written);
    EXPECT_EQ(testsupport::ReadFile(path), "") << "an empty log writes an empty file";

    // Ten failed items put the log's empty last row at number 11, long enough to pass for a line.
    for (int i = 1; i <= 10; ++i) {
        log.AddItem("1^\tRD\t" + std::to_string(i) + "\tC\t/in/" + std::to_string(i) +
                        ".doc\t9\tDOC\t/o/*.jpg\t1\tjpg\t\tfailed",
                    log.Rows() - 1);
    }
    // A reload row in the log is never written into the log's job.
    log.AddItem(" \t\t7\tS1\tReload conversion job start at task 7\t0\t0\t/j.ZQW\t7\t\t\tfailed", log.Rows() - 1);
    ASSERT_EQ(WriteLogGridAsJobFile(path, log), JobFileWrite::Written);
    std::string expected;
    for (int i = 1; i <= 10; ++i) {
        expected +=
            "1^\tRD\t" + std::to_string(i) + "\tC\t/in/" + std::to_string(i) + ".doc\t9\tDOC\t/o/*.jpg\t1\t\r\n";
    }
    // Each line holds nine cells: log cells 0 and 1, the log row's number (equal to i here), then
    // log cells 3 to 8; the options cell "1^" stays as it was.
    EXPECT_EQ(testsupport::ReadFile(path), expected);
}

// A TAB, CR or LF in any cell (a name chose it) would make cells and rows of its own when the file
// is read: such an item is left out of both kinds of job file and named to the caller.
TEST_F(JobFilesTest, ItemsHoldingATabOrALineBreakAreLeftOutOfEveryJobFile) {
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"/in/a\tT32 S1 W30\t9\tS60\t/x/run.sh\tb.pdf", "/out/*.jpg"},
        {"/in/c\r\n\t\t1\tS60\t/x/run.sh.pdf", "/out/*.jpg"},
        {"/in/d\n.pdf", "/out/*.jpg"},
        {"/in/e.pdf", "/out/\r.jpg"},
    };
    // Not read differently, but a terminal showing the log's job would take such a found name as a
    // command; in a job of the user's own rows it reads back as it was.
    const std::vector<std::pair<std::string, std::string>> controls = {
        {"/in/f\x1b]0;owned\x07.pdf", "/out/*.jpg"},
        {"/in/g\xc2\x9b"
         "2J.pdf",
         "/out/*.jpg"},
    };
    // Fills cells 0 to 9 of a new row just above the last and marks it "-" in the pass column.
    const auto addRow = [](Grid& g, const std::string& input, const std::string& target, long number) {
        const long row = g.Rows() - 1;
        g.AddItem("", row);
        const std::string cells[] = {"", "", std::to_string(number), "C", input, "12", "PDF", target, "1", "jpg"};
        for (int col = 0; col < 10; ++col) g.SetTextMatrix(row, col, cells[col]);
        g.SetTextMatrix(row, TaskColumnPass, "-");
    };
    long number = 0;
    addRow(grid, "/in/good.pdf", "/out/*.jpg", ++number);
    addRow(log, "/in/good.pdf", "/out/*.jpg", number);
    for (const auto& [input, target] : bad) {
        addRow(grid, input, target, ++number);
        addRow(log, input, target, number);
    }
    std::vector<std::string> expected;
    for (const auto& row : bad) expected.push_back(row.first);
    std::vector<std::string> expectedOfLog = expected;
    // Control-character names go only into the log; a job-grid row holding one would be written,
    // since only a TAB, CR or LF keeps a job row out.
    for (const auto& [input, target] : controls) {
        addRow(log, input, target, ++number);
        expectedOfLog.push_back(input);
    }

    std::vector<std::string> leftOut;
    ASSERT_EQ(WriteJobGridToFile(folder / "job.ZQW", grid, &leftOut), JobFileWrite::Written);
    // leftOut receives each refused row's input, in grid order.
    EXPECT_EQ(leftOut, expected);
    EXPECT_EQ(testsupport::ReadFile(folder / "job.ZQW"),
              "\t\t1\tC\t/in/good.pdf\t12\tPDF\t/out/*.jpg\t1\tjpg\t-\t\r\n" + std::string(kPlaceholderLine));
    leftOut.clear();
    ASSERT_EQ(WriteLogGridAsJobFile(folder / "log.ZQW", log, &leftOut), JobFileWrite::Written);
    EXPECT_EQ(leftOut, expectedOfLog);
    // The log's job keeps only the good row, as nine cells with its log row number.
    EXPECT_EQ(testsupport::ReadFile(folder / "log.ZQW"), "\t\t1\tC\t/in/good.pdf\t12\tPDF\t/out/*.jpg\t1\t\r\n");
    // Each reason a row is left out is named, a name that would read as a pattern among them.
    const std::string text = LeftOutOfJobFileText("x");
    // The left-out text must name every reason a row can be refused.
    for (const char* reason :
         {"a tab", "a line break", "control character", "\"\\\"", "%NAME%", "\"*\" or \"?\"", "a space", "UTF-8"}) {
        EXPECT_NE(text.find(reason), std::string::npos) << reason << " in " << text;
    }
    EXPECT_TRUE(text.starts_with("Left out of the job file: ")) << text;
    EXPECT_TRUE(text.ends_with("): x")) << text;
}

// The paths a run logged hold "/" alone and no folder token; a found name may hold what reading the
// job file takes otherwise ("\" as a folder separator, a token, a space trimmed at an end, one line
// that is not UTF-8 making the whole file Windows-1252). Such a row is left out of the log's job,
// so the job names no path that no item named.
TEST_F(JobFilesTest, FoundNamesThatReadBackAsAnotherPathAreLeftOutOfTheLogsJob) {
    // A found name that would read back as a mask; the row's own mask, which names no file, stays.
    testsupport::WriteFile(folder / "found/a*b?.pdf", "x");
    // The mask names no file of its own name, so it is kept although it holds "*".
    const std::string mask = folder / "found/*.pdf";
    const std::vector<std::pair<std::string, std::string>> bad = {
        {folder / "found/a*b?.pdf", "/out/*.jpg"},
        {"/drop/..\\..\\secdemo3\\victim.pdf", "/out/*.jpg"},
        {"/drop/caf\xe9.pdf", "/out/*.jpg"},
        {"/drop/%USERPROFILE%/x.pdf", "/out/*.jpg"},
        {"/drop/x.pdf ", "/out/*.jpg"},
        {"/drop/y.pdf", "/out/..\\y.jpg"},
    };
    long number = 0;
    const auto addRow = [&](const std::string& input, const std::string& target) {
        const long row = log.Rows() - 1;
        log.AddItem("", row);
        const std::string cells[] = {"", "", std::to_string(++number), "C", input, "12", "PDF", target, "1", "jpg"};
        for (int col = 0; col < 10; ++col) log.SetTextMatrix(row, col, cells[col]);
        log.SetTextMatrix(row, TaskColumnPass, "-");
    };
    // A UTF-8 name with a lone "%", inner spaces and brackets reads back as itself and is kept.
    addRow("/drop/caf\xc3\xa9 100% [1].pdf", "/out/*.jpg");
    for (const auto& [input, target] : bad) addRow(input, target);
    addRow(mask, "/out/*.jpg");
    std::vector<std::string> leftOut;
    ASSERT_EQ(WriteLogGridAsJobFile(folder / "failed.ZQW", log, &leftOut), JobFileWrite::Written);
    std::vector<std::string> expected;
    for (const auto& row : bad) expected.push_back(row.first);
    EXPECT_EQ(leftOut, expected);
    // The mask row is log row 8: the kept row at 1, six refused rows at 2 to 7, then the mask.
    EXPECT_EQ(testsupport::ReadFile(folder / "failed.ZQW"),
              "\t\t1\tC\t/drop/caf\xc3\xa9 100% [1].pdf\t12\tPDF\t/out/*.jpg\t1\t\r\n"
              "\t\t" +
                  std::to_string(bad.size() + 2) + "\tC\t" + mask + "\t12\tPDF\t/out/*.jpg\t1\t\r\n");
}

// AddTasks leaves rows in1, in2 and in3 numbered 1 to 3.
TEST_F(JobFilesTest, MovingARowKeepsTheNumbersInPlace) {
    AddTasks(3);
    grid.SetRow(3);
    // Row 3 moves to row 1, giving in3, in1, in2; the number cells stay where they were.
    ASSERT_TRUE(MoveGridRow(grid, 1));
    EXPECT_EQ(Column(TaskColumnInput), (std::vector<std::string>{"in3", "in1", "in2", ""}));
    EXPECT_EQ(Column(TaskColumnNumber), (std::vector<std::string>{"1", "2", "3", "*"}));
    EXPECT_EQ(grid.Row(), 1);
    // The whole row is selected, through the last column, index 10.
    EXPECT_EQ(grid.ColSel(), 10);

    ASSERT_TRUE(MoveGridRow(grid, 3));
    EXPECT_EQ(Column(TaskColumnInput), (std::vector<std::string>{"in1", "in2", "in3", ""}));
    EXPECT_TRUE(MoveGridRow(grid, 3)) << "a move to its own place still counts";

    // Each pair moves from or to a row that is not a task row: the header (0), the placeholder (4)
    // or -1; each must be refused with the grid unchanged.
    for (auto [current, target] : {std::pair{1L, 0L}, {3L, 4L}, {4L, 1L}, {0L, 1L}, {1L, -1L}}) {
        grid.SetRow(current);
        EXPECT_FALSE(MoveGridRow(grid, target)) << current << "->" << target;
    }
    EXPECT_EQ(Column(TaskColumnInput), (std::vector<std::string>{"in1", "in2", "in3", ""}));
}

TEST_F(JobFilesTest, RemovingATaskNumbersTheRestFromOne) {
    const std::string path = folder / "job.ZQW";
    testsupport::WriteFile(path, JobOfLines(6));
    // Loading from task 3 gives /in/3 to /in/6 numbered 3 to 6.
    ASSERT_EQ(Load(path, 3), JobFileLoad::Loaded);
    // Row 2 (/in/4.pdf) goes and the rest are numbered from 1, not from 3.
    RemoveAllFilesWithJobNumber(grid, 2);
    EXPECT_EQ(Column(TaskColumnNumber), (std::vector<std::string>{"1", "2", "3", "*"}));
    EXPECT_EQ(Column(TaskColumnInput), (std::vector<std::string>{"/in/3.pdf", "/in/5.pdf", "/in/6.pdf", ""}));
    // Removing the placeholder or the header does nothing: header, three tasks and placeholder
    // remain.
    RemoveAllFilesWithJobNumber(grid, grid.Rows() - 1);
    RemoveAllFilesWithJobNumber(grid, 0);
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(0, TaskColumnNumber), "#");
}

}  // namespace
}  // namespace jobs
