/*
 * Exports the library's C functions over Document through a process-wide registry of handles.
 * OpenPDF builds a Document and enters it under a fresh handle, GetNumPages and the conversions
 * look it up under the registry's mutex and then work on their own shared_ptr outside it, and
 * ClosePDF takes it out. Setters change only the calling thread's options, which each conversion
 * passes to Document::convert. GetConvertFailure reads back the text the same thread's last
 * conversion left, and exceptions become return values before they reach the C caller.
 */
#include "platform/pdftext/pdftext.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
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
// Why this thread's last conversion failed; empty after a success.
thread_local std::string tlsConvertFailure;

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

// A null pointer or 0 never names a document, so these return without the lock; the copy returned
// keeps the document alive even if ClosePDF erases its entry meanwhile.
std::shared_ptr<Document> find(const std::int32_t* handle) {
    if (!handle || *handle == 0) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.documents.find(*handle);
    return it == r.documents.end() ? nullptr : it->second;
}

std::int32_t convert(std::int32_t firstPage, std::int32_t lastPage, std::int32_t* handle, const char* outputPath,
                     bool html) {
    // Cleared first, so a success leaves it empty and no earlier failure outlives this call.
    tlsConvertFailure.clear();
    try {
        auto document = find(handle);
        if (!document) {
            tlsConvertFailure = "no open document has this handle";
            return 0;
        }
        if (!outputPath) {
            tlsConvertFailure = "no output file is named";
            return 0;
        }
        return document->convert(firstPage, lastPage, html, outputPath, tlsOptions, tlsConvertFailure) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        tlsConvertFailure = std::strerror(ENOMEM);
        return 0;
    } catch (...) {
        tlsConvertFailure = "the conversion stopped on an unexpected error";
        return 0;
    }
}

}  // namespace
}  // namespace platform::pdftext

using namespace platform::pdftext;

LOOMFOLD_PDFTEXT_API int32_t OpenPDF(const char* path, int32_t ignoreProtect, const char* userPassword,
                                     const char* ownerPassword, int32_t* handle) {
    // Zeroing *handle before any other check leaves it 0 on every failing path; a null pointer
    // cannot receive a handle and gets status 1.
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
        // Wraps from INT32_MAX to 1, so 0 is never given out, and skips values open documents
        // still hold: with last at INT32_MAX and handle 1 open, the loop tries 1 and settles on 2.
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

LOOMFOLD_PDFTEXT_API int32_t GetConvertFailure(char* buffer, int32_t size) {
    const std::string& failure = tlsConvertFailure;
    if (buffer && size > 0) {
        // size - 1 leaves room for the NUL. When the text is cut, stepping back over continuation
        // bytes (10xxxxxx) drops the lead byte too. For "aé" (61 C3 A9) and size 3, kept goes from
        // 2 to 1, giving "a".
        std::size_t kept = std::min(failure.size(), static_cast<std::size_t>(size) - 1);
        // Never half a UTF-8 character: the system's texts may be in the user's language.
        if (kept < failure.size())
            while (kept > 0 && (static_cast<unsigned char>(failure[kept]) & 0xC0) == 0x80) --kept;
        std::memcpy(buffer, failure.data(), kept);
        buffer[kept] = '\0';
    }
    return static_cast<int32_t>(std::min<std::size_t>(failure.size(), INT32_MAX));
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
        // If copying the text throws, the setting falls back to empty instead of the exception
        // reaching the C caller.
        tlsOptions.pageBreak = text ? text : "";
    } catch (...) {
        tlsOptions.pageBreak.clear();
    }
}

LOOMFOLD_PDFTEXT_API void SetErrQuiet(int32_t quiet) { tlsOptions.quiet = quiet != 0; }

// Pastes Set onto each threshold name, so every exported setter is named after the thresholds
// field it writes.
#define LOOMFOLD_PDFTEXT_SETTER(name, value) \
    LOOMFOLD_PDFTEXT_API void Set##name(double v) { tlsOptions.thresholds.name = v; }
LOOMFOLD_PDFTEXT_THRESHOLDS(LOOMFOLD_PDFTEXT_SETTER)
#undef LOOMFOLD_PDFTEXT_SETTER
