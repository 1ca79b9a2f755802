// The Word control against the real LibreOffice. One control keeps its office warm for most cases
// (OptimizeForSpeed True); the cases about starting and ending the office make controls of their
// own. Passwords are compared without printing them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "platform/fileio/fileio.h"
#include "platform/office/office.h"
#include "testsupport/test_support.h"
#include "tests/hostile/office_faults.h"
#include "wordctl/quillfast2.h"
#include "wordctl/word_queries.h"

namespace {

using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempFolder;
using testsupport::WriteFile;
using wordctl::Quillfast2Ctrl;
namespace pd = platform::dispatch;

constexpr const char* kDummy = "%&claptrap!*";
constexpr const char* kSecret = "Wexford-4711";
constexpr const char* kUnableToOpen = "Unable to open file. Could be a password or network access issue";

std::string PdfText(const std::string& pdf) {
    return RunTool("mutool draw -q -F txt -o - '" + pdf + "' 2>/dev/null").output;
}

// Every OnError a control raises, in order.
struct Events {
    void Attach(Quillfast2Ctrl& control) {
        control.SetOnError([this](std::int32_t& lErr, std::string& sErr) {
            codes.push_back(lErr);
            texts.push_back(sErr);
        });
    }
    std::vector<std::int32_t> codes;
    std::vector<std::string> texts;
};

class Quillfast2Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempFolder();
        warm = new Quillfast2Ctrl();
        warm->SetOptimizeForSpeed(true);
        // The fixture document: an RTF written here, made a DOCX by the control itself.
        WriteFile(*folder / "plain.rtf",
                  "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Marigold harbour report\\par}");
        docx = *folder / "plain.docx";
        ASSERT_EQ(warm->OpenWordSaveAs(*folder / "plain.rtf", docx, 12), 0) << warm->ErrorString();
    }
    static void TearDownTestSuite() {
        warm->SetOptimizeForSpeed(false);
        delete warm;
        delete folder;
        warm = nullptr;
        folder = nullptr;
    }
    void SetUp() override {
        warm->SetInputFile_PassWord("");
        warm->SetOutputFile_PassWord("");
        warm->SetOnError({});
    }

    static TempFolder* folder;
    static Quillfast2Ctrl* warm;
    static std::string docx;
};
TempFolder* Quillfast2Test::folder = nullptr;
Quillfast2Ctrl* Quillfast2Test::warm = nullptr;
std::string Quillfast2Test::docx;

TEST_F(Quillfast2Test, PathChecksComeFirstWithTheirTextsAndOneEventEach) {
    TempFolder out;
    const struct {
        std::string source;
        std::string target;
        std::int32_t code;
        std::string text;
    } cases[] = {
        {"", out / "a.pdf", -2, "Source file does not exist \r\r"},
        {"", "", -2, "Source file does not exist \r\r"},
        // White space alone names no file, whether one is there or not.
        {" \t", out / "a.pdf", -8, "Source or Target file path is empty"},
        {"  ", "", -8, "Source or Target file path is empty"},
        // Something there that is no file says what it is.
        {out.path(), out / "a.pdf", -2, "Source file is a folder, not a file \r\r" + out.path()},
        {"/dev/zero", out / "a.pdf", -2,
         "Source file is not a regular file (a device, a FIFO or a socket) \r\r/dev/zero"},
        {docx, "", -8, "Source or Target file path is empty"},
        {docx, "   ", -8, "Source or Target file path is empty"},
        // White space of any kind names no file; a NUL would cut the name short.
        {docx, "\t", -8, "Source or Target file path is empty"},
        {docx, " \t\r\n\v", -8, "Source or Target file path is empty"},
        {docx, out / std::string("a\0b.pdf", 7), -8, "Source or Target file path holds a NUL character"},
        {docx + std::string("\0x", 2), out / "a.pdf", -8, "Source or Target file path holds a NUL character"},
        {out / "missing.docx", out / "a.pdf", -2, "Source file does not exist \r\r" + out / "missing.docx"},
        // Only http:// and https:// are fetched; every other scheme names a local file.
        {"macro:///Standard.Module1.Main", out / "a.pdf", -2,
         "Source file does not exist \r\rmacro:///Standard.Module1.Main"},
        {"/nonexistent/httpdocs/a.docx", out / "a.pdf", -2,
         "Source file does not exist \r\r/nonexistent/httpdocs/a.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        Events events;
        events.Attach(*warm);
        EXPECT_EQ(warm->OpenWordSaveAs(c.source, c.target, 17), c.code);
        EXPECT_EQ(warm->ErrorString(), c.text);
        EXPECT_EQ(events.codes, std::vector<std::int32_t>{c.code});
        EXPECT_EQ(events.texts, std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(FolderNames(out.path()).empty());
    EXPECT_FALSE(std::filesystem::exists("\t"));
    // A password the office would get cut short is refused before it is used.
    warm->SetInputFile_PassWord(std::string("Wex\0ford", 8));
    Events events;
    events.Attach(*warm);
    EXPECT_EQ(warm->OpenWordSaveAs(docx, out / "a.pdf", 17), -10);
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
    EXPECT_EQ(warm->ErrorString().find("Wex"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out / "a.pdf"));
    EXPECT_TRUE(warm->bLoadingFromSkyDrive("HTTPS://example.org/a.docx"));
    EXPECT_FALSE(warm->bLoadingFromSkyDrive("/srv/httpdocs/a.docx"));
    // A call that succeeds leaves no failure of an earlier one behind.
    warm->SetInputFile_PassWord("");
    ASSERT_EQ(warm->OpenWordSaveAs(docx, out / "a.pdf", 17), 0) << warm->ErrorString();
    EXPECT_EQ(warm->ErrorString(), "");
}

TEST_F(Quillfast2Test, DocxToPdfReplacesAnExistingTargetWithTheDocumentsText) {
    TempFolder out;
    const auto target = out / "report.pdf";
    WriteFile(target, "an older report");
    Events events;
    events.Attach(*warm);
    ASSERT_EQ(warm->OpenWordSaveAs(docx, target, 17), 0) << warm->ErrorString();
    EXPECT_TRUE(events.codes.empty());
    EXPECT_TRUE(ReadFile(target).starts_with("%PDF-"));
    EXPECT_NE(PdfText(target).find("Marigold harbour report"), std::string::npos);
    // Nothing of the staging is left beside the target.
    EXPECT_EQ(FolderNames(out.path()), std::vector<std::string>{"report.pdf"});
    EXPECT_EQ(warm->FilesJustCreatedCount(), 0);

    // A link planted at the target is replaced; the file it named stays as it was.
    WriteFile(out / "victim.txt", "keep me");
    std::filesystem::create_symlink(out / "victim.txt", out / "linked.pdf");
    ASSERT_EQ(warm->OpenWordSaveAs(docx, out / "linked.pdf", 17), 0) << warm->ErrorString();
    EXPECT_EQ(ReadFile(out / "victim.txt"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(out / "linked.pdf"));
    EXPECT_TRUE(ReadFile(out / "linked.pdf").starts_with("%PDF-"));
}

// A source whose name, or whose folder's name, is not UTF-8 converts under the name it has, and
// is known as a document without a password.
TEST_F(Quillfast2Test, NamesThatAreNotUtf8ConvertAsTheyAre) {
    TempFolder out;
    std::filesystem::create_directory(out / "n\xE4me");
    for (const std::string& source : {out / "caf\xE9.docx", out / "n\xE4me/plain.docx"}) {
        SCOPED_TRACE(source);
        std::filesystem::copy_file(docx, source);
        const std::string target = source + ".pdf";
        ASSERT_EQ(warm->OpenWordSaveAs(source, target, 17), 0) << warm->ErrorString();
        EXPECT_NE(PdfText(target).find("Marigold harbour report"), std::string::npos);
        EXPECT_FALSE(warm->WordDocIsPasswordProtected(source)) << warm->ErrorString();
    }
}

TEST_F(Quillfast2Test, SaveFormatsWriteTheirKindOfFile) {
    TempFolder out;
    const struct {
        std::int32_t format;
        std::string name;
        std::string head;  // the first bytes of a file of that kind
        bool textVisible;  // the document's words are in the bytes as they stand
    } cases[] = {
        {6, "a.rtf", "{\\rtf", true},
        {2, "a.txt", "Marigold", true},
        {7, "a-unicode.txt", "\xFF\xFE", false},
        {8, "a.html", "", true},
        {0, "a.doc", "\xD0\xCF\x11\xE0", false},
        {12, "a.docx", "PK", false},
        {13, "a.docm", "PK", false},
        {23, "a.odt", "PK", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto target = out / c.name;
        ASSERT_EQ(warm->OpenWordSaveAs(docx, target, c.format), 0) << warm->ErrorString();
        const auto bytes = ReadFile(target);
        EXPECT_TRUE(bytes.starts_with(c.head));
        if (c.textVisible) {
            EXPECT_NE(bytes.find("Marigold"), std::string::npos);
        }
    }
    // A converted file converts on: the DOCX written here back to PDF.
    ASSERT_EQ(warm->OpenWordSaveAs(out / "a.docx", out / "back.pdf", 17), 0) << warm->ErrorString();
    EXPECT_NE(PdfText(out / "back.pdf").find("Marigold harbour report"), std::string::npos);
}

TEST_F(Quillfast2Test, AFormatWithoutCounterpartFailsNamingItAndKeepsTheTarget) {
    TempFolder out;
    const auto target = out / "kept.xps";
    WriteFile(target, "what was there");
    Events events;
    events.Attach(*warm);
    EXPECT_EQ(warm->OpenWordSaveAs(docx, target, 18), -10);
    EXPECT_NE(warm->ErrorString().find("18"), std::string::npos) << warm->ErrorString();
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
    EXPECT_EQ(ReadFile(target), "what was there");
    EXPECT_EQ(FolderNames(out.path()), std::vector<std::string>{"kept.xps"});
}

TEST_F(Quillfast2Test, SourceAndTargetTheSameFileIsReplacedInPlace) {
    TempFolder out;
    const auto path = out / "same.docx";
    std::filesystem::copy_file(docx, path);
    // Paths are taken as they stand: "\\" is a character of a name (a typed path has its "\\" read
    // as "/" before it gets here).
    EXPECT_EQ(warm->OpenWordSaveAs(out.path() + "\\same.docx", path, 17), -2);
    ASSERT_EQ(warm->OpenWordSaveAs(path, path, 17), 0) << warm->ErrorString();
    EXPECT_TRUE(ReadFile(path).starts_with("%PDF-"));
    EXPECT_NE(PdfText(path).find("Marigold harbour report"), std::string::npos);
    EXPECT_EQ(FolderNames(out.path()), std::vector<std::string>{"same.docx"});
}

TEST_F(Quillfast2Test, APasswordProtectedDocumentOpensOnlyWithItsPassword) {
    TempFolder out;
    const auto locked = out / "locked.odt";
    warm->SetOutputFile_PassWord(kSecret);
    ASSERT_EQ(warm->OpenWordSaveAs(docx, locked, 23), 0) << warm->ErrorString();
    // An Open XML file would go out unprotected: refused rather than written so.
    EXPECT_EQ(warm->OpenWordSaveAs(docx, out / "open.docx", 12), -10);
    EXPECT_NE(warm->ErrorString().find("12"), std::string::npos) << warm->ErrorString();
    EXPECT_FALSE(std::filesystem::exists(out / "open.docx"));
    warm->SetOutputFile_PassWord("");

    Events events;
    events.Attach(*warm);
    EXPECT_EQ(warm->OpenWordSaveAs(locked, out / "no.pdf", 17), -10);
    EXPECT_EQ(warm->ErrorString(), kUnableToOpen);
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
    EXPECT_TRUE(warm->InputFile_PassWord() == kDummy) << "the dummy password was not written back";
    EXPECT_FALSE(std::filesystem::exists(out / "no.pdf"));

    warm->SetInputFile_PassWord(kSecret);
    ASSERT_EQ(warm->OpenWordSaveAs(locked, out / "yes.pdf", 17), 0) << warm->ErrorString();
    EXPECT_NE(PdfText(out / "yes.pdf").find("Marigold harbour report"), std::string::npos);
    // No text the control reports holds the password.
    for (const auto& text : events.texts) EXPECT_EQ(text.find(kSecret), std::string::npos);

    warm->SetErrorString("unchanged");
    EXPECT_TRUE(warm->WordDocIsPasswordProtected(locked));
    EXPECT_EQ(warm->ErrorString(), "unchanged");
    EXPECT_FALSE(warm->WordDocIsPasswordProtected(docx));
    EXPECT_TRUE(warm->WordDocIsPasswordProtected(out / "missing.docx"));
    EXPECT_TRUE(warm->ErrorString().starts_with("5174:")) << warm->ErrorString();
}

// An open password either protects the file written, as a reader meets it, or fails the call with
// nothing written: never a file that opens without it.
TEST_F(Quillfast2Test, AnOpenPasswordProtectsTheSavedFileOrFailsTheCall) {
    TempFolder out;
    const struct {
        std::int32_t format;
        const char* extension;
        std::size_t longest;  // the longest password the format keeps; 0: it keeps none here
    } formats[] = {
        {0, "doc", 15},
        {12, "docx", 0},
        {23, "odt", std::numeric_limits<std::size_t>::max()},
    };
    for (const std::size_t length : {std::size_t{15}, std::size_t{16}, std::size_t{255}, std::size_t{65536}}) {
        std::string password;
        for (std::size_t i = 0; i < length; ++i) password += "Wexford-4711"[i % 12];
        for (const auto& f : formats) {
            SCOPED_TRACE(std::to_string(length) + " characters, format " + std::to_string(f.format));
            const std::string target = out / ("locked-" + std::to_string(length) + "." + f.extension);
            warm->SetOutputFile_PassWord(password);
            Events events;
            events.Attach(*warm);
            const std::int32_t result = warm->OpenWordSaveAs(docx, target, f.format);
            warm->SetOutputFile_PassWord("");
            if (length > f.longest) {
                EXPECT_EQ(result, -10);
                EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
                EXPECT_FALSE(std::filesystem::exists(target));
                if (f.format == 0) {
                    EXPECT_NE(warm->ErrorString().find("at most 15 characters"), std::string::npos)
                        << warm->ErrorString();
                }
                EXPECT_EQ(warm->ErrorString().find("Wexford"), std::string::npos);
                continue;
            }
            ASSERT_EQ(result, 0) << warm->ErrorString();
            // The bytes as they stand hide the document: its words are in no plain encoding, and an
            // OpenDocument package names its content encrypted.
            const std::string bytes = ReadFile(target);
            EXPECT_EQ(bytes.find("Marigold"), std::string::npos);
            EXPECT_EQ(bytes.find(std::string("M\0a\0r\0i\0g\0o\0l\0d", 15)), std::string::npos);
            if (f.format == 23) {
                EXPECT_NE(RunTool("unzip -p '" + target + "' META-INF/manifest.xml").output.find("encryption-data"),
                          std::string::npos);
            }
            // Read back from disk: no password or a wrong one opens it, the one given does.
            warm->SetErrorString("unchanged");
            EXPECT_TRUE(warm->WordDocIsPasswordProtected(target));
            EXPECT_EQ(warm->ErrorString(), "unchanged");
            warm->SetInputFile_PassWord("Wexford-4712");
            EXPECT_EQ(warm->OpenWordSaveAs(target, out / "wrong.txt", 2), -10);
            EXPECT_FALSE(std::filesystem::exists(out / "wrong.txt"));
            warm->SetInputFile_PassWord(password);
            ASSERT_EQ(warm->OpenWordSaveAs(target, out / "right.txt", 2), 0) << warm->ErrorString();
            EXPECT_NE(ReadFile(out / "right.txt").find("Marigold harbour report"), std::string::npos);
            warm->SetInputFile_PassWord("");
        }
    }
}

// A password that is not UTF-8 (Latin-1 "café" from a host's ANSI code page) would reach the office
// as another password: refused before Word starts, the target left as it was.
TEST_F(Quillfast2Test, APasswordThatIsNotUtf8IsRefusedAndProtectsNothing) {
    TempFolder out;
    const std::string latin1 = "caf\xE9";
    const std::string kept = "an earlier target";
    const struct {
        const char* what;
        std::int32_t format;
        const char* extension;
        bool input;  // the open password of the source rather than the saved file's
    } rows[] = {
        {"DOC saved with it", 0, "doc", false},
        {"ODT saved with it", 23, "odt", false},
        {"a DOC opened with it", 0, "doc", true},
        {"an ODT opened with it", 23, "odt", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string target = out / (std::string("latin1.") + row.extension);
        WriteFile(target, kept);
        if (row.input) {
            warm->SetInputFile_PassWord(latin1);
        } else {
            warm->SetOutputFile_PassWord(latin1);
        }
        Events events;
        events.Attach(*warm);
        EXPECT_EQ(warm->OpenWordSaveAs(docx, target, row.format), -10);
        warm->SetInputFile_PassWord("");
        warm->SetOutputFile_PassWord("");
        EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
        EXPECT_EQ(warm->ErrorString(),
                  "A password is not UTF-8 text: the document would be opened or protected with another password");
        EXPECT_EQ(ReadFile(target), kept);
    }
}

TEST_F(Quillfast2Test, AFileThatIsNoDocumentFailsAsWordFailsIt) {
    TempFolder out;
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"noise.docx", noise}, {"noise.doc", noise}, {"noise.rtf", noise}, {"noise.odt", noise},
        {"empty.docx", ""},    {"empty.doc", ""},    {"empty.rtf", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(out / c.name, c.bytes);
        Events events;
        events.Attach(*warm);
        EXPECT_EQ(warm->OpenWordSaveAs(out / c.name, out / "out.pdf", 17), -10);
        EXPECT_EQ(warm->ErrorString(), kUnableToOpen);
        EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
        EXPECT_FALSE(std::filesystem::exists(out / "out.pdf"));
    }
    // A real document under a name of another Word type still converts, as in Word; and plain text
    // named as text is a document.
    std::filesystem::copy_file(*folder / "plain.rtf", out / "named.doc");
    WriteFile(out / "notes.txt", "Marigold harbour notes");
    for (const char* name : {"named.doc", "notes.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(warm->OpenWordSaveAs(out / name, out / "out.pdf", 17), 0) << warm->ErrorString();
        EXPECT_NE(PdfText(out / "out.pdf").find("Marigold harbour"), std::string::npos);
    }
}

// A document the file layer refuses says so, not that a password or the network may be to blame.
TEST_F(Quillfast2Test, ADocumentTheFileLayerRefusesSaysWhy) {
    TempFolder out;
    Events events;
    events.Attach(*warm);
    EXPECT_EQ(warm->OpenWordSaveAs("/proc/self/environ", out / "out.pdf", 17), -10);
    EXPECT_NE(warm->ErrorString().find("/proc/self/environ: refused: a file of the kernel's own"), std::string::npos)
        << warm->ErrorString();
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
    EXPECT_FALSE(std::filesystem::exists(out / "out.pdf"));
}

TEST_F(Quillfast2Test, AnEncryptedWord97DocumentIsProtectedAndKeepsTheErrorString) {
    TempFolder out;
    const auto locked = out / "locked.doc";
    warm->SetOutputFile_PassWord(kSecret);
    ASSERT_EQ(warm->OpenWordSaveAs(docx, locked, 0), 0) << warm->ErrorString();
    warm->SetOutputFile_PassWord("");
    ASSERT_TRUE(ReadFile(locked).starts_with("\xD0\xCF\x11\xE0"));
    warm->SetErrorString("unchanged");
    EXPECT_TRUE(warm->WordDocIsPasswordProtected(locked));
    EXPECT_EQ(warm->ErrorString(), "unchanged");
    EXPECT_EQ(warm->OpenWordSaveAs(locked, out / "no.pdf", 17), -10);
    EXPECT_EQ(warm->ErrorString(), kUnableToOpen);
    warm->SetInputFile_PassWord(kSecret);
    ASSERT_EQ(warm->OpenWordSaveAs(locked, out / "yes.pdf", 17), 0) << warm->ErrorString();
    EXPECT_NE(PdfText(out / "yes.pdf").find("Marigold harbour report"), std::string::npos);
}

TEST_F(Quillfast2Test, TestSaveAsPdfLeavesNothingInTheTemporaryFolder) {
    TempFolder temp;
    testsupport::ScopedEnv tmpdir("TMPDIR", temp.path());
    EXPECT_EQ(warm->TestSaveAsPDF(), 0) << warm->ErrorString();
    EXPECT_TRUE(FolderNames(temp.path()).empty());
}

TEST_F(Quillfast2Test, TheDispatchFaceAnswersIdentifiersAndNamesAlike) {
    TempFolder out;
    std::vector<pd::Variant> byIdArgs{docx, out / "by-id.pdf", std::int32_t{17}};
    std::vector<pd::Variant> byNameArgs{docx, out / "by-name.pdf", std::string("17")};
    const auto byId = warm->Invoke(wordctl::dispid::OpenWordSaveAs, pd::InvokeKind::Method, byIdArgs);
    const auto byName = warm->Invoke("openWordSaveAs", pd::InvokeKind::Method, byNameArgs);
    ASSERT_TRUE(byId.ok() && byName.ok()) << byId.description << byName.description;
    EXPECT_EQ(byId.value, pd::Variant(std::int32_t{0}));
    EXPECT_EQ(byName.value, pd::Variant(std::int32_t{0}));
    EXPECT_EQ(PdfText(out / "by-id.pdf"), PdfText(out / "by-name.pdf"));

    std::vector<pd::Variant> none;
    // The identifiers the main program and the options dialog use.
    EXPECT_EQ(warm->Invoke(0x60030094, pd::InvokeKind::Method, none).value, pd::Variant(std::int32_t{0}));
    EXPECT_EQ(warm->Invoke(0x68030075, pd::InvokeKind::PropertyGet, none).value, pd::Variant(16.0));
    EXPECT_EQ(warm->Invoke("WordVersion", pd::InvokeKind::PropertyGet, none).value, pd::Variant(16.0));
    std::vector<pd::Variant> empty{std::string()};
    EXPECT_EQ(warm->Invoke(0x6003008D, pd::InvokeKind::Method, empty).status, pd::kDispBadParamCount);
    std::vector<pd::Variant> index{std::int32_t{1}};
    const auto outside = warm->Invoke(wordctl::dispid::FilesJustCreated, pd::InvokeKind::Method, index);
    EXPECT_EQ(outside.status, pd::kDispBadIndex);
    EXPECT_FALSE(outside.description.empty());
    EXPECT_EQ(warm->ErrorString(), outside.description);

    // A call given arguments its member does not take meant something else: refused, never run.
    const struct {
        const char* member;
        pd::InvokeKind kind;
        std::vector<pd::Variant> args;
    } miscounted[] = {
        {"OpenWordSaveAs", pd::InvokeKind::Method, {docx, out / "four.pdf", std::int32_t{17}, std::int32_t{0}}},
        {"OpenWordSaveAs", pd::InvokeKind::Method, {docx, out / "two.pdf"}},
        {"ErrorString", pd::InvokeKind::PropertyGet, {std::int32_t{1}}},
        {"ErrorString", pd::InvokeKind::Method, {std::int32_t{1}}},
        {"ErrorString", pd::InvokeKind::PropertyPut, {std::int32_t{1}, std::string("text")}},
        {"OptimizeForSpeed", pd::InvokeKind::PropertyPut, {std::int32_t{1}, false}},
        {"WordVersion", pd::InvokeKind::PropertyGet, {std::int32_t{1}}},
        {"FilesJustCreatedCount", pd::InvokeKind::PropertyGet, {std::int32_t{1}}},
        {"FilesJustCreated", pd::InvokeKind::Method, {std::int32_t{1}, std::int32_t{2}}},
        {"TestSaveAsPDF", pd::InvokeKind::Method, {std::int32_t{1}}},
        {"DeleteEmptyLinesFromTextFile", pd::InvokeKind::Method, {docx, out / "three.txt", std::string("x")}},
    };
    warm->SetErrorString("before");
    for (const auto& c : miscounted) {
        SCOPED_TRACE(c.member);
        auto args = c.args;
        EXPECT_EQ(warm->Invoke(c.member, c.kind, args).status, pd::kDispBadParamCount);
    }
    EXPECT_EQ(warm->ErrorString(), "before");
    EXPECT_TRUE(warm->OptimizeForSpeed());
    EXPECT_EQ(FolderNames(out.path()), (std::vector<std::string>{"by-id.pdf", "by-name.pdf"}));
}

TEST_F(Quillfast2Test, TabulaneForwardersPassResultsThrough) {
    TempFolder out;
    WriteFile(out / "u.txt", std::string("\xFF\xFE"
                                         "a\0b\0",
                                         6));
    WriteFile(out / "a.txt", "one\r\n\r\ntwo\r\n");
    EXPECT_TRUE(warm->IsFileUnicode(out / "u.txt"));
    EXPECT_FALSE(warm->IsFileUnicode(out / "a.txt"));
    EXPECT_EQ(warm->DeleteEmptyLinesFromTextFile(out / "a.txt", out / "b.txt"), 0);
    EXPECT_EQ(ReadFile(out / "b.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(warm->ConcatenateTwoTextFiles(out / "a.txt", out / "b.txt"), 0);
    EXPECT_EQ(ReadFile(out / "b.txt"), "one\r\ntwo\r\none\r\n\r\ntwo\r\n");

    // Names OpenWordSaveAs refuses are refused here with its code and text, before the library
    // sees them: a NUL would cut the name to another file's, a blank one names a file in the
    // current folder.
    const std::string a = out / "a.txt";
    const std::string b = out / "b.txt";
    const std::string kept = ReadFile(b);
    constexpr const char* kNul = "Source or Target file path holds a NUL character";
    constexpr const char* kEmpty = "Source or Target file path is empty";
    const struct {
        std::string source;
        std::string target;
        const char* text;
    } refused[] = {
        {a, b + std::string("\0z", 2), kNul},
        {a + std::string("\0z", 2), b, kNul},
        {a, " ", kEmpty},
        {a, "\t\r\n", kEmpty},
        {a, "", kEmpty},
        {" ", b, kEmpty},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::PrintToString(r.source) + " " + testing::PrintToString(r.target));
        Events events;
        events.Attach(*warm);
        warm->SetErrorString("");
        EXPECT_EQ(warm->DeleteEmptyLinesFromTextFile(r.source, r.target), -8);
        EXPECT_EQ(warm->ErrorString(), r.text);
        warm->SetErrorString("");
        EXPECT_EQ(warm->ConcatenateTwoTextFiles(r.source, r.target), -8);
        EXPECT_EQ(warm->ErrorString(), r.text);
        warm->SetErrorString("");
        EXPECT_EQ(warm->ConcatenateTwoTextFilesEx(r.source, r.target, 1, 1), -8);
        EXPECT_EQ(warm->ErrorString(), r.text);
        EXPECT_TRUE(events.codes.empty());
    }
    warm->SetErrorString("");
    EXPECT_FALSE(warm->IsFileUnicode(out / "u.txt" + std::string("\0z", 2)));
    EXPECT_EQ(warm->ErrorString(), kNul);
    EXPECT_EQ(ReadFile(b), kept);
    EXPECT_EQ(FolderNames(out.path()), (std::vector<std::string>{"a.txt", "b.txt", "u.txt"}));
    for (const char* blank : {" ", "\t\r\n"}) EXPECT_FALSE(std::filesystem::exists(blank));
}

TEST(Quillfast2Lifecycle, NewAndHostedControlsStartWithTheirDefaults) {
    Quillfast2Ctrl placed;
    EXPECT_EQ(placed.ErrorString(), " ");
    EXPECT_TRUE(placed.UseStateFile());
    EXPECT_TRUE(placed.StateFile().ends_with("/Brimwell, Inc/Quilt2/Quillset.INI")) << placed.StateFile();
    EXPECT_FALSE(placed.OptimizeForSpeed());
    const auto quillfast1 = wordctl::CreateQuillfast1();
    EXPECT_EQ(quillfast1->ErrorString(), "");
    EXPECT_TRUE(quillfast1->UseStateFile());
    const auto saved = quillfast1->SaveProperties();
    EXPECT_EQ(saved.msStateFile, quillfast1->StateFile());
    EXPECT_TRUE(saved.bUseStateFile);
    Quillfast2Ctrl reset(Quillfast2Ctrl::PropertyBag{"/elsewhere.INI", false});
    EXPECT_EQ(reset.StateFile(), placed.StateFile());
    EXPECT_EQ(reset.ErrorString(), " ");
    EXPECT_TRUE(wordctl::Quillfast2CreateObject("QUILLFAST2.quillfast2ctrl"));
    EXPECT_FALSE(wordctl::Quillfast2CreateObject("Word.Application"));
}

TEST(Quillfast2Lifecycle, VersionAndBuildAreAskedOnceAndTheProbeRunsOnce) {
    Quillfast2Ctrl control;
    EXPECT_EQ(control.WordVersion(), 16.0);
    // The installation probe and the Word asked for its version, which has ended again.
    EXPECT_EQ(control.WordStarts(), 2);
    EXPECT_EQ(control.WordProcessId(), 0);
    EXPECT_EQ(control.WordVersion(), 16.0);
    EXPECT_TRUE(control.WordIsInstalled());
    EXPECT_EQ(control.WordStarts(), 2);
    EXPECT_GT(control.WordBuild(), 0);
    EXPECT_EQ(control.WordStarts(), 3);
    control.WordBuild();
    EXPECT_EQ(control.WordStarts(), 3);
}

TEST(Quillfast2Lifecycle, OptimizeForSpeedKeepsOneOfficeUntilSetFalse) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    Quillfast2Ctrl control;
    control.SetOptimizeForSpeed(true);
    EXPECT_TRUE(control.OptimizeForSpeed());
    ASSERT_GT(control.WordProcessId(), 0);
    // The office program itself, not the sandbox that launched it.
    const std::string program = ReadFile("/proc/" + std::to_string(control.WordProcessId()) + "/cmdline");
    EXPECT_TRUE(program.substr(0, program.find('\0')).ends_with("/soffice.bin")) << program;
    // The office kept is the one made for the documents' folder: the sandbox of the one started
    // before sees no folder.
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "1.pdf", 17), 0) << control.ErrorString();
    const pid_t first = control.WordProcessId();
    const int starts = control.WordStarts();
    ASSERT_GT(first, 0);
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "2.pdf", 17), 0) << control.ErrorString();
    EXPECT_EQ(control.WordProcessId(), first);
    EXPECT_EQ(control.WordStarts(), starts);

    // Killed from outside: the next call gets a fresh office, with no error.
    Events events;
    events.Attach(control);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(testsupport::WaitUntilGone(first));
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "3.pdf", 17), 0) << control.ErrorString();
    EXPECT_TRUE(events.codes.empty());
    const pid_t second = control.WordProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_NE(PdfText(out / "3.pdf").find("Lantern"), std::string::npos);

    control.SetOptimizeForSpeed(false);
    EXPECT_FALSE(control.OptimizeForSpeed());
    EXPECT_EQ(control.WordProcessId(), 0);
    EXPECT_TRUE(testsupport::WaitUntilGone(second));
}

// A held Word serves its bound of calls and is then replaced, so what the office keeps of every
// document it loaded cannot grow without end in a host that runs for days.
TEST(Quillfast2Lifecycle, AHeldWordIsRenewedAfterItsBoundOfCalls) {
    TempFolder out;
    WriteFile(out / "a.txt", "Lantern");
    Quillfast2Ctrl control;
    control.SetOptimizeForSpeed(true);
    // The first call brings up the office made for the document's folder, which is then kept.
    ASSERT_FALSE(control.WordDocIsPasswordProtected(out / "a.txt")) << control.ErrorString();
    const pid_t first = control.WordProcessId();
    const int starts = control.WordStarts();
    ASSERT_GT(first, 0);
    for (int call = 2; call < wordctl::kCallsPerHeldWord; ++call) {
        ASSERT_FALSE(control.WordDocIsPasswordProtected(out / "a.txt")) << call << ": " << control.ErrorString();
        ASSERT_EQ(control.WordProcessId(), first) << call;
    }
    ASSERT_FALSE(control.WordDocIsPasswordProtected(out / "a.txt")) << control.ErrorString();
    EXPECT_TRUE(testsupport::WaitUntilGone(first));
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.txt", out / "a.pdf", 17), 0) << control.ErrorString();
    EXPECT_NE(PdfText(out / "a.pdf").find("Lantern"), std::string::npos);
    const pid_t second = control.WordProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(control.WordStarts(), starts + 1);
    EXPECT_TRUE(control.OptimizeForSpeed());
    control.SetOptimizeForSpeed(false);
    EXPECT_TRUE(testsupport::WaitUntilGone(second));
}

TEST(Quillfast2Lifecycle, WithoutOptimizeForSpeedEachCallEndsItsOffice) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    Quillfast2Ctrl control;
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "1.pdf", 17), 0) << control.ErrorString();
    EXPECT_EQ(control.WordProcessId(), 0);
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "2.pdf", 17), 0) << control.ErrorString();
    // The probe, then one office per call: a local source needs no version question.
    EXPECT_EQ(control.WordStarts(), 3);
}

// Holds every profile slot of the Word control's offices while it lives, as other controls of the
// same user would: an office cannot start until it is gone.
class EveryProfileSlotTaken {
public:
    EveryProfileSlotTaken() {
        const auto folder = platform::office::DefaultProfileFolder().parent_path() / "word-profile";
        std::filesystem::create_directories(folder);
        // More than the office layer has, so none is left whatever their number.
        for (int slot = 0; slot < 64; ++slot) {
            const auto lock = folder / ("slot" + std::to_string(slot) + ".lock");
            platform::fileio::UniqueFd fd(::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
            if (fd.IsOpen() && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) held_.push_back(std::move(fd));
        }
    }

private:
    std::vector<platform::fileio::UniqueFd> held_;
};

// Points the cache folder below a regular file while it lives: no profile folder can be made.
class CacheFolderImpossible {
public:
    CacheFolderImpossible() { WriteFile(temp_ / "file", ""); }

private:
    TempFolder temp_;
    testsupport::ScopedEnv cache_{"XDG_CACHE_HOME", temp_ / "file/cache"};
};

// Kills every office program this process starts while it lives.
class EveryOfficeKilled {
public:
    EveryOfficeKilled()
        : thread_([this] {
              while (!stop_) {
                  for (pid_t pid : hostile::OfficeProcesses("")) ::kill(pid, SIGKILL);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~EveryOfficeKilled() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(Quillfast2Lifecycle, AStartThatFailedForAPassingCauseIsTriedAgainAtTheNextCall) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    const struct {
        const char* cause;
        std::function<std::shared_ptr<void>()> make;
        std::string text;  // what the failing call's -3 names
        bool started;      // an office process was started (and counts) all the same
    } cases[] = {
        {"the office killed while it starts", [] { return std::make_shared<EveryOfficeKilled>(); }, "ended", true},
        {"every profile slot taken", [] { return std::make_shared<EveryProfileSlotTaken>(); }, "no office profile",
         false},
        {"the cache folder impossible to make", [] { return std::make_shared<CacheFolderImpossible>(); },
         std::strerror(ENOTDIR), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        Quillfast2Ctrl control;
        Events events;
        events.Attach(control);
        {
            const auto cause = c.make();
            EXPECT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "a.pdf", 17), -3);
            EXPECT_FALSE(control.OptimizeForSpeed());
        }
        // One event for the one failing call, naming its cause rather than asking about the installation.
        EXPECT_EQ(events.codes, std::vector<std::int32_t>{-3});
        EXPECT_NE(control.ErrorString().find(c.text), std::string::npos) << control.ErrorString();
        EXPECT_EQ(control.ErrorString().find("Is it installed"), std::string::npos) << control.ErrorString();
        EXPECT_EQ(control.WordStarts() > 0, c.started) << control.WordStarts();
        ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "a.pdf", 17), 0) << control.ErrorString();
        EXPECT_TRUE(control.WordIsInstalled());
        EXPECT_NE(PdfText(out / "a.pdf").find("Lantern"), std::string::npos);
        std::filesystem::remove(out / "a.pdf");
    }
}

TEST(Quillfast2Lifecycle, AMissingSourceIsReportedWithoutStartingWord) {
    Quillfast2Ctrl control;
    Events events;
    events.Attach(control);
    EXPECT_EQ(control.OpenWordSaveAs("/nonexistent/a.docx", "/nonexistent/a.pdf", 17), -2);
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-2});
    EXPECT_EQ(control.WordStarts(), 0);
}

TEST(Quillfast2Lifecycle, AnyTimeOutLetsTheCallsRun) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    for (const std::chrono::milliseconds timeout :
         {std::chrono::milliseconds::max(), std::chrono::milliseconds(std::chrono::hours(24 * 365 * 300))}) {
        SCOPED_TRACE(timeout.count());
        Quillfast2Ctrl control;
        control.SetOfficeCallTimeout(timeout);
        control.SetOptimizeForSpeed(true);
        EXPECT_TRUE(control.OptimizeForSpeed());
        ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "a.pdf", 17), 0) << control.ErrorString();
        control.SetOptimizeForSpeed(false);
    }
}

TEST(Quillfast2Lifecycle, TheMainProgramDrivesQuillfast1LateBound) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    const auto quillfast1 = wordctl::CreateQuillfast1();
    auto* control = quillfast1.get();
    EXPECT_EQ(wordctl::WordVersionOf(control), 16.0);
    EXPECT_TRUE(wordctl::WordIsInstalledOf(control));
    EXPECT_EQ(wordctl::WordVersionOf(nullptr), 0.0);
    EXPECT_FALSE(wordctl::WordIsInstalledOf(nullptr));

    wordctl::PutOptimizeForSpeed(control, true);
    wordctl::PutInputPasswords(control, "", "", "", "");
    EXPECT_EQ(wordctl::OpenWordSaveAs(control, out / "a.rtf", out / "a.pdf", 17), 0);
    EXPECT_EQ(wordctl::ErrorStringOf(control), "");
    EXPECT_EQ(wordctl::OpenWordSaveAs(control, out / "none.rtf", out / "b.pdf", 17), -2);
    EXPECT_TRUE(wordctl::ErrorStringOf(control).starts_with("Source file does not exist \r\r"));
    EXPECT_EQ(wordctl::TestSaveAsPDF(control), 0);
    EXPECT_GT(quillfast1->WordProcessId(), 0);
    wordctl::PutOptimizeForSpeed(control, false);
    EXPECT_EQ(quillfast1->WordProcessId(), 0);
}

TEST(Quillfast2Lifecycle, AnOfficePastTheTimeOutFailsTheConversionAndTheNextGetsAFreshOne) {
    TempFolder out;
    // Long enough that opening and saving it outlasts the short time-out below many times over.
    std::string ledger;
    for (int i = 0; i < 150000; ++i)
        ledger += "Line " + std::to_string(i) + " of the long ledger with words to lay out\n";
    WriteFile(out / "ledger.txt", ledger);
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    Quillfast2Ctrl control;
    control.SetOptimizeForSpeed(true);
    const pid_t first = control.WordProcessId();
    ASSERT_GT(first, 0);
    control.SetOfficeCallTimeout(std::chrono::seconds(3));
    Events events;
    events.Attach(control);
    EXPECT_EQ(control.OpenWordSaveAs(out / "ledger.txt", out / "ledger.pdf", 17), -10);
    EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
    EXPECT_FALSE(control.ErrorString().empty());
    EXPECT_EQ(control.ErrorString().find(".zqw"), std::string::npos) << control.ErrorString();
    // A hung office is no password or network question.
    EXPECT_EQ(control.ErrorString().find("password"), std::string::npos) << control.ErrorString();
    EXPECT_FALSE(std::filesystem::exists(out / "ledger.pdf"));
    EXPECT_TRUE(testsupport::WaitUntilGone(first));
    EXPECT_EQ(FolderNames(out.path()), (std::vector<std::string>{"a.rtf", "ledger.txt"}));

    control.SetOfficeCallTimeout(std::chrono::seconds(120));
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "a.pdf", 17), 0) << control.ErrorString();
    EXPECT_NE(control.WordProcessId(), first);

    // A time-out below a second is named as it was set, never as "0 seconds".
    control.SetOfficeCallTimeout(std::chrono::milliseconds(1));
    EXPECT_NE(control.OpenWordSaveAs(out / "a.rtf", out / "b.pdf", 17), 0);
    EXPECT_NE(control.ErrorString().find("did not answer within 1 ms (time-out)"), std::string::npos)
        << control.ErrorString();
    EXPECT_FALSE(std::filesystem::exists(out / "b.pdf"));
    control.SetOptimizeForSpeed(false);
}

// The time-out bounds each round trip with the office, not its start: a time-out too short for any
// round trip still lets Word start, and the call fails with -10 naming the time-out.
TEST(Quillfast2Lifecycle, AVeryShortTimeOutLetsWordStartAndFailsTheFirstRoundTrip) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "Word kept" : "Word per call");
        Quillfast2Ctrl control;
        control.SetOfficeCallTimeout(std::chrono::milliseconds(0));
        control.SetOptimizeForSpeed(kept);
        const std::int32_t startsBefore = control.WordStarts();
        Events events;
        events.Attach(control);
        EXPECT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "a.pdf", 17), -10);
        EXPECT_EQ(events.codes, std::vector<std::int32_t>{-10});
        EXPECT_NE(control.ErrorString().find("did not answer within 0 seconds (time-out)"), std::string::npos)
            << control.ErrorString();
        // Word did start for the call (a kept one that could not answer in time was replaced).
        EXPECT_GT(control.WordStarts(), startsBefore);
        EXPECT_FALSE(std::filesystem::exists(out / "a.pdf"));
        control.SetOptimizeForSpeed(false);
    }
}

TEST(Quillfast2Lifecycle, AHungKeptOfficeIsReplacedAtTheNextCall) {
    TempFolder out;
    WriteFile(out / "a.rtf", "{\\rtf1 Lantern\\par}");
    Quillfast2Ctrl control;
    control.SetOptimizeForSpeed(true);
    const pid_t hung = control.WordProcessId();
    ASSERT_GT(hung, 0);
    control.SetOfficeCallTimeout(std::chrono::seconds(3));
    ASSERT_EQ(::kill(hung, SIGSTOP), 0);
    Events events;
    events.Attach(control);
    // The liveness question runs into the time-out: the hung office is killed, a fresh one converts.
    ASSERT_EQ(control.OpenWordSaveAs(out / "a.rtf", out / "1.pdf", 17), 0) << control.ErrorString();
    EXPECT_TRUE(events.codes.empty());
    EXPECT_TRUE(testsupport::WaitUntilGone(hung));
    EXPECT_NE(control.WordProcessId(), hung);
    EXPECT_NE(PdfText(out / "1.pdf").find("Lantern"), std::string::npos);
    control.SetOptimizeForSpeed(false);
}

}  // namespace
