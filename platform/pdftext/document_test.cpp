#include "platform/pdftext/document.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "platform/mupdf/mupdf.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

// One page showing one string of `length` letters from a compressed content
// stream, so the file stays small while MuPDF needs memory for every letter.
std::string longStringPdf(std::size_t length) {
    const std::string content = "BT /F1 1 Tf 0 10 Td (" + std::string(length, 'x') + ") Tj ET";
    std::string stream(compressBound(content.size()), '\0');
    uLongf packed = stream.size();
    compress(reinterpret_cast<Bytef*>(stream.data()), &packed, reinterpret_cast<const Bytef*>(content.data()),
             content.size());
    stream.resize(packed);
    return testsupport::AssemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

TEST(PdfTextDocument, APageNeedingMoreThanTheMemoryBudgetFailsCleanly) {
    // MuPDF grows one text span by reallocating it a few glyphs at a time. glibc moves such large
    // blocks by remapping pages, but the address sanitizer's realloc copies every time, which makes
    // the growth up to the budget quadratic: there a smaller page meets a smaller budget, which it
    // still outgrows, and the work up to the failure stays under a second.
#if defined(__SANITIZE_ADDRESS__)
    constexpr std::size_t kGlyphs = std::size_t(64) << 10;   // needs more than 1 MB
    constexpr std::size_t kBudget = std::size_t(768) << 10;  // opening the file takes up to half of it
#else
    constexpr std::size_t kGlyphs = std::size_t(4) << 20;
    constexpr std::size_t kBudget = std::size_t(32) << 20;
#endif
    testsupport::TempFolder dir;
    testsupport::WriteFile(dir / "long.pdf", longStringPdf(kGlyphs));
    platform::pdftext::ConvertOptions options;
    options.quiet = true;
    platform::mupdf::HeapBudget budget(kBudget);
    {
        std::unique_ptr<platform::pdftext::Document> doc;
        ASSERT_EQ(platform::pdftext::Document::open(dir / "long.pdf", true, "", "", true, budget, doc), 0);
        std::string failure;
        EXPECT_FALSE(doc->convert(1, 1, false, dir / "out.txt", options, failure));
        EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
    }
    EXPECT_EQ(budget.InUse(), 0u);

    // Within the process's own budget the page converts, cut off at its glyph limit. Under the
    // address sanitizer the four million glyphs that reach that limit would outlast the time-out.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "quadratic under the address sanitizer's realloc; 0.5 s in a normal build";
#endif
    std::unique_ptr<platform::pdftext::Document> doc;
    ASSERT_EQ(platform::pdftext::Document::open(dir / "long.pdf", true, "", "", true, doc), 0);
    std::string failure;
    EXPECT_TRUE(doc->convert(1, 1, false, dir / "out.txt", options, failure));
    EXPECT_GT(std::filesystem::file_size(dir / "out.txt"), 100000u);
}

}  // namespace
