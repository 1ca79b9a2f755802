// The main program's Word control in a run: rows of the Word method convert through Quillfast1
// over its own office, and the engine's Word queries ask it late-bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_loop.h"
#include "testsupport/run_fixture.h"
#include "testsupport/test_support.h"
#include "wordctl/hosted_word.h"
#include "wordctl/quillfast2.h"

namespace fs = std::filesystem;
using testsupport::ConversionItem;

namespace {

constexpr std::int32_t kDocx = 13;
constexpr std::int32_t kJpeg = 1;

class HostedWordTest : public ::testing::Test, public testsupport::RunFixture {
protected:
    HostedWordTest() {
        auto control = wordctl::CreateQuillfast1();
        quillfast1 = control.get();
        word = std::make_unique<wordctl::HostedWord>(std::move(control));
    }
    ~HostedWordTest() override {
        session.Quillfast1 = nullptr;
        word->SetOptimizeForSpeed(false);
    }

    // A DOCX of a line of text, made by the control itself.
    std::string Docx(const std::string& name) {
        testsupport::WriteFile(dir / "in/page.rtf",
                               "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Juniper quay ledger\\par}");
        const std::string path = dir / ("in/" + name);
        EXPECT_EQ(word->OpenWordSaveAs(dir / "in/page.rtf", path, 12), 0) << word->ErrorString();
        fs::remove(dir / "in/page.rtf");
        return path;
    }

    testsupport::TempFolder dir;
    wordctl::Quillfast2Ctrl* quillfast1 = nullptr;  // owned by word
    std::unique_ptr<wordctl::HostedWord> word;
};

TEST_F(HostedWordTest, AWordRowConvertsThroughTheControlAndWithoutOneFailsAsWithoutWord) {
    const std::string docx = Docx("x.docx");
    settings.bOptimizeForSpeed = true;
    const int startsBefore = quillfast1->WordStarts();
    auto item = ConversionItem(docx, kDocx, dir / "out/x.jpg", kJpeg);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);

    session.Quillfast1 = word.get();
    ASSERT_TRUE(loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+");
    EXPECT_EQ(LogRows(), 0) << LogCell(1, jobs::LogColumnMessage);
    EXPECT_EQ(testsupport::ReadFile(dir / "out/x.jpg").rfind("\xFF\xD8\xFF", 0), 0u);
    // Only the page was written: Word's temporary PDF and its folder are gone.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"x.jpg"});
    // Word did the rendering, and the end of the run ended the instance it kept.
    EXPECT_GT(quillfast1->WordStarts(), startsBefore);
    EXPECT_EQ(quillfast1->WordProcessId(), 0);

    fs::remove_all(dir / "out");
    session.Quillfast1 = nullptr;
    ASSERT_TRUE(loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "-");
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::LogColumnMessage), "Unable to create Word Application. Is it installed?");
    EXPECT_FALSE(fs::exists(dir / "out/x.jpg"));
}

TEST_F(HostedWordTest, TheWordQueriesAskTheControlOutsideCommandLineMode) {
    session.Quillfast1 = word.get();
    session.bCommandLineMode = true;
    EXPECT_EQ(loop.dWordVersion(), 12);
    EXPECT_TRUE(loop.bWordVersionAtLeast2007());
    EXPECT_FALSE(loop.bIsWordInstalled());
    EXPECT_EQ(quillfast1->WordStarts(), 0);  // a command line never starts Word to ask

    session.bCommandLineMode = false;
    EXPECT_EQ(loop.dWordVersion(), 16);
    EXPECT_TRUE(loop.bWordVersionAtLeast2007());
    EXPECT_TRUE(loop.bIsWordInstalled());
    EXPECT_GT(quillfast1->WordStarts(), 0);
}

}  // namespace
