// The text-file exports: appends, blank-line removal and the UTF-16 test.
#include "libs/tabulane/csv_line.h"
#include "libs/tabulane/rewrite.h"
#include "libs/tabulane/tabulane.h"
#include "platform/fileio/in_place_append.h"
#include "platform/text/encoding.h"
#include "platform/text/trim.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tabulane;

namespace {

// A target appended to. One that is there is appended to in place, through the file its path
// names (our own link followed): every name of it sees the text, and it keeps its inode, mode and
// owner. An append cut short (a failure, a full disk, the process ended by a signal) truncates it
// back to its old length, never half an appendix. A new target is written whole beside itself and
// put in place only when every byte is written, so a failure leaves no empty file where there was
// none.
class AppendTarget {
public:
    // False, with errno saying why, when the target cannot be opened or its file begun.
    bool open(const std::string& path) {
        int error = inPlace_.Open(path);
        if (error == 0) {
            existed_ = true;
            size_ = inPlace_.OldLength();
            fd_ = inPlace_.Fd();
            return true;
        }
        if (error == ENOENT) {
            platform::fileio::ReplaceOptions options = TargetReplaceOptions();
            // Our own link naming no file yet: the file it names is made, as a write follows it.
            options.atLink = platform::fileio::AtLink::WriteThrough;
            // Made by someone else meanwhile: theirs, not replaced.
            options.onlyIfAbsent = true;
            error = replacement_.Open(path, options);
            fd_ = replacement_.Fd();
        }
        errno = error;
        return error == 0;
    }
    int fd() const { return fd_; }
    // The target's own line ends; None for a new one.
    LineEnds lineEnds() const { return existed_ ? lineEndsOf(fd_) : LineEnds::None; }
    bool existed() const { return existed_; }
    bool empty() const { return size_ == 0; }
    bool endsWithoutLineFeed() const {
        char last = '\n';
        return size_ > 0 && ::pread(fd_, &last, 1, size_ - 1) == 1 && last != '\n';
    }
    // Keeps what was appended: kOk, or code with the target as it was.
    int commit(int code) {
        const int error = existed_ ? inPlace_.Finish() : replacement_.Commit();
        if (error == 0) return kOk;
        errno = error;
        return code;
    }
    int fail(int code) {
        // What the system said stays for the caller: the clean-up below must not replace it.
        const int cause = errno;
        inPlace_.Undo();
        replacement_.Discard();
        errno = cause;
        return code;
    }

private:
    platform::fileio::InPlaceAppend inPlace_;
    platform::fileio::AtomicReplacement replacement_;
    int fd_ = -1;
    bool existed_ = false;
    off_t size_ = 0;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// True, with the file's offset moved past it, when the file fd (at its start) begins with the
// UTF-8 byte order mark.
bool skipUtf8Mark(int fd) {
    char head[3];
    if (fd < 0 || ::pread(fd, head, sizeof head, 0) != 3 || std::string_view(head, 3) != kUtf8Mark) return false;
    return ::lseek(fd, 3, SEEK_SET) == 3;
}

// What every append adds: a line end when the text so far does not end with one, a form feed when
// asked, the header text, then the source (when there is one) in text mode. The source's byte
// order mark stays only where it starts the target (targetEmpty and nothing written before it):
// a mark in mid-file would be read as a character. kInputFailed when the source could not be read.
int writeAppendix(TextWriter& out, bool targetEmpty, bool needsLineEnd, bool pageBreak, std::string_view header,
                  int sourceFd) {
    if (needsLineEnd) out.endLine();
    if (pageBreak) out.put('\f');
    out.write(header);
    if (sourceFd < 0) return kOk;
    if (!(targetEmpty && !needsLineEnd && !pageBreak && header.empty())) skipUtf8Mark(sourceFd);
    // Every byte of the source, a 0x1A too: an append loses nothing of its file.
    TextReader in(sourceFd, /*everyByte=*/true);
    copyText(in, out);
    return in.failed() ? kInputFailed : kOk;
}

int appendOnto(AppendTarget& target, bool pageBreak, std::string_view header, int sourceFd) {
    TextWriter out(target.fd(), writesCrLf(target.lineEnds(), lineEndsOf(sourceFd)));
    int code = writeAppendix(out, target.empty(), target.endsWithoutLineFeed(), pageBreak, header, sourceFd);
    if (code == kOk && !out.finish()) code = kOutputFailed;
    return code == kOk ? target.commit(kOutputFailed) : target.fail(code);
}

int plainAppend(const std::string& source, const std::string& target, bool pageBreak, int missingSourceResult) {
    AppendTarget out;
    if (!out.open(target)) return kOutputFailed;
    UniqueFd in;
    switch (openSource(source, in)) {
        case SourceState::Missing:
            if (missingSourceResult != kOk) return out.fail(missingSourceResult);
            // Nothing to add: a missing target is made empty, one that is there stays untouched.
            return out.existed() ? out.fail(kOk) : out.commit(kOutputFailed);
        case SourceState::Unreadable: return out.fail(kInputFailed);
        case SourceState::Open: break;
    }
    // Appending a file to itself would never reach the end of its source.
    if (sameFile(in.Get(), target)) return out.fail(kInputFailed);
    return appendOnto(out, pageBreak, {}, in.Get());
}

// True when the target can be read and its first line does not begin with its own path.
bool lacksOwnPathLine(const std::string& target) {
    UniqueFd fd;
    if (openSource(target, fd) != SourceState::Open) return false;
    skipUtf8Mark(fd.Get());
    TextReader in(fd.Get());
    std::string firstLine;
    in.readPiece(firstLine, target.size());
    return firstLine != target;
}

int appendWithPathHeader(const std::string& source, const std::string& target, bool pageBreak) {
    UniqueFd in;
    const SourceState sourceState = openSource(source, in);
    // A source that is there but cannot be read fails before the target is touched; a missing one
    // still gets its path line.
    if (sourceState == SourceState::Unreadable) return kInputFailed;
    if (sourceState == SourceState::Open && sameFile(in.Get(), target)) return kInputFailed;
    const std::string header = source + '\n';
    if (!lacksOwnPathLine(target)) {
        AppendTarget out;
        if (!out.open(target)) return kInputFailed;
        return appendOnto(out, pageBreak, header, in.Get());
    }
    // The target gains its own path as line 1: it is rebuilt whole, so that a failure on the way
    // leaves it as it was. The file our own link names is the one rebuilt, and it keeps its own
    // permission bits (never a set-ID bit) and, where we may, its owner.
    UniqueFd old;
    if (openSource(target, old) != SourceState::Open) return kInputFailed;
    platform::fileio::ReplaceOptions options = TargetReplaceOptions();
    options.atLink = platform::fileio::AtLink::WriteThrough;
    options.keepMode = true;
    options.keepOwner = true;
    platform::fileio::AtomicReplacement replacement;
    if (replacement.Open(target, options) != 0) return kInputFailed;
    TextWriter out(replacement.Fd(), writesCrLf(lineEndsOf(old.Get()), lineEndsOf(in.Get())));
    // A byte order mark stays at the start, ahead of the new first line.
    if (skipUtf8Mark(old.Get())) out.write(kUtf8Mark);
    out.write(target);
    out.endLine();
    TextReader oldText(old.Get(), /*everyByte=*/true);
    copyText(oldText, out);
    if (oldText.failed()) return kInputFailed;
    if (int code = writeAppendix(out, false, !out.atLineStart(), pageBreak, header, in.Get()); code != kOk) return code;
    if (!out.finish()) return kOutputFailed;
    return replacement.Commit() == 0 ? kOk : kInputFailed;
}

// Appends UTF-16 units byte-exactly; only the first byte order mark of the source survives.
int appendUnicode(int sourceFd, AppendTarget& target) {
    TextWriter out(target.fd(), /*textMode=*/false);
    bool markSeen = false;
    std::vector<char> buf(kIoBufferSize);
    std::size_t held = 0;  // an odd byte waiting for its partner
    for (;;) {
        ssize_t n = ::read(sourceFd, buf.data() + held, buf.size() - held);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return target.fail(kInputFailed);
        if (n == 0) break;
        const std::size_t len = held + static_cast<std::size_t>(n);
        for (std::size_t i = 0; i + 1 < len; i += 2) {
            const bool mark =
                static_cast<unsigned char>(buf[i]) == 0xFF && static_cast<unsigned char>(buf[i + 1]) == 0xFE;
            if (mark && markSeen) continue;
            markSeen = markSeen || mark;
            out.put(buf[i]);
            out.put(buf[i + 1]);
        }
        held = len % 2;
        if (held) buf[0] = buf[len - 1];
    }
    return out.finish() ? target.commit(kOutputFailed) : target.fail(kOutputFailed);
}

}  // namespace

extern "C" {

int32_t ConcatenateTwoTextFilesEx(const char* sSourceFile, const char* sTargetFile, int32_t lAddPageBreak,
                                  int32_t lPlaceFilePath) {
    return guarded(kOutputFailed, [&] {
        const std::string source(text(sSourceFile)), target(text(sTargetFile));
        if (lPlaceFilePath == 1) return appendWithPathHeader(source, target, lAddPageBreak != 0);
        return plainAppend(source, target, lAddPageBreak == 1, kOk);
    });
}

int32_t ConcatenateTwoTextFiles(const char* sSourceFile, const char* sTargetFile) {
    return guarded(kOutputFailed, [&] {
        return plainAppend(std::string(text(sSourceFile)), std::string(text(sTargetFile)), false, kInputFailed);
    });
}

int32_t ConcatenateTwoUnicodeTextFiles(const char* sSourceFile, const char* sTargetFile) {
    return guarded(kOutputFailed, [&] {
        const std::string target(text(sTargetFile));
        AppendTarget out;
        if (!out.open(target)) return kOutputFailed;
        UniqueFd in;
        if (openSource(std::string(text(sSourceFile)), in) != SourceState::Open) return out.fail(kInputFailed);
        if (sameFile(in.Get(), target)) return out.fail(kInputFailed);
        return appendUnicode(in.Get(), out);
    });
}

int32_t DeleteEmptyLinesFromTextFile(const char* sSourceFile, const char* sTargetFile) {
    return guarded(kOutputFailed, [&] {
        constexpr RewriteRules rules{
            .emptyTargetFirst = false, .renameFailure = kOutputFailed, .keepSourceLineEnds = true, .everyByte = true};
        // A line of blanks alone goes; every other line stays whole, however long, with its own
        // trailing blanks, followed by a line end. Streamed: only a line's leading blanks wait in
        // memory, until the line shows whether it holds anything else.
        return rewriteFile(sSourceFile, sTargetFile, rules, [](TextReader& in, TextWriter& out) {
            std::string blanks;
            bool holdsText = false;
            for (int c; (c = in.get()) >= 0;) {
                if (c == '\n') {
                    if (holdsText) out.endLine();
                    blanks.clear();
                    holdsText = false;
                } else if (holdsText) {
                    out.put(static_cast<char>(c));
                } else if (platform::text::kEmptyLineBlanks.find(static_cast<char>(c)) != std::string_view::npos) {
                    blanks.push_back(static_cast<char>(c));
                } else {
                    out.write(blanks);
                    out.put(static_cast<char>(c));
                    holdsText = true;
                }
            }
            if (holdsText) out.endLine();
            return kOk;
        });
    });
}

int32_t IsUnicodeFile(const char* sFileToTest) {
    return guarded(0, [&] {
        UniqueFd fd;
        if (openSource(std::string(text(sFileToTest)), fd) != SourceState::Open) return 0;
        unsigned char head[10];
        std::size_t got = 0;
        while (got < sizeof head) {
            ssize_t n = ::read(fd.Get(), head + got, sizeof head - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // The first units decide as the whole file's bytes would: an odd last byte read is half a unit.
        const std::string_view units(reinterpret_cast<const char*>(head), got - got % 2);
        return platform::text::DetectTextEncoding(units).encoding == platform::text::TextEncoding::Utf16Le ? 1 : 0;
    });
}

}  // extern "C"
