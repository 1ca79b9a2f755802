#include "platform/textcontrol/txtextcontrol.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "testsupport/embedded_font.h"
#include "testsupport/linked_pictures.h"
#include "testsupport/reaching_page.h"
#include "platform/office/office.h"
#include "testsupport/swapped_folder.h"
#include "testsupport/swapped_staging.h"
#include "testsupport/template_documents.h"
#include "testsupport/test_support.h"

namespace tc = platform::textcontrol;
namespace po = platform::office;

namespace {

// Well above what an office needs for ordinary documents, well below what a zip bomb takes.
constexpr const char* kTestMemoryCeilingMb = "2500";

// One warm office for every case here: starting one costs seconds.
po::Office* gOffice = nullptr;
testsupport::TempFolder* gProfiles = nullptr;

class SharedOfficeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gProfiles = new testsupport::TempFolder();
        po::OfficeSettings settings;
        settings.profileFolder = gProfiles->path();
        gOffice = new po::Office(settings);
    }
    void TearDown() override {
        delete gOffice;
        delete gProfiles;
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SharedOfficeEnvironment);

std::string RunTool(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// The text MuPDF finds in a PDF.
std::string PdfText(const std::string& pdf) { return RunTool("mutool draw -q -F txt -o - '" + pdf + "' 2>/dev/null"); }

bool PdfIsEncrypted(const std::string& pdf) {
    return RunTool("mutool show '" + pdf + "' trailer 2>&1").find("/Encrypt") != std::string::npos;
}

const char* kHtml =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body>"
    "<p>Quarterly figures for Wexford</p><p>Second paragraph with Zanzibar</p></body></html>";

struct Events {
    std::vector<std::pair<int, std::string>> seen;
    tc::TXErrorHandler Handler() {
        return [this](int number, const std::string& text, bool& cancel) {
            seen.emplace_back(number, text);
            cancel = true;
        };
    }
    int Last() const { return seen.empty() ? 0 : seen.back().first; }
};

class TextControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        control = std::make_unique<tc::TXTextControl>(*gOffice);
        control->SetErrorHandler(events.Handler());
        testsupport::WriteFile(folder / "source.html", kHtml);
    }
    // Loads and saves, expecting no event and no raised error.
    void Convert(const std::string& from, int fromFormat, const std::string& to, int toFormat) {
        ASSERT_FALSE(control->Load(from, 0, fromFormat)) << from;
        ASSERT_EQ(events.Last(), 0) << events.seen.back().second;
        ASSERT_FALSE(control->Save(to, 0, toFormat));
        ASSERT_EQ(events.Last(), 0) << events.seen.back().second;
    }
    // Makes the named template document in the format of kTemplateFormats[index]; its path.
    std::string MakeTemplateDocument(const char* name, int index) {
        const auto& documents = testsupport::TemplateDocuments();
        const auto& document = *std::find_if(documents.begin(), documents.end(),
                                             [&](const auto& d) { return std::string(d.name) == name; });
        return testsupport::MakeFromTemplate(*control, folder.path(), document, testsupport::kTemplateFormats[index]);
    }
    // Selects the first part of the text from offset from on.
    void Select(const std::string& part, std::size_t from = 0) {
        const std::string text = control->Text();
        const auto at = text.find(part, from);
        ASSERT_NE(at, std::string::npos) << part;
        // Offsets count characters, not the bytes of UTF-8.
        const auto characters = std::count_if(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        control->SetSelStart(static_cast<std::int32_t>(characters));
        control->SetSelLength(static_cast<std::int32_t>(part.size()));
    }
    testsupport::TempFolder folder;
    Events events;
    std::unique_ptr<tc::TXTextControl> control;
};

TEST_F(TextControlTest, EveryDocumentFormatBecomesAPdfWithItsText) {
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {{"doc.docx", 13},     {"doc.doc", 9}, {"doc.rtf", 5},  {"doc.txt", 1},
                          {"doc.utf16.txt", 6}, {"doc.odt", 8}, {"doc.fodt", 10}};
    // Each fixture is written by the office from the same HTML page.
    for (const auto& c : cases) Convert(folder / "source.html", 4, folder / c.name, c.format);
    const std::string utf16 = testsupport::ReadFile(folder / "doc.utf16.txt");
    ASSERT_GE(utf16.size(), 2u);
    EXPECT_EQ(utf16.substr(0, 2), std::string("\xFF\xFE", 2));
    EXPECT_NE(testsupport::ReadFile(folder / "doc.txt").find("Wexford\r\n"), std::string::npos);
    // HTML as written by hand; HTML that LibreOffice wrote itself is left out (see the report).
    Convert(folder / "source.html", 4, folder / "html.pdf", 12);
    EXPECT_NE(PdfText(folder / "html.pdf").find("Zanzibar"), std::string::npos);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = folder / (std::string(c.name) + ".pdf");
        Convert(folder / c.name, c.format, pdf, 12);
        const std::string text = PdfText(pdf);
        EXPECT_NE(text.find("Quarterly figures for Wexford"), std::string::npos) << text;
        EXPECT_NE(text.find("Zanzibar"), std::string::npos) << text;
    }
}

TEST_F(TextControlTest, PdfADeclaresItselfAndRefusesPasswordsItCannotCarry) {
    Convert(folder / "source.html", 4, folder / "a.pdf", 14);
    const std::string bytes = testsupport::ReadFile(folder / "a.pdf");
    EXPECT_NE(bytes.find("pdfaid:part"), std::string::npos);
    EXPECT_FALSE(PdfIsEncrypted(folder / "a.pdf"));
    // Never a silently unprotected file: the save fails and says why.
    for (const int index : {tc::txPDFUserPassword, tc::txPDFMasterPassword}) {
        SCOPED_TRACE(index);
        events.seen.clear();
        ASSERT_FALSE(control->SetLoadSaveAttribute(index, std::string("open-sesame")));
        ASSERT_FALSE(control->Load(folder / "source.html", 0, 4));
        EXPECT_FALSE(control->Save(folder / "locked-a.pdf", 0, 14));
        EXPECT_EQ(events.Last(), tc::kCannotWriteFile);
        ASSERT_FALSE(events.seen.empty());
        EXPECT_NE(events.seen.back().second.find("PDF/A does not allow encryption"), std::string::npos);
        EXPECT_EQ(events.seen.back().second.find("open-sesame"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / "locked-a.pdf"));
        ASSERT_FALSE(control->SetLoadSaveAttribute(index, std::string()));
    }
}

// A PDF reader takes a typed password as UTF-8: bytes of another character set would protect the
// file with a password nobody can type. Refused, nothing written, on the control's save and on the
// protection of a PDF the Word path wrote.
TEST_F(TextControlTest, APdfPasswordThatIsNotUtf8IsRefused) {
    const std::string latin1 = "caf\xE9";
    for (const int index : {tc::txPDFUserPassword, tc::txPDFMasterPassword}) {
        SCOPED_TRACE(index);
        events.seen.clear();
        ASSERT_FALSE(control->SetLoadSaveAttribute(index, latin1));
        ASSERT_FALSE(control->Load(folder / "source.html", 0, 4));
        EXPECT_FALSE(control->Save(folder / "latin1.pdf", 0, 12));
        ASSERT_FALSE(control->SetLoadSaveAttribute(index, std::string()));
        EXPECT_EQ(events.Last(), tc::kCannotWriteFile);
        ASSERT_FALSE(events.seen.empty());
        EXPECT_NE(events.seen.back().second.find(tc::kPdfPasswordNotUtf8), std::string::npos)
            << events.seen.back().second;
        EXPECT_FALSE(std::filesystem::exists(folder / "latin1.pdf"));
    }
    events.seen.clear();
    Convert(folder / "source.html", 4, folder / "plain-for-latin1.pdf", 12);
    for (const bool user : {true, false}) {
        SCOPED_TRACE(user ? "user password" : "master password");
        std::string error;
        EXPECT_FALSE(tc::ProtectPdf(folder / "plain-for-latin1.pdf", folder / "latin1-protected.pdf",
                                    user ? latin1 : "", user ? "" : latin1, 0, error));
        EXPECT_EQ(error, tc::kPdfPasswordNotUtf8);
        EXPECT_FALSE(std::filesystem::exists(folder / "latin1-protected.pdf"));
    }
}

TEST_F(TextControlTest, PasswordsEncryptWithAes256AndTheirPermissionsAndClearingThemLeavesTheNextPdfOpen) {
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFUserPassword, std::string("open-sesame")));
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFMasterPassword, std::string("owner-secret")));
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFAccessPermissions, 64 + 16));
    Convert(folder / "source.html", 4, folder / "locked.pdf", 12);
    EXPECT_TRUE(PdfIsEncrypted(folder / "locked.pdf"));
    EXPECT_EQ(PdfText(folder / "locked.pdf").find("Wexford"), std::string::npos);
    EXPECT_NE(RunTool("mutool draw -q -F txt -p open-sesame -o - '" + folder / "locked.pdf" + "'").find("Wexford"),
              std::string::npos);
    // AES-256, as an independent reader sees it, with the permissions asked for.
    const std::string encrypt = RunTool("mutool show -p owner-secret '" + folder / "locked.pdf" + "' trailer/Encrypt");
    EXPECT_NE(encrypt.find("/V 5"), std::string::npos) << encrypt;
    EXPECT_NE(encrypt.find("/R 6"), std::string::npos) << encrypt;
    const std::string info = RunTool("pdfinfo -upw open-sesame '" + folder / "locked.pdf" + "' 2>&1");
    EXPECT_NE(info.find("print:yes copy:yes change:no addNotes:no algorithm:AES-256"), std::string::npos) << info;
    // The target has the mode of any new file of ours, not the office's private one.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat made {};
    ASSERT_EQ(::stat((folder / "locked.pdf").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0666 & ~mask);

    // Only a permissions password: anyone opens it, its restrictions hold.
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFUserPassword, std::string()));
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFAccessPermissions, 128 + 8));
    Convert(folder / "source.html", 4, folder / "restricted.pdf", 12);
    EXPECT_NE(PdfText(folder / "restricted.pdf").find("Wexford"), std::string::npos);
    const std::string restricted = RunTool("pdfinfo '" + folder / "restricted.pdf" + "' 2>&1");
    EXPECT_NE(restricted.find("print:yes copy:no change:no addNotes:no algorithm:AES-256"), std::string::npos)
        << restricted;

    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPDFMasterPassword, std::string()));
    Convert(folder / "source.html", 4, folder / "open.pdf", 12);
    EXPECT_FALSE(PdfIsEncrypted(folder / "open.pdf"));
}

// A page with references to a server and to an image outside its folder, and one beside it.
TEST_F(TextControlTest, PageFetchesNothingFromTheNetworkAndEmbedsNoImageFromOutsideItsFolder) {
    testsupport::LoopbackListener listener;
    ASSERT_TRUE(listener.IsListening());
    const std::string& server = listener.Address();
    testsupport::WriteReachingPage(folder.path(), "page", server, "Quarterly figures for Wexford");
    Convert(folder / "page/page.html", 4, folder / "page.pdf", 12);
    EXPECT_NE(PdfText(folder / "page.pdf").find("Wexford"), std::string::npos);
    // Any other document too: a flat OpenDocument text with a linked picture on the server.
    testsupport::WriteFile(
        folder / "linked.fodt",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
        "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text><text:p>Linked "
        "picture<draw:frame draw:name=\"p\" text:anchor-type=\"as-char\" svg:width=\"2cm\" svg:height=\"2cm\">"
        "<draw:image xlink:href=\"" +
            server +
            "/linked.png\" xlink:type=\"simple\" xlink:show=\"embed\" "
            "xlink:actuate=\"onLoad\"/></draw:frame></text:p></office:text></office:body></office:document>");
    Convert(folder / "linked.fodt", 10, folder / "linked.pdf", 12);
    EXPECT_NE(PdfText(folder / "linked.pdf").find("Linked"), std::string::npos);
    EXPECT_FALSE(listener.WasConnected()) << "the office connected to " << server;
    // The image beside the page is there; the secret one is not.
    const std::string images = RunTool("pdfimages -list '" + folder / "page.pdf" + "'");
    EXPECT_TRUE(std::regex_search(images, std::regex("image +30 +20 "))) << images;
    EXPECT_FALSE(std::regex_search(images, std::regex("image +50 +40 "))) << images;
}

// The office reads in a sandbox that sees the document's folder only: a picture linked beside the
// document renders, one linked from outside is simply missing, whatever the format links it by and
// however a web page hides the link from a text filter.
TEST_F(TextControlTest, LinkedPicturesRenderFromBesideTheDocumentOnly) {
    // A DOC the office makes while the pictures do not exist yet keeps both links.
    Convert(testsupport::WriteLinkingFlatText(folder.path()), 10, folder / "documents/linked.doc", 9);
    const auto made = testsupport::WriteLinkingDocuments(folder.path());
    const struct {
        std::string document;
        int format;
    } cases[] = {{made.docx, 13}, {made.rtf, 5}, {made.folder + "/linked.doc", 9}, {made.page, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::string pdf = c.document + ".pdf";
        Convert(c.document, c.format, pdf, 12);
        EXPECT_NE(PdfText(pdf).find("Linked pictures"), std::string::npos);
        EXPECT_TRUE(testsupport::PdfHoldsPicture(pdf, 30, 20)) << RunTool("pdfimages -list '" + pdf + "'");
        EXPECT_FALSE(testsupport::PdfHoldsPicture(pdf, 50, 40)) << RunTool("pdfimages -list '" + pdf + "'");
        EXPECT_EQ(PdfText(pdf).find(testsupport::kSecretText), std::string::npos);
    }
}

// A document whose folder others may write, or that lies in a home folder or in `/`, reaches
// nothing beside it: the office reads it alone. One in a folder of ours alone still shows the
// picture beside it.
TEST_F(TextControlTest, DocumentsSeeTheirFolderOnlyWhereItIsOursAlone) {
    const testsupport::DocumentsInEveryPlace made(folder.path());
    for (const auto& place : made.places()) {
        SCOPED_TRACE(place.name);
        const std::string pdf = folder / (place.name + ".pdf");
        Convert(place.document, 13, pdf, 12);
        EXPECT_NE(PdfText(pdf).find("Linked pictures"), std::string::npos);
        EXPECT_EQ(testsupport::PdfHoldsPicture(pdf, 30, 20), place.folderShown);
        if (!place.folderShown) {
            EXPECT_FALSE(testsupport::PdfHoldsPicture(pdf, 50, 40));
        }
    }
}

// A name that is not UTF-8, or a folder whose name is not, is read as it is on disk.
TEST_F(TextControlTest, NamesThatAreNotUtf8AreReadAsTheyAre) {
    const std::string letter = MakeTemplateDocument("letter", 0);
    Convert(letter, 13, folder / "letter.pdf", 12);
    const std::string text = PdfText(folder / "letter.pdf");
    ASSERT_FALSE(text.empty());
    const std::string odd = folder / "n\xE4me";
    std::filesystem::create_directory(odd);
    for (const std::string& name : {folder / "lett\xE9r.docx", odd + "/letter.docx"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(letter, name);
        Convert(name, 13, name + ".pdf", 12);
        EXPECT_EQ(PdfText(name + ".pdf"), text);
    }
}

// Another user's folder is swapped for their link to a private folder of ours, where a document of
// the same name lies: after we opened the document in it (before the office was handed it), or
// before the load began. The office reads the document we opened, or nothing; never ours.
TEST_F(TextControlTest, AFolderSwappedForALinkNeverLeadsTheOfficeToWhatItNamesNow) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    const std::string theirs = MakeTemplateDocument("letter", 0);
    const std::string ours = MakeTemplateDocument("cv", 0);
    ASSERT_FALSE(control->Load(theirs, 0, 13));
    const std::string theirText = control->Text();
    ASSERT_FALSE(control->Load(ours, 0, 13));
    const std::string ourText = control->Text();
    ASSERT_NE(theirText, ourText);
    const struct {
        const char* when;
        bool afterOpening;  // swapped by the hook, with the document open; else before the load
    } cases[] = {{"after the document was opened", true}, {"before the load", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        testsupport::TempFolder root;
        root.OpenToNobody();
        testsupport::FolderSwappedForALink swapped;
        ASSERT_TRUE(
            swapped.Make(root.path(), "report.docx", testsupport::ReadFile(theirs), testsupport::ReadFile(ours)));
        bool swappedAfterOpening = false;
        if (c.afterOpening) {
            po::SetBeforeHandingDocument([&](const std::string&) { swappedAfterOpening = swapped.Swap(); });
        } else {
            ASSERT_TRUE(swapped.Swap());
        }
        events.seen.clear();
        const tc::TXRaisedError raised = control->Load(swapped.Document(), 0, 13);
        po::SetBeforeHandingDocument({});
        if (c.afterOpening) {
            EXPECT_TRUE(swappedAfterOpening);
            ASSERT_FALSE(raised) << raised.Description;
            ASSERT_EQ(events.Last(), 0) << events.seen.back().second;
            EXPECT_EQ(control->Text(), theirText);
        } else {
            // Their link is not followed: it is not the document listed, and the refusal says so.
            EXPECT_EQ(raised.Number, tc::kRefusedFile) << raised.Description;
            EXPECT_NE(raised.Description.find(": refused: a link another user may have left"), std::string::npos)
                << raised.Description;
        }
        EXPECT_NE(control->Text(), ourText);
    }
}

// A document that brings a font under the name of the font of the next documents changes nothing
// in how those are drawn: its office is not given another document.
TEST_F(TextControlTest, FontsADocumentBringsNeverDrawTheNext) {
    const std::string bringing = folder / "bringing.docx";
    ASSERT_TRUE(testsupport::WriteFontBringingDocx(bringing)) << "no " << testsupport::kBroughtFontFile;
    const std::string letter = MakeTemplateDocument("letter", 0);
    Convert(letter, 13, folder / "alone.pdf", 12);
    Convert(bringing, 13, folder / "bringing.pdf", 12);
    Convert(letter, 13, folder / "after.pdf", 12);
    const auto alone = testsupport::PdfFontNames(folder / "alone.pdf");
    // The font did reach the document that brought it.
    EXPECT_TRUE(testsupport::PdfFontNames(folder / "bringing.pdf").contains(testsupport::kBroughtFontName));
    EXPECT_FALSE(alone.contains(testsupport::kBroughtFontName));
    EXPECT_EQ(testsupport::PdfFontNames(folder / "after.pdf"), alone);
}

// A document that needs more memory than an office may take (a zip bomb of paragraphs) fails with
// a text that names the ceiling, and the next document converts in a fresh office.
TEST(TextControlMemoryTest, DocumentPastTheMemoryCeilingFailsAloneWithAText) {
    const testsupport::TempFolder profiles;
    const testsupport::TempFolder folder;
    ::setenv("LOOMFOLD_OFFICE_MEMORY_MB", kTestMemoryCeilingMb, 1);
    po::OfficeSettings settings;
    settings.profileFolder = profiles.path();
    po::Office office(settings);
    tc::TXTextControl control(office);
    Events events;
    control.SetErrorHandler(events.Handler());

    auto bomb = hostile::DocxFrame();
    bomb.push_back({"word/document.xml", "<w:p><w:r><w:t>Ballast paragraph</w:t></w:r></w:p>", 3000000,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
                    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>",
                    "</w:body></w:document>"});
    ASSERT_TRUE(hostile::WriteZip(folder / "bomb.docx", bomb));
    ASSERT_LT(std::filesystem::file_size(folder / "bomb.docx"), 1u << 20);
    EXPECT_FALSE(control.Load(folder / "bomb.docx", 0, 13));
    ASSERT_FALSE(events.seen.empty());
    EXPECT_EQ(events.Last(), po::kOfficeEnded);
    EXPECT_NE(events.seen.back().second.find("memory ceiling of " + std::string(kTestMemoryCeilingMb) + " MB"),
              std::string::npos)
        << events.seen.back().second;
    EXPECT_NE(events.seen.back().second.find("LOOMFOLD_OFFICE_MEMORY_MB"), std::string::npos);

    events.seen.clear();
    testsupport::WriteFile(folder / "next.rtf", "{\\rtf1\\ansi Next document converts\\par}");
    EXPECT_FALSE(control.Load(folder / "next.rtf", 0, 5));
    EXPECT_FALSE(control.Save(folder / "next.pdf", 0, 12));
    EXPECT_TRUE(events.seen.empty()) << events.seen.back().second;
    EXPECT_NE(PdfText(folder / "next.pdf").find("Next document converts"), std::string::npos);
    office.Stop();
    ::unsetenv("LOOMFOLD_OFFICE_MEMORY_MB");
}

TEST_F(TextControlTest, FileThatDoesNotFitItsFormatIsReported321) {
    Convert(folder / "source.html", 4, folder / "real.rtf", 5);
    std::filesystem::copy_file(folder / "real.rtf", folder / "rtf-inside.doc");
    testsupport::WriteFile(folder / "empty.docx", "");
    testsupport::WriteFile(folder / "text.docx", "just some text, not a zip");
    testsupport::WriteFile(folder / "broken.docx", std::string("PK\x03\x04", 4) + std::string(3000, 'x'));
    for (const char* name : {"rtf-inside.doc", "empty.docx", "text.docx", "broken.docx"}) {
        SCOPED_TRACE(name);
        events.seen.clear();
        const int format = std::string(name).ends_with(".doc") ? 9 : 13;
        EXPECT_FALSE(control->Load(folder / name, 0, format));
        EXPECT_EQ(events.Last(), tc::kErrorFormatDoesNotFit);
    }
    // The same RTF loads as RTF: the swap the callers make works.
    events.seen.clear();
    Convert(folder / "rtf-inside.doc", 5, folder / "swapped.pdf", 12);
    EXPECT_NE(PdfText(folder / "swapped.pdf").find("Wexford"), std::string::npos);
}

TEST_F(TextControlTest, RaisedErrorsForValuesAndFilesTheControlCannotTake) {
    EXPECT_EQ(control->Load(folder / "source.html", 0, 12).Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->Load(folder / "source.html", 0, 99).Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->Save(folder / "x.pdf", 0, 42).Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->Load(folder / "missing.doc", 0, 9).Number, tc::kCannotOpenFile);
    EXPECT_EQ(control->Load(folder.path(), 0, 4).Number, tc::kCannotOpenFile);
    EXPECT_TRUE(events.seen.empty());
    // A target below a regular file cannot be written: an event, and nothing raised.
    ASSERT_FALSE(control->Load(folder / "source.html", 0, 4));
    EXPECT_FALSE(control->Save(folder / "source.html/x.pdf", 0, 12));
    EXPECT_EQ(events.Last(), tc::kCannotWriteFile);
}

TEST_F(TextControlTest, SaveReplacesALinkAtTheTargetAndNeverWritesThroughIt) {
    testsupport::WriteFile(folder / "victim.txt", "keep me");
    std::filesystem::create_symlink(folder / "victim.txt", folder / "out.pdf");
    Convert(folder / "source.html", 4, folder / "out.pdf", 12);
    EXPECT_EQ(testsupport::ReadFile(folder / "victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "out.pdf"));
    EXPECT_NE(PdfText(folder / "out.pdf").find("Wexford"), std::string::npos);
    // Nothing of the private folder is left beside the target.
    EXPECT_EQ(testsupport::FolderNames(folder.path()),
              (std::vector<std::string>{"out.pdf", "source.html", "victim.txt"}));
}

// The owner of the output folder swaps the staging folder of a save for a link to a private folder
// of ours holding a file named as the office's output: the PDF moves from the office's folder into
// the staging folder made and from there onto the target, and our file keeps its bytes and mode.
TEST_F(TextControlTest, AStagingFolderSwappedForALinkLeavesTheFilesItLeadsToAlone) {
    const std::string document = MakeTemplateDocument("letter", 0);
    ASSERT_FALSE(document.empty());
    const testsupport::TempFolder root;
    const testsupport::StagingFolderSwapped attacker(root.path(), "out.pdf");
    const std::string target = attacker.Out() + "/taxes.pdf";
    Convert(document, testsupport::kTemplateFormats[0].format, target, 12);
    EXPECT_EQ(attacker.Swaps(), 1);
    EXPECT_TRUE(attacker.SentinelKept());
    EXPECT_EQ(testsupport::ReadFile(target).rfind("%PDF-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, platform::office::UsualMode());
}

TEST_F(TextControlTest, KilledOfficeFailsOneDocumentAndTheNextConverts) {
    Convert(folder / "source.html", 4, folder / "first.pdf", 12);
    const pid_t office = gOffice->ProcessId();
    ASSERT_GT(office, 0);
    ::kill(office, SIGKILL);
    ASSERT_TRUE(testsupport::WaitUntilGone(office));
    EXPECT_FALSE(control->Save(folder / "lost.pdf", 0, 12));
    EXPECT_EQ(events.Last(), po::kOfficeEnded);
    EXPECT_FALSE(std::filesystem::exists(folder / "lost.pdf"));
    events.seen.clear();
    Convert(folder / "source.html", 4, folder / "next.pdf", 12);
    EXPECT_NE(PdfText(folder / "next.pdf").find("Wexford"), std::string::npos);
}

// A page the office exported itself carries <meta> dates the HTML import keeps as comments; a
// document with comments takes down an office installed without its user interface. Either it
// converts, or it fails alone with the office's end and the next document converts.
// Documents with comments: LibreOffice's own HTML export keeps an unparsable date meta as one, and
// an RTF annotation is one. The office builds comment windows for them after the load, which once
// took the whole office down.
TEST_F(TextControlTest, DocumentsWithCommentsConvert) {
    Convert(folder / "source.html", 4, folder / "exported.html", 4);
    ASSERT_NE(testsupport::ReadFile(folder / "exported.html").find("<style"), std::string::npos);
    testsupport::WriteFile(folder / "annotated.rtf",
                           "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0 Harbour "
                           "{\\*\\atnid AB}{\\*\\atnauthor Ann}\\chatn{\\*\\annotation\\pard Check this.}"
                           " figures for Kilkenny\\par}");
    const struct {
        std::string file;
        int format;
        std::string word;
    } cases[] = {{"exported.html", 4, "Zanzibar"}, {"annotated.rtf", 5, "Kilkenny"}};
    for (const auto& c : cases) {
        events.seen.clear();
        const auto pdf = folder / (c.file + ".pdf");
        ASSERT_FALSE(control->Load(folder / c.file, 0, c.format)) << c.file;
        // Give the office the idle time in which it builds the comment windows.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_FALSE(control->Save(pdf, 0, 12)) << c.file;
        EXPECT_TRUE(events.seen.empty()) << c.file << ": " << events.seen.back().second;
        EXPECT_NE(PdfText(pdf).find(c.word), std::string::npos) << c.file;
    }
}

TEST_F(TextControlTest, TextAndSelectionByCharacterOffsets) {
    ASSERT_FALSE(control->Load(folder / "source.html", 0, 4));
    EXPECT_EQ(control->Text(), "Quarterly figures for Wexford\nSecond paragraph with Zanzibar");
    ASSERT_FALSE(control->SetSelStart(10));
    ASSERT_FALSE(control->SetSelLength(7));
    EXPECT_EQ(control->SelText(), "figures");
    const std::string rtf = control->RTFSelText();
    EXPECT_NE(rtf.find("figures"), std::string::npos);
    ASSERT_FALSE(control->SetSelText("numbers"));
    EXPECT_EQ(control->SelStart(), 17);
    EXPECT_EQ(control->Text().substr(0, 17), "Quarterly numbers");
    ASSERT_FALSE(control->SetSelStart(-1));
    EXPECT_EQ(control->SelStart(), static_cast<int>(control->Text().size()));
    // RTF put in place of a selection.
    ASSERT_FALSE(control->SetSelStart(0));
    ASSERT_FALSE(control->SetSelLength(9));
    ASSERT_FALSE(control->SetRTFSelText("{\\rtf1\\ansi Monthly}"));
    EXPECT_EQ(control->Text().substr(0, 15), "Monthly numbers");
    // A line feed put in (alone or after a carriage return) ends a paragraph: centring the new
    // last line leaves the one before it as it was.
    const std::string text = control->Text();
    ASSERT_FALSE(control->SetSelStart(-1));
    ASSERT_FALSE(control->SetSelText("\nThird\r\nFourth"));
    EXPECT_EQ(control->Text(), text + "\nThird\nFourth");
    ASSERT_FALSE(control->SetSelStart(static_cast<int>(text.size()) + 7));
    ASSERT_FALSE(control->SetSelLength(6));
    ASSERT_FALSE(control->Set("Alignment", 2));
    for (const int at : {static_cast<int>(text.size()) - 1, static_cast<int>(text.size()) + 1}) {
        ASSERT_FALSE(control->SetSelStart(at));
        ASSERT_FALSE(control->SetSelLength(1));
        EXPECT_EQ(control->Get("Alignment"), 0) << at;
    }
}

TEST_F(TextControlTest, SelectionFormattingReachesEveryParagraphAndRejectsUnknownValues) {
    ASSERT_FALSE(control->Load(folder / "source.html", 0, 4));
    ASSERT_FALSE(control->SetSelStart(0));
    ASSERT_FALSE(control->SetSelLength(static_cast<int>(control->Text().size())));
    struct Case {
        const char* member;
        int value;
    };
    const Case cases[] = {{"Alignment", 2},
                          {"IndentL", 720},
                          {"IndentT", 0},
                          {"IndentB", 0},
                          {"LineSpacing", 150},
                          {"FontBold", 1},
                          {"FontItalic", 1},
                          {"FontSize", 14},
                          {"ForeColor", 0x0000FF},
                          // The style after the underline: it must restyle what is already underlined.
                          {"FontUnderline", 1},
                          {"FontUnderlineStyle", 2}};
    for (const auto& c : cases) ASSERT_FALSE(control->Set(c.member, c.value)) << c.member;
    ASSERT_FALSE(control->SetFontName("DejaVu Serif"));
    // Read back at the last paragraph only.
    ASSERT_FALSE(control->SetSelStart(40));
    for (const auto& c : cases) EXPECT_EQ(control->Get(c.member), c.value) << c.member;
    EXPECT_EQ(control->FontName(), "DejaVu Serif");

    EXPECT_EQ(control->Set("Alignment", 7).Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->Get("Alignment"), 2);
    EXPECT_EQ(control->Set("LineSpacing", 0).Number, tc::kErrorInvalidValue);
}

TEST_F(TextControlTest, PageSizeMarginsPagesAndKeptViewValues) {
    std::string html = "<html><body>";
    for (int p = 0; p < 3; ++p)
        html += std::string("<p style=\"page-break-before: always\">Page ") + std::to_string(p) + "</p>";
    testsupport::WriteFile(folder / "three.html", html + "</body></html>");
    ASSERT_FALSE(control->Load(folder / "three.html", 0, 4));
    ASSERT_FALSE(control->SetPageWidth(12240));
    ASSERT_FALSE(control->SetPageHeight(15840));
    ASSERT_FALSE(control->SetLoadSaveAttribute(tc::txPageMarginL, 1));
    ASSERT_FALSE(control->SetPageMarginL(0));
    ASSERT_FALSE(control->SetPageMarginT(720));
    EXPECT_EQ(control->PageWidth(), 12240);
    EXPECT_EQ(control->PageHeight(), 15840);
    EXPECT_EQ(control->PageMarginL(), 0);
    EXPECT_EQ(control->LoadSaveAttribute(tc::txPageMarginT), 720);
    EXPECT_EQ(control->CurrentPages(), 3);
    ASSERT_FALSE(control->Save(folder / "three.pdf", 0, 12));
    EXPECT_EQ(RunTool("mutool info '" + folder / "three.pdf" + "' | grep -c '612 792'").substr(0, 1), "1");
    EXPECT_EQ(control->SetPageWidth(0).Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->LoadSaveAttribute(tc::txLoadImages), 1);
}

TEST_F(TextControlTest, FieldsOfTheSelectedPartAndImages) {
    // LibreOffice's own HTML notation for a page-count field, in the body.
    testsupport::WriteFile(folder / "fields.html",
                           "<html><body><p>Pages: <sdfield type=DOCSTAT subtype=PAGE format=PAGE>1</sdfield></p>"
                           "<p><img "
                           "src=\"data:image/"
                           "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNgYGD4DwABBAEAX+"
                           "XDSwAAAABJRU5ErkJggg==\" width=10 height=10></p>"
                           "</body></html>");
    ASSERT_FALSE(control->Load(folder / "fields.html", 0, 4));
    EXPECT_TRUE(control->SetHeaderFooterSelect(tc::txMainText));
    const int id = control->FieldNext(0, -32768);
    ASSERT_GT(id, 0);
    ASSERT_FALSE(control->SetFieldCurrent(id));
    EXPECT_EQ(control->FieldTypeData(), "NUMPAGES");
    EXPECT_FALSE(control->SetFieldText("1"));
    EXPECT_EQ(control->FieldText(), "1");
    EXPECT_EQ(control->FieldNext(id, -32768), 0);
    EXPECT_EQ(control->ObjectNext(0, tc::txImages), 1);
    EXPECT_EQ(control->ObjectNext(1, tc::txImages), 0);
    // No header in this document: nothing to walk there.
    control->SetHeaderFooterSelect(tc::txHeader);
    EXPECT_EQ(control->FieldNext(0, -32768), 0);
    // A part selected, then another document loaded: the walk sees the new document's fields.
    testsupport::WriteFile(folder / "plain.html", "<html><body><p>No fields here</p></body></html>");
    ASSERT_FALSE(control->Load(folder / "plain.html", 0, 4));
    EXPECT_TRUE(control->SetHeaderFooterSelect(tc::txMainText));
    ASSERT_FALSE(control->Load(folder / "fields.html", 0, 4));
    EXPECT_EQ(control->FieldNext(0, -32768), 1);
    // Walked, then the field's paragraph replaced by plain text: no field is left to walk.
    EXPECT_TRUE(control->SetHeaderFooterSelect(tc::txMainText));
    ASSERT_FALSE(control->SetSelStart(0));
    ASSERT_FALSE(control->SetSelLength(static_cast<std::int32_t>(control->Text().find('\n'))));
    ASSERT_FALSE(control->SetSelText("No pages"));
    EXPECT_TRUE(control->SetHeaderFooterSelect(tc::txMainText));
    EXPECT_EQ(control->FieldNext(0, -32768), 0);
}

// Offsets of the text reach into tables and past fields and input fields: what is selected is
// what the text shows there, and a replacement lands there and nowhere else.
TEST_F(TextControlTest, SelectionOfTemplateDocumentsFollowsTheirText) {
    const auto make = [&](const char* name, int index) { return MakeTemplateDocument(name, index); };
    const auto select = [&](const std::string& part) { Select(part); };

    // A title, then a table: the text holds every cell, as the office's text export does.
    const std::string cv = make("cv", 0);
    // The export puts the title's outline label before it, and a last empty paragraph after
    // the table.
    std::string exported = testsupport::ExportedText(*control, cv, 13, folder.path());
    exported.erase(0, exported.find("Curriculum"));
    const auto trimmed = [](std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    };
    EXPECT_EQ(trimmed(control->Text()), trimmed(exported));
    select("Fair");
    EXPECT_EQ(control->SelText(), "Fair");
    ASSERT_FALSE(control->SetSelText("Good"));
    select("Joe Bloggs");
    ASSERT_FALSE(control->SetSelText("Jo Bloggs"));
    EXPECT_EQ(trimmed(control->Text()),
              exported.substr(0, exported.find("Joe")) + "Jo Bloggs" +
                  exported.substr(exported.find("Joe") + 10, exported.rfind("Fair") - exported.find("Joe") - 10) +
                  "Good");
    // A selection from the title into the table: taken as RTF with the cells' text.
    control->SetSelStart(0);
    control->SetSelLength(static_cast<std::int32_t>(control->Text().find("Jo Bloggs") + 2));
    const std::string rtf = control->RTFSelText();
    EXPECT_NE(rtf.find("Curriculum Vitae"), std::string::npos);
    EXPECT_NE(rtf.find("About me"), std::string::npos);

    // DOCX keeps the letter's placeholders as input fields: their text can be changed in part.
    const std::string letter = make("letter", 0);
    ASSERT_FALSE(control->Load(letter, 0, 13));
    const std::string before = control->Text();
    select("city");
    ASSERT_FALSE(control->SetSelText("town"));
    select("Yours sincerely");
    ASSERT_FALSE(control->SetSelText("Regards"));
    std::string expected = before;
    expected.replace(expected.find("city"), 4, "town");
    expected.replace(expected.find("Yours sincerely"), 15, "Regards");
    EXPECT_EQ(control->Text(), expected);

    // RTF makes them placeholder fields: a change in part types over the placeholder, which then
    // holds the text it showed, changed as in DOCX; one replaced whole goes whole.
    const std::string rtfLetter = make("letter", 2);
    ASSERT_FALSE(control->Load(rtfLetter, 0, 5));
    const std::string fields = control->Text();
    select("city");
    ASSERT_FALSE(control->SetSelText("town"));
    select("address city");
    ASSERT_FALSE(control->SetSelText("Dublin"));
    expected = fields;
    expected.replace(expected.find("city"), 4, "town");
    expected.replace(expected.find("address city"), 12, "Dublin");
    EXPECT_EQ(control->Text(), expected);
    // Any other field is replaced as a whole or not at all: the date.
    const std::string dated = control->Text();
    const std::string year = dated.substr(dated.find("20", dated.find("Dublin")), 4);
    select(year);
    EXPECT_EQ(control->SetSelText("1999").Number, tc::kErrorInvalidValue);
    EXPECT_EQ(control->Text(), dated);
}

// Reading the text and formatting all of it, as every document's page overrides do, place no
// offset in the document (no walk of every paragraph and cell); and after each kind of edit,
// offsets taken from the text as it now is reach the document there.
TEST_F(TextControlTest, WholeTextPlacesNoOffsetsAndOffsetsFollowEveryEdit) {
    const std::string cv = MakeTemplateDocument("cv", 0);
    ASSERT_FALSE(control->Load(cv, 0, 13));
    const auto characters = [](const std::string& text) {
        return static_cast<std::int32_t>(std::count_if(
            text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    };
    const std::uint64_t placed = tc::TextPlacements();
    const std::string text = control->Text();
    ASSERT_FALSE(control->SetSelStart(0));
    ASSERT_FALSE(control->SetSelLength(characters(text)));
    ASSERT_FALSE(control->Set("IndentT", 0));
    ASSERT_FALSE(control->Set("IndentB", 0));
    ASSERT_FALSE(control->SetFontName("DejaVu Serif"));
    ASSERT_FALSE(control->SetSelStart(-1));
    EXPECT_EQ(control->SelStart(), characters(text));
    EXPECT_EQ(tc::TextPlacements(), placed);
    // The formatting reached into the table all the same.
    Select("Fair");
    EXPECT_EQ(control->FontName(), "DejaVu Serif");

    // The document's own text, as a text save writes it.
    const auto saved = [&] {
        const std::string path = folder / "saved.txt";
        EXPECT_FALSE(control->Save(path, 0, 1));
        std::string lines;
        for (const char c : testsupport::ReadFile(path))
            if (c != '\r') lines += c;
        return lines;
    };
    struct Edit {
        const char* what;
        std::function<void()> apply;
        const char* shows;
    };
    const std::vector<Edit> edits = {
        {"a word in a cell",
         [&] {
             Select("Fair");
             ASSERT_FALSE(control->SetSelText("Good"));
         },
         "Good"},
        {"a paragraph before the table",
         [&] {
             ASSERT_FALSE(control->SetSelStart(0));
             ASSERT_FALSE(control->SetSelText("Top line\n"));
         },
         "Top line\n"},
        {"RTF at the start",
         [&] {
             ASSERT_FALSE(control->SetSelStart(0));
             ASSERT_FALSE(control->SetRTFSelText("{\\rtf1\\ansi Lead }"));
         },
         "Lead Top line"},
        {"empty paragraphs removed", [&] { ASSERT_FALSE(control->RemoveEmptyParagraphs()); }, "Lead Top line"},
    };
    // After each edit the name in the table is replaced at the offsets the text now gives it.
    std::string name = "Joe";
    for (std::size_t k = 0; k < edits.size(); ++k) {
        SCOPED_TRACE(edits[k].what);
        edits[k].apply();
        EXPECT_NE(control->Text().find(edits[k].shows), std::string::npos);
        const std::string next = "Name" + std::to_string(k);
        Select(name + " Bloggs");
        ASSERT_FALSE(control->SetSelLength(characters(name)));
        ASSERT_FALSE(control->SetSelText(next));
        const std::string document = saved();
        EXPECT_NE(document.find(edits[k].shows), std::string::npos);
        EXPECT_NE(document.find(next + " Bloggs"), std::string::npos) << document;
        EXPECT_EQ(document.find(name + " Bloggs"), std::string::npos) << document;
        name = next;
    }
}

// Members set one after another over a selection in a table cell reach it; once the text has
// changed, the same offsets are the text now there, not where the earlier selection has moved to.
TEST_F(TextControlTest, FormattingInARowFollowsTheSelectionAsTheTextChanges) {
    const std::string cv = MakeTemplateDocument("cv", 0);
    ASSERT_FALSE(control->Load(cv, 0, 13));
    Select("Fair");
    const std::int32_t fair = control->SelStart();
    ASSERT_FALSE(control->Set("FontItalic", 1));
    ASSERT_FALSE(control->Set("FontBold", 1));
    ASSERT_FALSE(control->SetFontName("DejaVu Serif"));
    // Two characters in front of everything: "Fair" now starts two further on.
    ASSERT_FALSE(control->SetSelStart(0));
    ASSERT_FALSE(control->SetSelText("ab"));
    ASSERT_FALSE(control->SetSelStart(fair));
    ASSERT_FALSE(control->SetSelLength(4));
    ASSERT_FALSE(control->Set("FontStrikethru", 1));

    const auto at = [&](std::int32_t offset, const char* member) {
        control->SetSelStart(offset);
        control->SetSelLength(1);
        return control->Get(member);
    };
    EXPECT_EQ(control->Text().substr(0, 2), "ab");
    for (std::int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(at(fair + 2 + k, "FontItalic"), 1) << k;
        EXPECT_EQ(at(fair + 2 + k, "FontBold"), 1) << k;
    }
    control->SetSelStart(fair + 2);
    control->SetSelLength(4);
    EXPECT_EQ(control->SelText(), "Fair");
    EXPECT_EQ(control->FontName(), "DejaVu Serif");
    EXPECT_EQ(at(fair, "FontStrikethru"), 1);
    EXPECT_EQ(at(fair + 3, "FontStrikethru"), 1);
    EXPECT_EQ(at(fair + 4, "FontStrikethru"), 0);
    EXPECT_EQ(at(fair + 5, "FontStrikethru"), 0);
    EXPECT_EQ(at(fair, "FontItalic"), 0);
}

}  // namespace

// Members set over the whole text reach every paragraph of it, in the body and in each table
// cell, whether a table opens or closes the document or not; a base line over the whole text is
// still a share of each paragraph's own font size.
TEST_F(TextControlTest, FormattingTheWholeTextReachesEveryParagraphAndCell) {
    testsupport::WriteFile(folder / "tables.html",
                           "<html><body><table><tr><td>first</td><td><b>cell</b></td></tr></table>"
                           "<p>between</p><table><tr><td>last</td><td>table</td></tr></table></body></html>");
    struct Case {
        std::string path;
        int format;
    };
    const std::vector<Case> cases = {
        {MakeTemplateDocument("cv", 0), 13}, {MakeTemplateDocument("letter", 2), 5}, {folder / "tables.html", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(control->Load(c.path, 0, c.format));
        const std::string text = control->Text();
        const auto characters = std::count_if(text.begin(), text.end(),
                                              [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        ASSERT_FALSE(control->SetSelStart(0));
        ASSERT_FALSE(control->SetSelLength(static_cast<std::int32_t>(characters)));
        ASSERT_FALSE(control->Set("FontStrikethru", 1));
        ASSERT_FALSE(control->Set("IndentL", 567));
        ASSERT_FALSE(control->Set("FontSize", 14));
        ASSERT_FALSE(control->SetFontName("DejaVu Serif"));
        ASSERT_FALSE(control->Set("BaseLine", 56));
        // The first character of each paragraph, counted in characters.
        std::int32_t offset = 0;
        bool paragraphStart = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) == 0x80) continue;
            if (paragraphStart && c != '\n') {
                SCOPED_TRACE(offset);
                ASSERT_FALSE(control->SetSelStart(offset));
                ASSERT_FALSE(control->SetSelLength(1));
                EXPECT_EQ(control->Get("FontStrikethru"), 1);
                EXPECT_EQ(control->Get("IndentL"), 567);
                EXPECT_EQ(control->Get("FontSize"), 14);
                EXPECT_EQ(control->FontName(), "DejaVu Serif");
                EXPECT_EQ(control->Get("BaseLine"), 56);
            }
            paragraphStart = c == '\n';
            ++offset;
        }
        EXPECT_EQ(control->Text(), text);
    }
}
