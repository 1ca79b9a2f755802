/*
 * Tests the exported tabulane operations: the in-place line steps on a guarded buffer, the
 * range-list parser and its membership check, the file rewrites with their results and error
 * codes, and the concatenations with an empty source list. File tests each work in a fresh
 * TempFolder and count its entries afterwards, so a leftover temporary file fails the case.
 */
#include "libs/tabulane/tabulane.h"
#include "libs/tabulane/tabulane_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

namespace fs = std::filesystem;

// A line buffer of the documented size with guard bytes behind it.
struct LineBuffer {
    // Bytes past the documented size start as '#', so any write beyond the buffer shows up in
    // guardIntact.
    static constexpr std::size_t kGuard = 64;
    std::vector<char> bytes = std::vector<char>(TABULANE_LINE_BUFFER_SIZE + kGuard, '#');

    explicit LineBuffer(const std::string& line) {
        // Writes the terminator at line.size(), so the guard stays all '#' while the line is
        // shorter than TABULANE_LINE_BUFFER_SIZE.
        std::copy(line.begin(), line.end(), bytes.begin());
        bytes[line.size()] = '\0';
    }
    char* data() { return bytes.data(); }
    // Reads up to the first NUL, so a step must terminate its result.
    std::string line() const { return std::string(bytes.data()); }
    bool guardIntact() const {
        return std::all_of(bytes.end() - kGuard, bytes.end(), [](char c) { return c == '#'; });
    }
};

TEST(TabulaneCsvLine, LineOperations) {
    using Op = std::function<int32_t(char*)>;
    const Op quotes = PadCSVLineWithQuotes, trim = TrimCSVLine, spaces = PadCSVLineWithSpaces;
    // Only the first character of ";x" is used, so the delimiter becomes ';'.
    const Op semicolon = [](char* s) { return CSVLineChangeDelimitationChar(s, ";x"); };
    const Op noDelimiter = [](char* s) { return CSVLineChangeDelimitationChar(s, ""); };
    struct Case {
        const char* name;
        Op op;
        std::string line;
        int32_t result;
        std::string expected;
    };
    // Each case runs its step on a fresh buffer and checks the return value, 1 when the step ran
    // and 0 when it refused, and the buffer afterwards; a refused step leaves the line as written.
    const Case cases[] = {
        {"quotes around every field", quotes, "a,b\n", 1, "\"a\",\"b\"\n"},
        {"quotes split quoted commas too", quotes, "\"x,y\"\n", 1, "\"\"x\",\"y\"\"\n"},
        {"quotes give a line end to a piece", quotes, "a", 1, "\"a\"\n"},
        {"quotes on empty line", quotes, "", 0, ""},
        {"delimiter outside quotes only", semicolon, "a,\"b,c\",d\n", 1, "a;\"b,c\";d\n"},
        {"empty delimiter refused", noDelimiter, "a,b\n", 0, "a,b\n"},
        {"trim trailing commas", trim, "a,b,,,\n", 1, "a,b\n"},
        {"trim keeps first character", trim, ",,,\n", 1, ",\n"},
        {"trim last line without line end", trim, "a,b,,", 1, "a,b\n"},
        {"trim plain last line", trim, "abc", 1, "abc\n"},
        {"trim empty line", trim, "", 0, ""},
        {"spaces around unquoted commas", spaces, "a,\"b,c\",d\n", 1, "a , \"b,c\" , d\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineBuffer buffer(c.line);
        EXPECT_EQ(c.op(buffer.data()), c.result);
        EXPECT_EQ(buffer.line(), c.expected);
    }
}

TEST(TabulaneCsvLine, GrowingResultsStayInsideTheBuffer) {
    // A full buffer of commas is the worst case for both padding steps: each comma grows to three
    // characters.
    const std::string commas(TABULANE_LINE_BUFFER_SIZE - 1, ',');
    struct Case {
        const char* name;
        int32_t (*op)(char*);
        std::size_t longest;
    };
    // Both results are cut: quotes to the whole buffer less its terminator, spaces to 31997
    // characters.
    for (const Case& c : {Case{"quotes", PadCSVLineWithQuotes, TABULANE_LINE_BUFFER_SIZE - 1},
                          Case{"spaces", PadCSVLineWithSpaces, 31997}}) {
        SCOPED_TRACE(c.name);
        LineBuffer buffer(commas);
        EXPECT_EQ(c.op(buffer.data()), 1);
        EXPECT_EQ(buffer.line().size(), c.longest);
        EXPECT_TRUE(buffer.guardIntact());
    }
    // A buffer without a terminator is read no further than its documented size.
    LineBuffer unterminated(commas);
    // Overwrites the terminator too, so no NUL lies within the documented size; the guard bytes
    // behind still hold '#'.
    std::fill(unterminated.bytes.begin(), unterminated.bytes.begin() + TABULANE_LINE_BUFFER_SIZE, 'a');
    // trimLine adds a line end, so the result is cut back to fit and its terminator stays inside
    // the buffer.
    EXPECT_EQ(TrimCSVLine(unterminated.data()), 1);
    EXPECT_TRUE(unterminated.guardIntact());
}

TEST(TabulaneRangeList, FillToDoItemsArray) {
    struct Case {
        std::string list;
        int32_t pairs;
        std::vector<int32_t> items;  // the leading elements expected
    };
    const std::string huge(200, '9');
    // Expected: a single number n is the pair n-n, cases that list more expect -1,-1 after the
    // last pair, a "*" anywhere makes the one pair 1 to the given limit, an open-ended or
    // three-part range gives 0 pairs, empty entries are skipped, and an oversized number is held
    // at INT_MAX.
    const Case cases[] = {
        {"1-3,5", 2, {1, 3, 5, 5, -1, -1}},
        {"5-", 0, {}},
        {"1-3-5", 0, {}},
        {"2,,4,", 2, {2, 2, 4, 4}},
        {"*", 1, {1, 25000}},
        {"3,*", 1, {1, 25000}},
        {"", 0, {}},
        {"-5", 1, {0, 5, -1, -1}},
        {" 7 ,x9", 2, {7, 7, 0, 0, -1, -1}},
        {"0", 1, {0, 0, -1, -1}},
        {huge + "-" + huge, 1, {INT_MAX, INT_MAX}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Filled with 42 so a written item is told from an untouched one.
        std::vector<int32_t> items(TABULANE_TODO_ITEMS_SIZE, 42);
        EXPECT_EQ(FillToDoItemsArray(c.list.c_str(), items.data(), 25000), c.pairs);
        EXPECT_EQ(std::vector<int32_t>(items.begin(), items.begin() + c.items.size()), c.items);
    }
    // A null array or a null list gives 0 pairs.
    EXPECT_EQ(FillToDoItemsArray("1-3", nullptr, 10), 0);
    EXPECT_EQ(FillToDoItemsArray(nullptr, std::vector<int32_t>(4).data(), 10), 0);
}

TEST(TabulaneRangeList, ThousandsOfEntriesStopAtTheArraySize) {
    std::string list;
    // 20,000 single entries would need 40,000 items; the 12,500 pairs expected take 25,000, the
    // last at index TABULANE_TODO_ITEMS_SIZE - 1.
    for (int i = 1; i <= 20000; ++i) list += std::to_string(i) + ",";
    std::vector<int32_t> items(TABULANE_TODO_ITEMS_SIZE + 16, 42);
    EXPECT_EQ(FillToDoItemsArray(list.c_str(), items.data(), 25000), 12500);
    EXPECT_EQ(items[TABULANE_TODO_ITEMS_SIZE - 1], 12500);
    // The 16 extra items behind the array must still hold 42.
    EXPECT_TRUE(std::all_of(items.begin() + TABULANE_TODO_ITEMS_SIZE, items.end(), [](int32_t v) { return v == 42; }));
    // The last pair holds 12500, and no pair holds 12501.
    EXPECT_EQ(bIsValidToDo(items.data(), 12500, 12500), 1);
    EXPECT_EQ(bIsValidToDo(items.data(), 12501, 1000000), 0);
}

TEST(TabulaneRangeList, BIsValidToDo) {
    const int32_t items[] = {1, 3, 5, 5, 9, 7};
    struct Case {
        int32_t number, count, expected;
    };
    // Only the first count pairs are searched, so 5 is missed with one pair; the reversed pair 9-7
    // does not hold 8, and zero pairs hold nothing.
    for (const Case& c : {Case{2, 3, 1}, Case{4, 3, 0}, Case{5, 3, 1}, Case{8, 3, 0}, Case{5, 1, 0}, Case{1, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.number << " in " << c.count << " pairs");
        EXPECT_EQ(bIsValidToDo(items, c.number, c.count), c.expected);
    }
    EXPECT_EQ(bIsValidToDo(nullptr, 1, 1), 0);
}

using FileOp = std::function<int32_t(const char*, const char*)>;

TEST(TabulaneCsvFile, FileOperations) {
    struct Case {
        const char* name;
        FileOp op;
        std::string source;
        std::string expected;
    };
    // Read by the cases: every written line ends in CR LF, and a source line longer than one
    // reader piece is split, 32,000 z giving 31,998 and 2, which the quotes step and the row count
    // each treat as a line of its own. In the column and padding cases the final LF becomes a
    // blank in the last field, so "c" is written "c " and unselected "y" keeps its blank; "42" is
    // trimmed before padding to "00042".
    const Case cases[] = {
        {"encase in quotes", EncaseEachFieldWithQuotes, "a,b\nc", "\"a\",\"b\"\r\n\"c\"\r\n"},
        {"encase a long line as two pieces", EncaseEachFieldWithQuotes, std::string(32000, 'z') + "\n",
         "\"" + std::string(31998, 'z') + "\"\r\n\"zz\"\r\n"},
        {"change CSV delimiter", [](const char* s, const char* t) { return CSVFileChangeDelimitationChar(s, t, "|"); },
         "a,\"b,c\"\r\nd,e\n", "a|\"b,c\"\r\nd|e\r\n"},
        {"change text delimiter",
         [](const char* s, const char* t) { return TXTFileChangeDelimitationChar(s, t, "\t", ","); },
         "a\tb\t\"c\td\"\n", "a,b,\"c\td\"\r\n"},
        {"no old delimiter changes nothing",
         [](const char* s, const char* t) { return TXTFileChangeDelimitationChar(s, t, "", ","); },
         std::string("a\0b\n", 4), std::string("a\0b\r\n", 5)},
        {"trim", TrimCSVFile, "a,b,,,\n,,\nc,,", "a,b\r\n,\r\nc\r\n"},
        {"pad with spaces", PadCSVFileWithASpaces, "a,b\n\"x,y\",z\n", "a , b\r\n\"x,y\" , z\r\n"},
        {"pad with spaces is never cut", PadCSVFileWithASpaces, std::string(20000, ',') + "\n",
         [] {
             // 20,000 unquoted commas become 60,000 characters, more than the line exports' 31997,
             // and the file rewrite cuts none of them.
             std::string s;
             for (int i = 0; i < 20000; ++i) s += " , ";
             return s + "\r\n";
         }()},
        {"remove empty CSV lines", RemoveEmptyLinesFromCSVFile, "a,b\n, ,\t\n\n,,\nc\n", "a,b\r\nc\r\n"},
        {"control characters in quotes", RemoveControlCharactersFromFileInQuotesOnly,
         "id,\"two\r\nlines\tx\"\r\nnext,\"\x01y\"\n", "id,\"twolinesx\"\r\nnext,\"y\"\r\n"},
        {"crop rows", [](const char* s, const char* t) { return CropCSVFileToSpecificRows(s, t, "2,4-5"); },
         "1\n2\n3\n4\n5\n6\n", "2\r\n4\r\n5\r\n"},
        {"crop rows counts pieces", [](const char* s, const char* t) { return CropCSVFileToSpecificRows(s, t, "2"); },
         std::string(31998, 'r') + "tail\nnext\n", "tail\r\n"},
        {"crop columns keeps list order",
         [](const char* s, const char* t) { return CropCSVFileToSpecificColumns(s, t, "3,1"); }, "a,b,c\n", "c ,a\r\n"},
        {"crop columns skips missing fields",
         [](const char* s, const char* t) { return CropCSVFileToSpecificColumns(s, t, "5,1"); }, "a,b,c\n", "a\r\n"},
        {"crop columns ranges, duplicates, quotes",
         [](const char* s, const char* t) { return CropCSVFileToSpecificColumns(s, t, "2-3,1,1"); },
         "\"a,x\",b,c,d\n9\n", "b,c,\"a,x\",\"a,x\"\r\n9 ,9 \r\n"},
        {"pad fixed-length field in front",
         [](const char* s, const char* t) { return PadCSVFileForFixedLengthFields(s, t, 5, "0", 1, "2"); },
         "x, 42 ,y\n", "x,00042,y \r\n"},
        {"pad every field behind with list 0",
         [](const char* s, const char* t) { return PadCSVFileForFixedLengthFields(s, t, 3, "-", 0, "0"); }, "a,bcde\n",
         "a--,bcde\r\n"},
        {"pad with an invalid list pads nothing",
         [](const char* s, const char* t) { return PadCSVFileForFixedLengthFields(s, t, 3, "-", 0, "2-"); }, " a ,b\n",
         " a ,b \r\n"},
    };
    // Each case writes its source, runs the operation, and expects 0, the target's exact bytes,
    // and only source and target in the folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string source = dir / "in.csv", target = dir / "out.csv";
        WriteFile(source, c.source);
        EXPECT_EQ(c.op(source.c_str(), target.c_str()), 0);
        EXPECT_EQ(ReadFile(target), c.expected);
        EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);
    }
}

TEST(TabulaneCsvFile, EveryFileOperationFollowsTheRewriteChecks) {
    const FileOp ops[] = {
        EncaseEachFieldWithQuotes,
        [](const char* s, const char* t) { return CSVFileChangeDelimitationChar(s, t, ";"); },
        [](const char* s, const char* t) { return TXTFileChangeDelimitationChar(s, t, ",", ";"); },
        TrimCSVFile,
        PadCSVFileWithASpaces,
        RemoveEmptyLinesFromCSVFile,
        RemoveControlCharactersFromFileInQuotesOnly,
        [](const char* s, const char* t) { return CropCSVFileToSpecificRows(s, t, "1"); },
        [](const char* s, const char* t) { return CropCSVFileToSpecificColumns(s, t, "1"); },
        [](const char* s, const char* t) { return PadCSVFileForFixedLengthFields(s, t, 2, " ", 0, "1"); },
    };
    for (std::size_t i = 0; i < std::size(ops); ++i) {
        SCOPED_TRACE(testing::Message() << "operation " << i);
        // The results expected here: -2 when the target is empty or lies below a file, -3 for an
        // empty, missing or folder source and for a folder target, which stays a folder.
        TempFolder dir;
        const std::string source = dir / "in.csv", folder = dir / "folder";
        WriteFile(source, "a,b\n");
        fs::create_directory(folder);
        EXPECT_EQ(ops[i]((dir / "missing").c_str(), ""), -2);  // the target is checked first
        EXPECT_EQ(ops[i]("", (dir / "out").c_str()), -3);
        EXPECT_EQ(ops[i]((dir / "missing").c_str(), (dir / "out").c_str()), -3);
        EXPECT_EQ(ops[i](folder.c_str(), (dir / "out").c_str()), -3);
        EXPECT_EQ(ops[i](source.c_str(), (source + "/below").c_str()), -2);
        EXPECT_EQ(ops[i](source.c_str(), folder.c_str()), -3);  // the rename gives up
        EXPECT_TRUE(fs::is_directory(folder));
        // Two entries, the source and the folder, so no failed call leaves a temporary file.
        EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);
        // Source and target may be one file.
        EXPECT_EQ(ops[i](source.c_str(), source.c_str()), 0);
        // Every operation here alters "a,b\n", at least turning its LF into CR LF.
        EXPECT_NE(ReadFile(source), "a,b\n");
    }
}

TEST(TabulaneCsvFile, RefusedArgumentsTouchNoFile) {
    TempFolder dir;
    const std::string source = dir / "in.csv", target = dir / "out.csv";
    WriteFile(source, "a,b\n");
    WriteFile(target, "old\n");
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
    };
    const char* s = source.c_str();
    const char* t = target.c_str();
    // A "*" anywhere in a crop list returns 0 without writing, an open-ended or empty list gives
    // -5, and a missing list or an empty or null delimiter gives -6; in each case the old target
    // stays as it was.
    const Case cases[] = {
        {"crop rows with *", [&] { return CropCSVFileToSpecificRows(s, t, "1,*"); }, 0},
        {"crop columns with *", [&] { return CropCSVFileToSpecificColumns(s, t, "*"); }, 0},
        {"crop rows with open range", [&] { return CropCSVFileToSpecificRows(s, t, "5-"); }, -5},
        {"crop columns with empty list", [&] { return CropCSVFileToSpecificColumns(s, t, ""); }, -5},
        {"pad without list", [&] { return PadCSVFileForFixedLengthFields(s, t, 5, "0", 1, nullptr); }, -6},
        {"empty CSV delimiter", [&] { return CSVFileChangeDelimitationChar(s, t, ""); }, -6},
        {"empty text delimiter", [&] { return TXTFileChangeDelimitationChar(s, t, ",", nullptr); }, -6},
        {"concatenation without target", [] { return ConcatenateAll(""); }, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_EQ(ReadFile(target), "old\n");
    }
    // With "*" not even a new target is made.
    EXPECT_EQ(CropCSVFileToSpecificRows(s, (dir / "new.csv").c_str(), "*"), 0);
    EXPECT_FALSE(fs::exists(dir / "new.csv"));
    // Only source and target remain.
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u);
}

// No export fills the concatenations' source list: each makes the named target anew and empty, as
// concatenating nothing into a file does, and refuses a target it cannot write.
TEST(TabulaneConcatenation, AnEmptySourceListMakesTheTargetEmpty) {
    TempFolder dir;
    const std::string blocker = dir / "file";
    WriteFile(blocker, "x\n");
    fs::create_directory(dir / "folder");
    const struct {
        const char* name;
        int32_t (*concatenate)(const char*);
    } exports[] = {{"ConcatenateSpreadsheet", ConcatenateSpreadsheet},
                   {"ConcatenateAll", ConcatenateAll},
                   {"ConcatenateAllSkipFirstLine", ConcatenateAllSkipFirstLine}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        // Each export first replaces an existing target with an empty one, then makes a new empty
        // file.
        const std::string old = dir / (std::string(e.name) + ".csv");
        WriteFile(old, "a,b\r\n1,2\r\n");
        EXPECT_EQ(e.concatenate(old.c_str()), 0);
        EXPECT_EQ(ReadFile(old), "");
        const std::string fresh = dir / (std::string(e.name) + "-new.csv");
        EXPECT_EQ(e.concatenate(fresh.c_str()), 0);
        EXPECT_TRUE(fs::is_regular_file(fresh));
        EXPECT_EQ(ReadFile(fresh), "");

        // Each bad target, empty, null, below a file, or a folder, gives -2 and changes neither
        // the folder nor the file.
        EXPECT_EQ(e.concatenate(""), -2);
        EXPECT_EQ(e.concatenate(nullptr), -2);
        EXPECT_EQ(e.concatenate((blocker + "/below.csv").c_str()), -2);
        EXPECT_EQ(e.concatenate((dir / "folder").c_str()), -2);
        EXPECT_TRUE(fs::is_directory(dir / "folder"));
        EXPECT_EQ(ReadFile(blocker), "x\n");
    }
    // Nothing half-made is left behind.
    EXPECT_EQ(testsupport::FolderNames(dir.path()).size(), 2u + 2u * std::size(exports));
}

}  // namespace
