// The library's dynamic symbol table must hold exactly the documented C exports: callers bind them
// by name, and anything else visible could capture a same-named symbol of another library.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "testsupport/test_support.h"

namespace {

// Gathers the names nm lists in the library's dynamic symbol table, restricted to defined symbols,
// so symbols the library only imports from other libraries are left out.
std::set<std::string> definedDynamicSymbols(const std::string& library) {
    const testsupport::ToolResult nm = testsupport::RunTool("nm -D --defined-only '" + library + "'");
    std::set<std::string> names;
    std::istringstream lines(nm.output);
    // Each output line is read as three whitespace-separated words (address, type letter, name),
    // and only the name is kept.
    for (std::string address, type, name; lines >> address >> type >> name;) names.insert(name);
    return names;
}

TEST(TabulaneExports, DynamicSymbolTableHoldsExactlyTheExports) {
    const std::string library = TABULANE_LIBRARY_FILE;
    // EXPECT rather than ASSERT: a library at an unexpected path is reported, and its symbols are
    // still compared below.
    EXPECT_TRUE(library.ends_with("/libtabulane.so.1")) << library;
    const std::set<std::string> expected = {"ConcatenateTwoTextFilesEx",
                                            "ConcatenateTwoTextFiles",
                                            "ConcatenateTwoUnicodeTextFiles",
                                            "DeleteEmptyLinesFromTextFile",
                                            "IsUnicodeFile",
                                            "EncaseEachFieldWithQuotes",
                                            "PadCSVLineWithQuotes",
                                            "CSVFileChangeDelimitationChar",
                                            "CSVLineChangeDelimitationChar",
                                            "TXTFileChangeDelimitationChar",
                                            "TrimCSVFile",
                                            "TrimCSVLine",
                                            "PadCSVFileWithASpaces",
                                            "PadCSVLineWithSpaces",
                                            "RemoveControlCharactersFromFileInQuotesOnly",
                                            "RemoveEmptyLinesFromCSVFile",
                                            "CropCSVFileToSpecificRows",
                                            "CropCSVFileToSpecificColumns",
                                            "PadCSVFileForFixedLengthFields",
                                            "FillToDoItemsArray",
                                            "bIsValidToDo",
                                            "ConcatenateSpreadsheet",
                                            "ConcatenateAll",
                                            "ConcatenateAllSkipFirstLine"};
    // Set equality fails both for an export that is missing and for any extra visible symbol; the
    // order of the names does not matter.
    EXPECT_EQ(definedDynamicSymbols(library), expected);
}

}  // namespace
