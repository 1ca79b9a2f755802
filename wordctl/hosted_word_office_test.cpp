// The main program's Word control in a run: rows of the Word method convert through Quillfast1
// over its own office, and the engine's Word queries ask it late-bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/run_loop.h"
#include "jobs/file_type_codes.h"
#include "testsupport/reaching_page.h"
#include "testsupport/run_fixture.h"
#include "testsupport/template_documents.h"
#include "testsupport/test_support.h"
#include "wordctl/hosted_word.h"
#include "wordctl/quillfast2.h"

namespace fs = std::filesystem;
namespace tc = platform::textcontrol;
using testsupport::ConversionItem;

namespace {

class HostedWordTest : public ::testing::Test, public testsupport::RunFixture {
protected:
    HostedWordTest() {
        auto control = wordctl::CreateQuillfast1();
        quillfast1 = control.get();
        word = std::make_unique<wordctl::HostedWord>(std::move(control));
    }
    ~HostedWordTest() override {
        workbench.session.Quillfast1 = nullptr;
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
    workbench.settings.bOptimizeForSpeed = true;
    const int startsBefore = quillfast1->WordStarts();
    auto item = ConversionItem(docx, jobs::FileTypeDocx, dir / "out/x.jpg", jobs::ImageTypeJpeg);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);

    workbench.session.Quillfast1 = word.get();
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+");
    EXPECT_EQ(LogRows(), 0) << LogCell(1, jobs::LogColumnMessage);
    EXPECT_EQ(testsupport::ReadFile(dir / "out/x.jpg").rfind("\xFF\xD8\xFF", 0), 0u);
    // Only the page was written: Word's temporary PDF and its folder are gone.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"x.jpg"});
    // Word did the rendering, and the end of the run ended the instance it kept.
    EXPECT_GT(quillfast1->WordStarts(), startsBefore);
    EXPECT_EQ(quillfast1->WordProcessId(), 0);

    fs::remove_all(dir / "out");
    workbench.session.Quillfast1 = nullptr;
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "-");
    ASSERT_EQ(LogRows(), 1);
    EXPECT_EQ(LogCell(1, jobs::LogColumnMessage), "Unable to create Word Application. Is it installed?");
    EXPECT_FALSE(fs::exists(dir / "out/x.jpg"));
}

// A DOCX whose name is not UTF-8, found by a mask, converts on every path that reads documents: the
// main path, the Word method and an append.
TEST_F(HostedWordTest, DocxNamesThatAreNotUtf8ConvertOnEveryPath) {
    tc::TXTextControl& control = workbench.textControls.TXTextControlOutput();
    const std::string made =
        testsupport::MakeFromTemplate(control, dir.path(), testsupport::TemplateDocuments()[1], {13, "docx"});
    ASSERT_FALSE(made.empty());
    const std::string name = "caf\xE9 letter";
    fs::create_directories(dir / "in");
    fs::copy_file(made, dir / ("in/" + name + ".docx"));
    const struct {
        const char* path;
        std::int32_t method;
        std::int32_t process;
        std::string target;
        std::string output;
    } cases[] = {
        {"main path", jobs::ConversionMethodTextControl, 0, dir / "main/*.pdf", dir / ("main/" + name + ".pdf")},
        {"Word method", jobs::ConversionMethodWord, 0, dir / "word/*.pdf", dir / ("word/" + name + ".pdf")},
        {"append", jobs::ConversionMethodSpecialProcess, jobs::SpecialProcessAppend, dir / "append/all.docx",
         dir / "append/all.docx"},
    };
    for (const auto& c : cases) {
        auto item =
            ConversionItem(dir / "in/*.docx", jobs::FileTypeDocx, c.target,
                           c.process != 0 ? std::int32_t{jobs::FileTypeDocx} : std::int32_t{jobs::ImageTypePdf});
        item.lConversionMethod = c.method;
        if (c.process != 0) {
            item.lSpecialProcess = c.process;
            item.sActionToDo = "S" + std::to_string(c.process);
        }
        AddRow(item);
    }
    workbench.session.Quillfast1 = word.get();
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+++");
    EXPECT_EQ(LogRows(), 0) << LogCell(1, jobs::LogColumnMessage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string text;
        if (c.process == 0) {
            text = testsupport::RunTool("mutool draw -q -F txt -o - '" + c.output + "' 2>/dev/null").output;
        } else if (!control.Load(c.output, 0, 13)) {
            text = control.Text();
        }
        EXPECT_NE(text.find("Lorem ipsum"), std::string::npos) << text;
    }
}

// A text file reaches the Word method in the character set the main path reads it in.
TEST_F(HostedWordTest, TextFilesAreReadInTheirOwnCharacterSet) {
    const std::string utf8 = "Caf\xC3\xA9 \xE2\x82\xAC 5, J\xC3\xB6rg";
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Windows-1252", "Caf\xE9 \x80 5, J\xF6rg\r\n"},
        {"UTF-8", utf8 + "\r\n"},
        {"UTF-16LE", std::string("\xFF\xFE"
                                 "C\0a\0f\0\xE9\0 \0\xAC\x20 \0"
                                 "5\0,\0 \0J\0\xF6\0r\0g\0\r\0\n\0",
                                 34)},
        // Known by its NUL high bytes, as the search and the text library know it.
        {"UTF-16LE without its mark", std::string("C\0a\0f\0\xE9\0 \0\xAC\x20 \0"
                                                  "5\0,\0 \0J\0\xF6\0r\0g\0\r\0\n\0",
                                                  32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / "in/text.txt", c.bytes);
        ASSERT_EQ(word->OpenWordSaveAs(dir / "in/text.txt", dir / "out.txt", 3), 0) << word->ErrorString();
        EXPECT_NE(testsupport::ReadFile(dir / "out.txt").find(utf8), std::string::npos)
            << testing::PrintToString(testsupport::ReadFile(dir / "out.txt"));
    }
}

TEST_F(HostedWordTest, TheWordQueriesAskTheControlOutsideCommandLineMode) {
    workbench.session.Quillfast1 = word.get();
    workbench.session.bCommandLineMode = true;
    EXPECT_EQ(workbench.loop.dWordVersion(), 12);
    EXPECT_TRUE(workbench.loop.bWordVersionAtLeast2007());
    EXPECT_FALSE(workbench.loop.bIsWordInstalled());
    EXPECT_EQ(quillfast1->WordStarts(), 0);  // a command line never starts Word to ask

    workbench.session.bCommandLineMode = false;
    EXPECT_EQ(workbench.loop.dWordVersion(), 16);
    EXPECT_TRUE(workbench.loop.bWordVersionAtLeast2007());
    EXPECT_TRUE(workbench.loop.bIsWordInstalled());
    EXPECT_GT(quillfast1->WordStarts(), 0);
}

// The document-formatting settings' PDF passwords reach a PDF the Word path writes, encrypted with
// AES-256; a PDF/A target, which cannot carry them, fails with a text that says why, on the Word
// path and on the word-processing control's alike.
TEST_F(HostedWordTest, WordPathPdfCarriesTheSettingsPasswordsOrFailsForPdfA) {
    const std::string docx = Docx("x.docx");
    workbench.settings.bOverridePDFSettings = true;
    workbench.settings.sQDLPDFUserPassword = "open-sesame";
    workbench.settings.sQDLPDFMasterPassword = "owner-secret";
    workbench.settings.lDocAccessPermissions = 64;
    auto item = ConversionItem(docx, jobs::FileTypeDocx, dir / "out/x.pdf", jobs::ImageTypePdf);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);
    auto pdfA = ConversionItem(docx, jobs::FileTypeDocx, dir / "out/a.pdf", jobs::ImageTypePdfA);
    pdfA.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(pdfA);
    AddRow(ConversionItem(docx, jobs::FileTypeDocx, dir / "out/main-a.pdf", jobs::ImageTypePdfA));

    workbench.session.Quillfast1 = word.get();
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+--");
    const std::string info = testsupport::RunTool("pdfinfo -upw open-sesame '" + dir / "out/x.pdf" + "' 2>&1").output;
    EXPECT_NE(info.find("print:yes copy:no change:no addNotes:no algorithm:AES-256"), std::string::npos) << info;
    EXPECT_NE(testsupport::RunTool("pdfinfo '" + dir / "out/x.pdf" + "' 2>&1").exitCode, 0);
    EXPECT_NE(testsupport::RunTool("mutool draw -q -F txt -p open-sesame -o - '" + dir / "out/x.pdf" + "'")
                  .output.find("Juniper"),
              std::string::npos);
    ASSERT_EQ(LogRows(), 2);
    for (int row : {1, 2}) {
        EXPECT_NE(LogCell(row, jobs::LogColumnMessage).find("PDF/A does not allow encryption"), std::string::npos)
            << LogCell(row, jobs::LogColumnMessage);
    }
    EXPECT_FALSE(fs::exists(dir / "out/a.pdf"));
    EXPECT_FALSE(fs::exists(dir / "out/main-a.pdf"));
    // Nothing unencrypted is left beside the target.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"x.pdf"});
}

// A web page on the Word path fetches nothing from the network and takes no image from outside its
// folder into the PDF.
TEST_F(HostedWordTest, WordPathPageFetchesNothingAndEmbedsNoImageFromOutsideItsFolder) {
    testsupport::LoopbackListener listener;
    ASSERT_TRUE(listener.IsListening());
    const std::string& server = listener.Address();
    testsupport::WriteReachingPage(dir.path(), "in", server, "Juniper quay ledger");
    auto item = ConversionItem(dir / "in/page.html", jobs::FileTypeHtml, dir / "out/page.pdf", jobs::ImageTypePdf);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);
    workbench.session.Quillfast1 = word.get();
    ASSERT_TRUE(workbench.loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+") << LogCell(1, jobs::LogColumnMessage);
    EXPECT_FALSE(listener.WasConnected()) << "the office connected to " << server;
    const std::string images = testsupport::RunTool("pdfimages -list '" + dir / "out/page.pdf" + "'").output;
    EXPECT_TRUE(std::regex_search(images, std::regex("image +30 +20 "))) << images;
    EXPECT_FALSE(std::regex_search(images, std::regex("image +50 +40 "))) << images;
}

}  // namespace
