/*
 * Tests the step that turns PDF pages into image files, mostly through
 * PerformConversionItemPDFtoImageDLL, plus free helpers for page file names, extension masks,
 * SaveImageAs and the worker count. Each fixture test builds a conversion item whose sExtraParams
 * is a caret-separated record. From the tests, its fields are: first the page list, fourth the
 * quality, fifth the resolution, sixth and seventh a size in pixels, and eighth the choice of one
 * multi-page TIFF. Results are checked through the item's code and text, the files left in the
 * output folder, the recording host's panels and ImageMagick's identify. The later tests run the
 * same item with one and with several workers and require identical files, order and progress.
 */
#include "engine/pdf_to_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/imagefile/imagefile.h"
#include "platform/pdfraster/pdfraster.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/engine_host.h"
#include "testsupport/test_support.h"

namespace fs = std::filesystem;
using engine::PdfToImageStep;
using pdfraster_testing::MakePdf;
// Test helpers. Load decodes an image file into a Bitmap. RunText runs a shell command and returns
// what it printed; here it is used with ImageMagick's identify.
const auto& Load = pdfraster_testing::LoadImageFile;
const auto& RunText = pdfraster_testing::CommandOutput;
using platform::imagefile::Bitmap;

namespace {

// The main window as the step sees it: records the panels, lets a test act where pending window
// events run (that is where a person presses "Pause").
using testsupport::RecordingEngineHost;

// pdf_init runs before every test and pdf_done after it, so each test gets its own rasteriser
// setup. Members are built in declaration order: the temporary folder, then the recording host,
// then the step that is handed the host, so host must stay declared before step.
class PdfToImage : public ::testing::Test {
protected:
    void SetUp() override { platform::pdfraster::pdf_init(); }
    void TearDown() override { platform::pdfraster::pdf_done(); }

    // An item converting a new PDF of pages pages (widthPt x heightPt) in the test folder to target.
    jobs::clsConversionOptions Item(int pages, const std::string& target, std::int32_t type, const std::string& options,
                                    double widthPt = 612, double heightPt = 792) {
        // in.pdf is rewritten on every call, so a test that calls Item twice converts the later
        // PDF.
        testsupport::WriteFile(dir / "in.pdf", MakePdf(pages, widthPt, heightPt));
        jobs::clsConversionOptions item;
        item.sOriginalFile = dir / "in.pdf";
        item.sTargetFile = dir / target;
        item.lTargetFileType = type;
        item.sExtraParams = options;
        return item;
    }

    // Names of the files in the output folder "out", sorted.
    std::vector<std::string> OutputNames() const {
        std::vector<std::string> names;
        // Using an error code means a missing "out" folder gives an empty list instead of an
        // exception; tests that expect no output rely on this.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir / "out", ec)) names.push_back(entry.path().filename());
        // Sorting removes any dependence on directory order. With five-digit numbers, name order
        // is page order up to page 99999.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempFolder dir;
    RecordingEngineHost host;
    PdfToImageStep step{host};
};

// The page an image file shows.
int PageShown(const std::string& path) { return pdfraster_testing::PageShown(Load(path).View()); }

// Width and height of the 24-bit bitmap a metafile carries, read from its DIB header.
std::string MetafileBitmapSize(const std::string& path) {
    const std::string bytes = testsupport::ReadFile(path);
    // Slides over every byte offset looking for a 40-byte DIB header with one plane and 24 bits
    // per pixel. The at + 16 bound keeps every read inside the string.
    for (std::size_t at = 0; at + 16 <= bytes.size(); ++at) {
        std::uint32_t size = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint16_t planes = 0;
        std::uint16_t bits = 0;
        std::memcpy(&size, bytes.data() + at, 4);
        std::memcpy(&width, bytes.data() + at + 4, 4);
        std::memcpy(&height, bytes.data() + at + 8, 4);
        std::memcpy(&planes, bytes.data() + at + 12, 2);
        std::memcpy(&bits, bytes.data() + at + 14, 2);
        // A negative height marks a top-down bitmap, hence the absolute value. Requiring a
        // positive width rejects some chance matches.
        if (size == 40 && planes == 1 && bits == 24 && width > 0)
            return std::to_string(width) + " " + std::to_string(std::abs(height));
    }
    // Also the answer for a file shorter than 16 bytes.
    return "no bitmap";
}

TEST(PdfToImageNames, PageFilesAreNamedAfterTheTarget) {
    struct Case {
        const char* target;
        std::int64_t page;
        const char* expected;
    };
    // Page numbers are padded to five digits and widen past that, so 123456 stays whole. The
    // number goes before the last dot of the file name only, so a dot in a folder name ("/out.d")
    // or a name with no extension puts it at the end.
    const Case cases[] = {
        {"/out/Report.png", 1, "/out/Report-00001.png"}, {"/out/Report.png", 123456, "/out/Report-123456.png"},
        {"/out/a.b.jpg", 7, "/out/a.b-00007.jpg"},       {"/out/noext", 2, "/out/noext-00002"},
        {"/out.d/noext", 2, "/out.d/noext-00002"},       {"rel.tif", 3, "rel-00003.tif"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::PageFileName(c.target, c.page), c.expected) << c.target;
}

TEST(PdfToImageNames, ExtensionMasksMatchIgnoringCase) {
    struct Case {
        const char* mask;
        const char* extension;
        bool expected;
    };
    // A mask matches only in the "*.ext" form. "*.*" takes anything, including no extension; "*."
    // takes only no extension; other masks compare the whole extension regardless of case; a bare
    // "jpg" never matches.
    const Case cases[] = {
        {"*.*", "", true},      {"*.*", "jpg", true},   {"*.", "", true},
        {"*.", "jpg", false},   {"*.JPG", "jpg", true}, {"*.jpg", "JPG", true},
        {"*.jp", "jpg", false}, {"*.jpg", "", false},   {"jpg", "jpg", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::bFileMatchesExtension(c.mask, c.extension), c.expected) << c.mask << " " << c.extension;
}

TEST_F(PdfToImage, EveryPageGetsItsOwnNumberedFileAndTheItemKeepsItsTarget) {
    // The test expects all four texts to select every page: "*", empty, blanks only, and "1-3*".
    // Each pass clears "out" first, so the names left belong to that pass alone.
    for (const char* pages : {"*", "", "  ", "1-3*"}) {
        fs::remove_all(dir / "out");
        // Type 1 is JPEG (see the type table test). At 36 dpi a 612 x 792 point page becomes 306 x
        // 396 pixels.
        auto item = Item(3, "out/a.jpg", 1, std::string(pages) + "^0^FALSE^75^36^0^0^0^");
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0) << pages;
        EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00001.jpg", "a-00002.jpg", "a-00003.jpg"})) << pages;
        for (int page = 1; page <= 3; ++page)
            EXPECT_EQ(PageShown(dir / "out/a-0000" + std::to_string(page) + ".jpg"), page);
        // The item keeps the target it was given, not the name of the last page file written.
        EXPECT_EQ(item.sTargetFile, dir / "out/a.jpg");
        // A zero handle after the call shows the document was closed.
        EXPECT_EQ(step.lPDFHandle(), 0);
    }
}

// No file the step writes replaces one it reads: the PDF, or the document the PDF was made from.
// An input named as a page the list asks for is refused before any page is written; one that is
// a page's file by another name (a second name) when that page comes. A list leaving that page
// out writes its pages.
TEST_F(PdfToImage, NoPageIsWrittenOverTheFilesTheStepReads) {
    struct Case {
        const char* what;
        const char* pdf;         // below the test folder
        const char* document;    // the file the PDF was made from, or ""
        const char* secondName;  // a second name of the document, or ""
        const char* target;
        std::int32_t type;
        const char* pages;
        std::int32_t result;
        std::vector<std::string> names;  // in "out" afterwards
    };
    // The names are what "out" holds afterwards. In the refused cases only the input itself is
    // there. The "out/./x.docx" target still makes the document page 2's name. In the second-name
    // case, pages 1 and 2 are written and x-00003.png is the untouched link.
    const Case cases[] = {
        {"the PDF named as the first page", "out/x-00001.pdf", "", "", "out/x.pdf", 8, "1-2", -6, {"x-00001.pdf"}},
        {"the document named as a later page",
         "in.pdf",
         "out/x-00002.docx",
         "",
         "out/./x.docx",
         8,
         "*",
         -6,
         {"x-00002.docx"}},
        {"a second name of the document as a page",
         "in.pdf",
         "doc.docx",
         "out/x-00003.png",
         "out/x.png",
         8,
         "*",
         -6,
         {"x-00001.png", "x-00002.png", "x-00003.png"}},
        {"one TIFF named as the document", "in.pdf", "out/one.tif", "", "out/one.tif", 3, "*", -6, {"one.tif"}},
        {"a list leaving the input's page out",
         "out/x-00003.pdf",
         "",
         "",
         "out/x.pdf",
         8,
         "1-2",
         0,
         {"x-00001.pdf", "x-00002.pdf", "x-00003.pdf"}},
    };
    const std::string pdf = MakePdf(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        testsupport::WriteFile(dir / c.pdf, pdf);
        const std::string document = *c.document ? dir / c.document : std::string();
        if (!document.empty()) testsupport::WriteFile(document, "the document");
        // The hard link shows the document's contents under another path, so its name alone does
        // not reveal that it is the same file.
        if (*c.secondName) fs::create_hard_link(document, dir / c.secondName);
        jobs::clsConversionOptions item;
        item.sOriginalFile = dir / c.pdf;
        item.sTargetFile = dir / c.target;
        item.lTargetFileType = c.type;
        // The eighth field is 1 only for the TIFF case, which makes one file of all pages; the
        // other cases write a file per page.
        item.sExtraParams = std::string(c.pages) + "^0^FALSE^75^36^0^0^" + (c.type == 3 ? "1" : "0") + "^";
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item, document), c.result);
        if (c.result != 0) {
            EXPECT_EQ(item.sErr, "Source and output File are the same.");
        }
        EXPECT_EQ(OutputNames(), c.names);
        // The PDF must be byte-identical afterwards in every case, the successful one included.
        EXPECT_TRUE(testsupport::ReadFile(dir / c.pdf) == pdf);
        if (!document.empty()) {
            EXPECT_EQ(testsupport::ReadFile(document), "the document");
        }
    }
}

TEST_F(PdfToImage, OnePageListWritesExactlyTheTarget) {
    // The list "2" selects one page, so the file takes the target name unchanged instead of a
    // numbered one.
    auto item = Item(3, "out/a.jpg", 1, "2^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(PageShown(dir / "out/a.jpg"), 2);

    // A one-page PDF with "*" is a list of one as well; the item's own record "1" sets no option.
    fs::remove_all(dir / "out");
    // With only "1" as the record, the expected width of 1275 pixels is 612 points at 150 dpi (612
    // x 150 / 72).
    auto single = Item(1, "out/b.png", 8, "1");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(single), 0);
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"b.png"});
    EXPECT_EQ(RunText("identify -format '%m %w' '" + dir / "out/b.png" + "'"), "PNG 1275");
}

TEST_F(PdfToImage, ARangeListWritesItsPagesAndCountsPositionsInThePanel) {
    auto item = Item(10, "out/a.png", 8, "4,7-9^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00004.png", "a-00007.png", "a-00008.png", "a-00009.png"}));
    EXPECT_EQ(PageShown(dir / "out/a-00008.png"), 8);
    // Progress texts start with "[" and count positions in the list, not page numbers: pages 4, 7,
    // 8 and 9 show as [1] to [4], each followed by the input path.
    std::vector<std::string> progress;
    for (const std::string& text : host.Panel(engine::StatusPanelCurrentFile))
        if (!text.empty() && text[0] == '[') progress.push_back(text);
    const std::string input = dir / "in.pdf";
    EXPECT_EQ(progress, (std::vector<std::string>{"[1] " + input, "[2] " + input, "[3] " + input, "[4] " + input}));
    // The elapsed panel gets one entry per page written, and the last entry contains a decimal
    // point.
    const auto elapsed = host.Panel(engine::StatusPanelElapsed);
    ASSERT_EQ(elapsed.size(), 4u);
    EXPECT_NE(elapsed.back().find('.'), std::string::npos);
}

TEST_F(PdfToImage, PagesPastTheEndStopTheLoopWithoutAnError) {
    // Pages 6 to 12 do not exist in a five-page PDF. The step stops there, counts no failure and
    // leaves sErr empty.
    auto item = Item(5, "out/a.bmp", 2, "3-12^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(item.sErr, "");
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00003.bmp", "a-00004.bmp", "a-00005.bmp"}));
    EXPECT_EQ(host.Panel(engine::StatusPanelElapsed).size(), 3u);
}

// A page list that names no page of the document writes nothing, and the file fails naming the
// list, so its row never reads as converted; pages left alone because they exist are no failure.
TEST_F(PdfToImage, APageListNamingNoPageOfTheDocumentFailsTheFile) {
    // Each case starts with a.jpg holding "kept", against a five-page PDF. "abc", "7-9", "9-7" and
    // "6" select nothing and fail, naming kNoPageToConvert and the list. "5" is one page and
    // overwrites a.jpg. "2" with skipping on leaves a.jpg because it exists, and that counts as
    // success.
    const struct {
        const char* pages;
        bool skipExisting;
        bool fails;
    } cases[] = {
        {"abc", false, true}, {"7-9", false, true}, {"9-7", false, true},
        {"6", false, true},   {"5", false, false},  {"2", true, false},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        testsupport::WriteFile(dir / "out/a.jpg", "kept");
        step.bSkipProcessedFiles = c.skipExisting;
        auto item = Item(5, "out/a.jpg", 1, std::string(c.pages) + "^0^FALSE^75^36^0^0^0^");
        const std::int32_t result = step.PerformConversionItemPDFtoImageDLL(item);
        if (c.fails) {
            EXPECT_EQ(result, engine::PdfPageCannotSaveOutput) << c.pages;
            EXPECT_EQ(item.sErr,
                      std::string("Unable to save output file. ") + engine::kNoPageToConvert + ": " + c.pages);
        } else {
            EXPECT_EQ(result, 0) << c.pages;
            EXPECT_EQ(item.sErr, "") << c.pages;
        }
        // The file changes exactly when the case succeeds and skipping is off.
        EXPECT_EQ(testsupport::ReadFile(dir / "out/a.jpg") != "kept", !c.fails && !c.skipExisting) << c.pages;
    }
    // Restores the flag the cases changed.
    step.bSkipProcessedFiles = false;
}

TEST_F(PdfToImage, OneTiffHoldsThePagesItsTextSelects) {
    struct Case {
        const char* pages;
        const char* expectedSizes;  // one line per page
        int firstPage;
    };
    // At 18 dpi, 612 x 18 / 72 = 153 and 792 x 18 / 72 = 198. Each line of identify output is one
    // page of the TIFF.
    const char* six = "153 198\n153 198\n153 198\n153 198\n153 198\n153 198\n";
    // In one-TIFF mode the test expects a single number or a single range in either order to
    // select pages. Text with a comma, a second dash, a letter before the dash, blanks or "*"
    // takes all six. firstPage is the page the file shows first.
    const Case cases[] = {
        {"5-2", "153 198\n153 198\n153 198\n153 198\n", 2},
        {"1,3", six, 1},
        {"2-3-4", six, 1},
        {"x-3", six, 1},
        {" ", six, 1},
        {"*", six, 1},
        {" 4 ", "153 198\n", 4},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "out");
        auto item = Item(6, "out/all.tif", 3, std::string(c.pages) + "^0^FALSE^75^18^0^0^1^");
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0) << c.pages;
        EXPECT_EQ(OutputNames(), std::vector<std::string>{"all.tif"}) << c.pages;
        EXPECT_EQ(RunText("identify -format '%w %h\\n' '" + dir / "out/all.tif" + "'"), c.expectedSizes) << c.pages;
        EXPECT_EQ(PageShown(dir / "out/all.tif"), c.firstPage) << c.pages;
    }

    // Letters alone select no page: the item fails instead of writing something nobody asked for.
    fs::remove_all(dir / "out");
    auto letters = Item(6, "out/all.tif", 3, "abc^0^FALSE^75^18^0^0^1^");
    // Unlike the per-page mode, this failure's text does not name the list.
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(letters), engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(letters.sErr, "Unable to save output file.");
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(PdfToImage, TiffPerPageWritesOneFilePerPage) {
    auto item = Item(2, "out/p.tif", 3, "*^0^FALSE^75^18^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"p-00001.tif", "p-00002.tif"}));
    EXPECT_EQ(PageShown(dir / "out/p-00002.tif"), 2);
}

TEST_F(PdfToImage, ResolutionIsClampedAndAHugeRasterFailsItsPage) {
    // A page of 7.2 x 7.2 points is a tenth of an inch: the width in pixels is a tenth of the dpi.
    struct Case {
        std::int32_t resolution;
        const char* expected;
    };
    // On a 7.2-point page a pixel count is a tenth of the dpi. 0 gives 15 pixels, the size at 150
    // dpi; 50 gives 5; 9999 gives 999.9, which becomes 1000; 10000 and 20000 both give 100, the
    // size at 1000 dpi.
    const Case cases[] = {{0, "15 15"}, {50, "5 5"}, {9999, "1000 1000"}, {10000, "100 100"}, {20000, "100 100"}};
    for (const Case& c : cases) {
        fs::remove_all(dir / "out");
        auto item = Item(1, "out/r.bmp", 2, "*^0^FALSE^75^" + std::to_string(c.resolution) + "^0^0^0^", 7.2, 7.2);
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0) << c.resolution;
        EXPECT_EQ(RunText("identify -format '%w %h' '" + dir / "out/r.bmp" + "'"), c.expected) << c.resolution;
    }

    // 9999 dpi stays 9999: on a letter page that is about 9 gigapixels, refused as the page's failure.
    fs::remove_all(dir / "out");
    // Two letter pages at 9999 dpi come to about 85000 x 110000 pixels. The failure comes at page
    // 1, so page 2 is never tried and nothing is written.
    auto huge = Item(2, "out/h.jpg", 1, "*^0^FALSE^75^9999^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(huge), engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(
        huge.sErr,
        "The page is too large at this resolution. Page 1: 9999 dpi. The largest resolution that fits: 1694 dpi.");
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(PdfToImage, APageTooLargeToRenderSaysWhichAndWhatFits) {
    struct Case {
        const char* what;
        std::int32_t type;
        const char* options;
        const char* text;
    };
    // A page of 200 x 200 inches: at 1000 dpi that is 4 * 10^10 pixels, at 81 dpi it still fits.
    const Case cases[] = {
        {"page by page", 8, "2^0^FALSE^75^1000^0^0^0^",
         "The page is too large at this resolution. Page 2: 1000 dpi. The largest resolution that fits: 81 dpi."},
        {"one TIFF", 3, "*^0^FALSE^75^1000^0^0^1^",
         "The page is too large at this resolution. Page 1: 1000 dpi. The largest resolution that fits: 81 dpi."},
        {"a size in pixels", 1, "*^0^FALSE^75^100^40000^25000^0^",
         "The page is too large at this size. Page 1: 40000 x 25000 pixels."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "out");
        // 14400 points on each side with type codes 8, 3 and 1; the target name "big.img" does not
        // decide the format.
        auto item = Item(2, "out/big.img", c.type, c.options, 14400, 14400);
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
        EXPECT_EQ(item.sErr, c.text);
        EXPECT_TRUE(OutputNames().empty());
    }
}

TEST_F(PdfToImage, QualityIsClampedAndReachesEveryEncoderThatUsesOne) {
    // Equal settings give byte-equal files, so equal sizes show which quality was used.
    auto sizeAt = [&](std::int32_t type, const std::string& name, const std::string& quality) {
        // 144 points at 72 dpi renders 144 x 144 pixels; the fourth field carries the quality.
        auto item = Item(1, "out/" + name, type, "*^0^FALSE^" + quality + "^72^0^0^0^", 144, 144);
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0) << name;
        return fs::file_size(dir / ("out/" + name));
    };
    // Type 1 is JPEG and type 6 is JPEG 2000. The test expects 0, 101 and "x" to give the same
    // file as 100, while 1 gives a smaller one.
    for (const auto& [type, ext] : {std::pair{1, "jpg"}, std::pair{6, "j2k"}}) {
        const auto q100 = sizeAt(type, std::string("q100.") + ext, "100");
        EXPECT_EQ(sizeAt(type, std::string("q0.") + ext, "0"), q100) << ext;
        EXPECT_EQ(sizeAt(type, std::string("q101.") + ext, "101"), q100) << ext;
        EXPECT_EQ(sizeAt(type, std::string("qx.") + ext, "x"), q100) << ext;
        const auto q1 = sizeAt(type, std::string("q1.") + ext, "1");
        EXPECT_LT(q1, q100) << ext;
        // The options dialog's quality on the control does not override the item's.
        step.ImageFile1().SetQuality(100);
        EXPECT_EQ(sizeAt(type, std::string("q1again.") + ext, "1"), q1) << ext;
    }
}

TEST_F(PdfToImage, AnUnknownTypeLeavesTheFirstPageAsBmpAndFails) {
    // Type 12 lies past the known types 1 to 11. Page 1 is rasterised to BMP under its page name,
    // the re-encode fails and the step stops, so pages 2 and 3 are never written.
    auto item = Item(3, "out/a.xyz", 12, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveImage);
    EXPECT_EQ(item.sErr, "Unable to save image. Try a lower resolution.");
    EXPECT_EQ(OutputNames(), std::vector<std::string>{"a-00001.xyz"});
    // The "bmp:" prefix makes identify read the .xyz file as BMP. 306 x 396 is the letter page at
    // 36 dpi.
    EXPECT_EQ(RunText("identify -format '%m %w %h' 'bmp:" + dir / "out/a-00001.xyz" + "'"), "BMP3 306 396");
    EXPECT_EQ(item.sTargetFile, dir / "out/a.xyz");
    EXPECT_EQ(step.lPDFHandle(), 0);
}

TEST_F(PdfToImage, AFailedReencodeLeavesTheBmpUnderThePageName) {
    // GIF holds at most 65535 pixels a side; a 70000-pixel-wide page fits the raster budget.
    auto item = Item(1, "out/wide.gif", 4, "*^0^FALSE^75^72^70000^10^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveImage);
    EXPECT_EQ(item.sErr, "Unable to save image. Try a lower resolution.");
    // ImageMagick's policy refuses images this wide, so our own reader checks it (a BMP by content).
    const std::string kept = testsupport::ReadFile(dir / "out/wide.gif");
    // "BM" is the two-byte signature a BMP file starts with.
    EXPECT_EQ(kept.substr(0, 2), "BM");
    const Bitmap image = Load(dir / "out/wide.gif");
    EXPECT_EQ(image.width, 70000);
    EXPECT_EQ(image.height, 10);
}

TEST_F(PdfToImage, ExistingPageFilesAreSkippedButCounted) {
    // With skipping on, page 2's file holding "kept" is left as it is, yet still counted: the
    // progress shows [1], [2] and [3].
    step.bSkipProcessedFiles = true;
    testsupport::WriteFile(dir / "out/a-00002.jpg", "kept");
    auto item = Item(3, "out/a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "out/a-00002.jpg"), "kept");
    EXPECT_EQ(PageShown(dir / "out/a-00003.jpg"), 3);
    std::vector<std::string> progress;
    for (const std::string& text : host.Panel(engine::StatusPanelCurrentFile))
        if (!text.empty() && text[0] == '[') progress.push_back(text.substr(0, 3));
    EXPECT_EQ(progress, (std::vector<std::string>{"[1]", "[2]", "[3]"}));

    // The same for the one multi-page TIFF: an existing target ends the step as a success.
    testsupport::WriteFile(dir / "out/all.tif", "kept");
    auto tiff = Item(3, "out/all.tif", 3, "*^0^FALSE^75^36^0^0^1^");
    // A TIFF that already exists is left whole and the result is 0.
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(tiff), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "out/all.tif"), "kept");
}

TEST_F(PdfToImage, PauseFinishesThePageClosesTheDocumentAndStillCleansUp) {
    // The rasteriser's scratch folder. The test expects a file created there during the run with
    // no extension (5150) to be removed at the end. A file that was there before the step (4242)
    // stays, and so does one with an extension (5151.tmp).
    const std::string temp = platform::pdfraster::TemporaryFolder();
    ASSERT_FALSE(temp.empty());
    testsupport::WriteFile(temp + "/4242", "there before the step");
    // Runs where the step lets pending window events through. After the pause the step finishes
    // the page in hand and stops, leaving pages 1 to 3.
    host.onPendingEvents = [&] {
        // The rasteriser leaves a scratch file while page 2 is in progress...
        if (fs::exists(dir / "out/a-00002.jpg") && !fs::exists(temp + "/5150")) {
            testsupport::WriteFile(temp + "/5150", "left behind");
            testsupport::WriteFile(temp + "/5151.tmp", "has an extension");
        }
        // ... and the person presses "Pause" while page 3 is written.
        if (fs::exists(dir / "out/a-00003.jpg")) host.SetRunning(false);
    };
    auto item = Item(10, "out/a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    // A pause is not an error, so the result stays 0.
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00001.jpg", "a-00002.jpg", "a-00003.jpg"}));
    EXPECT_EQ(step.lPDFHandle(), 0);
    EXPECT_EQ(item.sTargetFile, dir / "out/a.jpg");
    EXPECT_TRUE(fs::exists(temp + "/4242"));
    EXPECT_FALSE(fs::exists(temp + "/5150"));
    EXPECT_TRUE(fs::exists(temp + "/5151.tmp"));
}

TEST_F(PdfToImage, InputsThatCannotBeOpenedFailWithTheirText) {
    testsupport::WriteFile(dir / "plain.pdf", MakePdf(2));
    ASSERT_TRUE(pdfraster_testing::EncryptPdf(dir / "plain.pdf", dir / "locked.pdf", "user", "owner"));
    testsupport::WriteFile(dir / "empty.pdf", "");
    testsupport::WriteFile(dir / "text.pdf", "this is not a PDF at all\n");
    // An empty page tree (Count 0) is reported the same way as a file that cannot be opened.
    testsupport::WriteFile(dir / "nopages.pdf",
                           "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                           "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                           "trailer << /Root 1 0 R >>\n%%EOF\n");
    const std::string temp = platform::pdfraster::TemporaryFolder();
    // An empty file made in the scratch folder before the step must survive the failed opens.
    testsupport::WriteFile(temp + "/777", "");
    // missing.pdf is never written, so it covers an input that does not exist.
    for (const char* input : {"missing.pdf", "empty.pdf", "text.pdf", "locked.pdf", "nopages.pdf"}) {
        jobs::clsConversionOptions item;
        item.sOriginalFile = dir / input;
        item.sTargetFile = dir / "out/a.jpg";
        item.lTargetFileType = 1;
        item.sExtraParams = "*^0^FALSE^75^36^0^0^0^";
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotOpenInput) << input;
        // A locked PDF says why.
        EXPECT_EQ(item.sErr, std::string("Unable to open the input file.") +
                                 (input == std::string("locked.pdf") ? " The PDF needs a password to be opened." : ""))
            << input;
        // The handle is back at zero after each failure, as after a success.
        EXPECT_EQ(step.lPDFHandle(), 0);
    }
    EXPECT_TRUE(OutputNames().empty());
    EXPECT_TRUE(fs::exists(temp + "/777"));
}

// An input the file layer refuses says so, in words: its folder swapped for another since the
// listing found it, or the file itself swapped for a link.
TEST_F(PdfToImage, AnInputTheFileLayerRefusesSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> swap;
        const char* cause;
    };
    // The input sits in its own folder so that the folder itself can be swapped.
    const std::string input = dir / "in/a.pdf";
    const Case cases[] = {
        {"folder swapped",
         [&] {
             // The recorded folder moves aside and a new one with the same name gets a fresh PDF.
             // The path is the same, but the folder is another.
             fs::rename(dir / "in", dir / "aside");
             testsupport::WriteFile(input, MakePdf(1));
         },
         "refused: another file or folder was put in its place after it was found."},
        {"file swapped for a link",
         [&] {
             // The recorded file is replaced by a symbolic link to another PDF.
             testsupport::WriteFile(dir / "other.pdf", MakePdf(1));
             fs::remove(input);
             fs::create_symlink(dir / "other.pdf", input);
         },
         "refused: a link where a file or folder was expected (not followed)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "in");
        fs::remove_all(dir / "aside");
        testsupport::WriteFile(input, MakePdf(1));
        const platform::fileio::ListedFileRecord run;
        struct stat folder {};
        struct stat file {};
        // The folder and file status as found are handed to RecordListedFile. The swap afterwards
        // must make them differ from what the step then opens.
        ASSERT_EQ(::stat((dir / "in").c_str(), &folder), 0);
        ASSERT_EQ(::stat(input.c_str(), &file), 0);
        platform::fileio::RecordListedFile(input, folder, file, false);
        // The swap comes after the record and before the step opens the input.
        c.swap();
        jobs::clsConversionOptions item;
        item.sOriginalFile = input;
        item.sTargetFile = dir / "out/a.jpg";
        item.lTargetFileType = 1;
        item.sExtraParams = "*^0^FALSE^75^36^0^0^0^";
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotOpenInput);
        EXPECT_EQ(item.sErr, std::string("Unable to open the input file. ") + c.cause);
    }
}

// An image the file layer refuses to write (its output folder swapped for another between the
// check and the open) is no matter of resolution: the text says it was refused, and why. The page
// is kept as a BMP under its name, as after any failed encoding. One page, so the encoder writes
// the page itself.
TEST_F(PdfToImage, ARefusedImageIsToldAsRefusedNotAsAResolutionProblem) {
    fs::create_directories(dir / "out");
    auto item = Item(1, "out/a.emf", 5, "*^0^FALSE^75^36^0^0^0^");
    bool swapped = false;
    // The hook is called with each folder the file layer traces. On the first call for "out", it
    // moves that folder aside and makes a new empty one in its place.
    platform::fileio::SetFolderTracedHook([&](const std::string& folder) {
        if (folder != dir / "out" || swapped) return;
        swapped = true;
        fs::rename(dir / "out", dir / "aside");
        fs::create_directories(dir / "out");
    });
    const std::int32_t result = step.PerformConversionItemPDFtoImageDLL(item);
    // The hook is cleared before any check, so a failing expectation cannot leave it set for later
    // tests.
    platform::fileio::SetFolderTracedHook({});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(result, engine::PdfPageCannotSaveImage);
    EXPECT_EQ(item.sErr,
              "Unable to save image. refused: another file or folder was put in its place after it was found.");
    // The page kept under the metafile's name is checked by its BMP signature.
    EXPECT_EQ(testsupport::ReadFile(dir / "out/a.emf").substr(0, 2), "BM");
}

TEST_F(PdfToImage, DamagedInputsFailWithATextOrConvertWhatIsLeft) {
    const std::string pdf = MakePdf(4);
    // Cuts the four-page PDF to half its size, to all but the last 40 bytes, and to a fifth. Each
    // cut must convert or fail with an open or save code, and sErr must be empty exactly when the
    // result is 0.
    for (std::size_t keep : {pdf.size() / 2, pdf.size() - 40, pdf.size() / 5}) {
        fs::remove_all(dir / "out");
        testsupport::WriteFile(dir / "cut.pdf", pdf.substr(0, keep));
        jobs::clsConversionOptions item;
        item.sOriginalFile = dir / "cut.pdf";
        item.sTargetFile = dir / "out/a.png";
        item.lTargetFileType = 8;
        item.sExtraParams = "*^0^FALSE^75^36^0^0^0^";
        const std::int32_t result = step.PerformConversionItemPDFtoImageDLL(item);
        EXPECT_TRUE(result == 0 || result == engine::PdfPageCannotOpenInput ||
                    result == engine::PdfPageCannotSaveOutput)
            << keep << ": " << result;
        EXPECT_EQ(item.sErr.empty(), result == 0) << keep;
        if (result == 0) {
            EXPECT_FALSE(OutputNames().empty()) << keep;
        }
    }
}

TEST_F(PdfToImage, AClaimedPageCountFarPastTheFileStopsAtTheFirstMissingPage) {
    // A default item selects every page; this page tree claims two billion of them.
    testsupport::WriteFile(dir / "claims.pdf", MakePdf(3, 612, 792, 2000000000));
    jobs::clsConversionOptions item;
    item.sOriginalFile = dir / "claims.pdf";
    item.sTargetFile = dir / "out/a.bmp";
    item.lTargetFileType = 2;
    item.sExtraParams = "*^0^FALSE^75^18^0^0^0^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
    // Only three page objects exist, so page 4 is the first page whose read fails. The error names
    // it, and the three real pages are kept.
    EXPECT_EQ(item.sErr, "Unable to save output file. Page that could not be read: 4");
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00001.bmp", "a-00002.bmp", "a-00003.bmp"}));
    EXPECT_EQ(PageShown(dir / "out/a-00003.bmp"), 3);

    // The multi-page TIFF of all pages fails as fast, and writes nothing.
    fs::remove_all(dir / "out");
    item.sTargetFile = dir / "out/all.tif";
    item.lTargetFileType = 3;
    // All pages in one TIFF: the failure at page 4 leaves no partial file.
    item.sExtraParams = "*^0^FALSE^75^18^0^0^1^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(item.sErr, "Unable to save output file. Page that could not be read: 4");
    EXPECT_TRUE(OutputNames().empty());
}

TEST_F(PdfToImage, PagesThatLostContentToDamageFailAloneAndTheItemNamesThem) {
    // Ten pages cut off before page 8's content: MuPDF repairs the file and would draw pages 8 to 10
    // blank.
    testsupport::WriteFile(dir / "cut.pdf", pdfraster_testing::TruncatedPdf(10, 8));
    jobs::clsConversionOptions item;
    item.sOriginalFile = dir / "cut.pdf";
    item.sTargetFile = dir / "out/a.png";
    item.lTargetFileType = 8;
    item.sExtraParams = "*^0^FALSE^75^18^0^0^0^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
    // Failed pages are listed together in page order, with the plural wording for more than one.
    EXPECT_EQ(item.sErr, "Unable to save output file. Pages that could not be read: 8, 9, 10");
    const std::vector<std::string> written = OutputNames();
    // written is sorted, so its n-th name belongs to page n.
    ASSERT_EQ(written.size(), 7u);
    for (int page = 1; page <= 7; ++page) EXPECT_EQ(PageShown(dir / ("out/" + written[page - 1])), page);

    // Pages around a damaged one are still written; the single-file TIFF holding it is not.
    fs::remove_all(dir / "out");
    item.sTargetFile = dir / "out/a.jpg";
    item.lTargetFileType = 1;
    // Pages 6 and 7 are written and page 8 fails alone, with the singular wording.
    item.sExtraParams = "6-8^0^FALSE^75^18^0^0^0^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(item.sErr, "Unable to save output file. Page that could not be read: 8");
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00006.jpg", "a-00007.jpg"}));
    fs::remove_all(dir / "out");
    item.sTargetFile = dir / "out/a.tif";
    item.lTargetFileType = 3;
    // The TIFF of pages 6 to 9 holds page 8, so the whole file is left unwritten.
    item.sExtraParams = "6-9^0^FALSE^75^18^0^0^1^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(item.sErr, "Unable to save output file. Page that could not be read: 8");
    EXPECT_TRUE(OutputNames().empty());

    // A repair that loses nothing converts as usual.
    fs::remove_all(dir / "out");
    // A wrong xref offset forces a repair that keeps every page, so the result is 0 with three
    // files.
    testsupport::WriteFile(dir / "offset.pdf", pdfraster_testing::WithWrongXrefOffset(MakePdf(3)));
    item.sOriginalFile = dir / "offset.pdf";
    item.sTargetFile = dir / "out/a.png";
    item.lTargetFileType = 8;
    item.sExtraParams = "*^0^FALSE^75^18^0^0^0^";
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(item.sErr, "");
    EXPECT_EQ(OutputNames(), (std::vector<std::string>{"a-00001.png", "a-00002.png", "a-00003.png"}));
}

TEST_F(PdfToImage, ATiffRangePastTheEndTakesThePagesThatExist) {
    // As page by page: the pages that exist are written, and a range wholly past the end writes
    // nothing and fails the file, naming the list.
    struct Case {
        const char* pages;
        const char* expectedSizes;  // one line per page, "" for no file
        int firstPage;
    };
    // On ten pages, a range that runs past the end, or is reversed, keeps the pages that exist (9
    // and 10). A range or a page wholly past the end fails with kNoPageToConvert and the list, as
    // in the per-page mode.
    const Case cases[] = {
        {"9-12", "153 198\n153 198\n", 9},
        {"12-9", "153 198\n153 198\n", 9},
        {"10-10", "153 198\n", 10},
        {"11-12", "", 0},
        {"11", "", 0},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "out");
        auto item = Item(10, "out/all.tif", 3, std::string(c.pages) + "^0^FALSE^75^18^0^0^1^");
        const std::int32_t result = step.PerformConversionItemPDFtoImageDLL(item);
        // A firstPage of 0 marks the failing cases.
        if (c.firstPage == 0) {
            EXPECT_EQ(result, engine::PdfPageCannotSaveOutput) << c.pages;
            EXPECT_EQ(item.sErr,
                      std::string("Unable to save output file. ") + engine::kNoPageToConvert + ": " + c.pages);
            EXPECT_TRUE(OutputNames().empty()) << c.pages;
            continue;
        }
        EXPECT_EQ(result, 0) << c.pages;
        EXPECT_EQ(item.sErr, "") << c.pages;
        EXPECT_EQ(RunText("identify -format '%w %h\\n' '" + dir / "out/all.tif" + "'"), c.expectedSizes) << c.pages;
        EXPECT_EQ(PageShown(dir / "out/all.tif"), c.firstPage) << c.pages;
    }
}

TEST_F(PdfToImage, AnOutputFolderThatCannotBeMadeFailsFirst) {
    testsupport::WriteFile(dir / "file", "x");
    // A plain file stands where a folder of the target path must be, so the folder cannot be made.
    auto item = Item(1, "file/sub/a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), engine::PdfPageOutputFolderMissing);
    EXPECT_EQ(item.sErr, "Output folder does not exist");

    // Missing folders on the way to the target are created.
    auto created = Item(1, "new/deeper/a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(created), 0);
    EXPECT_TRUE(fs::exists(dir / "new/deeper/a.jpg"));
}

TEST_F(PdfToImage, EveryImageTypeDecodesAtThePageSize) {
    struct Case {
        std::int32_t type;
        const char* name;
        const char* format;  // as identify names it; "" for the metafiles it cannot read
    };
    // Type codes 1 to 11 with their formats. The two metafiles are checked through the 24-bit
    // bitmap they carry, since identify does not read them.
    const Case cases[] = {
        {1, "p.jpg", "JPEG"}, {2, "p.bmp", "BMP3"}, {3, "p.tif", "TIFF"}, {4, "p.gif", "GIF"},
        {5, "p.emf", ""},     {6, "p.j2k", "J2K"},  {7, "p.pcx", "PCX"},  {8, "p.png", "PNG"},
        {9, "p.ras", "SUN"},  {10, "p.tga", "TGA"}, {11, "p.wmf", ""},
    };
    for (const Case& c : cases) {
        // Page 2 alone is selected, so each file takes its target name. Every format must show 306
        // x 396, the letter page at 36 dpi.
        auto item = Item(2, std::string("out/") + c.name, c.type, "2^0^FALSE^75^36^0^0^0^");
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0) << c.name;
        const std::string path = dir / (std::string("out/") + c.name);
        if (*c.format != '\0') {
            EXPECT_EQ(RunText("identify -format '%m %w %h' '" + path + "'"), std::string(c.format) + " 306 396")
                << c.name;
        } else {
            EXPECT_EQ(MetafileBitmapSize(path), "306 396") << c.name;
        }
    }
}

TEST_F(PdfToImage, SaveImageAsReportsTheTypeAndTheEncoder) {
    // A 4 x 4 image at three bytes a pixel, so each row is 12 bytes: the stride passed in the
    // view.
    const std::vector<std::uint8_t> pixels(4 * 4 * 3, 200);
    const platform::imagefile::BitmapView image{pixels.data(), 4, 4, 12, 72, 72};
    jobs::clsConversionOptions item;
    // 0, 12 and -1 lie outside the types 1 to 11 and are refused before any file is made.
    for (std::int32_t type : {0, 12, -1}) {
        EXPECT_FALSE(engine::SaveImageAs(item, type, dir / "x.img", image, step.ImageFile1()));
        EXPECT_EQ(item.lErr, engine::PdfPageInvalidOutputType);
        EXPECT_EQ(item.sErr, "Invalid output file type");
    }
    EXPECT_FALSE(fs::exists(dir / "x.img"));
    // A plain file as the parent folder makes the write fail, which is reported as
    // PdfPageCannotConvert.
    testsupport::WriteFile(dir / "file", "x");
    EXPECT_FALSE(engine::SaveImageAs(item, 8, dir / "file/x.png", image, step.ImageFile1()));
    EXPECT_EQ(item.lErr, engine::PdfPageCannotConvert);
    EXPECT_EQ(item.sErr, "Unable to convert");
    // A success clears the code and text that the earlier failures left on the same item.
    EXPECT_TRUE(engine::SaveImageAs(item, 8, dir / "x.png", image, step.ImageFile1()));
    EXPECT_EQ(item.lErr, 0);
    EXPECT_EQ(item.sErr, "");
}

TEST_F(PdfToImage, FileListsFollowTheMaskTheSubFoldersAndPause) {
    // Names without a dot, a txt extension in upper and in lower case, and a sub folder.
    for (const char* name : {"a/1", "a/2.TXT", "a/3.txt", "a/4.jpg", "a/sub/5", "a/sub/6.txt"})
        testsupport::WriteFile(dir / name, "");
    struct Case {
        const char* mask;
        bool subFolders;
        std::vector<std::string> expected;
    };
    // Expected names are relative to the folder once its slash is added. "*." picks only 1 and not
    // sub/5, because sub folders are off in that case.
    const Case cases[] = {
        {"*.", false, {"1"}},
        {"*.txt", false, {"2.TXT", "3.txt"}},
        {"*.txt", true, {"2.TXT", "3.txt", "sub/6.txt"}},
        {"*.*", true, {"1", "2.TXT", "3.txt", "4.jpg", "sub/5", "sub/6.txt"}},
    };
    for (const Case& c : cases) {
        std::string folder = dir / "a";
        std::vector<std::string> files;
        // The folder is passed by reference and gets a trailing slash on success.
        EXPECT_EQ(step.GetAllFilesWithExtension(folder, c.mask, files, c.subFolders), 0);
        EXPECT_EQ(folder, dir / "a/");
        std::vector<std::string> expected;
        for (const std::string& name : c.expected) expected.push_back(folder + name);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, expected) << c.mask;
    }
    // After a finished listing, the current-file panel is cleared to an empty text.
    EXPECT_EQ(host.Panel(engine::StatusPanelCurrentFile).back(), "");

    std::string missing = dir / "none";
    std::vector<std::string> files;
    // A missing folder returns -1 and leaves the text without a slash.
    EXPECT_EQ(step.GetAllFilesWithExtension(missing, "*.*", files, false), -1);
    EXPECT_EQ(missing, dir / "none");

    // With the host not running, the listing returns -2 with no files and leaves its "Creating
    // File List" text on the panel.
    host.SetRunning(false);
    std::string folder = dir / "a";
    EXPECT_EQ(step.GetAllFilesWithExtension(folder, "*.*", files, true), -2);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(host.Panel(engine::StatusPanelCurrentFile).back(), "Creating File List: " + folder);
}

}  // namespace

namespace {

// Every file in folder by name, with its bytes.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    // Using an error code means a missing folder gives an empty map.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files[entry.path().filename()] = testsupport::ReadFile(entry.path());
    return files;
}

// The progress texts of the current-file panel, in the order shown.
std::vector<std::string> Progress(const testsupport::RecordingEngineHost& host) {
    std::vector<std::string> progress;
    // Only texts starting with "[" are progress; other texts on the same panel are skipped.
    for (const std::string& text : host.Panel(engine::StatusPanelCurrentFile))
        if (!text.empty() && text[0] == '[') progress.push_back(text);
    return progress;
}

// What one run of the step gave: its result and text, the files (by name, relative to the
// output folder) in the order it reported them, the panel's progress and the files themselves.
struct RunOutcome {
    std::int32_t result = 0;
    std::string sErr;
    std::vector<std::string> written;
    std::vector<std::string> progress;
    std::map<std::string, std::string> files;
};

RunOutcome RunWithWorkers(int workers, const std::string& input, const fs::path& out, const std::string& targetName,
                          std::int32_t type, const std::string& options) {
    // A fresh host and step for each run, so the panels and filesWritten hold only this run's
    // entries.
    testsupport::RecordingEngineHost host;
    PdfToImageStep step{host};
    // The step renders with this many workers; the tests compare 1 against several.
    step.lWorkers = workers;
    jobs::clsConversionOptions item;
    item.sOriginalFile = input;
    item.sTargetFile = out / targetName;
    item.lTargetFileType = type;
    item.sExtraParams = options;
    RunOutcome outcome;
    outcome.result = step.PerformConversionItemPDFtoImageDLL(item);
    outcome.sErr = item.sErr;
    for (const std::string& path : step.filesWritten) outcome.written.push_back(fs::path(path).filename());
    // Only the "[n]" part is kept, so runs into different folders compare equal.
    for (const std::string& text : Progress(host)) outcome.progress.push_back(text.substr(0, text.find(' ')));
    outcome.files = FilesIn(out);
    return outcome;
}

// A PDF of pageCount letter pages filled with PageColour(page), but for two broken ones: the
// content of flatePage does not inflate (MuPDF's error comes while the page is read), and
// imagePage draws an image that is not the JPEG it claims to be (the error comes while drawing).
std::string PdfWithBrokenPages(int pageCount, int flatePage, const std::vector<int>& imagePages) {
    // Objects are numbered from 1 by position: the catalog is 1, the page tree is 2 (filled in
    // once the kids are known), and 3 is an image whose filter says DCT while its stream is ten
    // bytes of "x".
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length 10 >>\nstream\nxxxxxxxxxx\nendstream"};
    std::string kids;
    for (int page = 1; page <= pageCount; ++page) {
        const pdfraster_testing::Rgb c = pdfraster_testing::PageColour(page);
        char fill[128];
        // The fill covers the whole 612 x 792 page in the page's colour, with components scaled
        // from 0 to 255 down to 0 to 1.
        std::snprintf(fill, sizeof fill, "%.4f %.4f %.4f rg 0 0 612 792 re f", c.r / 255.0, c.g / 255.0, c.b / 255.0);
        std::string content =
            "<< /Length " + std::to_string(std::strlen(fill)) + " >>\nstream\n" + fill + "\nendstream";
        // A flate filter over bytes that are not deflate data. A flatePage of 0 matches no page.
        if (page == flatePage) content = "<< /Length 14 /Filter /FlateDecode >>\nstream\ngarbagegarbage\nendstream";
        if (std::find(imagePages.begin(), imagePages.end(), page) != imagePages.end()) {
            // The image is drawn over the fill at 100 x 100 points. A page in both sets gets this
            // content, since it is assigned last.
            const std::string draw = std::string(fill) + " q 100 0 0 100 0 0 cm /Im1 Do Q";
            content = "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
        }
        // Each page object is followed by its content object. With three fixed objects, the first
        // page is object 4 and its content object 5.
        const int pageObject = static_cast<int>(objects.size()) + 1;
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 3 0 R >> >> "
            "/Contents " +
            std::to_string(pageObject + 1) + " 0 R >>");
        objects.push_back(content);
        kids += std::to_string(pageObject) + " 0 R ";
    }
    // Only now can the page tree list its kids and its count.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pageCount) + " >>";
    return testsupport::AssemblePdf(objects);
}

}  // namespace

TEST_F(PdfToImage, ManyWorkersWriteTheSameFilesAndReportTheSameAsOne) {
    // The image on every page is drawn smaller than its pixels: its scaled copy is shared by the
    // workers.
    testsupport::WriteFile(dir / "in.pdf", MakePdf(12, 612, 792, 0, true));
    struct Case {
        const char* name;
        const char* target;
        std::int32_t type;
        const char* options;
    };
    // The cases cover both encoders that take a quality, lists with gaps, a page named twice, both
    // TIFF modes, and a fixed width.
    const Case cases[] = {
        {"jpeg, every page", "a.jpg", 1, "*^0^FALSE^80^36^0^0^0^"},
        {"png, every page", "a.png", 8, "*^0^FALSE^75^36^0^0^0^"},
        {"bmp, a list with gaps", "a.bmp", 2, "2,5-7,11^0^FALSE^75^36^0^0^0^"},
        {"jpeg, a list with gaps and a page twice", "a.jpg", 1, "9,3,4-6,3,12^0^FALSE^60^36^0^0^0^"},
        {"one tiff of every page", "a.tif", 3, "*^0^FALSE^75^36^0^0^1^"},
        {"one tiff of a range", "a.tif", 3, "3-10^0^FALSE^75^36^0^0^1^"},
        {"a tiff per page", "a.tif", 3, "1-5^0^FALSE^75^36^0^0^0^"},
        {"gif, sized by width", "a.gif", 4, "*^0^FALSE^75^36^200^0^0^"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each run writes into its own folder, so the two sets of files can be compared byte for
        // byte.
        const RunOutcome one = RunWithWorkers(1, dir / "in.pdf", dir / "one", c.target, c.type, c.options);
        RunOutcome many = RunWithWorkers(5, dir / "in.pdf", dir / "many", c.target, c.type, c.options);
        EXPECT_EQ(one.result, 0);
        EXPECT_FALSE(one.files.empty());
        EXPECT_EQ(many.result, one.result);
        // written and progress must keep the same order, not only the same content.
        EXPECT_EQ(many.written, one.written);
        EXPECT_EQ(many.progress, one.progress);
        ASSERT_EQ(many.files.size(), one.files.size());
        for (const auto& [name, bytes] : one.files) EXPECT_TRUE(many.files[name] == bytes) << name << " differs";
        fs::remove_all(dir / "one");
        fs::remove_all(dir / "many");
    }
}

TEST_F(PdfToImage, OneTiffOfManyPagesLetsTheWindowRunAndAPauseKeepsTheFileWhole) {
    for (int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        testsupport::RecordingEngineHost host;
        PdfToImageStep step{host};
        step.lWorkers = workers;
        const std::thread::id caller = std::this_thread::get_id();
        bool elsewhere = false;
        // Records whether the event hook ever ran off the calling thread. Pausing at the third run
        // must not cut the TIFF short.
        host.onPendingEvents = [&] {
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            // "Pause" while the pages render.
            if (host.pendingEventRuns == 3) host.SetRunning(false);
        };
        auto item = Item(8, "out/all.tif", 3, "*^0^FALSE^75^36^0^0^1^");
        EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
        EXPECT_FALSE(elsewhere);
        // At least one event run for each of the eight pages.
        EXPECT_GE(host.pendingEventRuns, 8);
        const std::string pages = RunText("identify -format '%w\\n' '" + dir / "out/all.tif" + "'");
        // identify prints one line per frame, so eight newlines mean all eight pages stayed in the
        // file.
        EXPECT_EQ(std::count(pages.begin(), pages.end(), '\n'), 8) << pages;
        fs::remove_all(dir / "out");
    }
}

TEST_F(PdfToImage, PauseWithManyWorkersLeavesTheStartOfTheListAndTheNextRunGoesOn) {
    step.lWorkers = 4;
    host.onPendingEvents = [&] {
        // Pauses as soon as page 3's file exists, while other workers may already be rendering
        // later pages.
        if (fs::exists(dir / "out/a-00003.jpg")) host.SetRunning(false);
    };
    auto item = Item(20, "out/a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    EXPECT_EQ(step.lPDFHandle(), 0);
    // Pages the workers had rendered ahead are dropped: what is left is what was reported.
    const std::vector<std::string> paused = OutputNames();
    // Only the pages reported before the pause remain: the start of the list, matching
    // filesWritten and the progress texts.
    ASSERT_EQ(paused.size(), 3u);
    std::vector<std::string> prefix;
    std::vector<std::string> progress;
    for (std::size_t page = 1; page <= paused.size(); ++page) {
        prefix.push_back(fs::path(engine::PageFileName("a.jpg", std::int64_t(page))).filename());
        progress.push_back("[" + std::to_string(page) + "] " + item.sOriginalFile);
    }
    EXPECT_EQ(paused, prefix);
    EXPECT_EQ(step.filesWritten.size(), paused.size());
    EXPECT_EQ(Progress(host), progress);

    // The next run skips what the paused one wrote and writes the rest, as one worker would have.
    host.onPendingEvents = nullptr;
    host.SetRunning(true);
    // The second run, with skipping on, writes the pages the first left out, starting at page 4.
    step.bSkipProcessedFiles = true;
    EXPECT_EQ(step.PerformConversionItemPDFtoImageDLL(item), 0);
    ASSERT_EQ(step.filesWritten.size(), 20u - paused.size());
    EXPECT_EQ(fs::path(step.filesWritten.front()).filename(),
              engine::PageFileName("a.jpg", std::int64_t(paused.size() + 1)));
    // A one-worker run of the whole list in another folder is the reference for the final contents
    // of "out".
    const RunOutcome one = RunWithWorkers(1, item.sOriginalFile, dir / "one", "a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_TRUE(FilesIn(dir / "out") == one.files);
}

TEST_F(PdfToImage, BrokenPagesFailAloneInPageOrderWithAnyNumberOfWorkers) {
    // Page 5's content cannot be inflated, and page 8 draws the broken image.
    testsupport::WriteFile(dir / "broken.pdf", PdfWithBrokenPages(12, 5, {8}));
    for (int workers : {1, 6}) {
        SCOPED_TRACE(workers);
        const RunOutcome outcome =
            RunWithWorkers(workers, dir / "broken.pdf", dir / "out", "a.png", 8, "*^0^FALSE^75^36^0^0^0^");
        EXPECT_EQ(outcome.result, engine::PdfPageCannotSaveOutput);
        EXPECT_EQ(outcome.sErr, "Unable to save output file. Pages that could not be read: 5, 8");
        std::vector<std::string> expected;
        for (int page = 1; page <= 12; ++page)
            if (page != 5 && page != 8) expected.push_back(engine::PageFileName("a.png", page));
        // The other ten pages are written in page order with either worker count.
        EXPECT_EQ(outcome.written, expected);
        ASSERT_EQ(outcome.files.size(), expected.size());
        EXPECT_EQ(PageShown(dir / "out/a-00012.png"), 12);
        fs::remove_all(dir / "out");
    }
    // One broken image on several pages: MuPDF reports it only where it was decoded first, which
    // with workers is any of them; every page showing it fails, however many workers.
    testsupport::WriteFile(dir / "shared.pdf", PdfWithBrokenPages(12, 0, {3, 4, 5, 6, 7, 8, 9, 11}));
    // Six workers are run three times because which page decodes the shared image first varies
    // between runs.
    for (int workers : {1, 6, 6, 6}) {
        SCOPED_TRACE(workers);
        const RunOutcome outcome =
            RunWithWorkers(workers, dir / "shared.pdf", dir / "out", "a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
        EXPECT_EQ(outcome.result, engine::PdfPageCannotSaveOutput);
        EXPECT_EQ(outcome.sErr, "Unable to save output file. Pages that could not be read: 3, 4, 5, 6, 7, 8, 9, 11");
        EXPECT_EQ(outcome.written,
                  (std::vector<std::string>{"a-00001.jpg", "a-00002.jpg", "a-00010.jpg", "a-00012.jpg"}));
        fs::remove_all(dir / "out");
    }
    // A page that cannot be loaded ends the walk with its code whatever the workers had ahead.
    testsupport::WriteFile(dir / "claims.pdf", MakePdf(3, 612, 792, 40));
    const RunOutcome ended = RunWithWorkers(6, dir / "claims.pdf", dir / "out", "a.jpg", 1, "*^0^FALSE^75^36^0^0^0^");
    EXPECT_EQ(ended.result, engine::PdfPageCannotSaveOutput);
    EXPECT_EQ(ended.sErr, "Unable to save output file. Page that could not be read: 4");
    EXPECT_EQ(ended.written, (std::vector<std::string>{"a-00001.jpg", "a-00002.jpg", "a-00003.jpg"}));
}

TEST(PdfToImageWorkers, TheEnvironmentSetsTheWorkerCountWithinItsBounds) {
    // The current value is saved first and put back at the end, so later tests see the environment
    // as it was.
    const char* before = std::getenv("LOOMFOLD_RASTER_WORKERS");
    const std::string saved = before != nullptr ? before : "";
    ::unsetenv("LOOMFOLD_RASTER_WORKERS");
    // With the variable unset, the machine default lies between 1 and kDefaultRasterWorkersCap.
    const int machine = engine::RasterWorkers();
    EXPECT_GE(machine, 1);
    EXPECT_LE(machine, int(engine::kDefaultRasterWorkersCap));
    // Values from 1 to 64 are taken, blanks around them allowed. 0, 65, negatives, words, empty
    // text and a number past the integer range all fall back to the machine default.
    const struct {
        const char* text;
        int workers;
    } cases[] = {{"1", 1},        {"3", 3},        {" 12\t", 12},     {"64", 64},    {"0", machine},
                 {"65", machine}, {"-2", machine}, {"four", machine}, {"", machine}, {"99999999999999999999", machine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ::setenv("LOOMFOLD_RASTER_WORKERS", c.text, 1);
        EXPECT_EQ(engine::RasterWorkers(), c.workers);
    }
    if (before != nullptr) {
        ::setenv("LOOMFOLD_RASTER_WORKERS", saved.c_str(), 1);
    } else {
        ::unsetenv("LOOMFOLD_RASTER_WORKERS");
    }
}
