#include "platform/pdftext/pdftext.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/pdftext/document.h"

#define LOOMFOLD_PDFTEXT_API extern "C" __attribute__((visibility("default")))

namespace platform::pdftext {
namespace {

// Callers set these just before the conversion they steer; keeping them per
// thread lets two threads convert with different settings.
thread_local ConvertOptions tlsOptions;

// Handles are never reused within a process, so a stale copy of a closed
// handle can never reach another document.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::int32_t, std::shared_ptr<Document>> documents;
    std::int32_t last = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

std::shared_ptr<Document> find(const std::int32_t* handle) {
    if (!handle || *handle == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.documents.find(*handle);
    return it == r.documents.end() ? nullptr : it->second;
}

std::int32_t convert(std::int32_t firstPage, std::int32_t lastPage, std::int32_t* handle, const char* outputPath,
                     bool html) {
    try {
        auto document = find(handle);
        if (!document || !outputPath) return 0;
        return document->convert(firstPage, lastPage, html, outputPath, tlsOptions) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace
}  // namespace platform::pdftext

using namespace platform::pdftext;

LOOMFOLD_PDFTEXT_API int32_t OpenPDF(const char* path, int32_t ignoreProtect, const char* userPassword,
                                     const char* ownerPassword, int32_t* handle) {
    if (!handle) return 1;
    *handle = 0;
    if (!path) return 1;
    try {
        std::unique_ptr<Document> opened;
        const int status =
            Document::open(path, ignoreProtect != 0, userPassword, ownerPassword, tlsOptions.quiet, opened);
        if (status != 0) return status;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        do {
            r.last = r.last == INT32_MAX ? 1 : r.last + 1;
        } while (r.documents.count(r.last));
        r.documents.emplace(r.last, std::move(opened));
        *handle = r.last;
        return 0;
    } catch (...) {
        return 1;
    }
}

LOOMFOLD_PDFTEXT_API int32_t GetNumPages(int32_t* handle) {
    auto document = find(handle);
    return document ? document->pageCount() : 0;
}

LOOMFOLD_PDFTEXT_API int32_t ConvertPDFToTextFile(int32_t firstPage, int32_t lastPage, int32_t* handle,
                                                  const char* outputPath) {
    return convert(firstPage, lastPage, handle, outputPath, false);
}

LOOMFOLD_PDFTEXT_API int32_t ConvertPDFToHTMLFile(int32_t firstPage, int32_t lastPage, int32_t* handle,
                                                  const char* outputPath) {
    return convert(firstPage, lastPage, handle, outputPath, true);
}

LOOMFOLD_PDFTEXT_API void ClosePDF(int32_t* handle) {
    if (!handle || *handle == 0) return;
    std::shared_ptr<Document> closing;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.documents.find(*handle);
        if (it != r.documents.end()) {
            closing = std::move(it->second);
            r.documents.erase(it);
        }
    }
    *handle = 0;
    // `closing` goes last, outside the lock; a conversion still running on
    // another thread keeps the document alive until it ends.
}

LOOMFOLD_PDFTEXT_API void SetPageBreakString(const char* text) {
    try {
        tlsOptions.pageBreak = text ? text : "";
    } catch (...) {
        tlsOptions.pageBreak.clear();
    }
}

LOOMFOLD_PDFTEXT_API void SetErrQuiet(int32_t quiet) { tlsOptions.quiet = quiet != 0; }

#define LOOMFOLD_PDFTEXT_SETTER(name, value) \
    LOOMFOLD_PDFTEXT_API void Set##name(double v) { tlsOptions.thresholds.name = v; }
LOOMFOLD_PDFTEXT_THRESHOLDS(LOOMFOLD_PDFTEXT_SETTER)
#undef LOOMFOLD_PDFTEXT_SETTER
