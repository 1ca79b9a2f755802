/*
 * Tests the library's C interface end to end, on PDFs assembled byte by byte or made by external
 * tools (mutool, soffice, pdftotext, gunzip) where those are installed. A test that lacks a tool
 * skips itself. The first tests check open statuses, page ranges, text and HTML output, failure
 * texts, handles, per-thread settings, damaged input and bounded work. The later ones score
 * reading order against pdftotext on LibreOffice documents and on manuals Debian ships. The score
 * is the longest common subsequence of words, held to a floor per document. The PdfTextTest
 * fixture gives each test its own temporary folder and resets the quiet flag and page-break string
 * on the test's thread.
 */
#include "platform/pdftext/pdftext.h"

#include <gtest/gtest.h>

#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Declared so posix_spawnp can hand the tools this process's own environment, PATH included.
extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    // A file that cannot be opened reads as an empty string rather than failing the test here; the
    // expectations then catch it.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is flushed and closed at the end of the full expression, so the file is
// complete when the call returns.
void writeFile(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

// Runs a tool with an argument vector; true when it exits 0.
bool run(std::vector<std::string> args) {
    // argv points into the strings of args, which is why args is taken by value and outlives the
    // spawn; exec-style calls need the terminating nullptr.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks argv[0] up on PATH; a tool that cannot be started counts the same as one
    // that failed.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool killed by a signal is not WIFEXITED and so counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The name is spliced into a shell command line; every call here passes a fixed tool name.
bool haveTool(const std::string& name) { return run({"sh", "-c", "command -v " + name + " >/dev/null"}); }

struct PdfOptions {
    std::string info;  // body of the Info dictionary, empty for none
    // A catalog with no /Pages entry, which OpenPDF reports as status 2.
    bool withoutPageTree = false;
    bool hollowLastPage = false;  // the last page is an empty page-tree node
};

// A small PDF with the standard Helvetica faces: /F1 regular, /F2 bold,
// /F3 oblique; one content stream per page.
std::string makePdf(const std::vector<std::string>& pages, const PdfOptions& o = {}) {
    std::vector<std::string> objects;  // object n is objects[n - 1]
    // Object numbers: 1 catalog, 2 page tree, 3 to 5 the fonts, then page i (from 0) takes 6 + 2i
    // for its dictionary and 7 + 2i for its content stream. For three pages the kids are "6 0 R 8
    // 0 R 10 0 R " and the contents 7, 9 and 11.
    const int firstPage = 6;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back(o.withoutPageTree ? "<< /Type /Catalog >>" : "<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
            "<< /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >> /Contents " +
            std::to_string(firstPage + 2 * i + 1) + " 0 R >>");
        // /Length counts only the content bytes; the newline before endstream lies outside it.
        objects.push_back("<< /Length " + std::to_string(pages[i].size()) + " >>\nstream\n" + pages[i] + "\nendstream");
    }
    // The second-to-last object is the last page's dictionary, since its content stream follows
    // it; it becomes an empty /Pages node, so that page cannot be loaded. This runs before the
    // Info dictionary is appended.
    if (o.hollowLastPage) objects[objects.size() - 2] = "<< /Type /Pages /Kids [] /Count 0 >>";
    if (!o.info.empty()) objects.push_back("<< " + o.info + " >>");
    // The Info dictionary, when given, is the last object pushed, so its number equals
    // objects.size().
    return testsupport::AssemblePdf(objects, o.info.empty() ? "" : "/Info " + std::to_string(objects.size()) + " 0 R");
}

std::string textAt(const std::string& text, int x, int y, const std::string& font = "F1") {
    // The text goes into a PDF literal string as given, and Td inside a fresh BT places it at x, y
    // in points from the lower-left corner of the 612 by 792 media box.
    return "BT /" + font + " 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

class PdfTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep concurrent runs and different tests out of each
        // other's folders; remove_all clears what an interrupted run left behind.
        dir = fs::temp_directory_path() / ("pdftext-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Settings are per thread and outlive a test on the same thread, so each test starts quiet
        // with an empty page break.
        SetErrQuiet(1);
        SetPageBreakString("");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path pdf(const std::string& name, const std::string& data) {
        fs::path p = dir / name;
        writeFile(p, data);
        return p;
    }

    // The plain three-page document most tests use.
    fs::path threePages() {
        return pdf("three.pdf", makePdf({textAt("one", 72, 700), textAt("two", 72, 700), textAt("three", 72, 700)}));
    }

    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        // Sorted so comparisons of the folder's contents do not depend on the order
        // directory_iterator yields.
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir;
};

// Opens, converts the whole document to text, closes; returns the text or
// "FAILED".
std::string convertText(const fs::path& in, const fs::path& out, int first = 0, int last = 0) {
    // Opened with ignoreProtect non-zero and empty passwords. The document is closed before the
    // output is read, and "FAILED" stands for a failure of either the open or the conversion.
    int32_t h = 0;
    if (OpenPDF(in.c_str(), -1, "", "", &h) != 0) return "FAILED";
    const int32_t ok = ConvertPDFToTextFile(first, last, &h, out.c_str());
    ClosePDF(&h);
    return ok ? readFile(out) : "FAILED";
}

TEST_F(PdfTextTest, OpenStatusesFollowTheDocument) {
    if (!haveTool("mutool")) GTEST_SKIP() << "mutool not installed";
    const fs::path plain = threePages();
    const std::string plainPdf = readFile(plain);
    fs::path locked = dir / "locked.pdf";
    fs::path noCopy = dir / "nocopy.pdf";
    // mutool clean -E aes-128 writes an encrypted copy with the given user and owner passwords; -P
    // sets the permission bits.
    ASSERT_TRUE(run({"mutool", "clean", "-E", "aes-128", "-U", "userpw", "-O", "ownerpw", "-P", "-4", plain.string(),
                     locked.string()}));
    // Every permission but copying text (bit value 16).
    ASSERT_TRUE(run(
        {"mutool", "clean", "-E", "aes-128", "-U", "", "-O", "ownerpw", "-P", "-20", plain.string(), noCopy.string()}));
    // A folder named like a PDF must be refused with status 1 too.
    fs::create_directories(dir / "folder.pdf");

    // Each case pairs an input and its passwords with the expected status. A blank password
    // differs from an empty one. A wrong owner password does not stop a right user password from
    // opening the file. Any non-zero ignoreProtect counts as set.
    struct Case {
        const char* what;
        fs::path path;
        int32_t ignoreProtect;
        const char* user;
        const char* owner;
        int32_t status;
    } cases[] = {
        {"plain", plain, 0, "", "", 0},
        {"missing file", dir / "missing.pdf", -1, "", "", 1},
        {"a folder", dir / "folder.pdf", -1, "", "", 1},
        {"empty file", pdf("empty.pdf", ""), -1, "", "", 1},
        {"not a PDF", pdf("text.pdf", "just some words, no header\n"), -1, "", "", 1},
        {"no page tree", pdf("nopages.pdf", makePdf({textAt("x", 72, 700)}, PdfOptions{"", true, false})), -1, "", "",
         2},
        {"damaged beyond repair", pdf("damaged.pdf", "%PDF-1.4\n" + std::string(2000, '\x01')), -1, "", "", 3},
        {"truncated but repairable", pdf("cut.pdf", plainPdf.substr(0, plainPdf.find("xref"))), -1, "", "", 0},
        {"encrypted, no password", locked, -1, "", "", 4},
        {"encrypted, blank passwords", locked, -1, " ", " ", 4},
        {"encrypted, wrong passwords", locked, -1, "nope", "nope", 4},
        {"encrypted, user password", locked, -1, "userpw", "", 0},
        {"encrypted, owner password", locked, -1, "", "ownerpw", 0},
        {"encrypted, wrong owner then user", locked, -1, "userpw", "nope", 0},
        {"no copying, flag 0", noCopy, 0, "", "", 5},
        {"no copying, flag set", noCopy, -1, "", "", 0},
        {"no copying, other flag value", noCopy, 1, "", "", 0},
        {"no copying, owner password", noCopy, 0, "", "ownerpw", 0},
        {"no copying, wrong owner password", noCopy, 0, "", "nope", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to a non-zero value, so a failed open is seen to reset it to 0.
        int32_t h = 12345;
        EXPECT_EQ(OpenPDF(c.path.c_str(), c.ignoreProtect, c.user, c.owner, &h), c.status);
        if (c.status == 0) {
            EXPECT_NE(h, 0);
            EXPECT_EQ(GetNumPages(&h), 3);
            // What was opened can be read: the password gave the right key.
            EXPECT_NE(ConvertPDFToTextFile(2, 2, &h, (dir / "out.txt").c_str()), 0);
            // One line of text, then the blank line after its block; the page break is empty, as
            // SetUp left it.
            EXPECT_EQ(readFile(dir / "out.txt"), "two\n\n");
        } else {
            EXPECT_EQ(h, 0);
        }
        // Also after a failed open, where the handle is 0 and ClosePDF does nothing.
        ClosePDF(&h);
    }
    int32_t h = 0;
    // A null path is refused; null passwords mean none and still open a plain file.
    EXPECT_EQ(OpenPDF(nullptr, 0, "", "", &h), 1);
    EXPECT_EQ(OpenPDF(plain.c_str(), 0, nullptr, nullptr, &h), 0);
    ClosePDF(&h);
    // A null handle pointer cannot receive a handle and gets status 1.
    EXPECT_EQ(OpenPDF(plain.c_str(), 0, "", "", nullptr), 1);
}

TEST_F(PdfTextTest, PageRangeIsClampedAndCheckedAndPageBreakFollowsEveryPage) {
    const fs::path in = threePages();
    // "<PB>" is written after every converted page, the last page included.
    SetPageBreakString("<PB>");
    struct Case {
        int first, last;
        const char* expected;
    } cases[] = {
        {0, 0, "one\n\n<PB>two\n\n<PB>three\n\n<PB>"},
        {-5, -1, "one\n\n<PB>two\n\n<PB>three\n\n<PB>"},
        {2, 2, "two\n\n<PB>"},
        {2, 99, "two\n\n<PB>three\n\n<PB>"},
        {3, 0, "three\n\n<PB>"},
        {3, 1, "FAILED"},
        {4, 0, "FAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        fs::remove(dir / "out.txt");
        EXPECT_EQ(convertText(in, dir / "out.txt", c.first, c.last), c.expected);
    }
    // A null page-break string means empty.
    SetPageBreakString(nullptr);
    EXPECT_EQ(convertText(in, dir / "out.txt"), "one\n\ntwo\n\nthree\n\n");
}

TEST_F(PdfTextTest, HtmlHasPagesStylesAndScriptsAndEscapesEverythingFromThePdf) {
    // Ts sets the text rise: the 7-point "2" sits 3 points below the 12-point baseline after H and
    // 5 points above it after x, and 7/12 lies within the default script font-size ratios.
    const std::string page1 = textAt("Plain", 72, 700) + textAt("Bold", 72, 680, "F2") +
                              textAt("Slanted", 72, 660, "F3") +
                              // H, a lowered small 2, O; x with a raised small 2.
                              "BT /F1 12 Tf 72 640 Td (H) Tj /F1 7 Tf -3 Ts (2) Tj /F1 12 Tf 0 Ts "
                              "(O) Tj ET\n"
                              "BT /F1 12 Tf 200 640 Td (x) Tj /F1 7 Tf 5 Ts (2) Tj ET\n" +
                              textAt("<script>alert(\"&\")</script>", 72, 600);
    const fs::path in =
        pdf("styled.pdf", makePdf({page1, textAt("second", 72, 700)},
                                  PdfOptions{"/Title (<img src=x onerror=alert\\(1\\)> & title)", false, false}));
    SetPageBreakString("<hr>");
    int32_t h = 0;
    ASSERT_EQ(OpenPDF(in.c_str(), -1, "", "", &h), 0);
    ASSERT_NE(ConvertPDFToHTMLFile(0, 0, &h, (dir / "out.html").c_str()), 0);
    ClosePDF(&h);
    const std::string html = readFile(dir / "out.html");

    // rfind at position 0 checks that the output begins with this prologue.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u) << html;
    EXPECT_NE(html.find("<title>&lt;img src=x onerror=alert(1)&gt; &amp; title</title>"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"page\" id=\"page1\">"), std::string::npos);
    // The page-break string is written as given, unescaped, right after each page's closing div.
    EXPECT_NE(html.find("</div>\n<hr><div class=\"page\" id=\"page2\">"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>Plain"), std::string::npos);
    EXPECT_NE(html.find("<b>Bold</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<i>Slanted</i>"), std::string::npos);
    EXPECT_NE(html.find("H<sub>2</sub>O"), std::string::npos) << html;
    EXPECT_NE(html.find("x<sup>2</sup>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;&amp;&quot;)&lt;/script&gt;"), std::string::npos);
    // No tag from the PDF's text or its title survives unescaped anywhere in the output.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("<br>\n"), std::string::npos);
    // The last 20 bytes: the page break after the last page, then "</body>\n</html>\n".
    EXPECT_EQ(html.substr(html.size() - 20), "<hr></body>\n</html>\n");
}

TEST_F(PdfTextTest, FailedConversionLeavesNoFileBehind) {
    const fs::path in = threePages();
    // Two pages whose second is the empty page-tree node hollowLastPage makes, so page 2 cannot be
    // loaded once page 1 has been converted.
    const fs::path broken =
        pdf("broken.pdf", makePdf({textAt("one", 72, 700), textAt("two", 72, 700)}, PdfOptions{"", false, true}));
    // keep.txt stands for an existing target that a failure must not touch; plain-file is a
    // regular file, so a path below it fails with "Not a directory".
    writeFile(dir / "keep.txt", "previous content");
    writeFile(dir / "plain-file", "x");
    const std::vector<std::string> before = filesInDir();
    const std::string inputBytes = readFile(in);

    // Each case gives the conversion and the exact failure text expected. "dir/./three.pdf" names
    // the input through a different string, so the input check cannot go by the path text alone.
    // /dev/full stands for a device.
    struct Case {
        const char* what;
        fs::path input;
        int first, last;
        std::string output;
        const char* failure;  // as GetConvertFailure gives it
    } cases[] = {
        {"output is the input", in, 0, 0, in.string(), "the output file is the PDF being read"},
        {"output is the input by another name", in, 0, 0, (dir / "." / "three.pdf").string(),
         "the output file is the PDF being read"},
        {"blank output path", in, 0, 0, " ", "no output file is named"},
        {"empty output path", in, 0, 0, "", "no output file is named"},
        {"folder missing", in, 0, 0, (dir / "no" / "out.txt").string(), "No such file or directory"},
        {"below a regular file", in, 0, 0, (dir / "plain-file" / "out.txt").string(), "Not a directory"},
        {"output is a folder", in, 0, 0, dir.string(), "Is a directory"},
        {"output is a device", in, 0, 0, "/dev/full", "the output file is a device or a FIFO, not a regular file"},
        {"first after last, existing target", in, 3, 2, (dir / "keep.txt").string(),
         "the page range is reversed: first page 3, last page 2"},
        {"first past the end, existing target", in, 5, 0, (dir / "keep.txt").string(),
         "page 5 is past the last page, 3"},
        {"first past the end, last past it too", in, 5, 4, (dir / "keep.txt").string(),
         "page 5 is past the last page, 3"},
        {"a page fails after the first, existing target", broken, 0, 0, (dir / "keep.txt").string(),
         "page 2 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs for both output kinds, which must fail the same way.
        for (bool html : {false, true}) {
            int32_t h = 0;
            ASSERT_EQ(OpenPDF(c.input.c_str(), -1, "", "", &h), 0);
            const int32_t ok = html ? ConvertPDFToHTMLFile(c.first, c.last, &h, c.output.c_str())
                                    : ConvertPDFToTextFile(c.first, c.last, &h, c.output.c_str());
            ClosePDF(&h);
            EXPECT_EQ(ok, 0);
            // Preset, so a call that copied nothing would leave "unchanged" and fail the
            // comparison.
            char failure[256] = "unchanged";
            // The return value is the whole length of the text, which here fits the buffer.
            EXPECT_EQ(GetConvertFailure(failure, sizeof failure), static_cast<int32_t>(std::strlen(c.failure)));
            EXPECT_STREQ(failure, c.failure);
            // No temporary or partial file is left, the existing target keeps its content, and the
            // input is unchanged even when it was named as the output.
            EXPECT_EQ(filesInDir(), before);
            EXPECT_EQ(readFile(dir / "keep.txt"), "previous content");
            EXPECT_EQ(readFile(in), inputBytes);
        }
    }
    // The blank path " " was refused without creating a file of that name in the working
    // directory.
    EXPECT_FALSE(fs::exists(" "));

    // A buffer too small takes what fits; a success leaves nothing to tell.
    char cut[5] = "xxxx";
    // The last case left "page 2 cannot be read", 21 bytes; a 5-byte buffer gets its first 4 and a
    // NUL.
    EXPECT_EQ(GetConvertFailure(cut, sizeof cut), 21);
    EXPECT_STREQ(cut, "page");
    // A null buffer copies nothing but still reports the length.
    EXPECT_EQ(GetConvertFailure(nullptr, 0), 21);
    EXPECT_EQ(convertText(in, dir / "out.txt"), "one\n\ntwo\n\nthree\n\n");
    // A success clears the failure text: length 0 and an empty string.
    EXPECT_EQ(GetConvertFailure(cut, sizeof cut), 0);
    EXPECT_STREQ(cut, "");
}

TEST_F(PdfTextTest, AFifoAsInputFailsAtOnce) {
    // The status starts as -1 and the handle as 12345, so the test sees OpenPDF return 1 for the
    // FIFO and reset the handle to 0.
    int32_t status = -1;
    int32_t h = 12345;
    EXPECT_TRUE(testsupport::ReturnsWithoutAWriter(
        dir / "pipe.pdf", [&] { status = OpenPDF((dir / "pipe.pdf").c_str(), -1, "", "", &h); }));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(h, 0);
}

TEST_F(PdfTextTest, PagesThatLostTextToDamageFailTheConversion) {
    std::vector<std::string> pages;
    // Ten pages "p1" to "p10", so page i's content stream is object 7 + 2(i - 1): page 6's is
    // object 17.
    for (int i = 1; i <= 10; ++i) pages.push_back(textAt("p" + std::to_string(i), 72, 700));
    const std::string whole = makePdf(pages);
    // Cut off before page 6's content (object 17): MuPDF repairs the file
    // and, left to itself, reads pages 6 to 10 as empty.
    const fs::path cut = pdf("cut.pdf", whole.substr(0, whole.find("endobj\n17 0 obj") + 7));
    // Both the whole range and page 7 alone reach a page whose text was lost, so both conversions
    // fail.
    EXPECT_EQ(convertText(cut, dir / "all.txt"), "FAILED");
    EXPECT_EQ(convertText(cut, dir / "seven.txt", 7, 7), "FAILED");
    // Neither failed conversion leaves an output or temporary file in the folder.
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"cut.pdf"});
    // Pages 1 to 5 lie before the cut and still convert.
    EXPECT_EQ(convertText(cut, dir / "five.txt", 1, 5), "p1\n\np2\n\np3\n\np4\n\np5\n\n");
}

TEST_F(PdfTextTest, APageCountClaimedPastTheFileIsBoundedByTheFile) {
    std::string claims = makePdf({textAt("one", 72, 700), textAt("two", 72, 700), textAt("three", 72, 700)});
    // "/Count 3 " is 9 characters, replaced by a claim of two billion pages.
    claims.replace(claims.find("/Count 3 "), 9, "/Count 2000000000 ");
    const fs::path in = pdf("claims.pdf", claims);
    int32_t h = 0;
    ASSERT_EQ(OpenPDF(in.c_str(), -1, "", "", &h), 0);
    // Never more pages than the file has objects.
    EXPECT_GE(GetNumPages(&h), 3);
    EXPECT_LE(GetNumPages(&h), 12);
    // The claimed pages that are not there fail the conversion when it reaches them.
    EXPECT_EQ(ConvertPDFToTextFile(0, 0, &h, (dir / "all.txt").c_str()), 0);
    EXPECT_NE(ConvertPDFToTextFile(2, 3, &h, (dir / "two.txt").c_str()), 0);
    ClosePDF(&h);
    EXPECT_EQ(readFile(dir / "two.txt"), "two\n\nthree\n\n");
    // The failed whole-range conversion left no file behind.
    EXPECT_FALSE(fs::exists(dir / "all.txt"));
}

TEST_F(PdfTextTest, HandlesAreIndependentAndCloseIsSafe) {
    const fs::path a = threePages();
    const fs::path b = pdf("b.pdf", makePdf({textAt("bee", 72, 700)}));
    int32_t ha = 0, hb = 0;
    ASSERT_EQ(OpenPDF(a.c_str(), -1, "", "", &ha), 0);
    ASSERT_EQ(OpenPDF(b.c_str(), -1, "", "", &hb), 0);
    // Two open documents get distinct handles, and each reports its own page count.
    EXPECT_NE(ha, hb);
    EXPECT_EQ(GetNumPages(&ha), 3);
    EXPECT_EQ(GetNumPages(&hb), 1);
    ASSERT_NE(ConvertPDFToTextFile(0, 0, &hb, (dir / "b.txt").c_str()), 0);
    EXPECT_EQ(readFile(dir / "b.txt"), "bee\n\n");

    // A copy kept from before the close stands for a stale handle.
    int32_t copy = ha;
    ClosePDF(&ha);
    EXPECT_EQ(ha, 0);
    // Closing the same variable again, closing the stale copy, a null pointer and 0 all do
    // nothing.
    ClosePDF(&ha);
    ClosePDF(&copy);  // a stale copy of the closed handle
    ClosePDF(nullptr);
    int32_t zero = 0;
    ClosePDF(&zero);
    // The stale handle finds no document: 0 pages, a failed conversion and no output file.
    EXPECT_EQ(GetNumPages(&copy), 0);
    EXPECT_EQ(ConvertPDFToTextFile(0, 0, &copy, (dir / "a.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(GetNumPages(nullptr), 0);

    // The other document is unaffected, and a new one never reuses the handle.
    EXPECT_EQ(GetNumPages(&hb), 1);
    int32_t hc = 0;
    ASSERT_EQ(OpenPDF(a.c_str(), -1, "", "", &hc), 0);
    // A new open never returns the handle just closed.
    EXPECT_NE(hc, copy);
    ClosePDF(&hc);
    ClosePDF(&hb);

    int32_t failed = 0;
    EXPECT_EQ(OpenPDF((dir / "missing.pdf").c_str(), -1, "", "", &failed), 1);
    // Closing after a failed open is allowed, and so is closing twice.
    ClosePDF(&failed);
    ClosePDF(&failed);
}

TEST_F(PdfTextTest, ThresholdsAreKeptPerThreadAndSteerTheLayout) {
    // "ab" and "cd" 8 points apart: a word space at 12 points.
    const fs::path in = pdf("gap.pdf", makePdf({"BT /F1 12 Tf 72 700 Td (ab) Tj 21.3 0 Td (cd) Tj ET"}));
    EXPECT_EQ(convertText(in, dir / "out.txt"), "ab cd\n\n");
    // At 1.0 the same 0.67 gap no longer ends a word, so this thread now reads "abcd".
    SetwordMinSpaceWidth(1.0);
    std::string other;
    std::thread([&] {
        // The new thread starts with default settings, quiet flag included, so it must set quiet
        // itself and still reads "ab cd".
        SetErrQuiet(1);
        other = convertText(in, dir / "other.txt");
    }).join();
    EXPECT_EQ(other, "ab cd\n\n");
    EXPECT_EQ(convertText(in, dir / "out.txt"), "abcd\n\n");
    // Back to the default, since SetUp resets no thresholds and later tests may run on this
    // thread.
    SetwordMinSpaceWidth(0.15);
}

TEST_F(PdfTextTest, AnyThresholdValueIsAccepted) {
    const fs::path in = threePages();
    // All 22 threshold setters; the same list of names the header declares.
    void (*setters[])(double) = {SetwordMinSpaceWidth,
                                 SetwordMaxSpaceWidth,
                                 SetwordDefMinSpaceWidth,
                                 SetwordDefMaxSpaceWidth,
                                 SetdupMaxDeltaY,
                                 SetdupMaxDeltaX,
                                 SetlineOverlapSlack,
                                 SetlineMaxBaselineDelta,
                                 SetlineMaxFontSizeRatio,
                                 SetlineMinDeltaX,
                                 SetlineMinSubscriptOverlap,
                                 SetlineMinSuperscriptOverlap,
                                 SetlineMinSubscriptFontSizeRatio,
                                 SetlineMinSuperscriptFontSizeRatio,
                                 SetlineMaxSubscriptFontSizeRatio,
                                 SetlineMaxSuperscriptFontSizeRatio,
                                 SetlineMaxSubscriptDeltaX,
                                 SetlineMaxSuperscriptDeltaX,
                                 SetblkMaxSpacing,
                                 SetblkMaxFontSizeRatio,
                                 SetblkOverlapSlack,
                                 SetflowMaxDeltaY};
    for (double v : {0.0, -1.0, 1e308, -1e308, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(v);
        // A thread of its own for each value, so the extreme settings end with the thread and
        // never reach the test's thread.
        std::thread([&] {
            SetErrQuiet(1);
            for (auto set : setters) set(v);
            // Words may fall apart and like letters count as overprints, but the
            // conversion goes through and every letter still shows.
            const std::string text = convertText(in, dir / "out.txt");
            // The distinct letters of "one", "two" and "three".
            for (char c : std::string("onetwhr")) EXPECT_NE(text.find(c), std::string::npos) << text;
        }).join();
    }
}

TEST_F(PdfTextTest, QuietFlagDecidesWhetherMuPdfWarningsReachStderr) {
    const std::string good = makePdf({textAt("one", 72, 700)});
    // A wrong xref offset makes MuPDF warn while it repairs the file.
    std::string bad = good;
    // Overwrites the first three digits after "startxref\n", so the xref offset points to the
    // wrong place.
    bad.replace(bad.rfind("startxref\n") + 10, 3, "999");
    const fs::path in = pdf("repair.pdf", bad);
    for (int quiet : {0, 1}) {
        SetErrQuiet(quiet);
        // CaptureStderr redirects the stderr file descriptor, so writes from inside MuPDF are
        // caught as well.
        testing::internal::CaptureStderr();
        EXPECT_EQ(convertText(in, dir / "out.txt"), "one\n\n");
        const std::string err = testing::internal::GetCapturedStderr();
        // Quiet 0 lets the repair warnings through; quiet 1 must leave stderr empty.
        EXPECT_EQ(err.empty(), quiet != 0) << err;
    }
}

TEST_F(PdfTextTest, AHostilePageIsCutOffAndConvertsInBoundedWork) {
    // A quarter of a million glyphs on one page, in one show-text operation;
    // then a page with a glyph of font size zero.
    const std::string flood = "BT /F1 1 Tf 0 10 Td (" + std::string(250000, 'x') + ") Tj ET\n";
    const fs::path in =
        pdf("flood.pdf", makePdf({flood, "BT /F1 0 Tf 72 720 Td (z) Tj ET\n" + textAt("after", 72, 700)}));
    const std::string text = convertText(in, dir / "out.txt");
    ASSERT_NE(text, "FAILED");
    EXPECT_EQ(std::count(text.begin(), text.end(), 'x'), 200000);
    EXPECT_EQ(text.find('z'), std::string::npos);
    EXPECT_NE(text.find("after"), std::string::npos);
}

TEST_F(PdfTextTest, DocumentsConvertAtTheSameTimeOnSeveralThreads) {
    std::vector<fs::path> inputs;
    for (int i = 0; i < 4; ++i)
        inputs.push_back(pdf(
            "doc" + std::to_string(i) + ".pdf",
            makePdf({textAt("first" + std::to_string(i), 72, 700), textAt("second" + std::to_string(i), 72, 700)})));
    std::vector<std::string> results(inputs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Each thread converts its own document into its own output file with its own page break
        // "#"; a wrong result is kept and ends that thread's rounds, so results[i] stays empty
        // only if all 20 came out right.
        threads.emplace_back([&, i] {
            SetErrQuiet(1);
            SetPageBreakString("#");
            for (int round = 0; round < 20 && results[i].empty(); ++round) {
                const std::string text = convertText(inputs[i], dir / ("out" + std::to_string(i) + ".txt"));
                const std::string expected = "first" + std::to_string(i) + "\n\n#second" + std::to_string(i) + "\n\n#";
                if (text != expected) results[i] = text;
            }
        });
    }
    for (auto& t : threads) t.join();
    for (const std::string& r : results) EXPECT_EQ(r, "");
}

// ---- Reading order against Poppler's pdftotext on documents LibreOffice
// lays out: running text, two columns, a table, headers and footers.

class WordSource {
public:
    std::string word() {
        static const char* const kWords[] = {
            "alpha",  "bravo",  "charlie", "delta",  "echo",     "foxtrot", "golf",   "hotel",   "india",
            "juliet", "kilo",   "lima",    "mike",   "november", "oscar",   "papa",   "quebec",  "romeo",
            "sierra", "tango",  "uniform", "victor", "whiskey",  "xray",    "yankee", "zulu",    "river",
            "stone",  "meadow", "lantern", "harbor", "copper",   "willow",  "summit", "orchard", "canyon"};
        // A 64-bit linear congruential step that wraps modulo 2^64; the shift keeps the high bits,
        // which vary more than the low ones.
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return kWords[(state_ >> 33) % std::size(kWords)];
    }
    int between(int lo, int hi) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // An integer from lo to hi inclusive: between(1, 3) is 1 plus the value modulo 3.
        return lo + static_cast<int>((state_ >> 33) % static_cast<unsigned>(hi - lo + 1));
    }
    std::string words(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += (i ? " " : "") + word();
        return s;
    }
    std::string paragraphs(int count, int lo = 40, int hi = 90) {
        std::string s;
        for (int i = 0; i < count; ++i) {
            std::string p = words(between(lo, hi));
            // Every call asks for at least two words, so p is never empty when its first letter is
            // capitalised.
            p[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
            s += "<text:p>" + p + ".</text:p>\n";
        }
        return s;
    }

private:
    // A fixed seed, so each run builds the same documents and the floors compare the same text.
    std::uint64_t state_ = 7;
};

std::string flatOdt(const std::string& body, bool headerFooter) {
    // The header line and the footer with its page number are repeated on every page.
    const std::string hf = headerFooter
                               ? "<style:header><text:p>Quarterly report header</text:p></style:header>"
                                 "<style:footer><text:p>Footer page <text:page-number text:select-page=\"current\"/>"
                                 "</text:p></style:footer>"
                               : "";
    // A flat OpenDocument text that soffice can convert directly: one page layout with margins,
    // 11-point paragraphs by default, and the styles the tests refer to. These are the two- and
    // four-column sections, paragraphs without spacing, justified and 10-point paragraphs, padded
    // table cells and two fixed column widths.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls><style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'"/></office:font-face-decls>
<office:styles><style:default-style style:family="paragraph"><style:paragraph-properties fo:margin-bottom="0.2cm"/>
<style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt" fo:language="zxx"/></style:default-style></office:styles>
<office:automatic-styles>
<style:style style:name="Cols" style:family="section"><style:section-properties><style:columns fo:column-count="2" fo:column-gap="0.6cm"/></style:section-properties></style:style>
<style:style style:name="Tight" style:family="paragraph"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm"/></style:style>
<style:style style:name="Justified" style:family="paragraph"><style:paragraph-properties fo:text-align="justify"/></style:style>
<style:style style:name="Small" style:family="paragraph"><style:text-properties fo:font-size="10pt"/></style:style>
<style:style style:name="Cols4" style:family="section"><style:section-properties><style:columns fo:column-count="4" fo:column-gap="0.5cm"/></style:section-properties></style:style>
<style:style style:name="Padded" style:family="table-cell"><style:table-cell-properties fo:padding="0.1cm" fo:border="none"/></style:style>
<style:style style:name="Label" style:family="table-column"><style:table-column-properties style:column-width="4cm"/></style:style>
<style:style style:name="Description" style:family="table-column"><style:table-column-properties style:column-width="13cm"/></style:style>
<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/>
<style:header-style><style:header-footer-properties fo:min-height="0.5cm" fo:margin-bottom="0.3cm"/></style:header-style>
<style:footer-style><style:header-footer-properties fo:min-height="0.5cm" fo:margin-top="0.3cm"/></style:footer-style></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1">)" +
           hf + R"(</style:master-page></office:master-styles>
<office:body><office:text>
)" + body + "</office:text></office:body></office:document>\n";
}

// Sentences of real English prose: the terms of the GPL, which every Debian system ships. Only those
// of 8 to 40 words that start with a capital, in the order the licence gives them.
std::vector<std::string> licenceSentences() {
    // A missing file gives empty text and so no sentences, which the test using them asserts
    // against.
    std::string text = readFile("/usr/share/common-licenses/GPL-3");
    // Starts at the terms, leaving out the preamble before them.
    const std::size_t terms = text.find("TERMS AND CONDITIONS");
    text = terms == std::string::npos ? std::string() : text.substr(terms);
    std::vector<std::string> sentences;
    std::string sentence;
    std::size_t words = 0;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        sentence += (sentence.empty() ? "" : " ") + word;
        ++words;
        // A word ending in '.' or ';' ends a sentence.
        if (word.back() != '.' && word.back() != ';') continue;
        // Only sentences of 8 to 40 words that start with a capital are kept; the others are
        // dropped, but the count still restarts.
        if (words >= 8 && words <= 40 && std::isupper(static_cast<unsigned char>(sentence[0])))
            sentences.push_back(sentence);
        sentence.clear();
        words = 0;
    }
    return sentences;
}

std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // The text only ever goes into element content, so &, < and > are all that need escaping.
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    // Splits on any whitespace, so line breaks, blank lines and layout padding do not count, only
    // words and their order.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Length of the longest common subsequence: the words both outputs give in
// the same order.
std::size_t commonInOrder(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Two rows of the usual table suffice: prev holds the row for the words of a seen so far, and
    // cur[0] stays 0.
    std::vector<std::size_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (const auto& x : a) {
        // A match extends the diagonal; otherwise the better of dropping the word from a or from
        // b. For a = {x, y} and b = {y, x} the result is 1.
        for (std::size_t j = 0; j < b.size(); ++j) cur[j + 1] = x == b[j] ? prev[j] + 1 : std::max(prev[j + 1], cur[j]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

TEST_F(PdfTextTest, WordOrderMatchesPdftotextOnOrdinaryDocuments) {
    if (!haveTool("soffice") || !haveTool("pdftotext")) GTEST_SKIP() << "soffice or pdftotext missing";
    WordSource w;
    std::string rows;
    // A table of 15 rows of 4 cells, each cell 1 to 3 words.
    for (int r = 0; r < 15; ++r) {
        rows += "<table:table-row>";
        for (int c = 0; c < 4; ++c)
            rows += "<table:table-cell office:value-type=\"string\"><text:p>" + w.words(w.between(1, 3)) +
                    "</text:p></table:table-cell>";
        rows += "</table:table-row>";
    }
    const std::pair<std::string, std::string> documents[] = {
        {"single", flatOdt(w.paragraphs(12), false)},
        {"columns", flatOdt("<text:p>" + w.words(8) +
                                "</text:p><text:section text:style-name=\"Cols\" "
                                "text:name=\"S1\">" +
                                w.paragraphs(14) + "</text:section>" + w.paragraphs(2),
                            false)},
        {"table", flatOdt(w.paragraphs(2) +
                              "<table:table table:name=\"T1\"><table:table-column "
                              "table:number-columns-repeated=\"4\"/>" +
                              rows + "</table:table>" + w.paragraphs(2),
                          false)},
        {"headers", flatOdt(w.paragraphs(25), true)},
    };
    // A profile in the test's folder keeps soffice away from the user's own settings; one run
    // converts every document.
    std::vector<std::string> args{"soffice",    "-env:UserInstallation=file://" + (dir / "profile").string(),
                                  "--headless", "--convert-to",
                                  "pdf",        "--outdir",
                                  dir.string()};
    for (const auto& [name, xml] : documents) {
        writeFile(dir / (name + ".fodt"), xml);
        args.push_back((dir / (name + ".fodt")).string());
    }
    ASSERT_TRUE(run(args));

    std::size_t common = 0, total = 0;
    for (const auto& [name, xml] : documents) {
        const fs::path in = dir / (name + ".pdf");
        ASSERT_TRUE(fs::exists(in)) << name;
        // pdftotext without -layout gives its own reading order, which the whole-document
        // comparison uses.
        ASSERT_TRUE(run({"pdftotext", "-q", "-enc", "UTF-8", in.string(), (dir / (name + ".ref")).string()}));
        const auto ours = wordsOf(convertText(in, dir / (name + ".txt")));
        const auto theirs = wordsOf(readFile(dir / (name + ".ref")));
        // Both tools must find the same number of words, and at least 95% of them in the same
        // order, per document and over all four.
        EXPECT_EQ(ours.size(), theirs.size()) << name;
        const std::size_t same = commonInOrder(ours, theirs);
        std::printf("%s: %zu of %zu words in the same order\n", name.c_str(), same, theirs.size());
        EXPECT_GE(same, theirs.size() * 95 / 100) << name;
        common += same;
        total += theirs.size();
    }
    EXPECT_GE(common, total * 95 / 100);
}

// ---- Reading order against pdftotext -layout on manuals Debian ships as PDF (TeX and DocBook
// fonts, code listings, tables of contents), each page against the same page.

// A Debian manual unpacked into dir: the path of the PDF, or empty when the package is not installed.
fs::path debianManual(const std::string& shipped, const fs::path& dir) {
    // Returns the shipped path itself when it is not gzip-compressed.
    if (!fs::exists(shipped)) return {};
    const fs::path name = fs::path(shipped).filename();
    if (name.extension() != ".gz") return shipped;
    const fs::path unpacked = dir / name.stem();
    // The paths go in as $0 and $1 rather than into the script text, so the shell does not
    // interpret them.
    if (!run({"sh", "-c", "gunzip -c \"$0\" > \"$1\"", shipped, unpacked.string()})) return {};
    return unpacked;
}

std::string layoutPage(const fs::path& in, const fs::path& dir, int page) {
    // Into the test's own folder: a shipped manual's folder is the system's.
    const std::string out = (dir / (in.filename().string() + ".layout." + std::to_string(page))).string();
    const std::string number = std::to_string(page);
    // One page in physical layout; an empty string when pdftotext fails.
    if (!run({"pdftotext", "-q", "-layout", "-enc", "UTF-8", "-f", number, "-l", number, in.string(), out})) return {};
    return readFile(out);
}

// How many words our text and pdftotext -layout give in the same order, of all of the latter's,
// over the first pages; and the share on the page that reads worst.
struct LayoutOrder {
    std::size_t same = 0, total = 0;
    // 1, so the first page below a full share sets the worst page.
    double worstShare = 1;
    int worstPage = 0;
};
LayoutOrder wordsInLayoutOrder(const fs::path& in, const fs::path& dir, int pages) {
    LayoutOrder order;
    int32_t h = 0;
    // A file that will not open scores 0 of 1 rather than 0 of 0, so it falls below every floor.
    if (OpenPDF(in.c_str(), -1, "", "", &h) != 0) return {0, 1, 0, 0};
    // Compares at most the given number of pages, fewer when the document is shorter.
    const int last = std::min(pages, static_cast<int>(GetNumPages(&h)));
    for (int page = 1; page <= last; ++page) {
        const fs::path out = dir / "page.txt";
        // A page that fails to convert is skipped and adds nothing to either count.
        if (!ConvertPDFToTextFile(page, page, &h, out.c_str())) continue;
        const auto theirs = wordsOf(layoutPage(in, dir, page));
        const std::size_t same = commonInOrder(wordsOf(readFile(out)), theirs);
        order.same += same;
        order.total += theirs.size();
        // A page on which pdftotext finds no words counts as fully in order.
        const double share = theirs.empty() ? 1 : static_cast<double>(same) / static_cast<double>(theirs.size());
        if (share < order.worstShare) {
            order.worstShare = share;
            order.worstPage = page;
        }
    }
    ClosePDF(&h);
    return order;
}

TEST_F(PdfTextTest, OfficeTemplatesReadInLayoutOrder) {
    if (!haveTool("soffice") || !haveTool("pdftotext")) GTEST_SKIP() << "soffice or pdftotext missing";
    // A CV whose table of labels and descriptions has its cells on shared baselines, some
    // descriptions wrapping onto lines of their own, and a résumé whose sidebar beside the main
    // text is read apart from it (pdftotext -layout interleaves the two). Each is saved in the
    // office's formats first: every import lays the page out a little differently.
    const char* const templates[][2] = {{"cv", "personal/CV.ott"}, {"resume", "personal/Resume1page.ott"}};
    const struct {
        const char* document;
        double floor;
    } documents[] = {
        {"cv-odt", 0.95},     {"cv-doc", 0.95},     {"cv-rtf", 0.95},     {"cv-docx", 0.95},
        {"resume-odt", 0.63}, {"resume-doc", 0.53}, {"resume-rtf", 0.54}, {"resume-docx", 0.54},
    };
    const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
    std::vector<std::string> sources;
    for (const auto& [name, path] : templates) {
        sources.push_back((dir / (std::string(name) + ".ott")).string());
        fs::copy_file(fs::path("/usr/lib/libreoffice/share/template/common") / path, sources.back());
    }
    std::vector<std::string> toPdf{"soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", dir.string()};
    // Both templates are saved in each format into a folder of that format's own, then renamed to
    // name-format.format. The PDF run then writes each copy as, for example, cv-odt.pdf, the name
    // the documents table uses.
    for (const std::string format : {"odt", "doc", "rtf", "docx"}) {
        const fs::path out = dir / format;
        std::vector<std::string> args{"soffice", profile,    "--headless", "--convert-to",
                                      format,    "--outdir", out.string()};
        args.insert(args.end(), sources.begin(), sources.end());
        ASSERT_TRUE(run(args)) << format;
        for (const auto& [name, path] : templates) {
            const fs::path saved = dir / (std::string(name) + "-" + format + "." + format);
            fs::rename(out / (std::string(name) + "." + format), saved);
            toPdf.push_back(saved.string());
        }
    }
    ASSERT_TRUE(run(toPdf));
    for (const auto& d : documents) {
        SCOPED_TRACE(d.document);
        const LayoutOrder order = wordsInLayoutOrder(dir / (std::string(d.document) + ".pdf"), dir, 10);
        const double share =
            static_cast<double>(order.same) / static_cast<double>(std::max<std::size_t>(order.total, 1));
        std::printf("%s: %zu of %zu words in layout order (%.3f)\n", d.document, order.same, order.total, share);
        EXPECT_GE(share, d.floor);
    }
}

std::string withoutBlanks(const std::string& text) {
    std::string kept;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r') kept += c;
    return kept;
}

TEST_F(PdfTextTest, ListingLinesStayApartAndDebianManualsReadInLayoutOrder) {
    if (!haveTool("pdftotext") || !haveTool("gunzip")) GTEST_SKIP() << "pdftotext or gunzip missing";
    const fs::path crc = debianManual("/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", dir);
    if (crc.empty()) GTEST_SKIP() << "zlib1g-dev's crc-doc.1.0.pdf.gz is not installed (scripts/install-deps.sh)";

    // Page 15's listing: an asterisk of the symbol font has a box down into the next line. Each
    // line we give stands whole in one line of pdftotext -layout's, which reads the page by rows.
    std::vector<std::string> rows;
    std::istringstream layout(layoutPage(crc, dir, 15));
    for (std::string row; std::getline(layout, row);) rows.push_back(withoutBlanks(row));
    // More than 30 rows on both sides shows that the page does hold the listing this check needs.
    ASSERT_GT(rows.size(), 30u);
    std::istringstream ours(convertText(crc, dir / "crc15.txt", 15, 15));
    std::size_t lines = 0;
    for (std::string line; std::getline(ours, line);) {
        line = withoutBlanks(line);
        if (line.empty()) continue;
        ++lines;
        // A line of ours found in no single layout row would join text from two of them.
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const std::string& row) { return row.find(line) != std::string::npos; }))
            << "a line made of two: " << line;
    }
    EXPECT_GT(lines, 30u);

    // No manual reads worse than it did: the share of pdftotext -layout's words that ours gives in
    // the same order, over each manual's first pages, and on its worst page. Words spaced out letter
    // by letter count as one word in ours and several in theirs, which keeps some below 1; a table
    // whose cells share baselines reads row by row in both.
    const struct {
        const char* shipped;
        int pages;
        double floor;
        double pageFloor;
    } manuals[] = {
        {"/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz", 40, 0.785, 0.54},
        {"/usr/share/doc/nettle-dev/nettle.pdf.gz", 40, 0.93, 0.75},
        {"/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", 40, 0.995, 0.95},
        {"/usr/share/doc/libtasn1-doc/libtasn1.pdf", 40, 0.985, 0.92},
        {"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", 40, 0.995, 0.99},
        {"/usr/share/doc/bzip2/manual.pdf.gz", 40, 0.995, 0.95},
        {"/usr/share/doc/gnucobol3/gnucobol.pdf.gz", 100, 0.985, 0.9},
    };
    for (const auto& manual : manuals) {
        SCOPED_TRACE(manual.shipped);
        const fs::path in = debianManual(manual.shipped, dir);
        // A manual that is not installed is reported and left out rather than failing the test.
        if (in.empty()) {
            std::printf("%s: not installed, not compared\n", manual.shipped);
            continue;
        }
        const LayoutOrder order = wordsInLayoutOrder(in, dir, manual.pages);
        const double share =
            static_cast<double>(order.same) / static_cast<double>(std::max<std::size_t>(order.total, 1));
        std::printf("%s: %zu of %zu words in layout order (%.3f), page %d worst (%.3f)\n", manual.shipped, order.same,
                    order.total, share, order.worstPage, order.worstShare);
        EXPECT_GE(share, manual.floor);
        EXPECT_GE(order.worstShare, manual.pageFloor) << "page " << order.worstPage;
    }
}

TEST_F(PdfTextTest, TablesReadRowByRowWhateverTheirPitchAndTextColumnsColumnByColumn) {
    if (!haveTool("soffice") || !haveTool("pdftotext") || !haveTool("gunzip"))
        GTEST_SKIP() << "soffice, pdftotext or gunzip missing";
    // Labels beside descriptions in padded cells stand farther apart than the lines of a block; so do
    // the rows of a report template's tables, whose header and footer have a line at the right under
    // the lines at the left: each is read with its own header or footer. An agenda's table sets its
    // numbers larger than the topics beside them, on baselines a little lower; a footer's two
    // columns of two lines each are read row by row. Text columns whose lines share baselines are
    // read one column after the other: their words are held to the document's own order, which
    // pdftotext does not always keep where a paragraph goes on in the next column.
    WordSource w;
    std::string labels;
    // 14 rows of a 1- or 2-word label beside a description of 3 to 9 words, in padded cells.
    for (int r = 0; r < 14; ++r)
        labels +=
            "<table:table-row><table:table-cell table:style-name=\"Padded\" office:value-type=\"string\"><text:p>" +
            w.words(w.between(1, 2)) +
            "</text:p></table:table-cell><table:table-cell table:style-name=\"Padded\" "
            "office:value-type=\"string\"><text:p>" +
            w.words(w.between(3, 9)) + "</text:p></table:table-cell></table:table-row>";
    const std::string heading = w.words(8), ragged = w.paragraphs(16, 3, 40), prose = w.paragraphs(16, 30, 90);
    // Paragraphs with no space between them keep both columns' lines on one grid: one-line
    // paragraphs down the left column stand beside the lines of a paragraph that runs on in the
    // right one, each row a short line beside a line of running text.
    std::string shortBesideLong = w.paragraphs(30, 2, 4) + w.paragraphs(4, 60, 90);
    // "<text:p>" is 8 characters; every paragraph takes the style without spacing.
    for (std::size_t at = 0; (at = shortBesideLong.find("<text:p>", at)) != std::string::npos;)
        shortBesideLong.replace(at, 8, "<text:p text:style-name=\"Tight\">");
    // Two-column sections of paragraphs of one or two sentences of real prose, ragged and justified,
    // under a paragraph set across the page; and a form's "label: value" lines, a paragraph, two
    // columns of ragged paragraphs and a paragraph, at 10 pt. A paragraph across the page joins the
    // block of the column under or over it: its lines must not hide that column's wraps, or the
    // column's short lines pass for the labels of a table and both columns are read line by line
    // across.
    const std::vector<std::string> licence = licenceSentences();
    ASSERT_GT(licence.size(), 60u);
    std::size_t nextSentence = 0;
    auto sentences = [&](int count) {
        std::string text;
        // Takes the licence's sentences in turn, going round again at the end, so every document
        // gets fresh ones while there are enough.
        for (int i = 0; i < count; ++i) text += (i ? " " : "") + licence[nextSentence++ % licence.size()];
        return text;
    };
    struct Written {
        std::string xml, text;
        void paragraph(const std::string& style, const std::string& words) {
            // The XML gets the escaped words and text the raw ones, which are what the PDF shows.
            xml += (style.empty() ? "<text:p>" : "<text:p text:style-name=\"" + style + "\">") + xmlEscaped(words) +
                   "</text:p>\n";
            text += " " + words;
        }
    };
    // A two-column section of paragraphs of some 10 to 50 words.
    auto addColumns = [&](Written& doc, const std::string& style, int paragraphs) {
        doc.xml += "<text:section text:style-name=\"Cols\" text:name=\"S1\">";
        for (int i = 0; i < paragraphs; ++i) {
            std::string words = sentences(1);
            // A sentence of fewer than 15 words gets a second one.
            if (wordsOf(words).size() < 15) words += " " + sentences(1);
            doc.paragraph(style, words);
        }
        doc.xml += "</text:section>";
    };
    Written raggedProse, justifiedProse, form;
    // The same layout twice, ragged and justified, each with a heading across the page, then three
    // sentences, then 14 column paragraphs.
    for (auto [doc, style] : {std::pair{&raggedProse, ""}, {&justifiedProse, "Justified"}}) {
        doc->paragraph("", heading);
        doc->paragraph(style, sentences(3));
        addColumns(*doc, style, 14);
    }
    for (const char* line :
         {"Name: Jane Doe", "Date: 12 March 2024", "Reference: AB-1234", "Department: Accounts", "Phone: 555 0100"})
        form.paragraph("Small", line);
    form.paragraph("Small", sentences(4));
    addColumns(form, "Small", 11);
    form.paragraph("Small", sentences(2));
    auto inColumns = [&](const char* style, const std::string& text) {
        return flatOdt("<text:p>" + heading + "</text:p><text:section text:style-name=\"" + style +
                           "\" text:name=\"S1\">" + text + "</text:section>",
                       false);
    };
    auto words = [](const std::string& xml) {
        std::string text;
        for (std::size_t at = 0; at < xml.size(); ++at) {
            // Each tag becomes one blank; with no closing '>' the rest is dropped.
            if (xml[at] == '<') at = xml.find('>', at);
            if (at == std::string::npos) break;
            text += xml[at] == '>' ? ' ' : xml[at];
        }
        return text;
    };
    const struct {
        std::string name, xml;
        std::string text;  // the words in the order they are written, or empty to read them as pdftotext -layout does
    } made[] = {
        {"padded-labels",
         flatOdt("<text:p>Personal details</text:p><table:table table:name=\"T1\">"
                 "<table:table-column table:style-name=\"Label\"/>"
                 "<table:table-column table:style-name=\"Description\"/>" +
                     labels + "</table:table><text:p>" + heading + "</text:p>",
                 false),
         ""},
        {"ragged-columns", inColumns("Cols", ragged), words(heading + " " + ragged)},
        {"prose-columns", inColumns("Cols4", prose), words(heading + " " + prose)},
        {"short-beside-long", inColumns("Cols", shortBesideLong), words(heading + " " + shortBesideLong)},
        {"short-paragraphs-ragged", flatOdt(raggedProse.xml, false), raggedProse.text},
        {"short-paragraphs-justified", flatOdt(justifiedProse.xml, false), justifiedProse.text},
        {"form-then-columns", flatOdt(form.xml, false), form.text},
    };
    const std::string profile = "-env:UserInstallation=file://" + (dir / "profile").string();
    std::vector<std::string> args{"soffice", profile, "--headless", "--convert-to", "pdf", "--outdir", dir.string()};
    for (const auto& m : made) {
        writeFile(dir / (m.name + ".fodt"), m.xml);
        args.push_back((dir / (m.name + ".fodt")).string());
    }
    const fs::path templates = "/usr/lib/libreoffice/share/template/common";
    // Report, agenda and CV templates shipped with LibreOffice, converted in the same soffice run
    // as the documents above.
    for (const auto& [name, path] : {std::pair{"report", "wizard/report/cnt-012.ott"},
                                     {"report-staircase", "wizard/report/cnt-01.ott"},
                                     {"agenda", "wizard/agenda/1simple.ott"},
                                     {"report-footer", "wizard/report/stl-03.ott"},
                                     {"cv", "personal/CV.ott"}}) {
        fs::copy_file(templates / path, dir / (std::string(name) + ".ott"));
        args.push_back((dir / (std::string(name) + ".ott")).string());
    }
    ASSERT_TRUE(run(args));

    const struct {
        std::string document;  // a PDF in the test's folder, or a manual Debian ships
        double floor;
    } cases[] = {
        {"padded-labels", 1.0},           {"report", 1.0},
        {"report-staircase", 0.96},       {"cv", 0.98},
        {"ragged-columns", 1.0},          {"prose-columns", 0.63},
        {"short-beside-long", 1.0},       {"agenda", 0.95},
        {"report-footer", 1.0},           {"/usr/share/doc/nettle-dev/nettle.pdf.gz", 0.939},
        {"short-paragraphs-ragged", 1.0}, {"short-paragraphs-justified", 1.0},
        {"form-then-columns", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // An absolute path is a Debian manual, unpacked first; any other name is a PDF made above.
        const fs::path in = c.document.starts_with("/") ? debianManual(c.document, dir) : dir / (c.document + ".pdf");
        if (in.empty()) {
            std::printf("%s: not installed, not compared\n", c.document.c_str());
            continue;
        }
        LayoutOrder order;
        const auto source =
            std::find_if(std::begin(made), std::end(made), [&](const auto& m) { return m.name == c.document; });
        // A document whose words were written in a known order is scored against that order over
        // all its pages; the others against pdftotext -layout, page by page, over 40 pages.
        if (source != std::end(made) && !source->text.empty()) {
            const auto written = wordsOf(source->text);
            order.same = commonInOrder(wordsOf(convertText(in, dir / "columns.txt")), written);
            order.total = written.size();
        } else {
            order = wordsInLayoutOrder(in, dir, 40);
        }
        const double share =
            static_cast<double>(order.same) / static_cast<double>(std::max<std::size_t>(order.total, 1));
        std::printf("%s: %zu of %zu words in order (%.4f)\n", c.document.c_str(), order.same, order.total, share);
        EXPECT_GE(share, c.floor);
    }
}

// The interface is ZQWPDF_1 alone; the one call the controls add is bound under a version of its
// own, so no host takes it for part of the interface.
TEST(PdftextExports, TheInterfaceHoldsItsFunctionsAndTheFailureCallIsPrivate) {
    // nm -D --defined-only lists the library's defined dynamic symbols with their versions.
    const auto nm = testsupport::RunTool(std::string("nm -D --defined-only '") + ZQWPDF_LIBRARY_FILE + "'");
    ASSERT_EQ(nm.exitCode, 0);
    std::istringstream lines(nm.output);
    std::vector<std::string> interface;
    std::vector<std::string> other;
    for (std::string line; std::getline(lines, line);) {
        // The symbol's name is the last field of nm's line.
        const std::string name = line.substr(line.rfind(' ') + 1);
        // Lines with type A are the version nodes themselves, not functions.
        if (line.find(" A ") != std::string::npos) continue;
        (name.ends_with("@@ZQWPDF_1") ? interface : other).push_back(name);
    }
    EXPECT_EQ(other, std::vector<std::string>{"GetConvertFailure@@ZQWPDF_PRIVATE"});
    // 29 functions: OpenPDF, GetNumPages, the two conversions, ClosePDF, SetPageBreakString and
    // SetErrQuiet, plus the 22 threshold setters.
    EXPECT_EQ(interface.size(), 29u);
    EXPECT_EQ(std::count(interface.begin(), interface.end(), "OpenPDF@@ZQWPDF_1"), 1);
}

}  // namespace
