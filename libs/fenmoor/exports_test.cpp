// The library's face: exactly the documented exports, and what the option switches answer.
#include <cstdio>
#include <memory>
#include <set>

#include "test_support.h"

namespace fenmoor_test {
namespace {

TEST(FenmoorExports, TheDynamicSymbolTableHoldsExactlyTheExports) {
  const std::string command = std::string("nm -D --defined-only '") + FENMOOR_LIBRARY_FILE + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(command.c_str(), "r"), pclose);
  ASSERT_TRUE(nm);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, nm.get())) {
    char address[64];
    char type[8];
    char name[256];
    if (std::sscanf(line, "%63s %7s %255s", address, type, name) == 3) exported.insert(name);
  }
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
  EXPECT_EQ(CaseSensitive(0), 1);
  EXPECT_EQ(MultiLine(1), 3);
  EXPECT_EQ(BeginningOfLine(0), 7);
  EXPECT_EQ(EndOfLine(0), 15);
  EXPECT_EQ(CaseSensitive(1), 14);
  EXPECT_EQ(MultiLine(0), 12);
  EXPECT_EQ(BeginningOfLine(0x100), 12);  // only the low byte counts: 0x100 is off
  EXPECT_EQ(BeginningOfLine(1), 8);
  EXPECT_EQ(EndOfLine(-1), 0);

  for (int32_t (*option)(int32_t) :
       {DoSubFolders, WholeWordOnly, ByteOffsetsOnly, UseRegularExpressions, RunOnSeparateThread}) {
    EXPECT_EQ(option(1), 1);
    EXPECT_EQ(option(-1), 255);
    EXPECT_EQ(option(0x100), 0);
  }
  SetDefaultOptions();
}

}  // namespace
}  // namespace fenmoor_test
