#pragma once
// The one way this program sets MuPDF up, shared by the rasteriser and the text library and
// internal to platform/: nothing above platform/ includes this header.
//
// - HeapBudget: every byte MuPDF allocates is counted against a cap. Past it an allocation fails,
//   MuPDF throws, and the call fails with its code instead of the process being killed for memory.
// - Context: one fz_context with its own locks (real ones, so contexts cloned from it for other
//   threads share its store, caches and reference counts safely), a heap budget, and counts of
//   the warnings and errors MuPDF reported on it. MuPDF repairs damaged files quietly and draws
//   what is left; those counts are how a caller tells a page that lost content from a sound one.
// - Guarded: runs MuPDF calls and turns a MuPDF throw into a false result.
// - Document: a PDF opened by MuPDF's PDF reader alone, from a descriptor that was checked to be a
//   regular file before anything read from it, so a FIFO or a device never blocks or never ends.
//
// A Context and the documents opened on it serve one thread at a time; Context::Clone makes a
// context for another thread. Nothing here throws.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace platform::mupdf {

// A cap on what the contexts sharing the budget may hold at once.
class HeapBudget {
public:
    explicit HeapBudget(std::size_t cap) : cap_(cap) {}
    HeapBudget(const HeapBudget&) = delete;
    HeapBudget& operator=(const HeapBudget&) = delete;

    // The process's budget, 3 GiB for every document open at once: a page raster at the
    // rasteriser's pixel limit plus room for a hostile file's images and fonts.
    static HeapBudget& Process();

    std::size_t Cap() const { return cap_; }
    std::size_t InUse() const { return inUse_.load(std::memory_order_relaxed); }

    // False, reserving nothing, when bytes more would pass the cap.
    bool Reserve(std::size_t bytes);
    void Release(std::size_t bytes) { inUse_.fetch_sub(bytes, std::memory_order_relaxed); }

private:
    const std::size_t cap_;
    std::atomic<std::size_t> inUse_{0};
};

// The context's counts of MuPDF's warnings and errors at one moment.
struct ProblemMark {
    std::uint64_t warnings = 0;
    std::uint64_t errors = 0;
};

struct DropContext {
    void operator()(fz_context* ctx) const { fz_drop_context(ctx); }
};
using ClonedContext = std::unique_ptr<fz_context, DropContext>;

class Context {
public:
    // A new context counting against budget, which must outlive it; nullptr when MuPDF cannot make
    // one (no memory within the budget).
    static std::unique_ptr<Context> Create(HeapBudget& budget = HeapBudget::Process());
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    fz_context* get() const { return ctx_; }

    // A context for another thread, sharing this one's locks, budget and store (fz_clone_context);
    // null when MuPDF cannot make one. Call it on this context's thread, between MuPDF calls; the
    // clone must go before this context. A clone must install message callbacks of its own: the
    // problem counts below belong to this context's thread.
    ClonedContext Clone();

    // A clone (as Clone) wrapped as a Context of its own: its own warning and error counts, so the
    // thread using it can tell what MuPDF reported on its share of the work. Null when MuPDF cannot
    // make one, or when this context is itself such a clone. It must go before this context.
    std::unique_ptr<Context> CloneCounting();

    // The warnings and errors MuPDF has reported on this context so far. Repeats of one message
    // that MuPDF holds back are counted too: the call flushes them first. Two marks around some
    // work tell whether MuPDF met a problem doing it (Document::LostContent). MuPDF's note that two
    // threads decoded one image at once is not a problem with the document and is not counted.
    ProblemMark Mark();

    // True: MuPDF's messages also go to stderr as "warning: ..." and "error: ...". Default False:
    // a batch run has its own reporting.
    void EchoToStderr(bool echo) { echo_ = echo; }

private:
    Context() = default;
    static void OnWarning(void* self, const char* message);
    static void OnError(void* self, const char* message);

    struct Locks;
    std::unique_ptr<Locks> locks_;
    fz_alloc_context allocator_{};
    ProblemMark problems_;
    bool lastWarningIgnored_ = false;  // so its repeats are not counted either
    bool echo_ = false;
    fz_context* ctx_ = nullptr;
};

// True for MuPDF's note that two threads decoded one image at once ("found duplicate ... in the
// store"): not a problem with the document.
bool IsStoreNote(std::string_view message);

// Runs call() inside fz_try; false when MuPDF threw. call must not hold C++ objects with destructors
// of its own: MuPDF unwinds with longjmp, past any destructor.
template <typename Call>
bool Guarded(fz_context* ctx, const Call& call) {
    volatile bool ok = true;
    fz_try(ctx) { call(); }
    fz_catch(ctx) { ok = false; }
    return ok;
}

// The value of call(), or onError when MuPDF threw inside it; call as above.
template <typename Value, typename Call>
Value Guarded(fz_context* ctx, const Call& call, Value onError) {
    volatile Value result = onError;
    fz_try(ctx) { result = call(); }
    fz_catch(ctx) { result = onError; }
    return result;
}

enum class OpenStatus {
    Opened,
    NotARegularFile,  // missing, unreadable, a folder, a FIFO, a device
    NoPdfHeader,      // asked for, and "%PDF-" is not within the first kilobyte
    Unreadable,       // MuPDF's PDF reader could not make a document of it, even by repair
    TooLarge,         // larger than kLargestPdf: not given to MuPDF
};

// The largest PDF given to MuPDF: the office's own memory ceiling. MuPDF reads a PDF from its file
// (never whole into memory), but a damaged one is repaired by reading every byte of it, so a
// sparse file of terabytes would hold the run for hours (8 GiB took 132 s); one of this size fails
// within about a minute. A larger one fails alone with a text naming its size.
inline constexpr std::uint64_t kLargestPdf = std::uint64_t{4} << 30;

class Document {
public:
    // Opens path on ctx, which must outlive the document. With requireHeader, a file without the PDF
    // header in its first kilobyte is refused before MuPDF sees it.
    static OpenStatus Open(Context& ctx, const std::string& path, bool requireHeader, std::unique_ptr<Document>& out);
    // Why this thread's last Open gave NotARegularFile: the file layer's error (an errno value, or
    // one of its refusals), 0 when it opened the file.
    static int LastOpenError();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    pdf_document* Pdf() const { return doc_; }
    fz_document* Fitz() const { return &doc_->super; }

    // True when the file is encrypted and no password has opened it yet.
    bool NeedsPassword();

    // Tries password; 0 when it does not open the file, otherwise MuPDF's bits (1 no password
    // needed, 2 the user password, 4 the owner password). The last call decides the key in use.
    int Authenticate(const char* password);

    // True when the problems MuPDF reported between before and after (marks of this document's
    // context around loading and drawing a page) mean the page lost content: an error (an object
    // that could not be read, a broken image or font), or any warning once MuPDF has had to repair
    // the file. A warning in a sound file (a sloppy but readable construct) loses nothing.
    bool LostContent(const ProblemMark& before, const ProblemMark& after);

    // True when MuPDF had to repair the file (so far): from then on any warning means lost content.
    bool WasRepaired();

    // The number of pages, or -1 when the page tree cannot be read. Never more than the objects
    // in the file: a page tree may claim any count, and a caller walking the pages must be
    // bounded by what the file holds, not by that number.
    int PageCount();

private:
    Document(Context& ctx, std::FILE* file) : ctx_(ctx), file_(file) {}
    Context& ctx_;
    std::FILE* file_ = nullptr;
    pdf_document* doc_ = nullptr;
};

// Writes the PDF at source to target (a new file) encrypted with AES-256 (/V 5 /R 6): opening it
// needs userPassword (none when empty), and ownerPassword lifts the restrictions that permissions
// (PDF permission bits, PDF_PERM_*) leave; an empty ownerPassword is the user password, with every
// permission granted. False with a text that holds no password when the PDF cannot be read or
// written, or a password is longer than the 127 bytes the format keeps.
bool WriteEncrypted(const std::string& source, const std::string& target, const std::string& userPassword,
                    const std::string& ownerPassword, int permissions, std::string& errorText);

}  // namespace platform::mupdf
