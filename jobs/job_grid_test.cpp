/*
 * Tests for the job-grid and log-grid models and the free functions around them, run against a
 * window-less host. A fixture sets up an empty job grid, header plus placeholder, before each
 * test. Rows are then written either with AddItemToGrid or as raw TAB-separated text through
 * Grid::AddItem, and read back with GetConversionOptionsFromGridRow, so most tests check a round
 * trip between an item and its row cells. Other tests cover header wording and formats, observer
 * notifications, selection, column widths and the number reader ReadLong.
 */
#include "jobs/job_grid.h"

#include <gtest/gtest.h>

#include <map>

#include "testsupport/job_fakes.h"

namespace jobs {
namespace {

using testing::CountingObserver;

// Collects every cell of one row, so a whole row can be compared with one expected vector.
std::vector<std::string> RowCells(const Grid& grid, long row) {
    std::vector<std::string> cells;
    for (int col = 0; col < grid.Cols(); ++col) cells.push_back(grid.TextMatrix(row, col));
    return cells;
}

// A plain conversion item: its sActionToDo is left at the default, which AddItemToGrid treats as a
// conversion row, and its extra parameters land unchanged in cell 0.
clsConversionOptions ConversionItem() {
    clsConversionOptions item;
    item.sExtraParams = "1-3^0^FALSE^75^100^0^0^1^";
    item.sOriginalFile = "/in/*.docx";
    item.lOriginalFileType = 13;
    item.sTargetFile = "/out/*.jpg";
    item.lTargetFileType = 1;
    return item;
}

// A search-and-replace special-process item with the given find and replacement texts; its action
// "S56" matches lSpecialProcess.
clsConversionOptions SearchItem(std::string find, std::string replace) {
    clsConversionOptions item;
    item.sActionToDo = "S56";
    item.lSpecialProcess = SpecialProcessSearchAndReplace;
    item.lConversionMethod = ConversionMethodSpecialProcess;
    item.sOriginalFile = "/in/*.txt";
    item.lOriginalFileType = 1;
    item.lTargetFileType = 1;
    item.sTargetFile = "/out/*.txt";
    item.sFindString = std::move(find);
    item.sReplaceString = std::move(replace);
    return item;
}

class JobGridTest : public ::testing::Test {
protected:
    // ignore and host are declared before grid, so they are built first and destroyed after it, as
    // the Grid constructor requires.
    bool ignore = false;
    foundation::HeadlessHost host;
    Grid grid{GridKind::JobGrid, ignore, host};
    void SetUp() override { SetUpToDoGrid(grid); }

    // Puts one row with the given action and option-letter cell above the placeholder and reads it.
    clsConversionOptions ReadRow(const std::string& action, const std::string& letters,
                                 clsConversionOptions item = {}) {
        // Eleven fields (an empty cell 0, letters, task "1", action, "in", two empties, "out",
        // three empties) are inserted just above the placeholder. Right after set-up Rows is 2, so
        // the row goes in at 1 and is read back at Rows() - 2 = 1.
        grid.AddItem("\t" + letters + "\t1\t" + action + "\tin\t\t\tout\t\t\t", grid.Rows() - 1);
        EXPECT_TRUE(GetConversionOptionsFromGridRow(item, grid.Rows() - 2, grid));
        return item;
    }
};

TEST_F(JobGridTest, AppendingToAnEmptyJobNumbersTheRowOneAndKeepsThePlaceholderLast) {
    ASSERT_EQ(grid.Rows(), 2);
    // Set here to show that appending clears the flag: AddItemToGrid ends by selecting the whole
    // new row.
    ignore = true;
    ASSERT_EQ(AddItemToGrid(ConversionItem(), grid), AddItemResult::Added);
    EXPECT_EQ(grid.Rows(), 3);
    // Cell 1 is "D" because a default item has bCaseSensitive on, the only option its letters then
    // show.
    EXPECT_EQ(RowCells(grid, 1), (std::vector<std::string>{"1-3^0^FALSE^75^100^0^0^1^", "D", "1", "C", "/in/*.docx",
                                                           "13", "DOCX", "/out/*.jpg", "1", "jpg", ""}));
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnNumber), "*");
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Col(), 0);
    // Col 0 through ColSel 10 is the whole row of the job grid's 11 columns.
    EXPECT_EQ(grid.ColSel(), 10);
    EXPECT_FALSE(ignore);

    // A row with no "C" in its action goes through the special-process writer; it takes task
    // number 2 and pushes the placeholder down to row 3.
    ASSERT_EQ(AddItemToGrid(SearchItem("a", "b"), grid), AddItemResult::Added);
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnNumber), "2");
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnAction), "S56");
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnInputTypeText), "TXT");
    EXPECT_EQ(grid.TextMatrix(3, TaskColumnNumber), "*");
}

TEST(JobGridSetUp, AppendingToAGridNeverSetUpBuildsHeaderAndPlaceholderFirst) {
    bool ignore = false;
    foundation::HeadlessHost host;
    Grid grid(GridKind::JobGrid, ignore, host);
    ASSERT_FALSE(IsJobGridSetUp(grid));
    AddItemToGrid(ConversionItem(), grid);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(grid.TextMatrix(0, TaskColumnInput), "Input File(s)");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnNumber), "1");
    EXPECT_EQ(grid.TextMatrix(2, TaskColumnNumber), "*");
}

TEST_F(JobGridTest, InputTypeTextFollowsTheConversionMethod) {
    clsConversionOptions item = ConversionItem();
    item.lConversionMethod = ConversionMethodWord;
    AddItemToGrid(item, grid);
    // With the Word conversion method the input type text stays empty, unlike the "DOCX" written
    // for the default method above, and the letters gain "M".
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnInputTypeText), "");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "MD");
}

TEST_F(JobGridTest, OptionLettersReadOnlyWithinTheFirstNineCharacters) {
    const clsConversionOptions all = ReadRow("S56", "RGXDWBLZJ");
    for (bool on : {all.bDoSubFolders, all.bSaveInOriginalFolder, all.bUseRegularExpression, all.bCaseSensitive,
                    all.bFenmWholeWordOnly, all.bFenmBeginningOfLine, all.bFenmEndOfLine, all.bFenmMultiLine,
                    all.bFenmGenerateReportWhenDone}) {
        EXPECT_TRUE(on);
    }
    // The leading "Q" shifts every letter one place, so "J" falls at position ten and is not read,
    // while "Z" at position nine still is.
    const clsConversionOptions shifted = ReadRow("S56", "QRGXDWBLZJ");
    EXPECT_FALSE(shifted.bFenmGenerateReportWhenDone);
    EXPECT_TRUE(shifted.bFenmMultiLine);

    // A multi-byte character counts as one position.
    EXPECT_TRUE(ReadRow("S56", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9RGXDW").bFenmWholeWordOnly);
    // An empty letters cell turns bCaseSensitive off, although a fresh item has it on.
    EXPECT_FALSE(ReadRow("S56", "").bCaseSensitive);
}

TEST_F(JobGridTest, SearchRowsRoundTripTheirFindAndReplacementTexts) {
    struct Case {
        std::string find, replace, readFind, readReplace;
    } cases[] = {
        {"abc", "xyz", "abc", "xyz"},
        {"", "", "", ""},
        {"RD", "x", "RD", "x"},
        {"a}}Replace{{b", "c", "a", "b"},
        {"aReplace{{b", "cReplace{{", "aReplace{{b", "cReplace{{"},
        {"f", "r}}s", "f", "r"},
    };
    for (const Case& c : cases) {
        clsConversionOptions item = SearchItem(c.find, c.replace);
        item.bCaseSensitive = false;
        ASSERT_EQ(AddItemToGrid(item, grid), AddItemResult::Added);
        clsConversionOptions read;
        ASSERT_TRUE(GetConversionOptionsFromGridRow(read, grid.Rows() - 2, grid));
        EXPECT_EQ(read.sFindString, c.readFind) << c.find;
        EXPECT_EQ(read.sReplaceString, c.readReplace) << c.replace;
        EXPECT_EQ(read.lSpecialProcess, 56);
        // Letters inside the find text never switch options on.
        EXPECT_FALSE(read.bDoSubFolders);
        EXPECT_FALSE(read.bCaseSensitive);
    }
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "          Find{{abc}}Replace{{xyz}}");
}

TEST_F(JobGridTest, LaunchRowsCarryPriorityWindowStateAndWait) {
    clsConversionOptions launch;
    launch.sActionToDo = "S60";
    launch.lSpecialProcess = SpecialProcessLaunchProgram;
    launch.lConversionMethod = ConversionMethodSpecialProcess;
    launch.sOriginalFile = "/usr/bin/true";
    launch.lCommandLineThreadPriority = 64;
    launch.lCommandLineWindowState = 6;
    launch.lCommandLineWaitTime = 30;
    AddItemToGrid(launch, grid);
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnLetters), "T64 S6 W30");
    EXPECT_EQ(grid.TextMatrix(1, TaskColumnOutputType), "-12345678");

    clsConversionOptions read;
    GetConversionOptionsFromGridRow(read, 1, grid);
    EXPECT_EQ(read.lCommandLineThreadPriority, 64);
    EXPECT_EQ(read.lCommandLineWindowState, 6);
    EXPECT_EQ(read.lCommandLineWaitTime, 30);

    // An empty parameter cell leaves priority, window state and wait at 32, 1 and -1, the values a
    // fresh item starts with.
    const clsConversionOptions empty = ReadRow("S60", "");
    EXPECT_EQ(empty.lCommandLineThreadPriority, 32);
    EXPECT_EQ(empty.lCommandLineWindowState, 1);
    EXPECT_EQ(empty.lCommandLineWaitTime, -1);
    EXPECT_EQ(LaunchParameterText(32, 1, -1), "T32 S1 W-1");
}

TEST_F(JobGridTest, EachRowReadStartsFromAFreshItem) {
    clsConversionOptions item;
    // Each read passes the previous result back in: launch parameters, then find and replace
    // texts, then a conversion row. The checks below show that none of the earlier rows' fields
    // survive.
    item = ReadRow("S60", "T128 S0 W5", item);
    item = ReadRow("S56", "DJ" + FindReplaceTag("old", "new"), item);
    item.lConversionMethod = ConversionMethodWord;
    item.sLogFile = "/tmp/run.log";
    item = ReadRow("C", "G", item);
    EXPECT_EQ(item.sFindString, "");
    EXPECT_EQ(item.sReplaceString, "");
    EXPECT_EQ(item.lCommandLineThreadPriority, 32);
    EXPECT_EQ(item.lCommandLineWaitTime, -1);
    EXPECT_EQ(item.lSpecialProcess, 0);
    EXPECT_EQ(item.lConversionMethod, ConversionMethodTextControl);
    EXPECT_EQ(item.lOriginalFileType, FileTypeNotSet);
    EXPECT_TRUE(item.bSaveInOriginalFolder);
    // sLogFile is not a field a row carries, so the read leaves what the caller set.
    EXPECT_EQ(item.sLogFile, "/tmp/run.log") << "what the command line set stays";

    EXPECT_EQ(ReadRow("C", "RM").lConversionMethod, ConversionMethodWord);
    clsConversionOptions special;
    special.lConversionMethod = ConversionMethodSpecialProcess;
    // For an "S55" row the letter "M" does not give the Word method, and the SpecialProcess method
    // set beforehand is not kept either.
    EXPECT_EQ(ReadRow("S55", "M", special).lConversionMethod, ConversionMethodTextControl);
}

TEST_F(JobGridTest, TypeCellsAreReadOnlyWhenTheyHoldANumber) {
    const struct {
        std::string cell;
        std::int32_t type;
    } cases[] = {{"", FileTypeNotSet}, {"7", 7}, {" 9 ", 9}, {"x7", FileTypeNotSet}, {"99999999999", FileTypeNotSet}};
    for (const auto& c : cases) {
        // The same cell text goes into both type-code columns (5 and 8), so one case checks input
        // and output type at once.
        grid.AddItem("1\t\t1\tC\tin\t" + c.cell + "\t\tout\t" + c.cell + "\t", grid.Rows() - 1);
        clsConversionOptions item;
        GetConversionOptionsFromGridRow(item, grid.Rows() - 2, grid);
        EXPECT_EQ(item.lOriginalFileType, c.type) << c.cell;
        EXPECT_EQ(item.lTargetFileType, c.type) << c.cell;
    }
}

TEST_F(JobGridTest, HeaderAndPlaceholderRowsAreRefused) {
    AddItemToGrid(ConversionItem(), grid);
    grid.SetRow(1);
    clsConversionOptions item;
    item.sOriginalFile = "kept";
    // The header, the placeholder, one past the last row and a negative index are all refused,
    // each leaving the item and the current row as they were.
    for (long row : {0L, grid.Rows() - 1, grid.Rows(), -1L}) {
        EXPECT_FALSE(GetConversionOptionsFromGridRow(item, row, grid));
        EXPECT_EQ(item.sOriginalFile, "kept");
        EXPECT_EQ(grid.Row(), 1);
    }
}

TEST_F(JobGridTest, ItemsThatWouldBreakTheirRowAreRefused) {
    const auto withInput = [](std::string input) {
        clsConversionOptions item = ConversionItem();
        item.sOriginalFile = std::move(input);
        return item;
    };
    EXPECT_EQ(AddItemToGrid(withInput("/in/a\tb.doc"), grid), AddItemResult::RefusedCellText);
    EXPECT_EQ(AddItemToGrid(withInput("/in/a\nb.doc"), grid), AddItemResult::RefusedCellText);
    EXPECT_EQ(AddItemToGrid(SearchItem("a\r", "b"), grid), AddItemResult::RefusedCellText);
    clsConversionOptions starred = ConversionItem();
    // Cell 0 starts the row, and here its third character is "*", so the job-file line would read
    // as the placeholder.
    starred.sExtraParams = "1,*^0^FALSE^75^100^0^0^1^";
    EXPECT_EQ(AddItemToGrid(starred, grid), AddItemResult::RefusedPlaceholderLike);
    // A row longer than a job-file line would come back cut.
    EXPECT_EQ(AddItemToGrid(SearchItem(std::string(kMaxJobLineBytes, 'f'), "r"), grid),
              AddItemResult::RefusedRowTooLong);
    EXPECT_EQ(AddItemToGrid(withInput("/in/" + std::string(kMaxJobLineBytes, 'x')), grid),
              AddItemResult::RefusedRowTooLong);
    // Every refusal above left the grid at its header and placeholder rows.
    EXPECT_EQ(grid.Rows(), 2);
}

TEST(JobGridFormats, HeaderIsTranslatedBoldAndCentredAndThePlaceholderFormattedAsFirstOrLater) {
    bool ignore = false;
    testsupport::RecordingHost host;
    host.translate = [](const std::string& text) { return "de:" + text; };
    Grid grid(GridKind::JobGrid, ignore, host);
    SetUpToDoGrid(grid);
    // The host prefixes translated text with "de:", so cells without the prefix ("#" and the empty
    // ones) are not passed through the translator.
    EXPECT_EQ(RowCells(grid, 0), (std::vector<std::string>{"", "", "#", "de:Do", "de:Input File(s)", "", "de:Type",
                                                           "de:Output File(s)", "", "de:Type", "de:Pass"}));
    EXPECT_EQ(grid.GetCellFormat(0, 4), (CellFormat{true, true, 0}));
    // On the first set-up the placeholder's cells 0 to 2 are centred and bold.
    for (int col : {0, 1, 2}) EXPECT_EQ(grid.GetCellFormat(1, col), (CellFormat{true, true, 0}));
    EXPECT_TRUE(grid.IsColumnCentred(TaskColumnOutputTypeText));
    EXPECT_FALSE(grid.IsColumnCentred(TaskColumnInput));

    grid.bCJKLanguage = true;
    AddItemToGrid(ConversionItem(), grid);
    // A second set-up drops the added row. Because the grid was set up before, and the language is
    // CJK, the placeholder's cell 1 is centred, not bold and 12 points, and cell 0 stays
    // unformatted.
    SetUpToDoGrid(grid);
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.GetCellFormat(1, 1), (CellFormat{true, false, 12}));
    EXPECT_EQ(grid.GetCellFormat(1, 0), CellFormat{});
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.ColSel(), 10);
}

TEST(LogGridSetUp, LeavesHeaderAndOneEmptyRow) {
    // The flag starts set so the check at the end shows that SetUpLogGrid clears it.
    bool ignore = true;
    foundation::HeadlessHost host;
    Grid log(GridKind::LogGrid, ignore, host);
    log.AddItem("a\tb\t1\tC", 1);
    SetUpLogGrid(log);
    EXPECT_EQ(log.Rows(), 2);
    EXPECT_EQ(RowCells(log, 0),
              (std::vector<std::string>{"", "", "#", "Do", "", "", "", "Output File", "", "Type", "Pass", "Status"}));
    // The one empty row has all twelve cells of the log grid.
    EXPECT_EQ(RowCells(log, 1), std::vector<std::string>(12));
    EXPECT_EQ(log.Row(), 1);
    EXPECT_FALSE(ignore);
}

TEST_F(JobGridTest, SettingUpResetsTheModelOnceAndAnAppendInsertsOneRow) {
    CountingObserver observer;
    grid.SetObserver(&observer);
    // Set-up changes many rows and formats yet reaches the observer only as a single reset with
    // nothing else.
    SetUpToDoGrid(grid);
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(
        observer.inserts + observer.removes + observer.cellChanges + observer.currentChanges + observer.columnChanges,
        0);
    // Appending afterwards is reported as one row insertion, not as another reset.
    AddItemToGrid(ConversionItem(), grid);
    EXPECT_EQ(observer.inserts, 1);
    EXPECT_EQ(observer.resets, 1);
    EXPECT_EQ(observer.removes, 0);
}

TEST(JobGridSelection, SelectWholeRowClearsTheIgnoreFlagEvenWhenTheCallerSetIt) {
    bool ignore = true;
    foundation::HeadlessHost host;
    Grid grid(GridKind::LogGrid, ignore, host);
    grid.SetRow(1);
    grid.SetCol(5);
    SelectWholeRow(grid);
    EXPECT_EQ(grid.Col(), 0);
    // ColSel 11 is the last of the log grid's 12 columns.
    EXPECT_EQ(grid.ColSel(), 11);
    EXPECT_EQ(grid.RowSel(), 1);
    EXPECT_FALSE(ignore);
}

TEST(OptionLetters, FollowTheFixedOrder) {
    clsConversionOptions item;
    // A default item gives "D" alone, its case-sensitive option being on.
    EXPECT_EQ(BuildOptionLetters(item), "D");
    item.bDoSubFolders = item.bSaveInOriginalFolder = item.bUseRegularExpression = item.bFenmWholeWordOnly = true;
    item.bFenmBeginningOfLine = item.bFenmEndOfLine = item.bFenmMultiLine = item.bFenmGenerateReportWhenDone = true;
    item.lConversionMethod = ConversionMethodWord;
    EXPECT_EQ(BuildOptionLetters(item), "RGMXDWBLZJ");
}

TEST(ColumnWidths, StoredDefaultsKeysAndStretchingColumns) {
    bool ignore = false;
    foundation::HeadlessHost host;
    Grid job(GridKind::JobGrid, ignore, host);
    Grid log(GridKind::LogGrid, ignore, host);
    EXPECT_EQ(StoredColumnWidths(GridKind::JobGrid).front().key, "fgToDo.ColWidth(2)");
    // Index 2 of the log grid's stored list is column 7, the output column.
    EXPECT_EQ(StoredColumnWidths(GridKind::LogGrid)[2].key, "fgLog.ColWidth(7)");
    EXPECT_EQ(job.ColWidth(TaskColumnLetters), 0);
    EXPECT_EQ(log.ColWidth(TaskColumnOutput), 3875);

    // rest = width - (450 + 585 + 675 + 690 + 690); each stretching column gets rest / 2 - 195.
    for (auto [width, expected] : {std::pair{10000L, 3260L}, {10001L, 3260L}, {10003L, 3262L}}) {
        LayOutStretchingColumns(job, width);
        EXPECT_EQ(job.ColWidth(TaskColumnInput), expected) << width;
        EXPECT_EQ(job.ColWidth(TaskColumnOutput), expected) << width;
    }
    LayOutStretchingColumns(log, 10000);
    // 6110 is the log grid's visible fixed-width total.
    EXPECT_EQ(log.ColWidth(LogColumnMessage), 10000 - 6110 - 390);

    std::map<std::string, long> stored{{"fgToDo.ColWidth(3)", 700}};
    // The hidden letters column is set to a width here so the check below shows that
    // ApplyStoredColumnWidths forces it back to 0.
    job.SetColWidth(TaskColumnLetters, 99);
    ApplyStoredColumnWidths(job, [&](const std::string& key, long lDefault) {
        auto it = stored.find(key);
        return it == stored.end() ? lDefault : it->second;
    });
    EXPECT_EQ(job.ColWidth(TaskColumnAction), 700);
    // The number column is not in the stored map, so it takes its default of 450.
    EXPECT_EQ(job.ColWidth(TaskColumnNumber), 450);
    EXPECT_EQ(job.ColWidth(TaskColumnLetters), 0);
    std::map<std::string, long> saved;
    SaveStoredColumnWidths(job, [&](const std::string& key, long twips) { saved[key] = twips; });
    // The job grid has five stored columns, and each is written out whether or not it differs from
    // its default.
    EXPECT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved["fgToDo.ColWidth(3)"], 700);
}

TEST(ReadLongText, ReadsNumbersAsTheirNearestLong) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {{"42", 42},
                 {" -7 ", -7},
                 {"+3", 3},
                 {"2.5", 2},
                 {"3.5", 4},
                 {"2.51", 3},
                 {".4", 0},
                 {"", std::nullopt},
                 {"-", std::nullopt},
                 {"1e3", 1000},
                 {"0x10", std::nullopt},
                 {"1 2", std::nullopt},
                 {"2147483647", 2147483647},
                 {"2147483648", std::nullopt},
                 {"-2147483648", INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(ReadLong(c.text), c.value) << c.text;
}

TEST(ReloadAction, IsSpecialProcessOneOnly) {
    EXPECT_TRUE(IsReloadAction("S1"));
    // The number after "S" is read as a value, so "S01" counts as 1. The action must begin with
    // "S": "CS1" and a bare "1" are both refused.
    EXPECT_TRUE(IsReloadAction("S01"));
    EXPECT_FALSE(IsReloadAction("S10"));
    EXPECT_FALSE(IsReloadAction("CS1"));
    EXPECT_FALSE(IsReloadAction("1"));
}

}  // namespace
}  // namespace jobs
