#include "rewrite_file.h"

#include <cerrno>
#include <string_view>

#include "fenmoor.h"
#include "platform/fileio/library_exit.h"

namespace fenmoor {
namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 20;

// A run ended by a signal takes this library's temporary files with it.
[[maybe_unused]] const bool kStagedFilesGoOnExit = platform::fileio::RemoveStagedFilesAtQuickExit();
}  // namespace

RewriteFile::RewriteFile(const std::string& path, const struct stat& original) {
    platform::fileio::ReplaceOptions options;
    // The file stays the file it was: its bits, and its owner where we may give it away.
    options.mode = original.st_mode & 07777;
    options.keepOwner = true;
    options.durable = true;
    error_ = replacement_.Open(path, options);
    buffer_.reserve(kBufferSize);
}

bool RewriteFile::Flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = replacement_.Write(std::string_view(buffer_.data(), buffer_.size()));
    buffer_.clear();
    return error_ == 0;
}

void RewriteFile::Write(const char* bytes, std::size_t n) {
    if (error_ != 0) return;
    if (buffer_.size() + n > kBufferSize && !Flush()) return;
    if (n >= kBufferSize) {
        error_ = replacement_.Write(std::string_view(bytes, n));  // large pieces go straight through
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
}

void RewriteFile::WriteNuls(uint64_t n) {
    static constexpr char kNuls[256] = {};
    while (n > 0 && error_ == 0) {
        const std::size_t piece = n < sizeof kNuls ? static_cast<std::size_t>(n) : sizeof kNuls;
        Write(kNuls, piece);
        n -= piece;
    }
}

int32_t RewriteFile::Commit() {
    if (Flush()) error_ = replacement_.Commit();
    if (error_ == 0) return FENMOOR_SUCCESS;
    replacement_.Discard();
    errno = error_;
    return FILE_RENAME_ERROR;
}

}  // namespace fenmoor
