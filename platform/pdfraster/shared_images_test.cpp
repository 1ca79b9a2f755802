// Pages drawn from kept copies of their scaled images must come out byte for byte as MuPDF draws
// them alone, whatever was drawn before, on however many threads, and however small the budget.
#include "platform/pdfraster/shared_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/mupdf/mupdf.h"
#include "testsupport/test_pdf.h"
#include "testsupport/test_support.h"

namespace {

using platform::pdfraster::detail::SharedImages;

// An RGB image of 301 x 203 pixels with gradients and noise, so that any difference in scaling
// shows in the pixels.
std::string ImagePixels() {
    std::string pixels;
    unsigned seed = 7;
    for (int y = 0; y < 203; ++y) {
        for (int x = 0; x < 301; ++x) {
            seed = seed * 1103515245u + 12345u;
            pixels += char(x * 255 / 301 ^ (seed >> 24) % 32);
            pixels += char(y * 255 / 203 ^ (seed >> 16) % 32);
            pixels += char((x + y) * 3 ^ (seed >> 8) % 64);
        }
    }
    return pixels;
}

// One page per way an image may be placed: at fractions of a point and flipped or mirrored, partly
// off the page, under a clip path, half transparent, rotated and sheared, and tiny.
const char* const kPageContents[] = {
    "q 150.3 0 0 100.7 20.25 30.6 cm /Im0 Do Q q 73.1 0 0 -51.3 300.2 400.9 cm /Im0 Do Q "
    "q -120.4 0 0 80.2 500.7 600.1 cm /Im0 Do Q",
    "q 200 0 0 130 -60.5 700.3 cm /Im0 Do Q q 250.3 0 0 170.2 450.6 -40.1 cm /Im0 Do Q",
    "q 100 200 m 300 200 l 300 300 l 100 300 l h W n 280.2 0 0 180.7 60.3 150.9 cm /Im0 Do Q",
    "q /G0 gs 140 0 0 95 100 100 cm /Im0 Do Q q 0 100 -150 0 400 300 cm /Im0 Do Q "
    "q 100 30 -30 100 300 500 cm /Im0 Do Q",
    "q 299.9 0 0 202.9 10 10 cm /Im0 Do Q q 12.3 0 0 8.1 400 400 cm /Im0 Do Q q 0.4 0 0 0.3 450 450 cm /Im0 Do Q",
};
constexpr int kPages = int(std::size(kPageContents));

std::string ImagePdf() {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("");
    const std::string pixels = ImagePixels();
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 301 /Height 203 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Length " +
        std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
    objects.push_back("<< /Type /ExtGState /ca 0.5 /CA 0.5 >>");
    std::string kids;
    for (const char* content : kPageContents) {
        const int page = int(objects.size()) + 1;
        objects.push_back(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 3 0 R "
            ">> /ExtGState << /G0 4 0 R >> >> /Contents " +
            std::to_string(page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(std::string(content).size()) + " >>\nstream\n" + content +
                          "\nendstream");
        kids += std::to_string(page) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>";
    return testsupport::AssemblePdf(objects);
}

class SharedImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = folder_.path() + "/images.pdf";
        testsupport::WriteFile(path_, ImagePdf());
        context_ = platform::mupdf::Context::Create();
        ASSERT_TRUE(context_);
        ASSERT_EQ(platform::mupdf::Document::Open(*context_, path_, true, document_),
                  platform::mupdf::OpenStatus::Opened);
        for (int page = 0; page < kPages; ++page) {
            fz_context* ctx = context_->get();
            fz_page* loaded = fz_load_page(ctx, document_->Fitz(), page);
            lists_.push_back(fz_new_display_list_from_page(ctx, loaded));
            fz_drop_page(ctx, loaded);
        }
    }
    void TearDown() override {
        for (fz_display_list* list : lists_) fz_drop_display_list(context_->get(), list);
    }

    // Page (0-based) at resolution dpi, drawn from copies when images is given; the bytes of the
    // raster, or "failed".
    std::string Draw(fz_context* ctx, int page, float dpi, SharedImages* images) {
        const fz_matrix ctm = fz_scale(dpi / 72, dpi / 72);
        const fz_irect box = fz_round_rect(fz_transform_rect(fz_make_rect(0, 0, 612, 792), ctm));
        fz_pixmap* pixmap = nullptr;
        fz_device* device = nullptr;
        std::string raster;
        SharedImages::Use use(images != nullptr ? *images : unused_);
        fz_var(pixmap);
        fz_var(device);
        fz_try(ctx) {
            pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), box, nullptr, 0);
            fz_clear_pixmap_with_value(ctx, pixmap, 255);
            device = fz_new_draw_device(ctx, fz_identity, pixmap);
            if (images != nullptr) use.Attach(device);
            fz_run_display_list(ctx, lists_[page], device, ctm, fz_infinite_rect, nullptr);
            fz_close_device(ctx, device);
        }
        fz_always(ctx) {
            use.Detach();
            fz_drop_device(ctx, device);
        }
        fz_catch(ctx) { raster = "failed"; }
        if (raster.empty()) raster.assign(reinterpret_cast<const char*>(pixmap->samples), pixmap->stride * pixmap->h);
        fz_drop_pixmap(ctx, pixmap);
        return raster;
    }

    testsupport::TempFolder folder_;
    std::string path_;
    std::unique_ptr<platform::mupdf::Context> context_;
    std::unique_ptr<platform::mupdf::Document> document_;
    std::vector<fz_display_list*> lists_;
    SharedImages unused_;  // never attached: drawn without copies
};

TEST_F(SharedImagesTest, PagesComeOutAsMuPdfDrawsThemAloneInAnyOrder) {
    const float resolutions[] = {37, 72, 96, 150, 300};
    for (float dpi : resolutions) {
        SharedImages forward;
        SharedImages backward;
        std::vector<std::string> alone(kPages);
        for (int page = 0; page < kPages; ++page) alone[page] = Draw(context_->get(), page, dpi, nullptr);
        for (int round = 0; round < 2; ++round) {
            for (int page = 0; page < kPages; ++page) {
                SCOPED_TRACE("dpi " + std::to_string(dpi) + ", page " + std::to_string(page + 1));
                ASSERT_NE(alone[page], "failed");
                EXPECT_TRUE(Draw(context_->get(), page, dpi, &forward) == alone[page]);
                const int reversed = kPages - 1 - page;
                EXPECT_TRUE(Draw(context_->get(), reversed, dpi, &backward) == alone[reversed]);
            }
        }
        forward.Clear(context_->get());
        backward.Clear(context_->get());
    }
}

TEST_F(SharedImagesTest, ThreadsSharingTheCopiesDrawWhatOneThreadDraws) {
    const std::string alone = Draw(context_->get(), 0, 72, nullptr);
    const std::string aloneSmall = Draw(context_->get(), 4, 37, nullptr);
    SharedImages shared;
    std::vector<std::unique_ptr<platform::mupdf::Context>> clones;
    for (int i = 0; i < 8; ++i) clones.push_back(context_->CloneCounting());
    std::vector<int> mismatches(clones.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < clones.size(); ++i) {
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round) {
                mismatches[i] += Draw(clones[i]->get(), 0, 72, &shared) != alone;
                mismatches[i] += Draw(clones[i]->get(), 4, 37, &shared) != aloneSmall;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < clones.size(); ++i) EXPECT_EQ(mismatches[i], 0) << "thread " << i;
    shared.Clear(context_->get());
}

// A 200 x 200 point page drawing image "Im0" 60 x 40 points large, and a blue square.
std::string PageWithImage(const std::string& imageObject) {
    const std::string content = "q 60 0 0 40 10 10 cm /Im0 Do Q 0 0 1 rg 100 100 50 50 re f";
    return testsupport::AssemblePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        imageObject,
    });
}

// What drawing a document's first page gave: its pixels, and whether MuPDF reported an error or the
// shared images told of one.
struct Drawn {
    std::string raster;
    bool reported = false;
    bool inherited = false;
};

Drawn DrawFirstPage(platform::mupdf::Context& context, platform::mupdf::Document& document, SharedImages& images,
                    bool attach) {
    fz_context* ctx = context.get();
    Drawn drawn;
    const platform::mupdf::ProblemMark before = context.Mark();
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_page* page = nullptr;
    SharedImages::Use use(images);
    fz_var(pixmap);
    fz_var(device);
    fz_var(page);
    fz_try(ctx) {
        page = fz_load_page(ctx, document.Fitz(), 0);
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, 200, 200), nullptr, 0);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        if (attach) use.Attach(device);
        fz_run_page(ctx, page, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        use.Detach();
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) { drawn.raster = "failed"; }
    if (pixmap != nullptr && drawn.raster.empty())
        drawn.raster.assign(reinterpret_cast<const char*>(pixmap->samples), pixmap->stride * pixmap->h);
    fz_drop_pixmap(ctx, pixmap);
    drawn.reported = context.Mark().errors != before.errors;
    drawn.inherited = use.InheritedErrors() != 0;
    return drawn;
}

// An image that claims to be a 300 x 200 JPEG but is not, drawn smaller than its pixels: MuPDF
// reports the error and pads the image. Drawn from a copy, the page has the same pixels and the same
// error; drawn again once MuPDF keeps the padded image, MuPDF reports nothing and the shared images
// tell the page instead.
TEST(SharedImagesProblems, AnImageThatCannotBeDecodedFailsEveryPageThatDrawsIt) {
    const std::string garbage(4000, 'x');
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder.path() + "/broken.pdf",
                           PageWithImage("<< /Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace "
                                         "/DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
                                         std::to_string(garbage.size()) + " >>\nstream\n" + garbage + "\nendstream"));
    auto context = platform::mupdf::Context::Create();
    ASSERT_TRUE(context);
    std::unique_ptr<platform::mupdf::Document> document;
    ASSERT_EQ(platform::mupdf::Document::Open(*context, folder.path() + "/broken.pdf", true, document),
              platform::mupdf::OpenStatus::Opened);
    fz_context* ctx = context->get();

    SharedImages unused;
    const Drawn alone = DrawFirstPage(*context, *document, unused, false);
    ASSERT_NE(alone.raster, "failed");
    EXPECT_TRUE(alone.reported);
    // MuPDF alone keeps the padded image: the next page drawing it hears nothing.
    EXPECT_FALSE(DrawFirstPage(*context, *document, unused, false).reported);

    fz_empty_store(ctx);
    SharedImages images;
    const Drawn first = DrawFirstPage(*context, *document, images, true);
    EXPECT_TRUE(first.raster == alone.raster);
    EXPECT_TRUE(first.reported);
    EXPECT_FALSE(first.inherited);
    const Drawn again = DrawFirstPage(*context, *document, images, true);
    EXPECT_TRUE(again.raster == alone.raster);
    EXPECT_FALSE(again.reported);
    EXPECT_TRUE(again.inherited);
    images.Clear(ctx);
}

// A sound image drawn again is not reported, nor told of.
TEST(SharedImagesProblems, ASoundImageTellsOfNothing) {
    std::string pixels(300 * 200 * 3, '\x80');
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder.path() + "/sound.pdf",
                           PageWithImage("<< /Type /XObject /Subtype /Image /Width 300 /Height 200 /ColorSpace "
                                         "/DeviceRGB /BitsPerComponent 8 /Length " +
                                         std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream"));
    auto context = platform::mupdf::Context::Create();
    ASSERT_TRUE(context);
    std::unique_ptr<platform::mupdf::Document> document;
    ASSERT_EQ(platform::mupdf::Document::Open(*context, folder.path() + "/sound.pdf", true, document),
              platform::mupdf::OpenStatus::Opened);
    SharedImages images;
    for (int round = 0; round < 2; ++round) {
        const Drawn drawn = DrawFirstPage(*context, *document, images, true);
        EXPECT_FALSE(drawn.reported);
        EXPECT_FALSE(drawn.inherited);
    }
    images.Clear(context->get());
}

TEST_F(SharedImagesTest, ABudgetTooSmallForEveryCopyPushesOutTheOldestAndDrawsTheSame) {
    // Room for about one copy at a time: the pages' different sizes push each other out.
    SharedImages small(600 << 10);
    for (int round = 0; round < 3; ++round) {
        for (int page = 0; page < kPages; ++page) {
            SCOPED_TRACE("round " + std::to_string(round) + ", page " + std::to_string(page + 1));
            EXPECT_TRUE(Draw(context_->get(), page, 96, &small) == Draw(context_->get(), page, 96, nullptr));
        }
    }
    small.Clear(context_->get());
}

}  // namespace
