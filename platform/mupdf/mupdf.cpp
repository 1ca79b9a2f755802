#include "platform/mupdf/mupdf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/fileio/fileio.h"

namespace platform::mupdf {
namespace {

// Each block carries its size in front, so frees and reallocs can keep the count right; 16 bytes
// keep the block as aligned as malloc's own.
constexpr std::size_t kHeader = 16;

void* CappedMalloc(void* user, std::size_t size) {
    auto& budget = *static_cast<HeapBudget*>(user);
    if (!budget.Reserve(size)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        budget.Release(size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void CappedFree(void* user, void* ptr) {
    if (ptr == nullptr) return;
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<HeapBudget*>(user)->Release(size);
    std::free(block);
}

void* CappedRealloc(void* user, void* old, std::size_t size) {
    if (old == nullptr) return CappedMalloc(user, size);
    if (size == 0) {
        CappedFree(user, old);
        return nullptr;
    }
    auto& budget = *static_cast<HeapBudget*>(user);
    auto* oldBlock = static_cast<unsigned char*>(old) - kHeader;
    std::size_t oldSize = 0;
    std::memcpy(&oldSize, oldBlock, sizeof oldSize);
    if (size > oldSize && !budget.Reserve(size - oldSize)) return nullptr;
    auto* block = static_cast<unsigned char*>(std::realloc(oldBlock, size + kHeader));
    if (block == nullptr) {
        if (size > oldSize) budget.Release(size - oldSize);
        return nullptr;
    }
    if (size < oldSize) budget.Release(oldSize - size);
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

// Where MuPDF's PDF reader looks for the header.
constexpr std::size_t kHeaderWindow = 1024;

bool HasPdfHeader(int fd) {
    char head[kHeaderWindow];
    const ssize_t n = ::pread(fd, head, sizeof head, 0);
    return n > 0 && std::string_view(head, static_cast<std::size_t>(n)).find("%PDF-") != std::string_view::npos;
}

}  // namespace

bool IsStoreNote(std::string_view message) {
    return message.starts_with("found duplicate ") && message.ends_with(" in the store");
}

HeapBudget& HeapBudget::Process() {
    static HeapBudget budget(std::size_t(3) << 30);
    return budget;
}

bool HeapBudget::Reserve(std::size_t bytes) {
    std::size_t used = inUse_.load(std::memory_order_relaxed);
    do {
        if (bytes > cap_ || bytes > cap_ - used) return false;
    } while (!inUse_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
}

// One lock per MuPDF lock. Contexts cloned from a context share its locks, so they live as long as
// the context that owns them. MuPDF takes its allocation lock for every allocation and every
// reference count it changes, and holds each lock only briefly: a spin lock that yields the
// processor when held costs a fraction of a mutex on that path, and while no clone exists the
// context's one thread skips the locks altogether.
struct Context::Locks {
    struct alignas(64) SpinLock {
        std::atomic<bool> held{false};
    };
    std::array<SpinLock, FZ_LOCK_MAX> locks;
    // Set on the owning thread, between MuPDF calls, before the first clone is made: no lock is
    // held then, so no Unlock ever meets a Lock that was skipped.
    std::atomic<bool> shared{false};

    static void Lock(void* user, int lock) {
        auto& self = *static_cast<Locks*>(user);
        if (!self.shared.load(std::memory_order_relaxed)) return;
        std::atomic<bool>& held = self.locks[lock].held;
        while (held.exchange(true, std::memory_order_acquire)) {
            while (held.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    static void Unlock(void* user, int lock) {
        auto& self = *static_cast<Locks*>(user);
        if (!self.shared.load(std::memory_order_relaxed)) return;
        self.locks[lock].held.store(false, std::memory_order_release);
    }
};

std::unique_ptr<Context> Context::Create(HeapBudget& budget) {
    std::unique_ptr<Context> context(new Context());
    context->locks_ = std::make_unique<Locks>();
    context->allocator_ = {&budget, CappedMalloc, CappedRealloc, CappedFree};
    const fz_locks_context locks = {context->locks_.get(), Locks::Lock, Locks::Unlock};
    context->ctx_ = fz_new_context(&context->allocator_, &locks, FZ_STORE_DEFAULT);
    if (context->ctx_ == nullptr) return nullptr;
    fz_set_warning_callback(context->ctx_, OnWarning, context.get());
    fz_set_error_callback(context->ctx_, OnError, context.get());
    return context;
}

ClonedContext Context::Clone() {
    locks_->shared.store(true, std::memory_order_release);
    return ClonedContext(fz_clone_context(ctx_));
}

std::unique_ptr<Context> Context::CloneCounting() {
    if (!locks_) return nullptr;
    ClonedContext clone = Clone();
    if (!clone) return nullptr;
    std::unique_ptr<Context> context(new Context());
    context->ctx_ = clone.release();
    context->echo_ = echo_;
    fz_set_warning_callback(context->ctx_, OnWarning, context.get());
    fz_set_error_callback(context->ctx_, OnError, context.get());
    return context;
}

Context::~Context() {
    if (ctx_ != nullptr) fz_drop_context(ctx_);
}

ProblemMark Context::Mark() {
    fz_flush_warnings(ctx_);
    return problems_;
}

void Context::OnWarning(void* self, const char* message) {
    auto* context = static_cast<Context*>(self);
    // Threads drawing at once may each decode an image the store did not hold yet; the store keeps
    // one and says so. Counted, it would fail pages of a repaired file depending on which thread
    // drew what when.
    const std::string_view text(message);
    if (text.starts_with("... repeated ")) {
        if (context->lastWarningIgnored_) return;
    } else {
        context->lastWarningIgnored_ = IsStoreNote(text);
        if (context->lastWarningIgnored_) return;
    }
    ++context->problems_.warnings;
    if (context->echo_) std::fprintf(stderr, "warning: %s\n", message);
}

void Context::OnError(void* self, const char* message) {
    auto* context = static_cast<Context*>(self);
    ++context->problems_.errors;
    if (context->echo_) std::fprintf(stderr, "error: %s\n", message);
}

namespace {

int& OpenError() {
    thread_local int error = 0;
    return error;
}

}  // namespace

int Document::LastOpenError() { return OpenError(); }

OpenStatus Document::Open(Context& ctx, const std::string& path, bool requireHeader, std::unique_ptr<Document>& out) {
    OpenError() = path.empty() ? ENOENT : 0;
    if (path.empty()) return OpenStatus::NotARegularFile;
    // Checked on the descriptor itself (a FIFO never blocks the open), and a file a listing found
    // is the one opened: a name swapped since for a link or another file is refused.
    platform::fileio::UniqueFd opened;
    struct stat info {};
    if (const int error = platform::fileio::OpenRegularFile(path, opened, &info)) {
        OpenError() = error;
        return OpenStatus::NotARegularFile;
    }
    if (static_cast<std::uint64_t>(info.st_size) > kLargestPdf) return OpenStatus::TooLarge;
    if (requireHeader && !HasPdfHeader(opened.Get())) return OpenStatus::NoPdfHeader;
    std::FILE* file = ::fdopen(opened.Get(), "rb");
    if (file == nullptr) return OpenStatus::NotARegularFile;
    opened.Release();
    std::unique_ptr<Document> document(new Document(ctx, file));

    fz_context* c = ctx.get();
    fz_stream* stream = nullptr;
    pdf_document* doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    volatile bool failed = false;
    fz_try(c) {
        stream = fz_open_file_ptr_no_close(c, file);
        // The PDF reader alone, whatever the name says, so no other format's reader is ever
        // reached from here.
        doc = pdf_open_document_with_stream(c, stream);
    }
    fz_always(c) { fz_drop_stream(c, stream); }
    fz_catch(c) { failed = true; }
    if (failed || doc == nullptr) return OpenStatus::Unreadable;
    document->doc_ = doc;
    out = std::move(document);
    return OpenStatus::Opened;
}

Document::~Document() {
    if (doc_ != nullptr) pdf_drop_document(ctx_.get(), doc_);
    if (file_ != nullptr) std::fclose(file_);
}

bool Document::NeedsPassword() {
    return Guarded(
        ctx_.get(), [&] { return pdf_needs_password(ctx_.get(), doc_) != 0; }, true);
}

int Document::Authenticate(const char* password) {
    if (password == nullptr) return 0;
    return Guarded(
        ctx_.get(), [&] { return pdf_authenticate_password(ctx_.get(), doc_, password); }, 0);
}

bool Document::LostContent(const ProblemMark& before, const ProblemMark& after) {
    if (after.errors != before.errors) return true;
    if (after.warnings == before.warnings) return false;
    return WasRepaired();
}

bool Document::WasRepaired() {
    return Guarded(
        ctx_.get(), [&] { return pdf_was_repaired(ctx_.get(), doc_) != 0; }, true);
}

int Document::PageCount() {
    fz_context* c = ctx_.get();
    const int claimed = Guarded(
        c, [&] { return pdf_count_pages(c, doc_); }, -1);
    if (claimed < 0) return -1;
    return std::min(claimed, pdf_xref_len(c, doc_));
}

namespace {

// Whether the PDF at path is encrypted, needs userPassword to open (none when empty), and gives
// the owner's rights to ownerPassword.
bool IsProtectedAsAsked(Context& context, const std::string& path, const std::string& userPassword,
                        const std::string& ownerPassword) {
    std::unique_ptr<Document> document;
    if (Document::Open(context, path, true, document) != OpenStatus::Opened) return false;
    fz_context* ctx = context.get();
    pdf_document* pdf = document->Pdf();
    const bool encrypted = Guarded(
        ctx, [&] { return pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Encrypt)) != nullptr; }, false);
    if (!encrypted || document->NeedsPassword() != !userPassword.empty()) return false;
    // pdf_authenticate_password: bit 2 the user password opened it, bit 4 the owner password did.
    if (!userPassword.empty() && (document->Authenticate(userPassword.c_str()) & 2) == 0) return false;
    return (document->Authenticate(ownerPassword.c_str()) & 4) != 0;
}

// MuPDF's output over a descriptor of ours (state points at it). Called from within MuPDF: a
// failure throws MuPDF's way, and nothing here has a destructor for its longjmp to skip.
void WriteToDescriptor(fz_context* ctx, void* state, const void* data, std::size_t n) {
    if (platform::fileio::WriteAll(*static_cast<int*>(state), std::string_view(static_cast<const char*>(data), n)) != 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot write the PDF");
}

void SeekInDescriptor(fz_context* ctx, void* state, std::int64_t offset, int whence) {
    if (::lseek(*static_cast<int*>(state), offset, whence) < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek");
}

std::int64_t PositionInDescriptor(fz_context* ctx, void* state) {
    const off_t at = ::lseek(*static_cast<int*>(state), 0, SEEK_CUR);
    if (at < 0) fz_throw(ctx, FZ_ERROR_GENERIC, "cannot tell the position");
    return at;
}

}  // namespace

bool WriteEncrypted(const std::string& source, const std::string& target, const std::string& userPassword,
                    const std::string& ownerPassword, int permissions, std::string& errorText) {
    const std::string& owner = ownerPassword.empty() ? userPassword : ownerPassword;
    if (ownerPassword.empty()) permissions = ~0;
    pdf_write_options options = pdf_default_write_options;
    if (userPassword.size() >= sizeof options.upwd_utf8 || owner.size() >= sizeof options.opwd_utf8) {
        errorText = "a PDF password is longer than 127 bytes";
        return false;
    }
    auto context = Context::Create();
    if (!context) {
        errorText = "no memory to encrypt the PDF";
        return false;
    }
    std::unique_ptr<Document> document;
    if (Document::Open(*context, source, true, document) != OpenStatus::Opened) {
        errorText = "the PDF to encrypt cannot be read";
        return false;
    }
    options.do_encrypt = PDF_ENCRYPT_AES_256;
    options.permissions = permissions;
    std::memcpy(options.upwd_utf8, userPassword.c_str(), userPassword.size() + 1);
    std::memcpy(options.opwd_utf8, owner.c_str(), owner.size() + 1);
    // Made new in its folder held (no link followed at its name), and written through its
    // descriptor: MuPDF's own saving to a path removes what the path names first and then makes a
    // file there by the name, wherever it leads by then.
    platform::fileio::HeldFolder folder;
    std::string name;
    platform::fileio::UniqueFd file;
    struct stat made {};
    if (folder.OpenParent(target, name) != 0 || folder.CreateFile(name, 0666, file) != 0 ||
        ::fstat(file.Get(), &made) != 0) {
        errorText = "the encrypted PDF cannot be written";
        return false;
    }
    fz_context* ctx = context->get();
    pdf_document* pdf = document->Pdf();
    int fd = file.Get();
    const bool saved = Guarded(ctx, [&] {
        fz_output* out = fz_new_output(ctx, 64 * 1024, &fd, WriteToDescriptor, nullptr, nullptr);
        out->seek = SeekInDescriptor;
        out->tell = PositionInDescriptor;
        fz_try(ctx) {
            pdf_write_document(ctx, pdf, out, &options);
            fz_close_output(ctx, out);
        }
        fz_always(ctx) { fz_drop_output(ctx, out); }
        fz_catch(ctx) { fz_rethrow(ctx); }
    });
    ::explicit_bzero(options.upwd_utf8, sizeof options.upwd_utf8);
    ::explicit_bzero(options.opwd_utf8, sizeof options.opwd_utf8);
    if (!saved || file.Close() != 0) {
        folder.RemoveFile(name, made);
        errorText = "the encrypted PDF cannot be written";
        return false;
    }
    // Read back as a reader meets it: a file that opens without its user password, or that its
    // passwords do not open, must never pass for a protected one.
    platform::fileio::UniqueFd back;
    if (folder.OpenForReading(name, back) != 0 ||
        !IsProtectedAsAsked(*context, platform::fileio::HeldFolder::FdPath(back.Get()), userPassword, owner)) {
        folder.RemoveFile(name, made);
        errorText = "the PDF written is not protected by the passwords given";
        return false;
    }
    return true;
}

}  // namespace platform::mupdf
