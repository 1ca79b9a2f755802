#include "platform/pdfraster/mupdf_document.h"
#include "platform/pdfraster/pdfraster.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/mupdf/mupdf.h"
#include "platform/pdfraster/shared_images.h"

namespace platform::pdfraster::detail {
namespace {

// The largest raster one page may take (about 800 MB of RGB). 1000 dpi on an A3 page still fits;
// 9999 dpi on a letter page (about 9 gigapixels) does not, and fails that page instead of taking
// the machine's memory.
constexpr double kMaxPagePixels = double(1u << 28);

}  // namespace

Outcome ComputeRasterSize(double pageWidth, double pageHeight, int width, int height, int resolution, int& outWidth,
                          int& outHeight) {
    if (!(pageWidth > 0) || !(pageHeight > 0) || !std::isfinite(pageWidth) || !std::isfinite(pageHeight))
        return Outcome::BadSize;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    double w = width;
    double h = height;
    if (width == 0 && height == 0) {
        if (resolution <= 0) return Outcome::BadSize;
        w = pageWidth * resolution / 72.0;
        h = pageHeight * resolution / 72.0;
    } else if (height == 0) {
        h = pageHeight * width / pageWidth;
    } else if (width == 0) {
        w = pageWidth * height / pageHeight;
    }
    w = std::max(1.0, std::round(w));
    h = std::max(1.0, std::round(h));
    // Checked in floating point first: the product of two 32-bit sides does not fit in 32 bits.
    if (w * h > kMaxPagePixels || w > std::numeric_limits<int>::max() || h > std::numeric_limits<int>::max())
        return Outcome::TooLarge;
    outWidth = static_cast<int>(w);
    outHeight = static_cast<int>(h);
    return Outcome::Done;
}

int LargestFittingResolution(double pageWidth, double pageHeight, int mostResolution) {
    int w = 0;
    int h = 0;
    // Fitting only gets harder as the resolution grows: halve the range until it is one number.
    int fits = 0;
    int tooLarge = mostResolution + 1;
    while (tooLarge - fits > 1) {
        const int middle = fits + (tooLarge - fits) / 2;
        if (ComputeRasterSize(pageWidth, pageHeight, 0, 0, middle, w, h) == Outcome::Done) {
            fits = middle;
        } else {
            tooLarge = middle;
        }
    }
    return fits;
}

// What one thread draws a page with: a context cloned from the document's, and the raster of the
// last page it drew, kept for the next. Pages of one document are mostly one size, and a raster
// taken fresh for every page costs a page fault per 4 KiB of it; with several threads drawing at
// once that took as long as drawing the page. The raster asks for huge pages, so even the first
// page of each thread faults in a few of them rather than thousands of small ones.
struct Drawing {
    struct Free {
        void operator()(unsigned char* block) const { std::free(block); }
    };
    // The raster counts against the document's heap budget, as MuPDF's own memory does.
    explicit Drawing(mupdf::HeapBudget& heap) : budget(heap) {}
    ~Drawing() { Release(); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // A raster of at least bytes, or null when the budget or memory runs out.
    unsigned char* Raster(std::size_t bytes) {
        if (bytes > rasterBytes) {
            Release();
            const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            if (!budget.Reserve(rounded)) return nullptr;
            raster.reset(static_cast<unsigned char*>(std::aligned_alloc(kHugePage, rounded)));
            if (!raster) {
                budget.Release(rounded);
                return nullptr;
            }
            // Only a hint: without transparent huge pages the raster is made of small ones.
            ::madvise(raster.get(), rounded, MADV_HUGEPAGE);
            rasterBytes = rounded;
        }
        return raster.get();
    }
    // A raster far larger than a page at the usual resolutions is not held between pages.
    void Trim() {
        if (rasterBytes > kKeptRasterBytes) Release();
    }
    void Release() {
        raster.reset();
        budget.Release(rasterBytes);
        rasterBytes = 0;
    }

    static constexpr std::size_t kKeptRasterBytes = std::size_t(64) << 20;
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    mupdf::HeapBudget& budget;
    std::unique_ptr<mupdf::Context> context;
    std::unique_ptr<unsigned char[], Free> raster;
    std::size_t rasterBytes = 0;
};

struct MuDocument::Impl {
    explicit Impl(mupdf::HeapBudget& heap) : budget(heap) {}
    mupdf::HeapBudget& budget;
    // Destroyed in reverse: the idle clones, then the document, then the context they came from.
    std::unique_ptr<mupdf::Context> context;
    std::unique_ptr<mupdf::Document> doc;
    int pageCount = 0;
    // The document and its context serve one thread at a time; drawing happens outside it.
    std::mutex lock;
    std::vector<std::unique_ptr<Drawing>> idle;
    // Shared by every thread drawing from the document.
    SharedImages sharedImages;

    ~Impl() {
        if (context) sharedImages.Clear(context->get());
    }
};

MuDocument::MuDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MuDocument::~MuDocument() = default;

int MuDocument::PageCount() const { return impl_->pageCount; }

int MuDocument::LastOpenError() { return mupdf::Document::LastOpenError(); }

Outcome MuDocument::Open(const std::string& path, const std::string& password1, const std::string& password2,
                         std::unique_ptr<MuDocument>& out) {
    return Open(path, password1, password2, mupdf::HeapBudget::Process(), out);
}

Outcome MuDocument::Open(const std::string& path, const std::string& password1, const std::string& password2,
                         mupdf::HeapBudget& budget, std::unique_ptr<MuDocument>& out) {
    auto impl = std::make_unique<Impl>(budget);
    impl->context = mupdf::Context::Create(budget);
    if (!impl->context) return Outcome::CannotOpen;
    const mupdf::OpenStatus opened = mupdf::Document::Open(*impl->context, path, false, impl->doc);
    if (opened == mupdf::OpenStatus::TooLarge) return Outcome::FileTooLarge;
    if (opened != mupdf::OpenStatus::Opened) return Outcome::CannotOpen;
    mupdf::Document& doc = *impl->doc;
    if (doc.NeedsPassword()) {
        const bool opened = (!password1.empty() && doc.Authenticate(password1.c_str()) != 0) ||
                            (!password2.empty() && doc.Authenticate(password2.c_str()) != 0);
        if (!opened) return Outcome::NeedsPassword;
    }
    const int pages = doc.PageCount();
    if (pages < 0) return Outcome::CannotOpen;
    if (pages == 0) return Outcome::NoPages;
    impl->pageCount = pages;
    out.reset(new MuDocument(std::move(impl)));
    return Outcome::Done;
}

namespace {

// Pages are drawn outside the document's lock, several at once when several threads render. Their
// rasters are reserved against one allowance that holds a page at the pixel limit, so threads
// drawing large pages take turns instead of together running MuPDF out of its heap budget (which
// would fail pages that one thread at a time converts). A page always gets its turn when nothing
// else is drawn.
class RasterAllowance {
public:
    static RasterAllowance& Process() {
        static RasterAllowance allowance(std::size_t(kMaxPagePixels) * 4);
        return allowance;
    }
    explicit RasterAllowance(std::size_t cap) : cap_(cap) {}
    void Take(std::size_t bytes) {
        std::unique_lock guard(lock_);
        released_.wait(guard, [&] { return inUse_ == 0 || inUse_ + bytes <= cap_; });
        inUse_ += bytes;
    }
    void Give(std::size_t bytes) {
        {
            std::lock_guard guard(lock_);
            inUse_ -= bytes;
        }
        released_.notify_all();
    }

private:
    const std::size_t cap_;
    std::size_t inUse_ = 0;
    std::mutex lock_;
    std::condition_variable released_;
};

class RasterTurn {
public:
    explicit RasterTurn(std::size_t bytes) : bytes_(bytes) { RasterAllowance::Process().Take(bytes_); }
    ~RasterTurn() { RasterAllowance::Process().Give(bytes_); }
    RasterTurn(const RasterTurn&) = delete;
    RasterTurn& operator=(const RasterTurn&) = delete;

private:
    std::size_t bytes_;
};

}  // namespace

Outcome MuDocument::RenderPage(int page, int width, int height, int resolution, const RgbPageSink& sink) {
    if (page < 1 || page > impl_->pageCount) return Outcome::BadPage;

    // Under the lock: the page is read from the document into a display list, which other threads
    // may draw on contexts of their own while this one reads the next page.
    fz_display_list* list = nullptr;
    fz_rect bounds{};
    int pixelWidth = 0;
    int pixelHeight = 0;
    mupdf::ProblemMark read;
    bool repaired = false;
    std::unique_ptr<Drawing> drawing;
    {
        std::lock_guard guard(impl_->lock);
        mupdf::Context& context = *impl_->context;
        fz_context* ctx = context.get();
        fz_document* doc = impl_->doc->Fitz();
        const mupdf::ProblemMark before = context.Mark();
        fz_page* loaded = nullptr;
        bool failed = false;
        fz_var(loaded);
        fz_var(list);
        fz_try(ctx) {
            loaded = fz_load_page(ctx, doc, page - 1);
            bounds = fz_bound_page(ctx, loaded);
            list = fz_new_display_list_from_page(ctx, loaded);
        }
        fz_always(ctx) { fz_drop_page(ctx, loaded); }
        fz_catch(ctx) { failed = true; }
        if (failed) {
            fz_drop_display_list(ctx, list);
            return Outcome::RenderFailed;
        }
        const Outcome sized = ComputeRasterSize(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, width, height, resolution,
                                                pixelWidth, pixelHeight);
        if (sized != Outcome::Done) {
            fz_drop_display_list(ctx, list);
            return sized;
        }
        const mupdf::ProblemMark after = context.Mark();
        read.warnings = after.warnings - before.warnings;
        read.errors = after.errors - before.errors;
        repaired = impl_->doc->WasRepaired();
        if (!impl_->idle.empty()) {
            drawing = std::move(impl_->idle.back());
            impl_->idle.pop_back();
        } else if (auto clone = impl_->context->CloneCounting()) {
            drawing = std::make_unique<Drawing>(impl_->budget);
            drawing->context = std::move(clone);
        }
        if (!drawing) {
            fz_drop_display_list(ctx, list);
            return Outcome::RenderFailed;
        }
    }
    // The clone goes back for the next page however this one ends.
    struct GiveBack {
        Impl& impl;
        std::unique_ptr<Drawing>& drawing;
        ~GiveBack() {
            drawing->Trim();
            std::lock_guard guard(impl.lock);
            impl.idle.push_back(std::move(drawing));
        }
    } giveBack{*impl_, drawing};

    fz_context* ctx = drawing->context->get();
    const fz_matrix ctm =
        fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                  fz_scale(pixelWidth / (bounds.x1 - bounds.x0), pixelHeight / (bounds.y1 - bounds.y0)));
    RasterTurn turn(std::size_t(pixelWidth) * std::size_t(pixelHeight) * 3);
    const mupdf::ProblemMark before = drawing->context->Mark();
    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    volatile bool failed = false;
    fz_var(pixmap);
    fz_var(device);
    unsigned char* raster = drawing->Raster(std::size_t(pixelWidth) * std::size_t(pixelHeight) * 3);
    fz_var(raster);
    if (raster == nullptr) {
        fz_drop_display_list(ctx, list);
        return Outcome::RenderFailed;
    }
    SharedImages::Use images(impl_->sharedImages);
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_bbox_and_data(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, pixelWidth, pixelHeight),
                                                  nullptr, 0, raster);
        fz_set_pixmap_resolution(ctx, pixmap, resolution, resolution);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        images.Attach(device);
        fz_run_display_list(ctx, list, device, ctm, fz_infinite_rect, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        images.Detach();
        fz_drop_device(ctx, device);
        fz_drop_display_list(ctx, list);
    }
    fz_catch(ctx) { failed = true; }
    const mupdf::ProblemMark after = drawing->context->Mark();
    // As mupdf::Document::LostContent, over reading and drawing together.
    // An image decoded for an earlier page is not decoded again, nor are its problems reported again:
    // they are counted here, for every page that shows it.
    const bool lost =
        read.errors != 0 || after.errors != before.errors || images.InheritedErrors() != 0 ||
        (repaired && (read.warnings != 0 || after.warnings != before.warnings || images.InheritedWarnings() != 0));
    if (failed || lost) {
        fz_drop_pixmap(ctx, pixmap);
        return failed ? Outcome::RenderFailed : Outcome::Damaged;
    }

    // The sink runs outside fz_try: it is C++ and may unwind in its own way.
    RgbPage view;
    view.samples = fz_pixmap_samples(ctx, pixmap);
    view.width = pixelWidth;
    view.height = pixelHeight;
    view.stride = fz_pixmap_stride(ctx, pixmap);
    view.resolution = resolution;
    bool used = false;
    try {
        used = sink(view);
    } catch (...) {
        used = false;
    }
    fz_drop_pixmap(ctx, pixmap);
    return used ? Outcome::Done : Outcome::SinkFailed;
}

Outcome MuDocument::PageSize(int page, double& width, double& height) {
    if (page < 1 || page > impl_->pageCount) return Outcome::BadPage;
    std::lock_guard guard(impl_->lock);
    fz_context* ctx = impl_->context->get();
    fz_document* doc = impl_->doc->Fitz();
    fz_page* loaded = nullptr;
    fz_rect bounds{};
    bool failed = false;
    fz_var(loaded);
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page - 1);
        bounds = fz_bound_page(ctx, loaded);
    }
    fz_always(ctx) { fz_drop_page(ctx, loaded); }
    fz_catch(ctx) { failed = true; }
    if (failed) return Outcome::RenderFailed;
    width = bounds.x1 - bounds.x0;
    height = bounds.y1 - bounds.y0;
    return Outcome::Done;
}

}  // namespace platform::pdfraster::detail

namespace platform::pdfraster {

std::uint64_t pdf_largest_file() { return mupdf::kLargestPdf; }

}  // namespace platform::pdfraster
