#include "platform/mupdf/mupdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace mu = platform::mupdf;

namespace {

const std::string kOnePage = testsupport::AssemblePdf({
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
});

TEST(MuPdfLayer, OnlyRegularFilesOpenAndNothingBlocks) {
    testsupport::TempFolder dir;
    testsupport::WriteFile(dir / "doc.pdf", kOnePage);
    testsupport::WriteFile(dir / "late.pdf", std::string(2000, ' ') + kOnePage);
    testsupport::WriteFile(dir / "text.pdf", "no PDF here\n");
    struct Case {
        std::string path;
        bool requireHeader;
        mu::OpenStatus expected;
    };
    const Case cases[] = {
        {dir / "doc.pdf", true, mu::OpenStatus::Opened},
        {dir / "missing.pdf", false, mu::OpenStatus::NotARegularFile},
        {dir.path(), false, mu::OpenStatus::NotARegularFile},
        {"/dev/zero", false, mu::OpenStatus::NotARegularFile},
        {"", false, mu::OpenStatus::NotARegularFile},
        // The header must lie within the first kilobyte when asked for.
        {dir / "late.pdf", true, mu::OpenStatus::NoPdfHeader},
        {dir / "text.pdf", true, mu::OpenStatus::NoPdfHeader},
        {dir / "text.pdf", false, mu::OpenStatus::Unreadable},
    };
    auto context = mu::Context::Create();
    ASSERT_TRUE(context);
    for (const Case& c : cases) {
        std::unique_ptr<mu::Document> doc;
        EXPECT_EQ(mu::Document::Open(*context, c.path, c.requireHeader, doc), c.expected) << c.path;
        EXPECT_EQ(doc != nullptr, c.expected == mu::OpenStatus::Opened) << c.path;
    }

    mu::OpenStatus fromFifo = mu::OpenStatus::Opened;
    EXPECT_TRUE(testsupport::ReturnsWithoutAWriter(dir / "pipe.pdf", [&] {
        std::unique_ptr<mu::Document> doc;
        fromFifo = mu::Document::Open(*context, dir / "pipe.pdf", false, doc);
    }));
    EXPECT_EQ(fromFifo, mu::OpenStatus::NotARegularFile);
}

TEST(MuPdfLayer, ContextsCountAgainstTheirBudgetAndGiveItBack) {
    testsupport::TempFolder dir;
    testsupport::WriteFile(dir / "doc.pdf", kOnePage);
    mu::HeapBudget budget(std::size_t(64) << 20);
    {
        auto context = mu::Context::Create(budget);
        ASSERT_TRUE(context);
        std::unique_ptr<mu::Document> doc;
        ASSERT_EQ(mu::Document::Open(*context, dir / "doc.pdf", true, doc), mu::OpenStatus::Opened);
        EXPECT_EQ(doc->PageCount(), 1);
        EXPECT_GT(budget.InUse(), 0u);
        // What MuPDF asks for past the budget fails as a MuPDF error, which a guarded call survives.
        EXPECT_FALSE(
            mu::Guarded(context->get(), [&] { fz_free(context->get(), fz_malloc(context->get(), 65 << 20)); }));
        EXPECT_TRUE(mu::Guarded(context->get(), [&] { fz_free(context->get(), fz_malloc(context->get(), 1 << 20)); }));
    }
    EXPECT_EQ(budget.InUse(), 0u);

    // A budget too small for a context at all: no context, and nothing held.
    mu::HeapBudget tiny(1024);
    EXPECT_FALSE(mu::Context::Create(tiny));
    EXPECT_EQ(tiny.InUse(), 0u);
}

TEST(MuPdfLayer, ContextsClonedForOtherThreadsShareObjectsSafely) {
    // Reference counts of shared objects change under the context's locks; without real ones the
    // threads below lose updates, and the buffer is freed early or never.
    mu::HeapBudget budget(std::size_t(64) << 20);
    {
        auto context = mu::Context::Create(budget);
        ASSERT_TRUE(context);
        fz_buffer* shared = fz_new_buffer(context->get(), 1 << 20);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            mu::ClonedContext clone = context->Clone();
            ASSERT_TRUE(clone);
            threads.emplace_back([clone = std::move(clone), shared] {
                for (int i = 0; i < 200000; ++i) fz_drop_buffer(clone.get(), fz_keep_buffer(clone.get(), shared));
            });
        }
        for (std::thread& thread : threads) thread.join();
        fz_drop_buffer(context->get(), shared);
    }
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MuPdfLayer, ErrorsAlwaysAndWarningsInRepairedFilesMeanLostContent) {
    testsupport::TempFolder dir;
    testsupport::WriteFile(dir / "sound.pdf", kOnePage);
    // The cross-reference table's offset is wrong: MuPDF repairs the file on opening, and warns.
    std::string repaired = kOnePage;
    repaired.replace(repaired.rfind("startxref\n") + 10, 2, "99");
    testsupport::WriteFile(dir / "repaired.pdf", repaired);

    for (const char* name : {"sound.pdf", "repaired.pdf"}) {
        SCOPED_TRACE(name);
        const bool wasRepaired = std::string(name) == "repaired.pdf";
        auto context = mu::Context::Create();
        ASSERT_TRUE(context);
        const mu::ProblemMark atStart = context->Mark();
        std::unique_ptr<mu::Document> doc;
        ASSERT_EQ(mu::Document::Open(*context, dir / name, true, doc), mu::OpenStatus::Opened);
        const mu::ProblemMark opened = context->Mark();
        EXPECT_EQ(opened.warnings > atStart.warnings, wasRepaired);
        fz_context* ctx = context->get();
        EXPECT_FALSE(doc->LostContent(opened, context->Mark()));

        // The same warning twice in a row is held back by MuPDF; each is counted all the same.
        fz_warn(ctx, "one");
        fz_warn(ctx, "one");
        const mu::ProblemMark warned = context->Mark();
        EXPECT_EQ(warned.warnings, opened.warnings + 2);
        EXPECT_EQ(doc->LostContent(opened, warned), wasRepaired);

        EXPECT_FALSE(mu::Guarded(ctx, [&] { fz_throw(ctx, FZ_ERROR_GENERIC, "two"); }));
        const mu::ProblemMark failed = context->Mark();
        EXPECT_EQ(failed.errors, warned.errors + 1);
        EXPECT_TRUE(doc->LostContent(warned, failed));
    }
}

}  // namespace

namespace {

// Threads decoding one image at once make the store note a duplicate: not a problem with the
// document, so neither it nor its repeats count; every other warning and its repeats do.
TEST(MuPdfLayer, TheStoresDuplicateNoteIsNotCountedAsAProblem) {
    auto context = mu::Context::Create();
    ASSERT_TRUE(context);
    fz_context* ctx = context->get();
    const mu::ProblemMark start = context->Mark();
    fz_warn(ctx, "found duplicate %s in the store", "fz_image");
    fz_warn(ctx, "found duplicate %s in the store", "fz_image");
    fz_warn(ctx, "found duplicate %s in the store", "fz_image");
    EXPECT_EQ(context->Mark().warnings, start.warnings);
    fz_warn(ctx, "syntax error in content stream");
    fz_warn(ctx, "syntax error in content stream");
    fz_warn(ctx, "found duplicate %s in the store", "fz_image");
    // The content warning, and its repeat flushed when the next message came.
    EXPECT_EQ(context->Mark().warnings, start.warnings + 2);
    fz_warn(ctx, "found duplicate %s in the store", "fz_pixmap");
    fz_warn(ctx, "found duplicate %s in the store", "fz_pixmap");
    EXPECT_EQ(context->Mark().warnings, start.warnings + 2);
}

// A protected PDF is checked by another reader (Poppler's pdfinfo): it opens with its user
// password alone, or, with an owner password only, opens freely but encrypted. A password longer
// than the format keeps fails the call and writes nothing.
TEST(MuPdfLayer, AnEncryptedPdfOpensOnlyWithItsPasswordOrIsNotWritten) {
    testsupport::TempFolder folder;
    const std::string source = folder / "plain.pdf";
    testsupport::WriteFile(source, kOnePage);
    const auto pdfinfo = [](const std::string& options, const std::string& path) {
        return testsupport::RunTool("pdfinfo " + options + " '" + path + "' 2>&1");
    };
    // Poppler's tools take at most 32 characters of a password: a longer one is opened by mutool.
    const auto opensWith = [&](const char* which, const std::string& password, const std::string& path) {
        if (password.size() <= 32) return pdfinfo(std::string(which) + " '" + password + "'", path);
        return testsupport::RunTool("mutool info -p '" + password + "' '" + path + "' 2>&1");
    };
    for (const std::size_t length : {std::size_t{15}, std::size_t{16}, std::size_t{32}, std::size_t{127},
                                     std::size_t{128}, std::size_t{255}, std::size_t{65536}}) {
        std::string password;
        for (std::size_t i = 0; i < length; ++i) password += "Wexford4711"[i % 11];
        for (const bool userToo : {true, false}) {
            SCOPED_TRACE(std::to_string(length) + (userToo ? " user and owner" : " owner only"));
            const std::string target = folder / ("locked-" + std::to_string(length) + (userToo ? "u" : "o") + ".pdf");
            std::string error;
            const bool written =
                mu::WriteEncrypted(source, target, userToo ? password : std::string(), password, 0, error);
            if (length > 127) {
                EXPECT_FALSE(written);
                EXPECT_EQ(error.find("Wexford"), std::string::npos);
                EXPECT_FALSE(std::filesystem::exists(target));
                continue;
            }
            ASSERT_TRUE(written) << error;
            const auto freely = pdfinfo("", target);
            if (userToo) {
                EXPECT_NE(freely.exitCode, 0) << freely.output;
                EXPECT_NE(pdfinfo("-upw Wexford4712", target).exitCode, 0);
                const auto opened = opensWith("-upw", password, target);
                EXPECT_EQ(opened.exitCode, 0) << opened.output;
            } else {
                EXPECT_EQ(freely.exitCode, 0) << freely.output;
                EXPECT_NE(freely.output.find("algorithm:AES-256"), std::string::npos) << freely.output;
                const auto owner = opensWith("-opw", password, target);
                EXPECT_EQ(owner.exitCode, 0) << owner.output;
            }
        }
    }
}

}  // namespace
