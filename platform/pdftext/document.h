// One open PDF and its own MuPDF context. Internal to the text-extraction
// library; MuPDF types stay in document.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/pdftext/layout.h"

namespace platform::mupdf {
class HeapBudget;
}

namespace platform::pdftext {

struct ConvertOptions {
    Thresholds thresholds;
    std::string pageBreak;
    bool quiet = false;
};

class Document {
public:
    // Status 0 to 5 as OpenPDF documents them; `out` is set only on 0.
    // MuPDF's memory counts against `budget` (the process's own unless a
    // test gives a smaller one), which must outlive the document.
    static int open(const std::string& path, bool ignoreProtect, const char* userPassword, const char* ownerPassword,
                    bool quiet, std::unique_ptr<Document>& out);
    static int open(const std::string& path, bool ignoreProtect, const char* userPassword, const char* ownerPassword,
                    bool quiet, platform::mupdf::HeapBudget& budget, std::unique_ptr<Document>& out);
    ~Document();

    int pageCount() const;

    // Page range, output checks and atomic write as ConvertPDFToTextFile
    // documents them; false on any failure, also when MuPDF reported
    // problems reading a page (its text was lost to damage), with its cause in
    // `failure` (as GetConvertFailure gives it). Calls on one document are
    // serialised.
    bool convert(std::int32_t firstPage, std::int32_t lastPage, bool html, const std::string& outputPath,
                 const ConvertOptions& options, std::string& failure);

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::pdftext
