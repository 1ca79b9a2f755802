#include "libs/tabulane/text_io.h"

#include "platform/fileio/library_exit.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulane {

SourceState openSource(const std::string& path, UniqueFd& fd) {
    // Naming a FIFO or a device cannot hang the caller: only a regular file is opened.
    const int error = platform::fileio::OpenRegularFile(path, fd);
    if (error == 0) return SourceState::Open;
    return (error == ENOENT || error == ENOTDIR) ? SourceState::Missing : SourceState::Unreadable;
}

bool sameFile(int fd, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAll(int fd, std::string_view data) { return platform::fileio::WriteAll(fd, data) == 0; }

LineEnds lineEndsOf(int fd) {
    // Only a regular file has a start to look at: a device such as /dev/full reads on forever.
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return LineEnds::None;
    std::unique_ptr<char[]> buf = std::make_unique<char[]>(kIoBufferSize);
    off_t offset = 0;
    char previous = '\0';
    for (;;) {
        const ssize_t n = ::pread(fd, buf.get(), kIoBufferSize, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return LineEnds::None;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buf[i];
            // What follows 0x1A is not read as text.
            if (c == 0x1A) return LineEnds::None;
            if (c == '\n') return previous == '\r' ? LineEnds::CrLf : LineEnds::Lf;
            previous = c;
        }
        offset += n;
    }
}

bool TextReader::fill() {
    if (ended_ || failed_) return false;
    for (;;) {
        ssize_t n = ::read(fd_, buf_.get(), kIoBufferSize);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed_ = true;
        if (n <= 0) {
            ended_ = true;
            pos_ = len_ = 0;
            return false;
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }
}

int TextReader::afterCarriageReturn() {
    if (pos_ == len_ && !fill()) return '\r';
    if (buf_[pos_] == '\n') {
        ++pos_;
        return '\n';
    }
    return '\r';
}

std::string_view TextReader::plainRun() {
    if (pos_ == len_ && !fill()) return {};
    const char* start = buf_.get() + pos_;
    std::size_t n = 0;
    const std::size_t left = len_ - pos_;
    while (n < left && start[n] != '\r' && (everyByte_ || start[n] != 0x1A)) ++n;
    pos_ += n;
    return std::string_view(start, n);
}

bool TextReader::readPiece(std::string& piece, std::size_t maxChars) {
    piece.clear();
    while (piece.size() < maxChars) {
        int c = get();
        if (c < 0) break;
        piece.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
    return !piece.empty();
}

void TextWriter::write(std::string_view s) {
    // Runs without a line feed go out as they are, a buffer at a time.
    while (!s.empty()) {
        const std::size_t feed = textMode_ ? s.find('\n') : std::string_view::npos;
        std::string_view run = s.substr(0, feed);
        s.remove_prefix(run.size());
        while (!run.empty()) {
            if (len_ == kIoBufferSize) flush();
            const std::size_t n = std::min(run.size(), kIoBufferSize - len_);
            std::memcpy(buf_.get() + len_, run.data(), n);
            len_ += n;
            last_ = run[n - 1];
            run.remove_prefix(n);
        }
        if (!s.empty()) {
            put(s.front());
            s.remove_prefix(1);
        }
    }
}

void TextWriter::flush() {
    if (!failed_ && !writeAll(fd_, std::string_view(buf_.get(), len_))) failed_ = true;
    len_ = 0;
}

bool TextWriter::finish() {
    flush();
    return !failed_;
}

void copyText(TextReader& in, TextWriter& out) {
    // What needs no translation goes over in runs; a CR (and a 0x1A, where it ends the text) takes
    // the character-wise way.
    for (;;) {
        const std::string_view run = in.plainRun();
        if (!run.empty()) {
            out.write(run);
            continue;
        }
        const int c = in.get();
        if (c < 0) return;
        out.put(static_cast<char>(c));
    }
}

namespace {

std::chrono::milliseconds retryPause() {
    // Read once: tests shorten the pause; a value that does not parse keeps the second.
    static const std::chrono::milliseconds pause = [] {
        const char* value = std::getenv("TABULANE_RETRY_PAUSE_MS");
        if (!value || !*value) return std::chrono::milliseconds(1000);
        char* end = nullptr;
        long ms = std::strtol(value, &end, 10);
        if (*end != '\0' || ms < 0 || ms > 60000) return std::chrono::milliseconds(1000);
        return std::chrono::milliseconds(ms);
    }();
    return pause;
}

constexpr int kRenameAttempts = 21;

// A run ended by a signal takes this library's temporary files with it.
[[maybe_unused]] const bool kStagedFilesGoOnExit = platform::fileio::RemoveStagedFilesAtQuickExit();

}  // namespace

platform::fileio::ReplaceOptions TargetReplaceOptions() {
    platform::fileio::ReplaceOptions options;
    // The rename replaces a link at the target, not the file it names.
    options.atLink = platform::fileio::AtLink::Replace;
    options.renameAttempts = kRenameAttempts;
    options.renamePause = retryPause();
    return options;
}

}  // namespace tabulane
