// The library's face: exactly the documented exports, and what the option switches answer.
#include <set>
#include <sstream>

#include "test_support.h"

namespace fenmoor_test {
namespace {

// Lists the built library's defined dynamic symbols with nm and compares the names to the export
// list. Any extra or missing symbol fails the test.
TEST(FenmoorExports, TheDynamicSymbolTableHoldsExactlyTheExports) {
    const testsupport::ToolResult nm =
        testsupport::RunTool(std::string("nm -D --defined-only '") + FENMOOR_LIBRARY_FILE + "'");
    ASSERT_EQ(nm.exitCode, 0);
    std::set<std::string> exported;
    std::istringstream lines(nm.output);
    // Each nm line reads as three tokens, address, type and name, and only the name is kept.
    for (std::string address, type, name; lines >> address >> type >> name;) exported.insert(name);
    const std::set<std::string> expected = {"DoSubFolders",
                                            "WholeWordOnly",
                                            "CaseSensitive",
                                            "MultiLine",
                                            "BeginningOfLine",
                                            "EndOfLine",
                                            "ByteOffsetsOnly",
                                            "UseRegularExpressions",
                                            "RunOnSeparateThread",
                                            "SearchAndReplaceRegEx",
                                            "GetRecordPath",
                                            "GetRecordText",
                                            "GetRecordLocus",
                                            "GetSearchCount",
                                            "Error",
                                            "GetFolderProgress",
                                            "GetCurrentFile",
                                            "KillThread",
                                            "CleanUpFenmoor"};
    EXPECT_EQ(exported, expected);
}

TEST(FenmoorExports, TheFourSwitchesBuildTheFlagWordAndTheOthersStoreTheirLowByte) {
    SetDefaultOptions();
    // The flag word starts at 0. The flags then accumulate: 0 to 1, to 3 with 2, to 7 with 4, to
    // 15 with 8.
    EXPECT_EQ(CaseSensitive(0), 1);
    EXPECT_EQ(MultiLine(1), 3);
    EXPECT_EQ(BeginningOfLine(0), 7);
    EXPECT_EQ(EndOfLine(0), 15);
    // Turning CaseSensitive on clears 1 (15 to 14), and turning MultiLine off clears 2 (14 to 12).
    EXPECT_EQ(CaseSensitive(1), 14);
    EXPECT_EQ(MultiLine(0), 12);
    EXPECT_EQ(BeginningOfLine(0x100), 12);  // only the low byte counts: 0x100 is off
    // BeginningOfLine(1) clears 4 (12 to 8). EndOfLine(-1) has low byte 0xFF, which is on, so it
    // clears 8 (8 to 0).
    EXPECT_EQ(BeginningOfLine(1), 8);
    EXPECT_EQ(EndOfLine(-1), 0);

    for (int32_t (*option)(int32_t) :
         {DoSubFolders, WholeWordOnly, ByteOffsetsOnly, UseRegularExpressions, RunOnSeparateThread}) {
        // Each byte option returns its low byte: 1, then 255 for -1, then 0 for 0x100.
        EXPECT_EQ(option(1), 1);
        EXPECT_EQ(option(-1), 255);
        EXPECT_EQ(option(0x100), 0);
    }
    // The options are process-wide, so they are reset after this test as well as before it.
    SetDefaultOptions();
}

}  // namespace
}  // namespace fenmoor_test
