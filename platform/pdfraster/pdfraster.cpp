#include "platform/pdfraster/pdfraster.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/fileio/fileio.h"
#include "platform/imagefile/imagefile.h"
#include "platform/pdfraster/mupdf_document.h"
#include "platform/shell/shell.h"

namespace platform::pdfraster {
namespace {

using detail::MuDocument;
using detail::Outcome;
using imagefile::BitmapView;

// A document (which keeps its MuPDF context to one thread at a time itself). Held by shared
// pointer, so closing a handle while another thread renders from it cannot pull it away.
struct OpenDocument {
    std::unique_ptr<MuDocument> doc;
};

struct Registry {
    std::mutex lock;
    std::map<std::int32_t, std::shared_ptr<OpenDocument>> documents;
    std::int32_t lastHandle = 0;
    // Removed with the registry, and by an interrupted run on its way out.
    platform::fileio::StagingFolder temporaryFolder;

    void RemoveTemporaryFolder() { temporaryFolder.Remove(); }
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
        case Outcome::FileTooLarge: return PdfRasterFileTooLarge;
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
    return {
        page.samples,           page.width, page.height, static_cast<std::size_t>(page.stride), double(page.resolution),
        double(page.resolution)};
}

// Renders and hands the page on.
std::int32_t render(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                    std::int32_t resolution, const std::function<bool(const BitmapView&)>& receiver) {
    std::shared_ptr<OpenDocument> open = find(handle);
    if (!open) return PdfRasterBadHandle;
    return codeOf(open->doc->RenderPage(page, width, height, resolution,
                                        [&](const detail::RgbPage& rgb) { return receiver(viewOf(rgb)); }));
}

// The encoder keeps settings of its own and is meant for one thread.
imagefile::ImageFile& encoder() {
    thread_local imagefile::ImageFile instance;
    return instance;
}

// The system's error behind this thread's last failed write.
int& LastSystemError() {
    thread_local int error = 0;
    return error;
}

// A page rendered ahead of its turn: its code, and its compressed strips when that is 0.
struct RenderedPage {
    std::int32_t result = PdfRasterRenderFailed;
    imagefile::EncodedTiffPage encoded;
};

// Threads that compress runs of a page's strips for whichever thread renders pages. The thread that
// hands a page over compresses runs too, so its work finishes even when no pool thread could start.
class StripEncoders {
public:
    explicit StripEncoders(int threads) {
        try {
            for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {}
    }
    ~StripEncoders() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    StripEncoders(const StripEncoders&) = delete;
    StripEncoders& operator=(const StripEncoders&) = delete;

    int Threads() const { return static_cast<int>(threads_.size()); }

    // Compresses view into out in runs of strips shared with the pool; false when a run failed.
    bool Encode(const BitmapView& view, imagefile::TiffCompression compression, imagefile::EncodedTiffPage& out) {
        const int strips = imagefile::EncodedTiffPage::StripCount(view.width, view.height, compression);
        const int runs = std::max(1, std::min(strips, Threads() + 1));
        std::vector<imagefile::EncodedTiffPage> pieces(static_cast<std::size_t>(runs));
        std::vector<char> encoded(static_cast<std::size_t>(runs), 0);
        Batch batch;
        batch.remaining = runs;
        {
            std::lock_guard guard(lock_);
            for (int i = 0; i < runs; ++i) {
                const int first = static_cast<int>(std::int64_t(strips) * i / runs);
                const int last = static_cast<int>(std::int64_t(strips) * (i + 1) / runs);
                queue_.push_back(
                    {[&, i, first, last] { encoded[i] = pieces[i].Encode(view, compression, first, last - first); },
                     &batch});
            }
        }
        changed_.notify_all();
        // Help until this page's runs are done; a run of another page taken meanwhile is finished too.
        std::unique_lock guard(lock_);
        while (batch.remaining > 0) {
            if (queue_.empty()) {
                changed_.wait(guard);
                continue;
            }
            RunOne(guard);
        }
        guard.unlock();
        for (int i = 0; i < runs; ++i) {
            if (!encoded[i]) return false;
            if (i == 0) {
                out = std::move(pieces[0]);
            } else if (!out.Join(std::move(pieces[i]))) {
                return false;
            }
        }
        return out.IsWhole();
    }

private:
    struct Batch {
        int remaining = 0;
    };
    struct Task {
        std::function<void()> run;
        Batch* batch;
    };

    // Runs the front task with the lock released; called and returns with it held.
    void RunOne(std::unique_lock<std::mutex>& guard) {
        Task task = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();
        task.run();
        guard.lock();
        --task.batch->remaining;
        changed_.notify_all();
    }

    void Work() {
        std::unique_lock guard(lock_);
        for (;;) {
            changed_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            RunOne(guard);
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Task> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Renders the pages first..last on worker threads, at most a few pages ahead of the one the caller
// takes next, and a page past that only while the compressed pages waiting hold little memory.
// Workers stop taking pages when the object goes, and it waits for them: none outlives it.
class ParallelPages {
public:
    using Render = std::function<std::int32_t(std::int32_t page, RenderedPage& out)>;

    ParallelPages(std::int32_t first, std::int32_t last, int workers, Render render)
        : next_(first), wanted_(first), last_(last), ahead_(2 * workers), render_(std::move(render)) {
        // A thread the system refuses leaves fewer workers; with none, Take renders the page itself.
        try {
            for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {}
    }
    ~ParallelPages() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    ParallelPages(const ParallelPages&) = delete;
    ParallelPages& operator=(const ParallelPages&) = delete;

    // Waits for page (taken in order, first to last) and hands it over; meanwhile runs waiting (when
    // given) on this thread every kWaitSlice.
    RenderedPage Take(std::int32_t page, const std::function<void()>& waiting) {
        if (threads_.empty()) {
            RenderedPage out;
            try {
                out.result = render_(page, out);
            } catch (...) {
                out = RenderedPage();
            }
            return out;
        }
        std::unique_lock guard(lock_);
        const auto ready = [&] { return done_.count(page) != 0; };
        while (!changed_.wait_for(guard, kWaitSlice, ready)) {
            if (!waiting) continue;
            guard.unlock();
            waiting();
            guard.lock();
        }
        RenderedPage out = std::move(done_[page]);
        done_.erase(page);
        waitingBytes_ -= out.encoded.Bytes();
        wanted_ = page + 1;
        changed_.notify_all();
        return out;
    }

private:
    // Compressed pages waiting beyond this stop the workers from starting any but the one wanted next.
    static constexpr std::size_t kWaitingBytes = std::size_t(64) << 20;
    static constexpr std::chrono::milliseconds kWaitSlice{40};

    void Work() {
        for (;;) {
            std::int32_t page = 0;
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [&] {
                    return stopping_ || next_ > last_ || next_ == wanted_ ||
                           (next_ < wanted_ + ahead_ && waitingBytes_ < kWaitingBytes);
                });
                if (stopping_ || next_ > last_) return;
                page = next_++;
            }
            RenderedPage out;
            try {
                out.result = render_(page, out);
            } catch (...) {
                // Out of memory copying the page: the page fails, the thread goes on.
                out = RenderedPage();
            }
            {
                std::lock_guard guard(lock_);
                waitingBytes_ += out.encoded.Bytes();
                done_[page] = std::move(out);
            }
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::int32_t next_;
    std::int32_t wanted_;
    const std::int32_t last_;
    const std::int32_t ahead_;
    std::size_t waitingBytes_ = 0;
    bool stopping_ = false;
    std::map<std::int32_t, RenderedPage> done_;
    Render render_;
    std::vector<std::thread> threads_;
};

}  // namespace

std::int32_t pdf_init() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    if (r.temporaryFolder.IsCreated()) return 0;
    r.temporaryFolder.Create(platform::shell::TempFolder(), ".loomfold-pdfraster");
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
    // Why the file itself could not be opened (missing, unreadable, refused by the file layer).
    LastSystemError() = opened == Outcome::CannotOpen ? MuDocument::LastOpenError() : 0;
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

std::int32_t pdf_largest_resolution(std::int32_t handle, std::int32_t page, std::int32_t mostResolution) {
    std::shared_ptr<OpenDocument> open = find(handle);
    if (!open) return PdfRasterBadHandle;
    double width = 0;
    double height = 0;
    const Outcome sized = open->doc->PageSize(page, width, height);
    if (sized != Outcome::Done) return codeOf(sized);
    return detail::LargestFittingResolution(width, height, mostResolution);
}

int pdf_last_system_error() { return LastSystemError(); }

std::int32_t pdf_save_page(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                           std::int32_t resolution, std::int32_t quality, std::int32_t format,
                           const std::string& path) {
    LastSystemError() = 0;
    if (format != PdfFormatBmp && format != PdfFormatJpeg) return PdfRasterBadArgument;
    const auto type = format == PdfFormatJpeg ? imagefile::ImageType::Jpeg : imagefile::ImageType::Bmp;
    const std::int32_t result = render(handle, page, width, height, resolution, [&](const BitmapView& view) {
        imagefile::ImageFile& out = encoder();
        out.SetQuality(quality);
        if (out.SaveImage(type, view, path)) return true;
        LastSystemError() = out.LastSystemError();
        return false;
    });
    return result == PdfRasterReceiverFailed ? PdfRasterWriteFailed : result;
}

std::int32_t pdf_save_pages(std::int32_t handle, std::int32_t firstPage, std::int32_t pageCount, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, std::int32_t /*quality*/,
                            const std::string& path, std::int32_t* failedPage, int workers,
                            const std::function<void()>& betweenPages) {
    LastSystemError() = 0;
    std::shared_ptr<OpenDocument> open = find(handle);
    if (!open) return PdfRasterBadHandle;
    const std::int64_t last = std::int64_t(firstPage) + pageCount - 1;
    if (pageCount < 1 || firstPage < 1 || last > open->doc->PageCount()) return PdfRasterBadPage;

    constexpr auto kCompression = imagefile::TiffCompression::Lzw;
    imagefile::TiffWriter tiff;
    // The writer is used on this thread only, and says why it could not write.
    struct KeepSystemError {
        const imagefile::TiffWriter& tiff;
        ~KeepSystemError() { LastSystemError() = tiff.LastSystemError(); }
    } keep{tiff};
    if (!tiff.Open(path, kCompression)) return PdfRasterWriteFailed;
    const auto appended = [&](std::int32_t page, std::int32_t result) {
        if (result == 0) return true;
        if (failedPage != nullptr) *failedPage = page;
        return false;
    };
    const auto code = [](std::int32_t result) {
        return result == PdfRasterReceiverFailed ? PdfRasterWriteFailed : result;
    };
    if (workers <= 1 || pageCount == 1) {
        // Compressed whole and appended as the workers' pages are, so the file does not depend on
        // the worker count.
        for (std::int32_t page = firstPage; page <= last; ++page) {
            const std::int32_t result = render(handle, page, width, height, resolution, [&](const BitmapView& view) {
                imagefile::EncodedTiffPage encoded;
                return encoded.Encode(view, kCompression, 0,
                                      imagefile::EncodedTiffPage::StripCount(view.width, view.height, kCompression)) &&
                       tiff.AppendEncodedPage(encoded);
            });
            if (!appended(page, result)) return code(result);
            if (betweenPages) betweenPages();
        }
        return tiff.Finish() ? 0 : PdfRasterWriteFailed;
    }

    // Compressing a page's strips costs several times what drawing it does, and a page's full raster
    // is what memory goes on: so one thread draws the pages, every worker compresses runs of their
    // strips straight from its raster, and only the compressed pages wait, for this thread to append
    // them in page order. Memory stays near one worker's whatever the worker count, and the file is
    // the one a single thread writes.
    StripEncoders encoders(workers - 1);
    ParallelPages pages(firstPage, static_cast<std::int32_t>(last), 1, [&](std::int32_t page, RenderedPage& out) {
        return render(handle, page, width, height, resolution,
                      [&](const BitmapView& view) { return encoders.Encode(view, kCompression, out.encoded); });
    });
    for (std::int32_t page = firstPage; page <= last; ++page) {
        RenderedPage rendered = pages.Take(page, betweenPages);
        std::int32_t result = rendered.result;
        if (result == 0 && !tiff.AppendEncodedPage(rendered.encoded)) result = PdfRasterWriteFailed;
        if (!appended(page, result)) return code(result);
        if (betweenPages) betweenPages();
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
    return r.temporaryFolder.Path();
}

}  // namespace platform::pdfraster
