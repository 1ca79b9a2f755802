#pragma once
// The PDF rasteriser: open a PDF into a document handle, count its pages, write one page as a BMP or
// JPEG file or a run of pages as one multi-page TIFF, or hand a rendered page straight to a caller
// that encodes it itself.
//
// Sizing, for every call that renders: width and height 0 render the page at resolution dots per
// inch; one of them given (the other 0) sets that side and keeps the page's aspect ratio; both
// given stretch the page to exactly that size. A negative width or height counts as 0. A page
// whose raster would pass a fixed budget (about 268 million pixels) is refused, never attempted.
//
// Files are written through the imaging layer: complete under their final name or not at all.
// Calls may come from any thread, several at once on one document: each page is read from the
// document one call at a time and drawn on the calling thread, so threads rendering different
// pages of one document draw them in parallel, with the same pixels as one thread would. No call throws: MuPDF's
// failures on corrupt, truncated, encrypted or hostile files end in the negative codes below.
//
// Damaged files: MuPDF repairs what it can when it opens a file, and a repair that loses nothing
// does not matter here. But a page whose content was lost (MuPDF reported an error while loading or
// drawing it, or any warning in a file it had to repair: a truncated file draws such pages blank or
// in part) is refused with PdfRasterDamagedPage and never written, so a damaged page is not
// mistaken for a blank one. A warning about a sloppy but readable construct in a sound file is not
// damage.
//
// The page count is never more than the objects in the file, whatever its page tree claims; a
// claimed page that is not there fails to render (PdfRasterRenderFailed) when it is reached.
#include <cstdint>
#include <functional>
#include <string>

namespace platform::imagefile {
struct BitmapView;
}

namespace platform::pdfraster {

// Results: 0 (or a page count) on success, otherwise one of these.
inline constexpr std::int32_t PdfRasterBadHandle = -1;     // no document is open under the handle
inline constexpr std::int32_t PdfRasterCannotOpen = -2;    // missing, not a file, not a readable PDF
inline constexpr std::int32_t PdfRasterPassword = -3;      // encrypted, and neither password opens it
inline constexpr std::int32_t PdfRasterNoPages = -4;       // a PDF without a single page
inline constexpr std::int32_t PdfRasterBadPage = -5;       // page or page run outside 1 to the page count
inline constexpr std::int32_t PdfRasterBadArgument = -6;   // resolution below 1 where it sizes the page, unknown format
inline constexpr std::int32_t PdfRasterTooLarge = -7;      // the raster would pass the pixel budget
inline constexpr std::int32_t PdfRasterRenderFailed = -8;  // MuPDF failed on the page
inline constexpr std::int32_t PdfRasterWriteFailed = -9;   // the image file could not be written
inline constexpr std::int32_t PdfRasterReceiverFailed = -10;  // pdf_render_page's receiver said False
inline constexpr std::int32_t PdfRasterDamagedPage = -11;     // MuPDF reported problems reading the page
inline constexpr std::int32_t PdfRasterFileTooLarge = -12;    // the file is larger than mupdf::kLargestPdf

// Format codes of pdf_save_page.
inline constexpr std::int32_t PdfFormatBmp = 0;
inline constexpr std::int32_t PdfFormatJpeg = 1;

// Prepares the rasteriser and its private temporary folder; a second call does nothing. Returns 0.
// The other calls also work without it, but then TemporaryFolder() is "".
std::int32_t pdf_init();

// Closes every document still open and removes the private temporary folder. Returns 0.
std::int32_t pdf_done();

// The largest PDF file pdf_open_file opens, in bytes: PdfRasterFileTooLarge beyond it.
std::uint64_t pdf_largest_file();

// Opens the PDF at path. password1 and password2 are tried, each when not empty, on an encrypted
// file (either may be its user or owner password). 0 and handle set (never 0) on success; on
// failure PdfRasterCannotOpen, PdfRasterFileTooLarge, PdfRasterPassword or PdfRasterNoPages, and
// handle left as it was.
std::int32_t pdf_open_file(const std::string& path, const std::string& password1, const std::string& password2,
                           std::int32_t& handle);

// The number of pages (1 or more), or PdfRasterBadHandle.
std::int32_t pdf_get_page_count(std::int32_t handle);

// Writes page (1-based) to path as a 24-bit BMP (format PdfFormatBmp) or a JPEG (PdfFormatJpeg, at
// quality 1 to 100, other values clamped), recording resolution in the file. 0 on success, else a
// negative code; nothing is left under path after a failure unless a file was there before.
std::int32_t pdf_save_page(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                           std::int32_t resolution, std::int32_t quality, std::int32_t format, const std::string& path);

// Writes pageCount pages from firstPage on as one multi-page TIFF (lossless compression) at path.
// quality is accepted for the table's sake; lossless TIFF has no use for it. 0 on success;
// PdfRasterBadPage when the run does not lie inside the document or pageCount is below 1; other
// codes as pdf_save_page. A failure leaves no file under path (or the earlier one untouched); when
// a page of the run failed, failedPage (when given) is set to its number (the first in page order).
// workers above 1 compress each page's strips on that many threads while the next pages are drawn
// one at a time, a page or two ahead of the one appended next (fewer once the compressed pages
// waiting hold 64 MB), so memory stays near one thread's; the file is the same byte for byte.
// Every thread is done before the call returns. betweenPages, when given, runs on the
// calling thread after each page is appended and, while a page is still being rendered by the
// workers, about every 40 ms: a window lets its pending events run there. It must not use handle.
std::int32_t pdf_save_pages(std::int32_t handle, std::int32_t firstPage, std::int32_t pageCount, std::int32_t width,
                            std::int32_t height, std::int32_t resolution, std::int32_t quality, const std::string& path,
                            std::int32_t* failedPage = nullptr, int workers = 1,
                            const std::function<void()>& betweenPages = {});

// The system's error number (ENOSPC for a full disk) behind the PdfRasterWriteFailed that this
// thread's last pdf_save_page or pdf_save_pages returned, or behind the PdfRasterCannotOpen of its
// last pdf_open_file (ENOENT, or a refusal of the file layer: a folder swapped since it was listed);
// 0 when the system refused nothing.
int pdf_last_system_error();

// Renders page and hands it to receiver, which encodes it (straight from the renderer, no file in
// between). The view is valid during the call only. 0 when receiver returned True;
// PdfRasterReceiverFailed when it returned False; other codes as pdf_save_page.
using PageReceiver = std::function<bool(const imagefile::BitmapView& page)>;
std::int32_t pdf_render_page(std::int32_t handle, std::int32_t page, std::int32_t width, std::int32_t height,
                             std::int32_t resolution, const PageReceiver& receiver);

// The largest resolution (dots per inch, at most mostResolution) at which page (1-based) renders at
// its own size (width and height 0) within the pixel budget: what to offer when a page was refused
// with PdfRasterTooLarge. 0 when not even 1 dpi fits; PdfRasterBadHandle, PdfRasterBadPage, or
// PdfRasterRenderFailed when the page cannot be read.
std::int32_t pdf_largest_resolution(std::int32_t handle, std::int32_t page, std::int32_t mostResolution);

// Closes the document; an unknown handle is ignored. Returns 0.
std::int32_t pdf_close_file(std::int32_t handle);

// The process's private temporary folder (mode 0700, made by pdf_init, removed by pdf_done), where
// any scratch file of the rasteriser goes; no trailing "/". "" before pdf_init or after pdf_done.
std::string TemporaryFolder();

}  // namespace platform::pdfraster
