#pragma once
// The rasterising step: one PDF becomes image files, one per page (or one multi-page TIFF), named
// after the item's target. Progress, "Pause" and pending window events go through the run-loop window.
// Failures come back as PdfPageResultCodes in the item's lErr with their translated texts in sErr;
// nothing here throws.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_host.h"
#include "jobs/conversion_options.h"
#include "platform/imagefile/imagefile.h"

namespace engine {

// Results of the rasterising step and of SaveImageAs.
enum PdfPageResultCodes : std::int32_t {
    PdfPageDone = 0,                    // also after "Pause", or when a page number passes the last page
                                        // after at least one page was written or left alone
    PdfPageOutputFolderMissing = -100,  // "Output folder does not exist"
    PdfPageCannotOpenInput = -10,       // "Unable to open the input file."
    PdfPageCannotSaveOutput = -13,      // "Unable to save output file." (a page or the multi-page TIFF)
    PdfPageCannotLoadImage = -15,       // "Unable to load image. Try a lower resolution."
    PdfPageCannotSaveImage = -14,       // "Unable to save image. Try a lower resolution."
    PdfPageInvalidOutputType = -102,    // "Invalid output file type" (SaveImageAs only)
    PdfPageCannotConvert = -103,        // "Unable to convert" (SaveImageAs only)
    PdfPageTargetIsTheInput = -6,       // "Source and output File are the same.": a page's file would be
                                        // written over the PDF or the document it was made from
};

// The text of -13, which every image that could not be written is told with, whichever step
// failed to write it; the cause follows (a full disk: "No space left on device.").
inline constexpr char kCannotSaveOutput[] = "Unable to save output file.";
// -14's text when the file itself was refused (by the system or the file layer), with the reason
// after it.
inline constexpr char kCannotSaveImageFile[] = "Unable to save image.";

// The cause beside -13 when the page list names no page of the document (the list follows).
inline constexpr char kNoPageToConvert[] = "None of the pages to convert is in the document";

// The file of one page when two or more pages are written: the target's folder, its base name, "-",
// the page number with at least five digits, and "." and the target's extension when it has one
// ("/out/Report.png", page 2 gives "/out/Report-00002.png").
std::string PageFileName(std::string_view sTargetFile, std::int64_t page);

// True when sSearchExt is exactly "*.*", or equals "*." followed by extension, ignoring case; so
// "*." matches names without an extension.
bool bFileMatchesExtension(std::string_view sSearchExt, std::string_view extension);

// Writes image at path as lTargetFileType (1 JPEG .. 11 WMF) through imageFile, with the quality
// imageFile holds. True with lErr 0 and sErr "" when written; False with lErr -102 for a type
// outside 1 to 11, -103 when the encoder fails.
bool SaveImageAs(jobs::clsConversionOptions& item, std::int32_t lTargetFileType, const std::string& path,
                 const platform::imagefile::BitmapView& image, platform::imagefile::ImageFile& imageFile);

// The most pages rendered at once that LOOMFOLD_RASTER_WORKERS may ask for, and the most the
// machine's hardware threads give by default (each page in progress holds its raster).
inline constexpr int kMaxRasterWorkers = 64;
inline constexpr unsigned kDefaultRasterWorkersCap = 16;

// The pages the step renders at once: LOOMFOLD_RASTER_WORKERS when it holds a whole number from 1
// to kMaxRasterWorkers, otherwise the machine's hardware threads, at most kDefaultRasterWorkersCap.
// An environment variable and not a setting of the job or the settings file, so the window, the
// command line and the scheduler all follow it alike, and a machine shared with other work can be
// held to fewer cores without touching any job.
int RasterWorkers();

// The main window's share of the step: the open document's handle, the imaging control, the names
// noted before a document is opened, and the settings the step reads. One step at a time.
class PdfToImageStep {
public:
    explicit PdfToImageStep(RunLoopWindow& host);
    // Closes a document still open.
    ~PdfToImageStep();
    PdfToImageStep(const PdfToImageStep&) = delete;
    PdfToImageStep& operator=(const PdfToImageStep&) = delete;

    // Leave page files that exist alone (they still count as done).
    bool bSkipProcessedFiles = false;
    // Pages rendered and encoded at once, each on a thread of its own (RasterWorkers() unless set).
    // 1 renders every page on the calling thread. Any number writes the same files, reports the
    // pages in page-list order with the same panel texts, and gives the same result: the first
    // failing page's. "Pause" starts no new page and reports none after it; pages already rendering
    // are finished and dropped, so the files left are the pages reported. The host is only ever called from the calling
    // thread, which runs pending window events while the workers render; no worker outlives the call.
    int lWorkers = RasterWorkers();
    // TickCount() when the run began; panel 11 shows the seconds since.
    std::int64_t lTotalTimeStart = 0;
    // The image files the last PerformConversionItemPDFtoImageDLL wrote (pages skipped because
    // they existed are not among them), in the order written.
    std::vector<std::string> filesWritten;

    // Rasterises item.sOriginalFile into item.sTargetFile as item.lTargetFileType with the image
    // options of item.sExtraParams. Returns item.lErr. Page files are named from item.sTargetFile,
    // which is never changed: whoever logs the item afterwards names the item, not its last page.
    // No file is written over item.sOriginalFile or over document (the file the PDF was rendered
    // from, if any): a page list that would name one of them refuses the item before any page
    // is written where the clash is by name, and at that page where it is by another name.
    std::int32_t PerformConversionItemPDFtoImageDLL(jobs::clsConversionOptions& item, const std::string& document = {});

    // Deletes the numeric, extension-less files that appeared in the rasteriser's private temporary
    // folder since the last document was opened. Errors are ignored.
    void CleanUpTemporaryFilesThatTheDLLLeavesBehind();

    // Adds to files the full path of every file in sDir (and with bDoSubFolders its sub-folders)
    // whose extension matches sSearchExt (bFileMatchesExtension). A missing final "/" is added to
    // sDir. 0 done; -1 the folder does not exist; -2 the run flag was found cleared.
    std::int32_t GetAllFilesWithExtension(std::string& sDir, const std::string& sSearchExt,
                                          std::vector<std::string>& files, bool bDoSubFolders);

    // The handle of the document open in the rasteriser, 0 when none.
    std::int32_t lPDFHandle() const { return lPDFHandle_; }

    // The imaging control the step encodes through.
    platform::imagefile::ImageFile& ImageFile1() { return imageFile1_; }

private:
    std::int32_t ListFiles(std::string& sDir, const std::string& sSearchExt, std::vector<std::string>& files,
                           bool bDoSubFolders, bool bStopWhenPaused);
    std::vector<std::string> NumericTemporaryFiles();
    void ClosePdf();
    void RasterisePages(jobs::clsConversionOptions& item, const std::string& sPages, std::int32_t lPageCount,
                        std::int32_t lWidth, std::int32_t lHeight, std::int32_t lResolution, std::int32_t lQuality);
    void RasteriseOneTiff(jobs::clsConversionOptions& item, const std::string& sPages, std::int32_t lPageCount,
                          std::int32_t lResolution, std::int32_t lQuality);
    void SetResult(jobs::clsConversionOptions& item, PdfPageResultCodes code);
    // True when writing name would write over a file the step reads (refusing the item); False
    // otherwise.
    bool RefusedAsInput(jobs::clsConversionOptions& item, const std::string& name);

    RunLoopWindow& host_;
    std::int32_t lPDFHandle_ = 0;
    std::set<std::string> notedTemporaryNames_;
    platform::imagefile::ImageFile imageFile1_;
    // The document's walk left a page file alone because it existed (bSkipProcessedFiles).
    bool skippedExisting_ = false;
    // The files the step reads, which nothing it writes may replace: the PDF, and the document
    // it was rendered from.
    std::vector<std::string> inputs_;
};

}  // namespace engine
