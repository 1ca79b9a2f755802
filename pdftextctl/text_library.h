#pragma once
// The narrow face of the text-extraction library (libzqwpdf.so.1) that the PDF-to-text control
// talks through: exactly the calls the control makes, so that a recording stand-in can check which
// calls it makes and in what order. Arguments and results are those of platform/pdftext/pdftext.h;
// the 22 layout-threshold setters are one call naming the threshold. No call throws.
#include <cstdint>
#include <memory>
#include <string>

#include "pdftextctl/thresholds.h"

namespace pdftextctl {

class TextLibrary {
public:
    virtual ~TextLibrary() = default;

    // Status 0 opened, 1 to 5 the open failures; handle receives the document (0 on failure).
    virtual std::int32_t OpenPDF(const std::string& path, std::int32_t ignoreProtect, const std::string& userPassword,
                                 const std::string& ownerPassword, std::int32_t& handle) = 0;
    virtual std::int32_t GetNumPages(std::int32_t& handle) = 0;
    // Non-zero on success, 0 on failure.
    virtual std::int32_t ConvertPDFToTextFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                              const std::string& outputPath) = 0;
    virtual std::int32_t ConvertPDFToHTMLFile(std::int32_t firstPage, std::int32_t lastPage, std::int32_t& handle,
                                              const std::string& outputPath) = 0;
    // Why the last conversion on this thread failed, as GetConvertFailure gives it; empty when unknown.
    virtual std::string ConvertFailure() = 0;
    virtual void ClosePDF(std::int32_t& handle) = 0;
    virtual void SetPageBreakString(const std::string& text) = 0;
    virtual void SetErrQuiet(std::int32_t quiet) = 0;
    // Hands value to the threshold's own setter (ThresholdSetterName names it).
    virtual void SetThreshold(Threshold which, double value) = 0;
};

// The library a control made now on this thread talks to: the real one (its settings kept per
// thread, as the control's are), or the one a ScopedTextLibrary put in place.
std::shared_ptr<TextLibrary> TextLibraryForNewControl();

// While one lives, controls made on this thread talk to `library` instead of the real one: how
// tests see which calls a control makes. The control's installed face has no such way in, since a
// host could only ever hand it a library it cannot make.
class ScopedTextLibrary {
public:
    explicit ScopedTextLibrary(std::shared_ptr<TextLibrary> library);
    ~ScopedTextLibrary();
    ScopedTextLibrary(const ScopedTextLibrary&) = delete;
    ScopedTextLibrary& operator=(const ScopedTextLibrary&) = delete;

private:
    std::shared_ptr<TextLibrary> previous_;
};

}  // namespace pdftextctl
