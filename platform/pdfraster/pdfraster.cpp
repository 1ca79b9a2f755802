#include "platform/pdfraster/pdfraster.h"

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/imagefile/imagefile.h"
#include "platform/pdfraster/mupdf_document.h"
#include "platform/shell/shell.h"

namespace platform::pdfraster {
namespace {

using detail::MuDocument;
using detail::Outcome;
using imagefile::BitmapView;

// A document and the lock that keeps its MuPDF context to one call at a time. Held by shared
// pointer, so closing a handle while another thread renders from it cannot pull it away.
struct OpenDocument {
    std::mutex busy;
    std::unique_ptr<MuDocument> doc;
};

struct Registry {
    std::mutex lock;
    std::map<std::int32_t, std::shared_ptr<OpenDocument>> documents;
    std::int32_t lastHandle = 0;
    std::string temporaryFolder;

    ~Registry() { RemoveTemporaryFolder(); }

    void RemoveTemporaryFolder() {
        if (temporaryFolder.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(temporaryFolder, ignored);
        temporaryFolder.clear();
    }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::shared_ptr<OpenDocument> find(std::int32_t handle) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.documents.find(handle);
    return it == r.documents.end() ? nullptr : it->second;
}

std::int32_t codeOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done: return 0;
        case Outcome::CannotOpen: return PdfRasterCannotOpen;
        case Outcome::NeedsPassword: return PdfRasterPassword;
        case Outcome::NoPages: return PdfRasterNoPages;
        case Outcome::BadPage: return PdfRasterBadPage;
        case Outcome::BadSize: return PdfRasterBadArgument;
        case Outcome::TooLarge: return PdfRasterTooLarge;
        case Outcome::RenderFailed: return PdfRasterRenderFailed;
        case Outcome::Damaged: return PdfRasterDamagedPage;
        case Outcome::SinkFailed: return PdfRasterReceiverFailed;
    }
    return PdfRasterRenderFailed;
}

BitmapView viewOf(const detail::RgbPage& page) {
    return {page.samples, page.width, page.height, static_cast<std::size_t>(page.stride), double(page.resolution),
            double(page.resolution)};
}

// Renders under the document's lock and hands the page on.
std::int32_t render(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                    std::int32_t resolution, const std::function<bool(const BitmapView&)>& receiver) {
    std::shared_ptr<OpenDocument> open = find(handle);
    if (!open) return PdfRasterBadHandle;
    std::lock_guard busy(open->busy);
    return codeOf(open->doc->RenderPage(page, width, height, resolution,
                                        [&](const detail::RgbPage& rgb) { return receiver(viewOf(rgb)); }));
}

// The encoder keeps settings of its own and is meant for one thread.
imagefile::ImageFile& encoder() {
    thread_local imagefile::ImageFile instance;
    return instance;
}

}  // namespace

std::int32_t pdf_init() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (!r.temporaryFolder.empty()) return 0;
    std::string pattern = platform::shell::TempFolder() + "/loomfold-pdfraster-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) r.temporaryFolder = pattern;
    return 0;
}

std::int32_t pdf_done() {
    Registry& r = registry();
    std::map<std::int32_t, std::shared_ptr<OpenDocument>> closing;
    {
        std::lock_guard guard(r.lock);
        closing.swap(r.documents);
        r.RemoveTemporaryFolder();
    }
    return 0;
}

std::int32_t pdf_open_file(const std::string& path, const std::string& password1, const std::string& password2,
                           std::int32_t& handle) {
    auto open = std::make_shared<OpenDocument>();
    const Outcome opened = MuDocument::Open(path, password1, password2, open->doc);
    if (opened != Outcome::Done) return codeOf(opened);
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    // Handles count up and skip 0 and any still in use, so a stale handle never names a new file.
    do {
        r.lastHandle = r.lastHandle == INT32_MAX ? 1 : r.lastHandle + 1;
    } while (r.documents.count(r.lastHandle) != 0);
    r.documents.emplace(r.lastHandle, std::move(open));
    handle = r.lastHandle;
    return 0;
}

std::int32_t pdf_get_page_count(std::int32_t handle) {
    std::shared_ptr<OpenDocument> open = find(handle);
    return open ? open->doc->PageCount() : PdfRasterBadHandle;
}

std::int32_t pdf_save_page(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                           std::int32_t resolution, std::int32_t quality, std::int32_t format, const std::string& path) {
    if (format != PdfFormatBmp && format != PdfFormatJpeg) return PdfRasterBadArgument;
    const auto type = format == PdfFormatJpeg ? imagefile::ImageType::Jpeg : imagefile::ImageType::Bmp;
    const std::int32_t result = render(handle, page, width, height, resolution, [&](const BitmapView& view) {
        imagefile::ImageFile& out = encoder();
        out.SetQuality(quality);
        return out.SaveImage(type, view, path);
    });
    return result == PdfRasterReceiverFailed ? PdfRasterWriteFailed : result;
}

std::int32_t pdf_save_pages(std::int32_t handle, std::int32_t firstPage, std::int32_t pageCount, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, std::int32_t /*quality*/,
                            const std::string& path, std::int32_t* failedPage) {
    std::shared_ptr<OpenDocument> open = find(handle);
    if (!open) return PdfRasterBadHandle;
    const std::int64_t last = std::int64_t(firstPage) + pageCount - 1;
    if (pageCount < 1 || firstPage < 1 || last > open->doc->PageCount()) return PdfRasterBadPage;

    imagefile::TiffWriter tiff;
    if (!tiff.Open(path, imagefile::TiffCompression::Lzw)) return PdfRasterWriteFailed;
    for (std::int32_t page = firstPage; page <= last; ++page) {
        const std::int32_t result = render(handle, page, width, height, resolution,
                                           [&](const BitmapView& view) { return tiff.AppendPage(view); });
        if (result != 0) {
            if (failedPage != nullptr) *failedPage = page;
            return result == PdfRasterReceiverFailed ? PdfRasterWriteFailed : result;
        }
    }
    return tiff.Finish() ? 0 : PdfRasterWriteFailed;
}

std::int32_t pdf_render_page(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                             std::int32_t resolution, const PageReceiver& receiver) {
    return render(handle, page, width, height, resolution, receiver);
}

std::int32_t pdf_close_file(std::int32_t handle) {
    std::shared_ptr<OpenDocument> closing;
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.documents.find(handle);
    if (it != r.documents.end()) {
        closing = std::move(it->second);
        r.documents.erase(it);
    }
    return 0;
}

std::string TemporaryFolder() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.temporaryFolder;
}

}  // namespace platform::pdfraster
