/*
 * Exercises the rasteriser's public calls end to end on PDFs generated per test, plus a few of its
 * detail-layer pieces (ComputeRasterSize, LargestFittingResolution, MuDocument under a HeapBudget)
 * to check limits without taking the memory. Each test gets a fresh fixture: SetUp calls pdf_init,
 * TearDown calls pdf_done, and OpenNew writes a MakePdf document into the fixture's temporary
 * folder and opens it. Output is checked in two ways: by loading it back with LoadImageFile and
 * asking PageShown which page it shows, and by running ImageMagick's identify and convert through
 * CommandOutput as a reader outside this code.
 */
#include "platform/pdfraster/pdfraster.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/imagefile/imagefile.h"
#include "platform/mupdf/mupdf.h"
#include "platform/pdfraster/mupdf_document.h"
#include "platform/pdfraster/test_pdf.h"
#include "testsupport/test_support.h"

namespace pr = platform::pdfraster;
using pdfraster_testing::MakePdf;
using pdfraster_testing::PageColour;
using pdfraster_testing::PageShown;
using platform::imagefile::Bitmap;
using platform::imagefile::BitmapView;
// Aliases for the test helpers; RunText's result is the command's printed output, compared as a
// string.
const auto& Load = pdfraster_testing::LoadImageFile;
const auto& RunText = pdfraster_testing::CommandOutput;

namespace {

class PdfRaster : public ::testing::Test {
protected:
    // pdf_done in TearDown closes any document a test leaves open, so most tests never call
    // pdf_close_file.
    void SetUp() override { pr::pdf_init(); }
    void TearDown() override { pr::pdf_done(); }

    // Writes a PDF into the test folder and opens it; the handle, or 0 after a failed assertion.
    std::int32_t OpenNew(const std::string& name, int pages, double widthPt = 612, double heightPt = 792) {
        // Uses EXPECT rather than ASSERT because ASSERT cannot return a value; on failure the
        // handle stays 0, and callers ASSERT_NE on it.
        testsupport::WriteFile(dir / name, MakePdf(pages, widthPt, heightPt));
        std::int32_t handle = 0;
        EXPECT_EQ(pr::pdf_open_file(dir / name, "", "", handle), 0);
        return handle;
    }

    // A gtest fixture member, so every test starts with an empty folder of its own.
    testsupport::TempFolder dir;
};

TEST_F(PdfRaster, OpensCountsAndClosesAndStaleHandlesAreRefused) {
    const std::int32_t first = OpenNew("a.pdf", 3);
    const std::int32_t second = OpenNew("b.pdf", 7);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, first);
    EXPECT_EQ(pr::pdf_get_page_count(first), 3);
    EXPECT_EQ(pr::pdf_get_page_count(second), 7);
    EXPECT_EQ(pr::pdf_close_file(first), 0);
    // A closed handle must be refused by every call, not only by page counting.
    EXPECT_EQ(pr::pdf_get_page_count(first), pr::PdfRasterBadHandle);
    EXPECT_EQ(pr::pdf_save_page(first, 1, 0, 0, 72, 75, pr::PdfFormatBmp, dir / "x.bmp"), pr::PdfRasterBadHandle);
    EXPECT_EQ(pr::pdf_close_file(first), 0);  // twice is harmless
    EXPECT_EQ(pr::pdf_get_page_count(second), 7);
}

// Each case starts the handle at the sentinel 4711 to prove a failed open leaves it untouched.
TEST_F(PdfRaster, UnusableFilesFailToOpenAndLeaveTheHandleAlone) {
    const std::string pdf = MakePdf(2);
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t expected;
    };
    // Everything short of a real page tree is CannotOpen; only a well-formed catalogue whose Kids
    // array is empty gives NoPages.
    const Case cases[] = {
        {"empty", "", pr::PdfRasterCannotOpen},
        {"header only", "%PDF-1.4\n", pr::PdfRasterCannotOpen},
        {"a few bytes of a PDF", pdf.substr(0, 30), pr::PdfRasterCannotOpen},
        {"not a PDF", std::string(4000, 'x'), pr::PdfRasterCannotOpen},
        {"a PNG signature", "\x89PNG\r\n\x1a\n" + std::string(100, '\0'), pr::PdfRasterCannotOpen},
        {"no pages",
         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n",
         pr::PdfRasterNoPages},
    };
    for (const Case& c : cases) {
        testsupport::WriteFile(dir / "bad.pdf", c.bytes);
        std::int32_t handle = 4711;
        EXPECT_EQ(pr::pdf_open_file(dir / "bad.pdf", "", "", handle), c.expected) << c.what;
        EXPECT_EQ(handle, 4711) << c.what;
    }
    std::int32_t handle = 4711;
    // A missing file, a folder and an empty path are all CannotOpen rather than a crash or a
    // distinct code.
    EXPECT_EQ(pr::pdf_open_file(dir / "missing.pdf", "", "", handle), pr::PdfRasterCannotOpen);
    EXPECT_EQ(pr::pdf_open_file(dir.path(), "", "", handle), pr::PdfRasterCannotOpen);
    EXPECT_EQ(pr::pdf_open_file("", "", "", handle), pr::PdfRasterCannotOpen);
    EXPECT_EQ(handle, 4711);
}

TEST_F(PdfRaster, EncryptedFilesOpenWithEitherPasswordInEitherSlot) {
    testsupport::WriteFile(dir / "plain.pdf", MakePdf(2));
    ASSERT_TRUE(pdfraster_testing::EncryptPdf(dir / "plain.pdf", dir / "locked.pdf", "user", "owner"));
    const std::string locked = dir / "locked.pdf";
    struct Case {
        const char* first;
        const char* second;
        std::int32_t expected;
    };
    // Passwords are tried from both slots, so a wrong first password does not stop the owner
    // password in the second slot from opening the file.
    const Case cases[] = {
        {"", "", pr::PdfRasterPassword},
        {"wrong", "", pr::PdfRasterPassword},
        {"user", "", 0},
        {"", "user", 0},
        {"owner", "", 0},
        {"wrong", "owner", 0},
    };
    for (const Case& c : cases) {
        std::int32_t handle = 0;
        EXPECT_EQ(pr::pdf_open_file(locked, c.first, c.second, handle), c.expected) << c.first << "/" << c.second;
        if (c.expected == 0) {
            EXPECT_EQ(pr::pdf_get_page_count(handle), 2);
            pr::pdf_close_file(handle);
        }
    }
}

TEST_F(PdfRaster, PagesAreSizedByResolutionOneSideOrBothSides) {
    const std::int32_t handle = OpenNew("letter.pdf", 2);  // 612 x 792 points
    struct Case {
        int width, height, resolution, expectedWidth, expectedHeight;
    };
    // Letter is 612 x 792 points. At 150 dpi: 612 x 150 / 72 = 1275 and 792 x 150 / 72 = 1650.
    // Width 306 alone gives height 306 x 792 / 612 = 396. Height 396 alone at 9999 dpi gives width
    // 306, because a given side overrides resolution for sizing. -5 x -5 counts as 0 x 0, so 72
    // dpi gives 612 x 792.
    const Case cases[] = {
        {0, 0, 72, 612, 792},     {0, 0, 150, 1275, 1650}, {306, 0, 150, 306, 396},
        {0, 396, 9999, 306, 396}, {100, 50, 150, 100, 50}, {-5, -5, 72, 612, 792},
    };
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        double dpi = 0;
        const auto result =
            pr::pdf_render_page(handle, 2, c.width, c.height, c.resolution, [&](const BitmapView& page) {
                width = page.width;
                height = page.height;
                dpi = page.dpiX;
                EXPECT_EQ(PageShown(page), 2);
                return true;
            });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height << "@" << c.resolution;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height << "@" << c.resolution;
        // Even when width or height sets the size, the view still records the requested resolution
        // as its dpi.
        EXPECT_EQ(dpi, c.resolution);
    }
}

TEST_F(PdfRaster, RefusedRendersNameTheirCauseAndWriteNothing) {
    const std::int32_t handle = OpenNew("letter.pdf", 2);
    struct Case {
        const char* what;
        std::int32_t page, width, height, resolution, expected;
    };
    // Oversized requests must be refused from the size arithmetic alone. A 2000000000-wide page
    // keeps the aspect ratio, so its height would be larger still.
    const Case cases[] = {
        // About 9 gigapixels: refused before any memory is taken.
        {"9999 dpi on a letter page", 1, 0, 0, 9999, pr::PdfRasterTooLarge},
        {"two billion pixels wide", 1, 2000000000, 0, 72, pr::PdfRasterTooLarge},
        {"both sides huge", 1, 100000, 100000, 72, pr::PdfRasterTooLarge},
        {"page 0", 0, 0, 0, 72, pr::PdfRasterBadPage},
        {"past the end", 3, 0, 0, 72, pr::PdfRasterBadPage},
        {"no resolution to size by", 1, 0, 0, 0, pr::PdfRasterBadArgument},
        {"negative resolution", 1, 0, 0, -150, pr::PdfRasterBadArgument},
    };
    for (const Case& c : cases) {
        const std::string out = dir / "out.jpg";
        EXPECT_EQ(pr::pdf_save_page(handle, c.page, c.width, c.height, c.resolution, 75, pr::PdfFormatJpeg, out),
                  c.expected)
            << c.what;
        // No refused case may leave even an empty file at the target.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.what;
    }
    // Format 2 is neither BMP nor JPEG, so it is BadArgument before any rendering.
    EXPECT_EQ(pr::pdf_save_page(handle, 1, 0, 0, 72, 75, 2, dir / "x.png"), pr::PdfRasterBadArgument);
    EXPECT_EQ(pr::pdf_render_page(handle, 1, 0, 0, 72, [](const BitmapView&) { return false; }),
              pr::PdfRasterReceiverFailed);
}

TEST_F(PdfRaster, TheLargestResolutionThatFitsIsTheLastOneNotRefused) {
    const std::int32_t letter = OpenNew("letter.pdf", 2);
    // Letter is 8.5 x 11 inches. At 1694 dpi that is 93.5 x 1694² ≈ 268.31 million pixels, just
    // inside the budget of about 268 million; 1695 dpi gives ≈ 268.63 million and is refused. A
    // cap of 300 is returned as it is because it already fits.
    EXPECT_EQ(pr::pdf_largest_resolution(letter, 2, 9999), 1694);
    EXPECT_EQ(pr::pdf_largest_resolution(letter, 2, 300), 300);
    EXPECT_EQ(pr::pdf_largest_resolution(letter, 3, 9999), pr::PdfRasterBadPage);
    // Adding 1000 gives a handle that names no open document in this test.
    EXPECT_EQ(pr::pdf_largest_resolution(letter + 1000, 1, 9999), pr::PdfRasterBadHandle);
    // The boundary itself, checked without taking the memory: one dpi more is refused.
    const auto refusedAt = [](double side, int dpi) {
        int w = 0, h = 0;
        // Sides are in points with both requested sides 0, so only dpi sizes the raster, as in
        // pdf_largest_resolution.
        return pr::detail::ComputeRasterSize(side, side, 0, 0, dpi, w, h) == pr::detail::Outcome::TooLarge;
    };
    // 14400 points is 200 inches. At 81 dpi that is 16200² = 262.44 million pixels, which fits; at
    // 82 dpi it is 16400² = 268.96 million, which does not.
    EXPECT_EQ(pr::detail::LargestFittingResolution(14400, 14400, 9999), 81);
    EXPECT_FALSE(refusedAt(14400, 81));
    EXPECT_TRUE(refusedAt(14400, 82));
    // A side of 1e9 points is about 13.9 million inches, already far past the budget at 1 dpi,
    // hence 0.
    EXPECT_EQ(pr::detail::LargestFittingResolution(1e9, 1e9, 9999), 0);
}

TEST_F(PdfRaster, SavesPagesAsBmpAndJpegWithTheirQuality) {
    const std::int32_t handle = OpenNew("doc.pdf", 3);
    ASSERT_EQ(pr::pdf_save_page(handle, 2, 0, 0, 100, 75, pr::PdfFormatBmp, dir / "p2.bmp"), 0);
    ASSERT_EQ(pr::pdf_save_page(handle, 3, 0, 0, 100, 95, pr::PdfFormatJpeg, dir / "p3-fine.jpg"), 0);
    ASSERT_EQ(pr::pdf_save_page(handle, 3, 0, 0, 100, 5, pr::PdfFormatJpeg, dir / "p3-coarse.jpg"), 0);

    const Bitmap bmp = Load(dir / "p2.bmp");
    // 612 and 792 points at 100 dpi give 850 x 1100.
    EXPECT_EQ(bmp.width, 850);
    EXPECT_EQ(bmp.height, 1100);
    EXPECT_EQ(PageShown(bmp.View()), 2);
    const Bitmap jpeg = Load(dir / "p3-fine.jpg");
    EXPECT_EQ(jpeg.width, 850);
    EXPECT_EQ(PageShown(jpeg.View()), 3);
    // The quality argument must reach the JPEG encoder: quality 5 must produce a smaller file than
    // quality 95 of the same page.
    EXPECT_LT(std::filesystem::file_size(dir / "p3-coarse.jpg"), std::filesystem::file_size(dir / "p3-fine.jpg"));
    // An independent reader sees the same images and the resolution they were rendered at.
    EXPECT_EQ(RunText("identify -format '%m %w %h %x' '" + dir / "p3-fine.jpg" + "'"), "JPEG 850 1100 100");
    EXPECT_EQ(RunText("identify -format '%m %w %h' '" + dir / "p2.bmp" + "'"), "BMP3 850 1100");
}

TEST_F(PdfRaster, SavesARunOfPagesAsOneTiff) {
    const std::int32_t handle = OpenNew("doc.pdf", 6);
    ASSERT_EQ(pr::pdf_save_pages(handle, 2, 4, 0, 0, 36, 75, dir / "run.tif"), 0);
    // Pages 2 to 5 at 36 dpi give four frames of 306 x 396 each.
    EXPECT_EQ(RunText("identify -format '%w %h\\n' '" + dir / "run.tif" + "'"), "306 396\n306 396\n306 396\n306 396\n");
    EXPECT_EQ(PageShown(Load(dir / "run.tif").View()), 2);
    // The last page of the run is page 5.
    EXPECT_EQ(RunText("convert '" + dir / "run.tif" + "[3]' -format '%[fx:int(255*p{153,198}.r)]' info:"),
              std::to_string(PageColour(5).r));

    struct Case {
        std::int32_t first, count;
    };
    // Covers a first page of 0, a run past page 6 (5+3 and 7+1), and counts of 0 or below, all as
    // BadPage.
    for (const Case c : {Case{0, 2}, Case{5, 3}, Case{1, 0}, Case{0, 0}, Case{2, -1}, Case{7, 1}}) {
        EXPECT_EQ(pr::pdf_save_pages(handle, c.first, c.count, 0, 0, 36, 75, dir / "bad.tif"), pr::PdfRasterBadPage)
            << c.first << "+" << c.count;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.tif"));
    // A failure on a later page leaves no half-written file.
    EXPECT_EQ(pr::pdf_save_pages(handle, 1, 2, 0, 0, 0, 75, dir / "bad.tif"), pr::PdfRasterBadArgument);
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.tif"));
}

TEST_F(PdfRaster, AnUnwritableTargetFailsAsAWriteFailure) {
    const std::int32_t handle = OpenNew("doc.pdf", 1);
    testsupport::WriteFile(dir / "file", "x");
    // "file" is a regular file, so no path beneath it can be created. Rendering succeeds and only
    // the write fails, which must surface as WriteFailed for both the single-page and the TIFF
    // path.
    EXPECT_EQ(pr::pdf_save_page(handle, 1, 0, 0, 72, 75, pr::PdfFormatJpeg, dir / "file/out.jpg"),
              pr::PdfRasterWriteFailed);
    EXPECT_EQ(pr::pdf_save_pages(handle, 1, 1, 0, 0, 72, 75, dir / "file/out.tif"), pr::PdfRasterWriteFailed);
}

TEST_F(PdfRaster, HostilePagesFailOrRenderButNeverTakeTheProcessDown) {
    // Each body replaces the content of a one-page document; MuPDF either draws what it can or fails.
    const std::string huge = "q 612 0 0 792 0 0 cm BI /W 2000000000 /H 2000000000 /BPC 8 /CS /RGB ID xyz EI Q";
    // 200000 unmatched q operators nest graphics states that deep.
    const std::string deep(200000, 'q');
    const std::string garbage = "1 2 3 4 5 re f ) ( ] [ >> << /BadOp BadOp BadOp";
    for (const std::string& content : {huge, deep, garbage}) {
        std::string pdf = MakePdf(1);
        // The + 7 skips the "stream\n" marker itself, so only the content stream's bytes are
        // replaced.
        const std::size_t start = pdf.find("stream\n") + 7;
        const std::size_t end = pdf.find("\nendstream");
        // Lengths and xref offsets no longer hold: MuPDF must repair the file as well.
        pdf.replace(start, end - start, content);
        testsupport::WriteFile(dir / "hostile.pdf", pdf);
        std::int32_t handle = 0;
        const std::int32_t opened = pr::pdf_open_file(dir / "hostile.pdf", "", "", handle);
        // A hostile file may be refused at open; the test only demands that nothing crashes.
        if (opened != 0) continue;
        const std::int32_t saved = pr::pdf_save_page(handle, 1, 0, 0, 72, 75, pr::PdfFormatBmp, dir / "h.bmp");
        EXPECT_LE(saved, 0);
        // A file exists exactly when the save reported success; any negative result must leave
        // nothing behind.
        EXPECT_EQ(std::filesystem::exists(dir / "h.bmp"), saved == 0);
        std::filesystem::remove(dir / "h.bmp");
        pr::pdf_close_file(handle);
    }
}

TEST_F(PdfRaster, PagesThatLostContentToDamageAreRefusedAndTheOthersRender) {
    // Ten pages cut off before page 6's content: MuPDF repairs the file and would draw pages 6 to 10
    // blank.
    testsupport::WriteFile(dir / "cut.pdf", pdfraster_testing::TruncatedPdf(10, 6));
    std::int32_t handle = 0;
    ASSERT_EQ(pr::pdf_open_file(dir / "cut.pdf", "", "", handle), 0);
    for (int page = 1; page <= pr::pdf_get_page_count(handle); ++page) {
        const std::string out = dir / ("p" + std::to_string(page) + ".bmp");
        const std::int32_t saved = pr::pdf_save_page(handle, page, 0, 0, 18, 75, pr::PdfFormatBmp, out);
        if (page < 6) {
            EXPECT_EQ(saved, 0) << page;
            EXPECT_EQ(PageShown(Load(out).View()), page);
        } else {
            // A lost page may fail inside MuPDF or be caught as damage; either is accepted, but it
            // must never be written.
            EXPECT_TRUE(saved == pr::PdfRasterDamagedPage || saved == pr::PdfRasterRenderFailed)
                << page << ": " << saved;
            EXPECT_FALSE(std::filesystem::exists(out)) << page;
        }
    }
    // Page 1 once more: a damaged page leaves nothing behind that fails the next one.
    EXPECT_EQ(pr::pdf_save_page(handle, 1, 0, 0, 18, 75, pr::PdfFormatBmp, dir / "again.bmp"), 0);
    std::int32_t failedPage = 0;
    // The run covers pages 4, 5 and 6, so page 6 is the first to fail and is the one reported; the
    // whole TIFF is then discarded.
    EXPECT_EQ(pr::pdf_save_pages(handle, 4, 3, 0, 0, 18, 75, dir / "run.tif", &failedPage), pr::PdfRasterDamagedPage);
    EXPECT_EQ(failedPage, 6);
    EXPECT_FALSE(std::filesystem::exists(dir / "run.tif"));
    pr::pdf_close_file(handle);

    // A repair that loses nothing (only the cross-reference table's offset is wrong) renders as usual.
    testsupport::WriteFile(dir / "offset.pdf", pdfraster_testing::WithWrongXrefOffset(MakePdf(3)));
    ASSERT_EQ(pr::pdf_open_file(dir / "offset.pdf", "", "", handle), 0);
    EXPECT_EQ(pr::pdf_get_page_count(handle), 3);
    EXPECT_EQ(pr::pdf_save_pages(handle, 1, 3, 0, 0, 18, 75, dir / "offset.tif"), 0);
    // 612 points at 18 dpi is 612 x 18 / 72 = 153 pixels, for each of the three frames.
    EXPECT_EQ(RunText("identify -format '%w\\n' '" + dir / "offset.tif" + "'"), "153\n153\n153\n");
}

TEST_F(PdfRaster, ThreadsRenderingOneDocumentAtOnceGetWhatOneThreadGets) {
    // Pages 1 to 5 sound, 6 to 10 lost to damage: both outcomes must come out the same on every thread.
    testsupport::WriteFile(dir / "cut.pdf", pdfraster_testing::TruncatedPdf(10, 6));
    std::int32_t handle = 0;
    ASSERT_EQ(pr::pdf_open_file(dir / "cut.pdf", "", "", handle), 0);
    const int pages = pr::pdf_get_page_count(handle);
    // A page's code and its pixels, row by row.
    const auto render = [&](int page) {
        std::string pixels;
        const std::int32_t result = pr::pdf_render_page(handle, page, 0, 0, 36, [&](const BitmapView& view) {
            for (int row = 0; row < view.height; ++row)
                pixels.append(reinterpret_cast<const char*>(view.pixels + row * view.stride),
                              std::size_t(view.width) * 3);
            return true;
        });
        return std::to_string(result) + ":" + pixels;
    };
    std::vector<std::string> alone;
    for (int page = 1; page <= pages; ++page) alone.push_back(render(page));
    // Sanity checks on the single-thread baseline: page 1 renders, and index 6 (page 7) is refused
    // as damaged.
    EXPECT_EQ(alone[0].substr(0, 2), "0:");
    EXPECT_EQ(alone[6].substr(0, 4), std::to_string(pr::PdfRasterDamagedPage) + ":");

    constexpr int kThreads = 6;
    std::vector<std::vector<std::string>> together(kThreads, std::vector<std::string>(pages));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread starts at another page, so different pages are drawn at the same moment.
            for (int i = 0; i < pages; ++i) {
                // Thread t starts at page t + 1 and wraps around, so at any moment the threads are
                // mostly on different pages.
                const int page = (i + t) % pages + 1;
                together[t][page - 1] = render(page);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t)
        for (int page = 1; page <= pages; ++page)
            EXPECT_TRUE(together[t][page - 1] == alone[page - 1]) << "thread " << t << ", page " << page;
    pr::pdf_close_file(handle);
}

TEST_F(PdfRaster, APageCountClaimedPastTheFileIsBoundedByTheFile) {
    // The fourth MakePdf argument (2000000000) is the page count this file claims, far beyond the
    // three pages it holds.
    testsupport::WriteFile(dir / "claims.pdf", MakePdf(3, 612, 792, 2000000000));
    std::int32_t handle = 0;
    ASSERT_EQ(pr::pdf_open_file(dir / "claims.pdf", "", "", handle), 0);
    // Never more pages than the file's cross-reference table has entries (nine objects and the
    // free entry 0).
    const std::int32_t count = pr::pdf_get_page_count(handle);
    EXPECT_GE(count, 3);
    EXPECT_LE(count, 10);
    EXPECT_EQ(pr::pdf_save_page(handle, 3, 0, 0, 18, 75, pr::PdfFormatBmp, dir / "p3.bmp"), 0);
    // Page 4 lies inside the bounded count but has no object behind it, so it fails to render and
    // writes nothing, while page 1000 is outside the count altogether.
    EXPECT_EQ(pr::pdf_save_page(handle, 4, 0, 0, 18, 75, pr::PdfFormatBmp, dir / "p4.bmp"), pr::PdfRasterRenderFailed);
    EXPECT_EQ(pr::pdf_save_page(handle, 1000, 0, 0, 18, 75, pr::PdfFormatBmp, dir / "p.bmp"), pr::PdfRasterBadPage);
    EXPECT_FALSE(std::filesystem::exists(dir / "p4.bmp"));
}

TEST_F(PdfRaster, APageNeedingMoreThanTheMemoryBudgetFailsAndGivesItAllBack) {
    testsupport::WriteFile(dir / "doc.pdf", MakePdf(1));
    // A 48 MB heap budget (48 << 20 bytes) that MuPDF's allocations for this document are charged
    // against.
    platform::mupdf::HeapBudget budget(std::size_t(48) << 20);
    {
        std::unique_ptr<pr::detail::MuDocument> doc;
        ASSERT_EQ(pr::detail::MuDocument::Open(dir / "doc.pdf", "", "", budget, doc), pr::detail::Outcome::Done);
        EXPECT_GT(budget.InUse(), 0u);
        int pages = 0;
        // Always returns true; it only counts how many renders reached the receiver.
        const auto count = [&](const pr::detail::RgbPage&) { return ++pages > 0; };
        // 72 dpi is under half a megabyte of raster; 720 dpi is about 145 MB, past the budget.
        EXPECT_EQ(doc->RenderPage(1, 0, 0, 72, count), pr::detail::Outcome::Done);
        // Exceeding the heap budget surfaces as RenderFailed, and the following 72 dpi render
        // still succeeds, so the failed render gave its memory back.
        EXPECT_EQ(doc->RenderPage(1, 0, 0, 720, count), pr::detail::Outcome::RenderFailed);
        EXPECT_EQ(doc->RenderPage(1, 0, 0, 72, count), pr::detail::Outcome::Done);
        // Two calls means the failed 720 dpi render never reached the receiver.
        EXPECT_EQ(pages, 2);
    }
    // Once the document is destroyed, every byte charged to the budget has been returned.
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST_F(PdfRaster, TheTemporaryFolderIsPrivateAndLivesFromInitToDone) {
    const std::string folder = pr::TemporaryFolder();
    ASSERT_FALSE(folder.empty());
    // SetUp has already run pdf_init, so this second call must keep the same folder rather than
    // make a new one.
    pr::pdf_init();
    EXPECT_EQ(pr::TemporaryFolder(), folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask keeps only the permission bits, which must be owner-only (0700).
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::int32_t handle = OpenNew("doc.pdf", 1);
    pr::pdf_done();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(pr::TemporaryFolder(), "");
    // pdf_done also closed the document still open under this handle.
    EXPECT_EQ(pr::pdf_get_page_count(handle), pr::PdfRasterBadHandle);
}

}  // namespace
