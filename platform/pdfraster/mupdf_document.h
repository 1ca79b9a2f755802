#pragma once
// One PDF open in MuPDF, with a context of its own. Internal to the rasteriser: MuPDF types stay in
// mupdf_document.cpp, and nothing here throws (MuPDF's errors end as result codes).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::mupdf {
class HeapBudget;
}

namespace platform::pdfraster::detail {

// A rendered page: 8-bit RGB rows, top row first, white where the page draws nothing. Valid only
// during the call that hands it out.
struct RgbPage {
    const unsigned char* samples = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // bytes from one row to the next
    int resolution = 0;         // dots per inch the page was rendered at
};

// Receives a rendered page; returns False when it could not use it.
using RgbPageSink = std::function<bool(const RgbPage&)>;

// Outcomes of the calls below; the public header maps them to its own codes.
enum class Outcome {
    Done,
    CannotOpen,
    FileTooLarge,
    NeedsPassword,
    NoPages,
    BadPage,
    BadSize,
    TooLarge,
    RenderFailed,
    Damaged,
    SinkFailed
};

// The pixel size a page is rendered at (see pdf_save_page in pdfraster.h). Outcome BadSize or
// TooLarge when the size cannot be made; pageWidth and pageHeight are in points.
Outcome ComputeRasterSize(double pageWidth, double pageHeight, int width, int height, int resolution, int& outWidth,
                          int& outHeight);

// The largest whole resolution, from 1 to mostResolution, at which a page of pageWidth x pageHeight
// points renders at its own size within the pixel budget; 0 when not even 1 dpi fits.
int LargestFittingResolution(double pageWidth, double pageHeight, int mostResolution);

class MuDocument {
public:
    // Opens path as a PDF, trying each non-empty password when the file asks for one. Done and out
    // set, or CannotOpen, NeedsPassword (no password given fits) or NoPages. MuPDF's memory counts
    // against budget (the process's own unless a test gives a smaller one), which must outlive
    // the document.
    static Outcome Open(const std::string& path, const std::string& password1, const std::string& password2,
                        std::unique_ptr<MuDocument>& out);
    static Outcome Open(const std::string& path, const std::string& password1, const std::string& password2,
                        mupdf::HeapBudget& budget, std::unique_ptr<MuDocument>& out);
    // Why this thread's last Open gave CannotOpen for the file itself (an error of the file layer:
    // an errno value or one of its refusals); 0 when the file was opened.
    static int LastOpenError();
    ~MuDocument();
    MuDocument(const MuDocument&) = delete;
    MuDocument& operator=(const MuDocument&) = delete;

    int PageCount() const;

    // Renders page (1-based) and hands it to sink. May be called from several threads at once: the
    // page is read from the document one thread at a time and drawn on a context of the calling
    // thread's own, so pages are drawn and handed out in parallel. The same page gives the same
    // pixels however many threads render. BadPage outside 1..PageCount, BadSize or TooLarge
    // from ComputeRasterSize, RenderFailed when MuPDF fails (the page cannot be loaded, or memory
    // runs out), Damaged when the page lost content to damage (mupdf::Document::LostContent; a
    // repaired file that lost a page's content draws it blank or in part) and never reaches the
    // sink, SinkFailed when the sink said False.
    Outcome RenderPage(int page, int width, int height, int resolution, const RgbPageSink& sink);

    // The size of page (1-based) in points. BadPage outside 1..PageCount, RenderFailed when MuPDF
    // cannot load the page.
    Outcome PageSize(int page, double& width, double& height);

private:
    struct Impl;
    explicit MuDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::pdfraster::detail
