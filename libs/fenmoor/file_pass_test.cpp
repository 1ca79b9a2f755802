// What one file goes through: matching with the option switches, the line-position and whole-word
// filters, group expansion, NUL bytes, records and the rewrite. Synchronous runs in slot 0.
#include <fcntl.h>
#include <sys/stat.h>

#include "test_support.h"

namespace fenmoor_test {
namespace {

using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::WriteFile;
using FenmoorFilePass = FenmoorTest;

struct Switches {
    bool caseSensitive = true;
    bool multiLine = false;
    bool beginningOfLine = true;
    bool endOfLine = true;
    bool wholeWordOnly = false;
    bool regularExpressions = true;
};

void Apply(const Switches& s) {
    CaseSensitive(s.caseSensitive);
    MultiLine(s.multiLine);
    BeginningOfLine(s.beginningOfLine);
    EndOfLine(s.endOfLine);
    WholeWordOnly(s.wholeWordOnly);
    UseRegularExpressions(s.regularExpressions);
}

struct ReplaceCase {
    const char* what;
    std::string text;
    const char* find;
    const char* replace;
    Switches switches;
    std::string expected;
    int32_t records;
};

TEST_F(FenmoorFilePass, ReplacesOnlyTheMatchesTheSwitchesAndFiltersAccept) {
    const ReplaceCase cases[] = {
        {"every a of aaab", "aaab", "a", "", {}, "b", 3},
        {"case counts by default", "Cat cat", "cat", "dog", {}, "Cat dog", 1},
        {"case-insensitive", "Cat cAT", "cat", "dog", {.caseSensitive = false}, "dog dog", 2},
        {"^ only at the text start", "a\na", "^a", "b", {}, "b\na", 1},
        {"^ at each line start in multi-line mode", "a\na", "^a", "b", {.multiLine = true}, "b\nb", 2},
        {"^ never again mid-line after a replacement", "xx", "^x", "y", {}, "yx", 1},
        {"^ mid-line in multi-line mode", "xx\nxx", "^x", "y", {.multiLine = true}, "yx\nyx", 2},
        {"$ at the end", "ab\nab", "b$", "X", {}, "ab\naX", 1},
        {"line start off: the text start is rejected", "aa", "a", "b", {.beginningOfLine = false}, "ab", 1},
        {"line start off: after LF and CR rejected", "xa\na\ra", "a", "b", {.beginningOfLine = false}, "xb\na\ra", 1},
        {"line end off: before CR or LF rejected", "ab\r\nab\nab", "b", "X", {.endOfLine = false}, "ab\r\nab\naX", 1},
        {"whole word: concat, cat_x, cat-x rejected, cat.x accepted",
         "concat cat_x cat-x cat.x cat",
         "cat",
         "dog",
         {.wholeWordOnly = true},
         "concat cat_x cat-x dog.x dog",
         2},
        {"whole word: digits are word characters",
         "cat1 1cat (cat)",
         "cat",
         "dog",
         {.wholeWordOnly = true},
         "cat1 1cat (dog)",
         1},
        {"empty match at the start ends the search", "abc", "x*", "-", {}, "abc", 0},
        {"^ alone replaces nothing", "abc", "^", "-", {}, "abc", 0},
        {"empty match further on is replaced once", "abc", "(?=c)", "-", {}, "ab-c", 1},
        {"literal find text with special characters",
         "(x)[y] a.b axb",
         "(x)[y]",
         "z",
         {.regularExpressions = false},
         "z a.b axb",
         1},
        {"literal dot is no wildcard", "a.b axb", "a.b", "\\1", {.regularExpressions = false}, "\\1 axb", 1},
        {"replacement is never searched again", "aa", "a", "aa", {}, "aaaa", 2},
        {"bytes above 127 match themselves", "caf\xE9 caf\xE9", "caf\xE9", "cafe", {}, "cafe cafe", 2},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.switches);
        const std::string file = dir / "f.txt";
        WriteFile(file, c.text);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_EQ(GetSearchCount(0), c.records);
    }
}

TEST_F(FenmoorFilePass, ExpandsEachGroupAtItsFirstOccurrenceInOrder) {
    struct GroupCase {
        const char* text;
        const char* find;
        const char* replace;
        const char* expected;
    } cases[] = {
        {"a=b", "(\\w+)=(\\w+)", "\\2=\\1", "b=a"},
        {"ab", "(a)b", "\\1\\1", "a\\1"},
        {"b", "(a)?b", "[\\1]", "[]"},       // a group that took no part is empty
        {"ab", "a", "<\\3>", "<>b"},         // so is one the expression does not have
        {"ab", "a", "\\0", "\\0b"},          // only 1 to 9 are groups
        {"\\2x", "(\\\\2)(x)", "\\1", "x"},  // a group's own \2 is expanded by the later step
        {"k1=v1;k2=v2", "(k\\d)=(v\\d)", "\\2:\\1", "v1:k1;v2:k2"},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.find + std::string(" -> ") + c.replace);
        const std::string file = dir / "g.txt";
        WriteFile(file, c.text);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.expected);
    }
    // Literal mode leaves \1 alone.
    UseRegularExpressions(0);
    const std::string file = dir / "g.txt";
    WriteFile(file, "a=b");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "=", "\\1"), 0);
    EXPECT_EQ(ReadFile(file), "a\\1b");
}

TEST_F(FenmoorFilePass, RecordsLineAndColumnInTheTextAsItReadsAfterEarlierReplacements) {
    const std::string file = dir / "r.txt";
    WriteFile(file, "one\ntwo\ncat x cat\ncat");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "a\nbig"), 0);
    EXPECT_EQ(Records(0), (std::vector<Record>{{file, "cat", 2, 0}, {file, "cat", 3, 6}, {file, "cat", 5, 0}}));

    ByteOffsetsOnly(1);
    WriteFile(file, "one\ntwo\ncat x cat");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "dogs"), 0);
    EXPECT_EQ(Records(0), (std::vector<Record>{{file, "cat", 8, 8}, {file, "cat", 15, 15}}));
}

TEST_F(FenmoorFilePass, PutsNulBytesBackWhereTheFileHadThem) {
    using namespace std::string_literals;
    struct NulCase {
        const char* what;
        std::string before;
        const char* find;
        const char* replace;
        std::string after;
    } cases[] = {
        {"UTF-16LE with its mark stays UTF-16LE",
         "\xFF\xFE"
         "c\0a\0t\0"s,
         "cat", "mouse",
         "\xFF\xFE"
         "m\0o\0u\0s\0e\0"s},
        {"UTF-16LE without a mark", "a\0 \0c\0a\0t\0"s, "cat", "dog", "a\0 \0d\0o\0g\0"s},
        {"a stray NUL in 8-bit text stays where it was", "cat\0 cat"s, "cat", "dog", "dog\0 dog"s},
        {"NULs right after an 8-bit match are kept", "x cat\0\0"s, "cat", "", "x \0\0"s},
        {"leading NULs", "\0\0\0cat"s, "cat", "dog", "\0\0\0dog"s},
        {"a run of 300 NULs is kept whole", "a"s + std::string(300, '\0') + "b cat", "cat", "dog",
         "a"s + std::string(300, '\0') + "b dog"},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "n.txt";
        WriteFile(file, c.before);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.after);
    }
}

TEST_F(FenmoorFilePass, LeavesAFileWithoutReplacementsUntouchedAndNoTemporaryFileBehind) {
    const std::string file = dir / "t.txt";
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    struct {
        const char* what;
        const char* find;
    } cases[] = {{"no match", "zzz"}, {"every match rejected", "ca"}};
    WholeWordOnly(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, "concat cat\n");
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "x"), 0);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, past[1].tv_sec);
        EXPECT_EQ(GetSearchCount(0), 0);
    }
    // A rewrite keeps the permissions, leaves nothing beside the file, and rewrites a linked file in
    // place of the link.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const std::string link = dir / "link.txt";
    std::filesystem::create_symlink(file, link);
    EXPECT_EQ(SearchAndReplaceRegEx(link.c_str(), "cat", "dog"), 0);
    EXPECT_EQ(ReadFile(file), "concat dog\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"link.txt", "t.txt"}));
}

TEST_F(FenmoorFilePass, ReturnsTheWrapperErrorsAndKeepsTheFile) {
    const std::string file = dir / "e.txt";
    WriteFile(file, "abc (x)");
    struct {
        const char* find;
        int32_t result;
    } compileErrors[] = {{"(", 11}, {"[a", 6}, {"a{2,1}", 2}, {"a\\", 9}, {"*", 4}};
    for (const auto& c : compileErrors) {
        SCOPED_TRACE(c.find);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "y"), c.result);
        EXPECT_EQ(Error(0), c.result);
    }
    EXPECT_EQ(ReadFile(file), "abc (x)");
    EXPECT_EQ(SearchAndReplaceRegEx((dir / "missing.txt").c_str(), "a", "b"), INPUT_FILE_ERROR);
}

TEST_F(FenmoorFilePass, AHostileExpressionStopsWithAnErrorAndKeepsEarlierReplacements) {
    const std::string file = dir / "h.txt";
    const std::string runaway = std::string(40, 'a') + "b";
    WriteFile(file, "z " + runaway);
    // Catastrophic backtracking hits the match limit instead of running for hours.
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "(a+)+$|z", "Z"), 14);
    EXPECT_EQ(ReadFile(file), "Z " + runaway);
    EXPECT_EQ(GetSearchCount(0), 1);
}

TEST_F(FenmoorFilePass, HandlesEmptyBinaryAndLongLineFiles) {
    const std::string empty = dir / "empty.txt";
    WriteFile(empty, "");
    EXPECT_EQ(SearchAndReplaceRegEx(empty.c_str(), "a*", "b"), 0);
    EXPECT_EQ(ReadFile(empty), "");

    std::string binary;
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
    const std::string bin = dir / "b.bin";
    WriteFile(bin, binary);
    // Every "A" becomes the four characters \x41; every other byte, NULs included, stays.
    EXPECT_EQ(SearchAndReplaceRegEx(bin.c_str(), "\\x41", "\\x41"), 0);
    ASSERT_GT(GetSearchCount(0), 0);
    EXPECT_EQ(ReadFile(bin).size(), binary.size() + 3 * static_cast<std::size_t>(GetSearchCount(0)));

    const std::string longLine = dir / "long.txt";
    std::string line;
    for (int i = 0; i < 20000; ++i) line += "cat ";
    WriteFile(longLine, line + "\nend");
    EXPECT_EQ(SearchAndReplaceRegEx(longLine.c_str(), "cat", "dog"), 0);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "dog ";
    EXPECT_EQ(ReadFile(longLine), expected + "\nend");
    ASSERT_EQ(GetSearchCount(0), 20000);
    int32_t lineNo = -1;
    int32_t column = -1;
    EXPECT_EQ(GetRecordLocus(0, 19999, &lineNo, &column), 0);
    EXPECT_EQ(lineNo, 0);
    EXPECT_EQ(column, 79996);
}

// Runs a synchronous replace as the user nobody, where permission bits hold; returns the run's
// result. The results (-22..16) travel in the exit status shifted into the probe's range 0-125.
int32_t ReplaceAsNobody(const std::string& path) {
    constexpr int kShift = 64;
    const int status = testsupport::RunAsNobody([&] {
        RunOnSeparateThread(0);
        return SearchAndReplaceRegEx(path.c_str(), "cat", "dog") + kShift;
    });
    return status - kShift;
}

TEST_F(FenmoorFilePass, AFileThatCannotBeReadOrReplacedStaysAsItWas) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to the user nobody";
    dir.OpenToNobody();
    const std::string unreadable = dir / "secret.txt";
    WriteFile(unreadable, "cat");
    ASSERT_EQ(chmod(unreadable.c_str(), 0000), 0);
    EXPECT_EQ(ReplaceAsNobody(unreadable), INPUT_FILE_ERROR);

    // Readable and writable, but its folder is not: no temporary file can go beside it.
    const std::string fixed = dir / "fixed.txt";
    WriteFile(fixed, "cat");
    ASSERT_EQ(chmod(fixed.c_str(), 0666), 0);
    EXPECT_EQ(ReplaceAsNobody(fixed), FILE_RENAME_ERROR);
    EXPECT_EQ(ReadFile(fixed), "cat");
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"fixed.txt", "secret.txt"}));
}

}  // namespace
}  // namespace fenmoor_test
