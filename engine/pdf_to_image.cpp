#include "engine/pdf_to_image.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/folders.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "jobs/image_options.h"
#include "platform/fileio/fileio.h"
#include "platform/pdfraster/pdfraster.h"
#include "platform/shell/casefold.h"
#include "platform/text/trim.h"
#include "platform/fileio/trust.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
namespace pdf = platform::pdfraster;
using platform::imagefile::BitmapView;
using platform::imagefile::ImageType;

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A page number written in a pages text: blanks around it allowed, nothing else.
bool ReadPageNumber(std::string_view text, std::int64_t& number) {
    const std::string trimmed(platform::text::TrimSpacesAndTabs(text));
    if (!AllDigits(trimmed)) return false;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    return error == std::errc() && end == trimmed.data() + trimmed.size();
}

// Name-based parts of a path: the folder with its "/", the name without its last ".ext", and the ext.
struct TargetParts {
    std::string folder;
    std::string baseName;
    std::string extension;
    bool hasExtension = false;
};

TargetParts SplitTarget(std::string_view target) {
    TargetParts parts;
    const auto slash = target.find_last_of("/\\");
    parts.folder = std::string(slash == std::string_view::npos ? std::string_view() : target.substr(0, slash + 1));
    const std::string_view name = slash == std::string_view::npos ? target : target.substr(slash + 1);
    const auto dot = name.rfind('.');
    parts.hasExtension = dot != std::string_view::npos;
    parts.baseName = std::string(parts.hasExtension ? name.substr(0, dot) : name);
    if (parts.hasExtension) parts.extension = std::string(name.substr(dot + 1));
    return parts;
}

std::string PageFileNameOf(const TargetParts& target, std::int64_t page) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(page));
    std::string name = target.folder + target.baseName + "-" + digits;
    if (target.hasExtension) name += "." + target.extension;
    return name;
}

// The page whose file of target a file named path would be ("x-00003.png" of "x.png": 3); 0 for
// none. The folder is not compared: the same folder may be written many ways.
std::int64_t PageOfFileName(const TargetParts& target, std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::string tail = target.hasExtension ? "." + target.extension : std::string();
    const std::string head = target.baseName + "-";
    if (name.size() < head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail)) return 0;
    std::int64_t page = 0;
    if (!ReadPageNumber(name.substr(head.size(), name.size() - head.size() - tail.size()), page)) return 0;
    return PageFileNameOf(target, page).ends_with(name) ? page : 0;
}

std::string ExtensionOfName(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string TextOf(PdfPageResultCodes code) {
    switch (code) {
        case PdfPageDone: return "";
        case PdfPageOutputFolderMissing: return "Output folder does not exist";
        case PdfPageCannotOpenInput: return "Unable to open the input file.";
        case PdfPageCannotSaveOutput: return kCannotSaveOutput;
        case PdfPageCannotLoadImage: return "Unable to load image. Try a lower resolution.";
        case PdfPageCannotSaveImage: return "Unable to save image. Try a lower resolution.";
        case PdfPageInvalidOutputType: return "Invalid output file type";
        case PdfPageCannotConvert: return "Unable to convert";
        case PdfPageTargetIsTheInput: return "Source and output File are the same.";
    }
    return "";
}

// The rasteriser's codes for a page it could not read: a page that cannot be loaded, or one whose
// content MuPDF lost to damage while repairing the file.
bool PageUnreadable(std::int32_t result) {
    return result == pdf::PdfRasterRenderFailed || result == pdf::PdfRasterDamagedPage;
}

// What the system said of a file (an errno value: a full disk, a file too large), or why the file
// layer refused it (another user's link, a file swapped since it was found): a refusal is our own
// text, translated whole; the system's text comes in the system's language.
std::string SystemCause(int systemError) {
    const std::string text = platform::fileio::ErrorText(systemError);
    return (platform::fileio::IsRefusal(systemError) ? foundation::Translate(text) : text) + ".";
}

// Why the rasteriser could not write, told after the failure's own text ("" when nothing more is
// known): a resolution it cannot size a page at, or what the system said when it refused the file
// (systemError, as SystemCause takes it).
std::string WriteFailureCause(std::int32_t result, std::int32_t lResolution, int systemError = 0) {
    if (result == pdf::PdfRasterBadArgument && lResolution < 1)
        return foundation::Translate("The resolution must be 1 dpi or more.");
    if (systemError != 0) return SystemCause(systemError);
    return "";
}

void AddCause(std::string& text, const std::string& cause) {
    if (!cause.empty()) text += " " + cause;
}

// The text of -13 for pages that could not be read, naming them (the first few of a long list).
std::string UnreadablePagesText(const std::vector<std::int64_t>& pages) {
    constexpr std::size_t kNamed = 10;
    std::string text =
        foundation::Translate(TextOf(PdfPageCannotSaveOutput)) + " " +
        foundation::Translate(pages.size() == 1 ? "Page that could not be read:" : "Pages that could not be read:");
    for (std::size_t i = 0; i < pages.size() && i < kNamed; ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(pages[i]);
    if (pages.size() > kNamed) text += ", ...";
    return text;
}

// The highest resolution an item may ask for: 10000 and above are taken as 1000.
constexpr std::int32_t kMostResolution = 9999;

// The text of -13 for a page the rasteriser refused for its size: not a disk problem, so it says
// which page, and at a resolution the page was sized by, the largest resolution that fits.
std::string PageTooLargeText(std::int32_t handle, std::int64_t page, std::int32_t width, std::int32_t height,
                             std::int32_t resolution) {
    const std::string pageText = foundation::Translate("Page") + " " + std::to_string(page);
    if (width > 0 || height > 0) {
        return foundation::Translate("The page is too large at this size.") + " " + pageText + ": " +
               std::to_string(std::max(width, 0)) + " x " + std::to_string(std::max(height, 0)) + " " +
               foundation::Translate("pixels") + ".";
    }
    std::string text = foundation::Translate("The page is too large at this resolution.") + " " + pageText + ": " +
                       std::to_string(resolution) + " dpi.";
    const std::int32_t largest =
        pdf::pdf_largest_resolution(handle, static_cast<std::int32_t>(page), std::min(resolution, kMostResolution));
    if (largest > 0) {
        text +=
            " " + foundation::Translate("The largest resolution that fits:") + " " + std::to_string(largest) + " dpi.";
    } else if (largest == 0) {
        text += " " + foundation::Translate("No resolution fits this page.");
    }
    return text;
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// How every page of an item is rendered and encoded.
struct PageRecipe {
    std::int32_t handle = 0;
    std::int32_t type = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t resolution = 0;
    std::int32_t quality = 0;
    platform::imagefile::TiffCompression compression = platform::imagefile::TiffCompression::Lzw;
};

// One position of the page list on its way through the walk. Only the thread that rendered it
// writes result and encoded, before finished is set (under the workers' lock when there are any).
struct PageJob {
    std::int64_t position = 0;
    std::int64_t page = 0;
    std::string name;
    std::string writeTo;   // where the page is written: its name, or a staged file put there in turn
    bool skipped = false;  // the file exists and is left alone
    bool pastEnd = false;  // the walk ends here
    bool finished = false;
    bool dropped = false;  // "Pause" came before it started
    std::int32_t result = 0;
    int systemError = 0;  // what the system said when it refused the page's file
    bool encoded = true;
};

// Renders job's page into its file with imageFile, on whichever thread calls it. Talks to no host
// and translates nothing, so it is the same on a worker as on the step's own thread.
void RenderPageJob(const PageRecipe& recipe, platform::imagefile::ImageFile& imageFile, PageJob& job) noexcept {
    try {
        const auto pageNumber = static_cast<std::int32_t>(job.page);
        if (recipe.type == jobs::ImageTypeTiff) {
            job.result = pdf::pdf_save_pages(recipe.handle, pageNumber, 1, recipe.width, recipe.height,
                                             recipe.resolution, recipe.quality, job.writeTo);
            job.systemError = pdf::pdf_last_system_error();
        } else if (recipe.type == jobs::ImageTypeJpeg || recipe.type == jobs::ImageTypeBmp) {
            const std::int32_t format = recipe.type == jobs::ImageTypeJpeg ? pdf::PdfFormatJpeg : pdf::PdfFormatBmp;
            job.result = pdf::pdf_save_page(recipe.handle, pageNumber, recipe.width, recipe.height, recipe.resolution,
                                            recipe.quality, format, job.writeTo);
            job.systemError = pdf::pdf_last_system_error();
        } else {
            // Straight from the renderer into the wanted encoder. When that encoder fails, the
            // page is kept as a BMP under its name, as a BMP page re-encoded afterwards would be.
            job.encoded = false;
            bool keptAsBmp = false;
            job.result = pdf::pdf_render_page(
                recipe.handle, pageNumber, recipe.width, recipe.height, recipe.resolution,
                [&](const BitmapView& image) {
                    job.encoded = recipe.type >= jobs::ImageTypeJpeg && recipe.type <= jobs::ImageTypeWmf &&
                                  imageFile.SaveImage(static_cast<ImageType>(recipe.type), image, job.writeTo);
                    if (!job.encoded) {
                        job.systemError = imageFile.LastSystemError();
                        keptAsBmp = imageFile.SaveImage(ImageType::Bmp, image, job.writeTo);
                        if (!keptAsBmp && imageFile.LastSystemError() != 0)
                            job.systemError = imageFile.LastSystemError();
                    }
                    return job.encoded || keptAsBmp;
                });
        }
    } catch (...) {
        // Nothing above throws but memory running out; the page fails as one MuPDF gave up on.
        job.result = pdf::PdfRasterRenderFailed;
    }
}

// Threads rendering the pages handed to them, first come first served, each with an imaging
// control of its own set as the step's. None outlives the object.
class PageWorkers {
public:
    PageWorkers(int count, const PageRecipe& recipe) : recipe_(recipe) {
        // A thread the system refuses leaves fewer workers; with none, the step renders itself.
        try {
            for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
        } catch (...) {}
    }
    ~PageWorkers() { Stop(); }
    PageWorkers(const PageWorkers&) = delete;
    PageWorkers& operator=(const PageWorkers&) = delete;

    bool Running() const { return !threads_.empty(); }

    void Submit(PageJob& job) {
        {
            std::lock_guard guard(lock_);
            waiting_.push_back(&job);
        }
        changed_.notify_all();
    }

    // True once job has finished or was dropped; waits at most wait for that.
    bool WaitFor(const PageJob& job, std::chrono::milliseconds wait) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, wait, [&] { return job.finished || job.dropped; });
    }

    // The pages not yet started never start.
    void DropWaiting() {
        std::lock_guard guard(lock_);
        for (PageJob* job : waiting_) job->dropped = true;
        waiting_.clear();
        changed_.notify_all();
    }

    // Drops the waiting pages, lets the ones rendering finish and ends the threads.
    void Stop() {
        DropWaiting();
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

private:
    void Work() {
        platform::imagefile::ImageFile imageFile;
        imageFile.SetQuality(recipe_.quality);
        imageFile.SetTiffCompression(recipe_.compression);
        for (;;) {
            PageJob* job = nullptr;
            {
                std::unique_lock guard(lock_);
                changed_.wait(guard, [&] { return stopping_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                job = waiting_.front();
                waiting_.pop_front();
            }
            RenderPageJob(recipe_, imageFile, *job);
            {
                std::lock_guard guard(lock_);
                job->finished = true;
            }
            changed_.notify_all();
        }
    }

    const PageRecipe recipe_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<PageJob*> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

std::string PageFileName(std::string_view sTargetFile, std::int64_t page) {
    return PageFileNameOf(SplitTarget(sTargetFile), page);
}

bool bFileMatchesExtension(std::string_view sSearchExt, std::string_view extension) {
    if (sSearchExt == "*.*") return true;
    return platform::shell::EqualsNoCase(sSearchExt, "*." + std::string(extension));
}

bool SaveImageAs(jobs::clsConversionOptions& item, std::int32_t lTargetFileType, const std::string& path,
                 const BitmapView& image, platform::imagefile::ImageFile& imageFile) {
    if (lTargetFileType < jobs::ImageTypeJpeg || lTargetFileType > jobs::ImageTypeWmf) {
        item.lErr = PdfPageInvalidOutputType;
        item.sErr = foundation::Translate(TextOf(PdfPageInvalidOutputType));
        return false;
    }
    if (!imageFile.SaveImage(static_cast<ImageType>(lTargetFileType), image, path)) {
        item.lErr = PdfPageCannotConvert;
        item.sErr = foundation::Translate(TextOf(PdfPageCannotConvert));
        return false;
    }
    item.lErr = 0;
    item.sErr.clear();
    return true;
}

int RasterWorkers() {
    if (const char* text = std::getenv("LOOMFOLD_RASTER_WORKERS")) {
        std::int64_t number = 0;
        if (ReadPageNumber(text, number) && number >= 1 && number <= kMaxRasterWorkers) return int(number);
    }
    const unsigned threads = std::thread::hardware_concurrency();
    return int(std::clamp<unsigned>(threads, 1, kDefaultRasterWorkersCap));
}

PdfToImageStep::PdfToImageStep(RunLoopWindow& host) : host_(host) {}

PdfToImageStep::~PdfToImageStep() { ClosePdf(); }

void PdfToImageStep::ClosePdf() {
    if (lPDFHandle_ != 0) pdf::pdf_close_file(lPDFHandle_);
    lPDFHandle_ = 0;
}

void PdfToImageStep::SetResult(jobs::clsConversionOptions& item, PdfPageResultCodes code) {
    item.lErr = code;
    item.sErr = host_.Translate(TextOf(code));
}

bool PdfToImageStep::RefusedAsInput(jobs::clsConversionOptions& item, const std::string& name) {
    for (const std::string& input : inputs_) {
        if (foundation::IsSameFile(input, name)) {
            SetResult(item, PdfPageTargetIsTheInput);
            return true;
        }
    }
    return false;
}

std::int32_t PdfToImageStep::PerformConversionItemPDFtoImageDLL(jobs::clsConversionOptions& item,
                                                                const std::string& document) {
    inputs_ = {item.sOriginalFile};
    if (!document.empty()) inputs_.push_back(document);
    item.lErr = 0;
    // A text left from an earlier step would otherwise stand beside a success.
    item.sErr.clear();
    filesWritten.clear();
    skippedExisting_ = false;
    std::string folder = foundation::GetParentFolderPath(foundation::ExactPath(item.sTargetFile));
    if (folder.empty() && !item.sTargetFile.empty() && item.sTargetFile.front() != '/') folder = ".";
    if (!foundation::FolderExists(foundation::ExactPath(folder))) {
        foundation::CreateFolderTree(foundation::ExactPath(folder));
        if (!foundation::FolderExists(foundation::ExactPath(folder))) {
            SetResult(item, PdfPageOutputFolderMissing);
            return item.lErr;
        }
    }

    jobs::ImageOptionsFields options = jobs::ReadImageOptions(item.sExtraParams);

    ClosePdf();
    notedTemporaryNames_.clear();
    for (const std::string& path : NumericTemporaryFiles()) notedTemporaryNames_.insert(fs::path(path).filename());
    std::int32_t handle = 0;
    if (const std::int32_t opened = pdf::pdf_open_file(item.sOriginalFile, "", "", handle); opened < 0) {
        SetResult(item, PdfPageCannotOpenInput);
        if (opened == pdf::PdfRasterPassword)
            AddCause(item.sErr, host_.Translate("The PDF needs a password to be opened."));
        if (struct stat info{}; opened == pdf::PdfRasterFileTooLarge && ::stat(item.sOriginalFile.c_str(), &info) == 0)
            AddCause(item.sErr,
                     platform::fileio::TooLargeText(static_cast<std::uint64_t>(info.st_size), pdf::pdf_largest_file(),
                                                    host_.Translate(platform::fileio::kTooLargePattern)));
        // The file layer's refusal (a folder swapped since the listing, a link put in the file's
        // place) is no damage of the file: it says so.
        if (opened == pdf::PdfRasterCannotOpen && platform::fileio::IsRefusal(pdf::pdf_last_system_error()))
            AddCause(item.sErr, SystemCause(pdf::pdf_last_system_error()));
        return item.lErr;
    }
    lPDFHandle_ = handle;
    const std::int32_t lPageCount = pdf::pdf_get_page_count(lPDFHandle_);

    if (options.lResolution >= 10000) options.lResolution = 1000;
    if (options.lResolution == 0) options.lResolution = 150;
    if (options.lQuality < 1 || options.lQuality > 100) options.lQuality = 100;

    if (item.lTargetFileType == jobs::ImageTypeTiff && options.lSingleFile != 0) {
        RasteriseOneTiff(item, options.sPages, lPageCount, options.lResolution, options.lQuality);
    } else {
        RasterisePages(item, options.sPages, lPageCount, options.lWidth, options.lHeight, options.lResolution,
                       options.lQuality);
    }

    // A page list naming no page of this document ("abc", or "7-9" for a two-page file) ends the
    // walk before its first page. With nothing written and nothing left alone, the file was not
    // converted, and its row must not read as converted. (A pause is no such case: the next run
    // goes on from there.)
    if (item.lErr == 0 && filesWritten.empty() && !skippedExisting_ && host_.bRunning()) {
        SetResult(item, PdfPageCannotSaveOutput);
        AddCause(item.sErr, host_.Translate(kNoPageToConvert) + ": " + options.sPages);
    }

    ClosePdf();
    CleanUpTemporaryFilesThatTheDLLLeavesBehind();
    return item.lErr;
}

void PdfToImageStep::RasteriseOneTiff(jobs::clsConversionOptions& item, const std::string& sPages,
                                      std::int32_t lPageCount, std::int32_t lResolution, std::int32_t lQuality) {
    std::int64_t first = 0;
    std::int64_t count = 0;
    const std::string trimmed(platform::text::TrimSpacesAndTabs(sPages));
    std::int64_t number = 0;
    const auto dashes = std::count(sPages.begin(), sPages.end(), '-');
    if (ReadPageNumber(sPages, number)) {
        first = number;
        count = 1;
    } else if (trimmed.empty() || sPages.find_first_of("*,") != std::string::npos || dashes > 1) {
        first = 1;
        count = lPageCount;
    } else if (dashes == 1) {
        const auto dash = sPages.find('-');
        std::int64_t a = 0;
        std::int64_t b = 0;
        if (ReadPageNumber(std::string_view(sPages).substr(0, dash), a) &&
            ReadPageNumber(std::string_view(sPages).substr(dash + 1), b)) {
            first = std::min(a, b);
            count = std::max(a, b) - first + 1;
        } else {
            first = 1;
            count = lPageCount;
        }
    }
    // Any other text (letters alone) leaves first and count at 0, which the rasteriser refuses:
    // the item fails with its text instead of writing something nobody asked for.
    // The one file is refused like any page that would replace a file the step reads.
    if (RefusedAsInput(item, item.sTargetFile)) return;
    if (bSkipProcessedFiles && foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile))) {
        skippedExisting_ = true;
        return;
    }
    // Pages past the end are left out, as the page-by-page path stops at the last page; a range
    // lying wholly past the end selects nothing and writes nothing.
    if (first >= 1 && count >= 1) {
        if (first > lPageCount) return;
        count = std::min<std::int64_t>(count, std::int64_t(lPageCount) - first + 1);
    }
    std::int32_t failedPage = 0;
    // The window stays responsive while the pages render. A "Pause" meanwhile takes effect after
    // this file, which is written whole, as one call always wrote it.
    const std::int32_t result =
        pdf::pdf_save_pages(lPDFHandle_, Clamp32(first), Clamp32(count), 0, 0, lResolution, lQuality, item.sTargetFile,
                            &failedPage, lWorkers, [this] { host_.LetPendingEventsRun(); });
    if (result < 0) {
        SetResult(item, PdfPageCannotSaveOutput);
        AddCause(item.sErr, WriteFailureCause(result, lResolution, pdf::pdf_last_system_error()));
        if (PageUnreadable(result) && failedPage > 0) item.sErr = UnreadablePagesText({failedPage});
        if (result == pdf::PdfRasterTooLarge && failedPage > 0)
            item.sErr = PageTooLargeText(lPDFHandle_, failedPage, 0, 0, lResolution);
    } else {
        filesWritten.push_back(item.sTargetFile);
    }
}

void PdfToImageStep::RasterisePages(jobs::clsConversionOptions& item, const std::string& sPages,
                                    std::int32_t lPageCount, std::int32_t lWidth, std::int32_t lHeight,
                                    std::int32_t lResolution, std::int32_t lQuality) {
    // All pages are walked by number and never listed: the count is what the file claims, and a
    // page tree may claim two billion pages; the walk ends at the first claimed page that is not
    // there.
    const std::string trimmed(platform::text::TrimSpacesAndTabs(sPages));
    const bool allPages = trimmed.empty() || trimmed.find('*') != std::string::npos;
    std::vector<std::string> entries;
    if (!allPages) {
        std::string list = sPages;
        jobs::ParseRangeString(list);
        // An empty list names no page at all: nothing to write.
        for (std::size_t start = 0; !list.empty();) {
            const auto comma = list.find(',', start);
            entries.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    const std::int64_t entryCount = allPages ? std::int64_t(std::max(lPageCount, 0)) : std::int64_t(entries.size());

    const bool perPageNames = entryCount >= 2;
    const TargetParts target = SplitTarget(item.sTargetFile);
    // An input named as one of the pages to write: refused before any page is, so the row leaves
    // nothing half done. Any other name is checked as its page comes.
    if (perPageNames) {
        for (const std::string& input : inputs_) {
            const std::int64_t page = PageOfFileName(target, input);
            const bool listed = page >= 1 && page <= lPageCount &&
                                (allPages || std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
                                     std::int64_t number = 0;
                                     return ReadPageNumber(entry, number) && number == page;
                                 }));
            if (listed && RefusedAsInput(item, PageFileNameOf(target, page))) return;
        }
    }
    // The item's quality, not whatever the options dialog last gave the control, so command-line
    // and scheduled runs encode as the item says.
    imageFile1_.SetQuality(lQuality);
    const PageRecipe recipe{
        lPDFHandle_, item.lTargetFileType, lWidth, lHeight, lResolution, lQuality, imageFile1_.GetTiffCompression()};

    // With one worker every page renders here, between the walk's own steps, as it always has.
    // With several, each page is written into a private folder beside the target and put under its
    // name only when its turn to be reported comes. So the pages after a failing one, or those
    // dropped at "Pause", never appear, and what is left is what one worker leaves.
    // Declared in this order so the workers are gone before the folder they write into and the
    // pages they were handed.
    std::deque<PageJob> jobs;
    platform::fileio::StagingFolder staging;
    std::unique_ptr<PageWorkers> pool;
    if (lWorkers > 1 && entryCount > 1 && staging.Create(target.folder.empty() ? "." : target.folder, ".pages") == 0) {
        pool = std::make_unique<PageWorkers>(lWorkers, recipe);
        if (!pool->Running()) pool.reset();
    }
    platform::fileio::ReplaceOptions install;
    install.atLink = platform::fileio::AtLink::Replace;
    // Positions handed out and not yet reported, in page-list order; a small multiple of the
    // workers, so pages finished early wait as results and not as rasters.
    const std::size_t window = pool ? std::size_t(2 * lWorkers) : 1;
    std::int64_t nextPosition = 1;
    bool walkEnds = false;
    // A page's name was found to be an input's: the pages before it are reported, then the walk ends.
    bool refused = false;
    // Pages whose content was lost to damage fail alone: the pages around them are still written,
    // and the item fails at the end naming them.
    std::vector<std::int64_t> damagedPages;

    const auto handOut = [&] {
        while (!walkEnds && nextPosition <= entryCount && jobs.size() < window) {
            if (!host_.bRunning()) {
                walkEnds = true;
                break;
            }
            std::int64_t page = nextPosition;
            if (!allPages) ReadPageNumber(entries[nextPosition - 1], page);
            const std::string name = perPageNames ? PageFileNameOf(target, page) : item.sTargetFile;
            if (RefusedAsInput(item, name)) {
                refused = true;
                walkEnds = true;
                break;
            }
            // A list naming one page twice: the second waits until the first is reported, so it is
            // skipped or redone exactly as when pages go one at a time.
            if (std::any_of(jobs.begin(), jobs.end(), [&](const PageJob& job) { return job.name == name; })) break;
            PageJob& job = jobs.emplace_back();
            job.position = nextPosition++;
            job.page = page;
            job.name = name;
            job.writeTo =
                pool ? staging / (std::to_string(job.position) + "-" + fs::path(name).filename().string()) : name;
            if (bSkipProcessedFiles && foundation::IsExistingFile(foundation::ExactPath(name))) {
                job.skipped = job.finished = true;
                skippedExisting_ = true;
            } else if (page < 1 || page > lPageCount) {
                job.pastEnd = true;
                walkEnds = true;
            } else if (pool) {
                pool->Submit(job);
            } else {
                host_.LetPendingEventsRun();
                RenderPageJob(recipe, imageFile1_, job);
                job.finished = true;
            }
        }
    };
    // A staged page goes under its name; false when it cannot, as when the encoder cannot write it.
    const auto putInPlace = [&](PageJob& job) {
        if (job.writeTo == job.name) return true;
        job.systemError = staging.Install(job.writeTo, job.name, install);
        return job.systemError == 0;
    };

    handOut();
    while (!jobs.empty()) {
        PageJob& job = jobs.front();
        if (job.pastEnd) break;
        if (pool) {
            // "Pause" reports no further page. Pages already rendering are finished but dropped:
            // their files stay in the private folder, which goes with the step, so the files
            // written are exactly the pages reported, the start of the page list, and the next run
            // goes on after them as after a pause between two pages.
            if (!host_.bRunning()) break;
            bool ready = false;
            while (!(ready = pool->WaitFor(job, std::chrono::milliseconds(40)))) {
                host_.LetPendingEventsRun();
                if (!host_.bRunning()) break;
            }
            if (!ready) break;
        }
        if (!job.skipped) {
            if (job.result == 0 && !putInPlace(job)) job.result = pdf::PdfRasterWriteFailed;
            if (job.result == pdf::PdfRasterDamagedPage) {
                damagedPages.push_back(job.page);
            } else if (job.result < 0) {
                // A page that cannot be loaded ends the walk: the pages claimed after it are no
                // more likely to be there.
                SetResult(item, PdfPageCannotSaveOutput);
                AddCause(item.sErr, WriteFailureCause(job.result, lResolution, job.systemError));
                if (PageUnreadable(job.result)) {
                    damagedPages.push_back(job.page);
                    item.sErr = UnreadablePagesText(damagedPages);
                } else if (job.result == pdf::PdfRasterTooLarge) {
                    item.sErr = PageTooLargeText(lPDFHandle_, job.page, lWidth, lHeight, lResolution);
                }
                return;
            } else if (!job.encoded) {
                SetResult(item, PdfPageCannotSaveImage);
                // A file the system or the file layer refused is no question of resolution.
                if (job.systemError != 0) item.sErr = host_.Translate(kCannotSaveImageFile);
                AddCause(item.sErr, WriteFailureCause(job.result, lResolution, job.systemError));
                return;
            } else {
                // A damaged page has no file to list.
                filesWritten.push_back(job.name);
            }
        }

        host_.SetStatusPanelText(StatusPanelCurrentFile,
                                 "[" + std::to_string(job.position) + "] " + item.sOriginalFile);
        host_.SetStatusPanelText(StatusPanelElapsed, ElapsedSecondsText(lTotalTimeStart));
        host_.LetPendingEventsRun();
        jobs.pop_front();
        handOut();
    }
    // The refusal stands: it says why the pages after the damaged ones are missing.
    if (!damagedPages.empty() && !refused) {
        SetResult(item, PdfPageCannotSaveOutput);
        item.sErr = UnreadablePagesText(damagedPages);
    }
}

std::vector<std::string> PdfToImageStep::NumericTemporaryFiles() {
    std::vector<std::string> found;
    std::string folder = pdf::TemporaryFolder();
    if (folder.empty()) return found;
    std::vector<std::string> listed;
    ListFiles(folder, "*.", listed, false, false);
    for (const std::string& path : listed) {
        if (AllDigits(fs::path(path).filename().string())) found.push_back(path);
    }
    return found;
}

void PdfToImageStep::CleanUpTemporaryFilesThatTheDLLLeavesBehind() {
    // Only the rasteriser's own folder is listed, so no other program's files can ever match; and
    // the listing ignores "Pause", so a paused run still cleans up.
    try {
        for (const std::string& path : NumericTemporaryFiles()) {
            if (notedTemporaryNames_.count(fs::path(path).filename()) == 0)
                foundation::KillFileWithRetry(foundation::ExactPath(path));
        }
    } catch (...) {}
    notedTemporaryNames_.clear();
}

std::int32_t PdfToImageStep::GetAllFilesWithExtension(std::string& sDir, const std::string& sSearchExt,
                                                      std::vector<std::string>& files, bool bDoSubFolders) {
    // The folder is typed; the names the walk finds below it are taken as they stand.
    sDir = foundation::PathText(sDir).Text();
    return ListFiles(sDir, sSearchExt, files, bDoSubFolders, true);
}

std::int32_t PdfToImageStep::ListFiles(std::string& sDir, const std::string& sSearchExt,
                                       std::vector<std::string>& files, bool bDoSubFolders, bool bStopWhenPaused) {
    if (!foundation::FolderExists(foundation::ExactPath(sDir))) return -1;
    if (sDir.back() != '/') sDir += '/';
    host_.ShowBusyPointer(true);
    host_.SetStatusPanelText(StatusPanelCurrentFile, host_.Translate("Creating File List: ") + sDir);
    host_.LetPendingEventsRun();

    const std::string& folder = sDir;
    std::vector<std::string> subFolders;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Links to folders are not entered: a link back up would never end.
        if (it->is_directory(typeError) && !it->is_symlink(typeError)) {
            subFolders.push_back(name);
            continue;
        }
        if (!it->is_regular_file(typeError)) continue;
        host_.LetPendingEventsRun();
        if (bStopWhenPaused && !host_.bRunning()) {
            host_.ShowBusyPointer(false);
            return -2;
        }
        if (bFileMatchesExtension(sSearchExt, ExtensionOfName(name))) files.push_back(sDir + name);
    }
    if (bDoSubFolders) {
        std::sort(subFolders.begin(), subFolders.end());
        for (const std::string& name : subFolders) {
            if (bStopWhenPaused && !host_.bRunning()) {
                host_.ShowBusyPointer(false);
                return -2;
            }
            std::string sub = sDir + name;
            ListFiles(sub, sSearchExt, files, bDoSubFolders, bStopWhenPaused);
        }
    }
    host_.ShowBusyPointer(false);
    host_.SetStatusPanelText(StatusPanelCurrentFile, "");
    return 0;
}

}  // namespace engine
