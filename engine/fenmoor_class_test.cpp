// The program's face of the search-and-replace library: the texts of the library's result codes,
// as an item's message shows them, and the report of a run whose records cannot all be read back.
#include "engine/fenmoor_class.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/special_processes.h"
#include "engine/workbench.h"
#include "jobs/job_grid.h"
#include "testsupport/engine_host.h"
#include "testsupport/test_support.h"

namespace engine {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

TEST(clsFenmoorResultTexts, EveryCodeOfTheLibraryHasItsTranslatedName) {
    testsupport::RecordingEngineHost host;
    host.translate = [](const std::string& text) { return "<" + text + ">"; };
    const clsFenmoor fenmoor;
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {3, "<pattern error>"},
        {-1, "<FILE_RENAME_ERROR>"},
        {-2, "<THREAD_NOT_ACTIVE>"},
        {-3, "<THREAD_KILLED>"},
        {-4, "<INPUT_FILE_ERROR>"},
        {-9, "<THREAD_MAX>"},
        {-14, "<THREAD_CREATION_ERROR>"},
        {-22, "<INVALID_RECORD_NUMBER>"},
        // Codes between the library's own stay without a text.
        {-5, ""},
        {-10, ""},
        {-21, ""},
        {18, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(fenmoor.SearchAndReplaceErrorString(host, c.code), c.text);
    }
}

class FenmoorItemTest : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    testsupport::RecordingEngineHost host;
    // The run state as every face holds it, over the recording host.
    Workbench workbench{host};
};

// An in-place search on a text input that is not there: the library answers -4, and the item's
// message names it instead of staying empty.
TEST_F(FenmoorItemTest, AnInPlaceSearchOnAnInputThatCannotBeOpenedSaysSo) {
    const std::string missing = folder / "missing.txt";
    jobs::clsConversionOptions item;
    item.sActionToDo = "S56";
    item.lSpecialProcess = jobs::SpecialProcessSearchAndReplace;
    item.sOriginalFile = missing;
    item.sTargetFile = missing;
    item.lOriginalFileType = 1;
    item.lTargetFileType = 1;
    item.sFindString = "old";
    item.sReplaceString = "new";
    EXPECT_EQ(PerformSpecializedItem(workbench.session, item), -4);
    EXPECT_EQ(item.sErr, "INPUT_FILE_ERROR");
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The records of the run are let go between the count and the reads (the translator runs in
// between): every record is still written, with what came back, and each failed answer beeps.
TEST_F(FenmoorItemTest, RecordsThatCannotBeReadBackAreWrittenAndBeep) {
    const std::string text = folder / "in.txt";
    const std::string report = folder / "report.tsv";
    WriteFile(text, "one two\r\ntwo\r\n");
    clsFenmoor& fenmoor = workbench.session.cFenmoor;
    ASSERT_EQ(fenmoor.SearchAndReplace(host, text, text, "two", "2"), 0);
    ASSERT_EQ(fenmoor.GetSearchCountInfo(0), 2);

    ASSERT_TRUE(fenmoor.SaveDataToTabFile(host, report));
    EXPECT_EQ(host.beeps, 0);
    EXPECT_EQ(ReadFile(report),
              "Record\tLine\tColumn\tText Found\tFile\r\n0\t0\t4\ttwo\t" + text + "\r\n1\t1\t0\ttwo\t" + text + "\r\n");

    host.translate = [&fenmoor](const std::string& word) {
        if (word == "File") fenmoor.CleanUp();
        return word;
    };
    ASSERT_TRUE(fenmoor.SaveDataToTabFile(host, report));
    EXPECT_EQ(host.beeps, 6) << "locus, text and path of two records";
    EXPECT_EQ(ReadFile(report), "Record\tLine\tColumn\tText Found\tFile\r\n0\t0\t0\t\t\r\n1\t0\t0\t\t\r\n");
}

// The library alone decides whether it can write a file's text, and a row it refuses writes nothing:
// an earlier output stays as it was, and no copy is left beside it.
TEST_F(FenmoorItemTest, AnOutputTakesTheLibrarysAnswerAndARefusedRowWritesNothing) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        std::string input;
        const char* find;
        const char* replace;
        std::int32_t result;
        std::string output;  // "earlier" when the earlier output must stay
    } cases[] = {
        {"UTF-16LE without its mark, a character Windows-1252 lacks", "\xAC\x20 \0a\0b\0c\0"s, "a", "Ω", 0,
         "\xAC\x20 \0\xA9\x03"s
         "b\0c\0"s},
        {"Windows-1252 text cannot hold the replacement", "caf\xE9 au lait", "café", "Ω", 16, "earlier"},
        {"an expression that does not compile", "abc", "(", "x", 11, "earlier"},
    };
    clsFenmoor& fenmoor = workbench.session.cFenmoor;
    fenmoor.bUseRegularExpressions = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempFolder dir;
        const std::string in = dir / "in.txt";
        const std::string out = dir / "out.txt";
        WriteFile(in, c.input);
        WriteFile(out, "earlier");
        EXPECT_EQ(fenmoor.SearchAndReplace(host, in, out, c.find, c.replace), c.result);
        EXPECT_EQ(ReadFile(out), c.output);
        EXPECT_EQ(ReadFile(in), c.input);
        EXPECT_EQ(testsupport::FolderNames(dir.path()), (std::vector<std::string>{"in.txt", "out.txt"}));
        if (c.result == 0) {
            std::string path;
            ASSERT_EQ(fenmoor.GetRecordPathInfo(path, 0, 0), 0);
            EXPECT_EQ(path, out);
        }
    }
}

}  // namespace
}  // namespace engine
