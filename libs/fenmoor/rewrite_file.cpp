#include "rewrite_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fenmoor.h"

namespace fenmoor {
namespace {
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
}

RewriteFile::RewriteFile(const std::string& path) : target_(path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
    }
    const std::size_t slash = target_.rfind('/');
    temp_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "_RegEx.@@@XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    failed_ = fd_ < 0;
    buffer_.reserve(kBufferSize);
}

RewriteFile::~RewriteFile() { Discard(); }

void RewriteFile::Discard() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(temp_.c_str());
        fd_ = -1;
    }
}

bool RewriteFile::WriteAll(const char* bytes, std::size_t n) {
    while (!failed_ && n > 0) {
        const ssize_t written = write(fd_, bytes, n);
        if (written < 0) {
            if (errno != EINTR) failed_ = true;
        } else {
            bytes += written;
            n -= static_cast<std::size_t>(written);
        }
    }
    return !failed_;
}

bool RewriteFile::Flush() {
    WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return !failed_;
}

void RewriteFile::Write(const char* bytes, std::size_t n) {
    if (failed_) return;
    if (buffer_.size() + n > kBufferSize && !Flush()) return;
    if (n >= kBufferSize) {
        WriteAll(bytes, n);  // large pieces go straight through
        return;
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
}

void RewriteFile::WriteNuls(uint64_t n) {
    static constexpr char kNuls[256] = {};
    while (n > 0 && !failed_) {
        const std::size_t piece = n < sizeof kNuls ? static_cast<std::size_t>(n) : sizeof kNuls;
        Write(kNuls, piece);
        n -= piece;
    }
}

int32_t RewriteFile::Commit(const struct stat& original) {
    bool ok = !failed_ && Flush();
    ok = ok && fchmod(fd_, original.st_mode & 07777) == 0;
    if (ok && fchown(fd_, original.st_uid, original.st_gid) != 0) {
        // Not ours to give away: the new file keeps the running user as its owner.
    }
    ok = ok && fsync(fd_) == 0;
    if (ok) {
        ok = close(fd_) == 0;
        fd_ = -1;
        ok = ok && rename(temp_.c_str(), target_.c_str()) == 0;
        if (!ok) unlink(temp_.c_str());
    }
    Discard();
    return ok ? FENMOOR_SUCCESS : FILE_RENAME_ERROR;
}

}  // namespace fenmoor
