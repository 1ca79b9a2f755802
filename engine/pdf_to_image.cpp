#include "engine/pdf_to_image.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "foundation/folders.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "jobs/image_options.h"
#include "platform/pdfraster/pdfraster.h"
#include "platform/shell/casefold.h"
#include "platform/text/trim.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
namespace pdf = platform::pdfraster;
using platform::imagefile::BitmapView;
using platform::imagefile::ImageType;

constexpr std::int32_t kTargetJpeg = 1;
constexpr std::int32_t kTargetBmp = 2;
constexpr std::int32_t kTargetTiff = 3;
constexpr std::int32_t kTargetWmf = 11;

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

std::string ExtensionOfName(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
}

std::string TextOf(PdfPageResultCodes code) {
    switch (code) {
        case PdfPageDone: return "";
        case PdfPageOutputFolderMissing: return "Output folder does not exist";
        case PdfPageCannotOpenInput: return "Unable to open the input file.";
        case PdfPageCannotSaveOutput: return "Unable to save output file.";
        case PdfPageCannotLoadImage: return "Unable to load image. Try a lower resolution.";
        case PdfPageCannotSaveImage: return "Unable to save image. Try a lower resolution.";
        case PdfPageInvalidOutputType: return "Invalid output file type";
        case PdfPageCannotConvert: return "Unable to convert";
    }
    return "";
}

// The rasteriser's codes for a page it could not read: a page that cannot be loaded, or one whose
// content MuPDF lost to damage while repairing the file.
bool PageUnreadable(std::int32_t result) {
    return result == pdf::PdfRasterRenderFailed || result == pdf::PdfRasterDamagedPage;
}

// The text of -13 for pages that could not be read, naming them (the first few of a long list).
std::string UnreadablePagesText(const std::vector<std::int64_t>& pages) {
    constexpr std::size_t kNamed = 10;
    std::string text = foundation::Translate(TextOf(PdfPageCannotSaveOutput)) + " " +
                       foundation::Translate(pages.size() == 1 ? "Page that could not be read:"
                                                               : "Pages that could not be read:");
    for (std::size_t i = 0; i < pages.size() && i < kNamed; ++i) text += (i == 0 ? " " : ", ") + std::to_string(pages[i]);
    if (pages.size() > kNamed) text += ", ...";
    return text;
}

std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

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
    if (lTargetFileType < kTargetJpeg || lTargetFileType > kTargetWmf) {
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

PdfToImageStep::PdfToImageStep(EngineHost& host) : host_(host) {}

PdfToImageStep::~PdfToImageStep() { ClosePdf(); }

void PdfToImageStep::ClosePdf() {
    if (lPDFHandle_ != 0) pdf::pdf_close_file(lPDFHandle_);
    lPDFHandle_ = 0;
}

void PdfToImageStep::SetResult(jobs::clsConversionOptions& item, PdfPageResultCodes code) {
    item.lErr = code;
    item.sErr = host_.Translate(TextOf(code));
}

std::int32_t PdfToImageStep::PerformConversionItemPDFtoImageDLL(jobs::clsConversionOptions& item) {
    item.lErr = 0;
    filesWritten.clear();
    std::string folder = foundation::GetParentFolderPath(item.sTargetFile);
    if (folder.empty() && !item.sTargetFile.empty() && item.sTargetFile.front() != '/') folder = ".";
    if (!foundation::FolderExists(folder)) {
        foundation::CreateFolderTree(folder);
        if (!foundation::FolderExists(folder)) {
            SetResult(item, PdfPageOutputFolderMissing);
            return item.lErr;
        }
    }

    jobs::ImageOptionsFields options = jobs::ReadImageOptions(item.sExtraParams);

    ClosePdf();
    notedTemporaryNames_.clear();
    for (const std::string& path : NumericTemporaryFiles()) notedTemporaryNames_.insert(fs::path(path).filename());
    std::int32_t handle = 0;
    if (pdf::pdf_open_file(item.sOriginalFile, "", "", handle) < 0) {
        SetResult(item, PdfPageCannotOpenInput);
        return item.lErr;
    }
    lPDFHandle_ = handle;
    const std::int32_t lPageCount = pdf::pdf_get_page_count(lPDFHandle_);

    if (options.lResolution >= 10000) options.lResolution = 1000;
    if (options.lResolution == 0) options.lResolution = 150;
    if (options.lQuality < 1 || options.lQuality > 100) options.lQuality = 100;

    // The item's own target, restored at the end so whoever copies time stamps or logs the item
    // afterwards names the item and not its last page.
    const std::string ownTarget = item.sTargetFile;
    if (item.lTargetFileType == kTargetTiff && options.lSingleFile != 0) {
        RasteriseOneTiff(item, options.sPages, lPageCount, options.lResolution, options.lQuality);
    } else {
        RasterisePages(item, options.sPages, lPageCount, options.lWidth, options.lHeight, options.lResolution,
                       options.lQuality);
    }
    item.sTargetFile = ownTarget;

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
    if (bSkipProcessedFiles && foundation::IsExistingFile(item.sTargetFile)) return;
    // Pages past the end are left out, as the page-by-page path stops at the last page; a range
    // lying wholly past the end selects nothing and writes nothing.
    if (first >= 1 && count >= 1) {
        if (first > lPageCount) return;
        count = std::min<std::int64_t>(count, std::int64_t(lPageCount) - first + 1);
    }
    std::int32_t failedPage = 0;
    const std::int32_t result = pdf::pdf_save_pages(lPDFHandle_, Clamp32(first), Clamp32(count), 0, 0, lResolution,
                                                    lQuality, item.sTargetFile, &failedPage);
    if (result < 0) {
        SetResult(item, PdfPageCannotSaveOutput);
        if (PageUnreadable(result) && failedPage > 0) item.sErr = UnreadablePagesText({failedPage});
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
    const std::int32_t format = item.lTargetFileType == kTargetJpeg ? pdf::PdfFormatJpeg : pdf::PdfFormatBmp;
    // The item's quality, not whatever the options dialog last gave the control, so command-line
    // and scheduled runs encode as the item says.
    imageFile1_.SetQuality(lQuality);
    // Pages whose content was lost to damage fail alone: the pages around them are still written,
    // and the item fails at the end naming them.
    std::vector<std::int64_t> damagedPages;

    for (std::int64_t position = 1; position <= entryCount; ++position) {
        if (!host_.bRunning()) break;
        std::int64_t page = position;
        if (!allPages) ReadPageNumber(entries[position - 1], page);
        if (perPageNames) item.sTargetFile = PageFileNameOf(target, page);

        if (!(bSkipProcessedFiles && foundation::IsExistingFile(item.sTargetFile))) {
            if (page < 1 || page > lPageCount) break;
            host_.LetPendingEventsRun();
            const auto pageNumber = static_cast<std::int32_t>(page);
            std::int32_t result = 0;
            bool encoded = true;
            if (item.lTargetFileType == kTargetTiff) {
                result = pdf::pdf_save_pages(lPDFHandle_, pageNumber, 1, lWidth, lHeight, lResolution, lQuality,
                                             item.sTargetFile);
            } else if (item.lTargetFileType == kTargetJpeg || item.lTargetFileType == kTargetBmp) {
                result = pdf::pdf_save_page(lPDFHandle_, pageNumber, lWidth, lHeight, lResolution, lQuality, format,
                                            item.sTargetFile);
            } else {
                // Straight from the renderer into the wanted encoder. When that encoder fails, the
                // page is kept as a BMP under its name, as a BMP page re-encoded afterwards would be.
                encoded = false;
                bool keptAsBmp = false;
                result = pdf::pdf_render_page(
                    lPDFHandle_, pageNumber, lWidth, lHeight, lResolution, [&](const BitmapView& image) {
                        encoded = SaveImageAs(item, item.lTargetFileType, item.sTargetFile, image, imageFile1_);
                        if (!encoded) keptAsBmp = imageFile1_.SaveImage(ImageType::Bmp, image, item.sTargetFile);
                        return encoded || keptAsBmp;
                    });
            }
            if (result == pdf::PdfRasterDamagedPage) {
                damagedPages.push_back(page);
            } else if (result < 0) {
                // A page that cannot be loaded ends the walk: the pages claimed after it are no
                // more likely to be there.
                SetResult(item, PdfPageCannotSaveOutput);
                if (PageUnreadable(result)) {
                    damagedPages.push_back(page);
                    item.sErr = UnreadablePagesText(damagedPages);
                }
                return;
            } else if (!encoded) {
                SetResult(item, PdfPageCannotSaveImage);
                return;
            }
            filesWritten.push_back(item.sTargetFile);
        }

        host_.SetStatusPanelText(StatusPanelCurrentFile, "[" + std::to_string(position) + "] " + item.sOriginalFile);
        host_.SetStatusPanelText(StatusPanelElapsed, ElapsedSecondsText(lTotalTimeStart));
        host_.LetPendingEventsRun();
    }
    if (!damagedPages.empty()) {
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
            if (notedTemporaryNames_.count(fs::path(path).filename()) == 0) foundation::KillFileWithRetry(path);
        }
    } catch (...) {
    }
    notedTemporaryNames_.clear();
}

std::int32_t PdfToImageStep::GetAllFilesWithExtension(std::string& sDir, const std::string& sSearchExt,
                                                      std::vector<std::string>& files, bool bDoSubFolders) {
    return ListFiles(sDir, sSearchExt, files, bDoSubFolders, true);
}

std::int32_t PdfToImageStep::ListFiles(std::string& sDir, const std::string& sSearchExt,
                                       std::vector<std::string>& files, bool bDoSubFolders, bool bStopWhenPaused) {
    if (!foundation::FolderExists(sDir)) return -1;
    if (sDir.back() != '/' && sDir.back() != '\\') sDir += '/';
    host_.ShowBusyPointer(true);
    host_.SetStatusPanelText(StatusPanelCurrentFile, host_.Translate("Creating File List: ") + sDir);
    host_.LetPendingEventsRun();

    std::string folder = sDir;
    std::replace(folder.begin(), folder.end(), '\\', '/');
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
