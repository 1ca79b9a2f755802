#include "platform/pdfraster/mupdf_document.h"

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace platform::pdfraster::detail {
namespace {

// The largest raster one page may take (about 800 MB of RGB). 1000 dpi on an A3 page still fits;
// 9999 dpi on a letter page (about 9 gigapixels) does not, and fails that page instead of taking
// the machine's memory.
constexpr double kMaxPagePixels = double(1u << 28);

// Everything MuPDF itself may hold at once across all documents: the page raster above plus room
// for a hostile file's images and fonts. Beyond it an allocation fails, MuPDF throws, and the page
// or the open fails with its code rather than the process being killed for memory.
constexpr std::size_t kMaxMuPdfHeap = std::size_t(3) << 30;

std::atomic<std::size_t> heapInUse{0};

// Each block carries its size in front, so frees and reallocs can keep the count right; 16 bytes
// keep the block as aligned as malloc's own.
constexpr std::size_t kHeader = 16;

bool reserve(std::size_t bytes) {
    std::size_t used = heapInUse.load(std::memory_order_relaxed);
    do {
        if (bytes > kMaxMuPdfHeap - used) return false;
    } while (!heapInUse.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

void* cappedMalloc(void*, std::size_t size) {
    if (size > kMaxMuPdfHeap || !reserve(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        heapInUse.fetch_sub(size, std::memory_order_relaxed);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void cappedFree(void*, void* ptr) {
    if (ptr == nullptr) return;
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    heapInUse.fetch_sub(size, std::memory_order_relaxed);
    std::free(block);
}

void* cappedRealloc(void* user, void* old, std::size_t size) {
    if (old == nullptr) return cappedMalloc(user, size);
    if (size == 0) {
        cappedFree(user, old);
        return nullptr;
    }
    auto* oldBlock = static_cast<unsigned char*>(old) - kHeader;
    std::size_t oldSize = 0;
    std::memcpy(&oldSize, oldBlock, sizeof oldSize);
    if (size > oldSize && (size > kMaxMuPdfHeap || !reserve(size - oldSize))) return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(oldBlock, size + kHeader));
    if (block == nullptr) {
        if (size > oldSize) heapInUse.fetch_sub(size - oldSize, std::memory_order_relaxed);
        return nullptr;
    }
    if (size < oldSize) heapInUse.fetch_sub(oldSize - size, std::memory_order_relaxed);
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

fz_alloc_context cappedAllocator = {nullptr, cappedMalloc, cappedRealloc, cappedFree};

// MuPDF reports every repair of a damaged file on stderr; a batch run has its own reporting.
void discardMessage(void*, const char*) {}

// The value of call, or onError when MuPDF throws inside it. call must not throw C++ exceptions.
template <typename Call>
int guarded(fz_context* ctx, const Call& call, int onError) {
    volatile int result = onError;
    fz_try(ctx) { result = call(); }
    fz_catch(ctx) { result = onError; }
    return result;
}

struct ContextDeleter {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};

}  // namespace

Outcome ComputeRasterSize(double pageWidth, double pageHeight, int width, int height, int resolution,
                          int& outWidth, int& outHeight) {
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

struct MuDocument::Impl {
    std::unique_ptr<fz_context, ContextDeleter> ctx;
    fz_document* doc = nullptr;
    int pageCount = 0;

    ~Impl() {
        if (doc != nullptr) fz_drop_document(ctx.get(), doc);
    }
};

MuDocument::MuDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MuDocument::~MuDocument() = default;

int MuDocument::PageCount() const { return impl_->pageCount; }

Outcome MuDocument::Open(const std::string& path, const std::string& password1, const std::string& password2,
                         std::unique_ptr<MuDocument>& out) {
    // Only a regular file: a FIFO or a device would block or never end.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Outcome::CannotOpen;

    auto impl = std::make_unique<Impl>();
    impl->ctx.reset(fz_new_context(&cappedAllocator, nullptr, FZ_STORE_DEFAULT));
    if (!impl->ctx) return Outcome::CannotOpen;
    fz_context* ctx = impl->ctx.get();
    fz_set_warning_callback(ctx, discardMessage, nullptr);
    fz_set_error_callback(ctx, discardMessage, nullptr);

    // No C++ object with a destructor lives inside the fz_try blocks: MuPDF unwinds with longjmp.
    fz_stream* stream = nullptr;
    fz_document* doc = nullptr;
    bool failed = false;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx) {
        stream = fz_open_file(ctx, path.c_str());
        // Opened by the PDF reader alone, whatever the name says, so no other format's reader is
        // ever reached from here.
        doc = &pdf_open_document_with_stream(ctx, stream)->super;
    }
    fz_always(ctx) { fz_drop_stream(ctx, stream); }
    fz_catch(ctx) { failed = true; }
    if (failed || doc == nullptr) return Outcome::CannotOpen;
    impl->doc = doc;

    const int needsPassword = guarded(ctx, [&] { return fz_needs_password(ctx, doc); }, -1);
    if (needsPassword < 0) return Outcome::CannotOpen;
    if (needsPassword > 0) {
        const bool opened =
            (!password1.empty() && guarded(ctx, [&] { return fz_authenticate_password(ctx, doc, password1.c_str()); }, 0)) ||
            (!password2.empty() && guarded(ctx, [&] { return fz_authenticate_password(ctx, doc, password2.c_str()); }, 0));
        if (!opened) return Outcome::NeedsPassword;
    }

    const int pages = guarded(ctx, [&] { return fz_count_pages(ctx, doc); }, -1);
    if (pages < 0) return Outcome::CannotOpen;
    if (pages == 0) return Outcome::NoPages;
    impl->pageCount = pages;
    out.reset(new MuDocument(std::move(impl)));
    return Outcome::Done;
}

Outcome MuDocument::RenderPage(int page, int width, int height, int resolution, const RgbPageSink& sink) {
    if (page < 1 || page > impl_->pageCount) return Outcome::BadPage;
    fz_context* ctx = impl_->ctx.get();
    fz_document* doc = impl_->doc;

    fz_page* loaded = nullptr;
    fz_rect bounds{};
    bool failed = false;
    fz_var(loaded);
    fz_try(ctx) {
        loaded = fz_load_page(ctx, doc, page - 1);
        bounds = fz_bound_page(ctx, loaded);
    }
    fz_catch(ctx) { failed = true; }
    if (failed) {
        fz_drop_page(ctx, loaded);
        return Outcome::RenderFailed;
    }

    int pixelWidth = 0;
    int pixelHeight = 0;
    const Outcome sized = ComputeRasterSize(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, width, height, resolution,
                                            pixelWidth, pixelHeight);
    if (sized != Outcome::Done) {
        fz_drop_page(ctx, loaded);
        return sized;
    }
    const fz_matrix ctm = fz_concat(fz_translate(-bounds.x0, -bounds.y0),
                                    fz_scale(pixelWidth / (bounds.x1 - bounds.x0), pixelHeight / (bounds.y1 - bounds.y0)));

    fz_pixmap* pixmap = nullptr;
    fz_device* device = nullptr;
    fz_var(pixmap);
    fz_var(device);
    fz_try(ctx) {
        pixmap = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), fz_make_irect(0, 0, pixelWidth, pixelHeight), nullptr, 0);
        fz_set_pixmap_resolution(ctx, pixmap, resolution, resolution);
        fz_clear_pixmap_with_value(ctx, pixmap, 255);
        device = fz_new_draw_device(ctx, fz_identity, pixmap);
        fz_run_page(ctx, loaded, device, ctm, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, device);
        fz_drop_page(ctx, loaded);
    }
    fz_catch(ctx) { failed = true; }
    if (failed) {
        fz_drop_pixmap(ctx, pixmap);
        return Outcome::RenderFailed;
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

}  // namespace platform::pdfraster::detail
