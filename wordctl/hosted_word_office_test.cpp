// The main program's Word control in a run: rows of the Word method convert through Quillfast1
// over its own office, and the engine's Word queries ask it late-bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <regex>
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
constexpr std::int32_t kHtml = 4;
constexpr std::int32_t kPdf = 12;
constexpr std::int32_t kPdfA = 14;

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

// The document-formatting settings' PDF passwords reach a PDF the Word path writes, encrypted with
// AES-256; a PDF/A target, which cannot carry them, fails with a text that says why.
TEST_F(HostedWordTest, WordPathPdfCarriesTheSettingsPasswordsOrFailsForPdfA) {
    const std::string docx = Docx("x.docx");
    settings.bOverridePDFSettings = true;
    settings.sQDLPDFUserPassword = "open-sesame";
    settings.sQDLPDFMasterPassword = "owner-secret";
    settings.lDocAccessPermissions = 64;
    auto item = ConversionItem(docx, kDocx, dir / "out/x.pdf", kPdf);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);
    auto pdfA = ConversionItem(docx, kDocx, dir / "out/a.pdf", kPdfA);
    pdfA.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(pdfA);

    session.Quillfast1 = word.get();
    ASSERT_TRUE(loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+-");
    const std::string info = testsupport::RunTool("pdfinfo -upw open-sesame '" + dir / "out/x.pdf" + "' 2>&1").output;
    EXPECT_NE(info.find("print:yes copy:no change:no addNotes:no algorithm:AES-256"), std::string::npos) << info;
    EXPECT_NE(testsupport::RunTool("pdfinfo '" + dir / "out/x.pdf" + "' 2>&1").exitCode, 0);
    EXPECT_NE(testsupport::RunTool("mutool draw -q -F txt -p open-sesame -o - '" + dir / "out/x.pdf" + "'")
                  .output.find("Juniper"),
              std::string::npos);
    ASSERT_EQ(LogRows(), 1);
    EXPECT_NE(LogCell(1, jobs::LogColumnMessage).find("PDF/A does not allow encryption"), std::string::npos)
        << LogCell(1, jobs::LogColumnMessage);
    EXPECT_FALSE(fs::exists(dir / "out/a.pdf"));
    // Nothing unencrypted is left beside the target.
    EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"x.pdf"});
}

// A web page on the Word path fetches nothing from the network and takes no image from outside its
// folder into the PDF.
TEST_F(HostedWordTest, WordPathPageFetchesNothingAndEmbedsNoImageFromOutsideItsFolder) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "outside");
    // One-colour BMPs, told apart in the PDF by their sizes.
    const auto bmp = [](int width, int height) {
        const int row = (width * 3 + 3) / 4 * 4;
        const auto le32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                               static_cast<char>(v >> 24)};
        };
        std::string out = "BM" + le32(54 + row * height) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height);
        out += std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(row * height) + le32(2835) + le32(2835) + le32(0) +
               le32(0);
        out += std::string(static_cast<std::size_t>(row * height), '\x60');
        return out;
    };
    testsupport::WriteFile(dir / "in/inside.bmp", bmp(30, 20));
    testsupport::WriteFile(dir / "outside/secret.bmp", bmp(50, 40));
    testsupport::WriteFile(dir / "in/page.html",
                           "<html><head><link rel=\"stylesheet\" href=\"" + server +
                               "/style.css\"></head><body><p>Juniper quay ledger</p><img src=\"inside.bmp\">"
                               "<img src=\"" +
                               server + "/remote.png\"><img src=\"file://" + dir / "outside/secret.bmp" +
                               "\"><img src=\"../outside/secret.bmp\"></body></html>");
    auto item = ConversionItem(dir / "in/page.html", kHtml, dir / "out/page.pdf", kPdf);
    item.lConversionMethod = jobs::ConversionMethodWord;
    AddRow(item);
    session.Quillfast1 = word.get();
    ASSERT_TRUE(loop.ConversionJobBegin());
    EXPECT_EQ(Marks(), "+") << LogCell(1, jobs::LogColumnMessage);
    const int request = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(request, 0) << "the office connected to " << server;
    if (request >= 0) ::close(request);
    ::close(listener);
    const std::string images = testsupport::RunTool("pdfimages -list '" + dir / "out/page.pdf" + "'").output;
    EXPECT_TRUE(std::regex_search(images, std::regex("image +30 +20 "))) << images;
    EXPECT_FALSE(std::regex_search(images, std::regex("image +50 +40 "))) << images;
}

}  // namespace
