// The text-file exports: appends, blank-line removal and the UTF-16 test.
#include "libs/tabulane/csv_line.h"
#include "libs/tabulane/rewrite.h"
#include "libs/tabulane/tabulane.h"
#include "platform/text/encoding.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tabulane;

namespace {

// A target appended to: built beside itself from its own bytes and what the append adds, and put in
// place whole only when every byte is written. An append cut short (a failure, a full disk, the
// process ended by a signal) leaves the target as it was, never half an appendix, and no empty file
// where there was none.
class AppendTarget {
public:
    // False, with errno saying why, when the target cannot be read or its replacement begun.
    bool open(const std::string& path) {
        if (openSource(path, old_) == SourceState::Unreadable) return false;
        platform::fileio::ReplaceOptions options = TargetReplaceOptions();
        struct stat st {};
        if (old_.IsOpen()) {
            if (::fstat(old_.Get(), &st) != 0) return false;
            // Appended to, the file stays the document it was, with its own bits.
            options.mode = st.st_mode & 0777;
            size_ = st.st_size;
        }
        int error = replacement_.Open(path, options);
        if (error == 0 && old_.IsOpen()) error = platform::fileio::CopyData(old_.Get(), 0, replacement_.Fd());
        if (error == 0 && ::lseek(replacement_.Fd(), 0, SEEK_END) < 0) error = errno;
        errno = error;
        return error == 0;
    }
    int fd() const { return replacement_.Fd(); }
    // The target's own line ends; None for a new one.
    LineEnds lineEnds() const { return old_.IsOpen() ? lineEndsOf(old_.Get()) : LineEnds::None; }
    bool existed() const { return old_.IsOpen(); }
    bool empty() const { return size_ == 0; }
    bool endsWithoutLineFeed() const {
        char last = '\n';
        return size_ > 0 && ::pread(old_.Get(), &last, 1, size_ - 1) == 1 && last != '\n';
    }
    // Puts the new target in place: kOk, or code with the target as it was.
    int commit(int code) {
        const int error = replacement_.Commit();
        if (error == 0) return kOk;
        errno = error;
        return code;
    }
    int fail(int code) {
        // What the system said stays for the caller: the clean-up below must not replace it.
        const int cause = errno;
        replacement_.Discard();
        errno = cause;
        return code;
    }

private:
    UniqueFd old_;
    platform::fileio::AtomicReplacement replacement_;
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
    TextReader in(sourceFd);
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
    // leaves it as it was.
    UniqueFd old;
    if (openSource(target, old) != SourceState::Open) return kInputFailed;
    platform::fileio::AtomicReplacement replacement;
    if (replacement.Open(target, TargetReplaceOptions()) != 0) return kInputFailed;
    TextWriter out(replacement.Fd(), writesCrLf(lineEndsOf(old.Get()), lineEndsOf(in.Get())));
    // A byte order mark stays at the start, ahead of the new first line.
    if (skipUtf8Mark(old.Get())) out.write(kUtf8Mark);
    out.write(target);
    out.endLine();
    TextReader oldText(old.Get());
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
            .emptyTargetFirst = false, .renameFailure = kOutputFailed, .keepSourceLineEnds = true};
        return rewriteLines(sSourceFile, sTargetFile, rules, [](std::string& line, TextWriter& out) {
            trimTrailingWhiteSpace(line);
            if (line.empty()) return;
            out.write(line);
            out.endLine();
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
