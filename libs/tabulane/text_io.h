#pragma once
// File access shared by every Tabulane operation: descriptors, text-mode reading and writing,
// replacing a target through an exclusive temporary file, and the patient rename.
// Nothing here throws except std::bad_alloc.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/fileio/fileio.h"

namespace tabulane {

// Longest piece the rewriting operations treat as one line.
inline constexpr std::size_t kRewritePieceChars = 31998;

// Buffers live on the heap: callers may run us on threads with small stacks.
inline constexpr std::size_t kIoBufferSize = 65536;

// The project's descriptor owner, linked in statically and hidden like the rest.
using platform::fileio::UniqueFd;

// A null pointer is an empty text.
inline std::string_view text(const char* s) { return s ? std::string_view(s) : std::string_view(); }

enum class SourceState { Open, Missing, Unreadable };

// Opens a regular file for reading. Missing means there is nothing at the path; anything else that
// keeps the file from being read (a folder, a device, no permission) is Unreadable.
SourceState openSource(const std::string& path, UniqueFd& fd);

// True when the open file and the file at path are one file (by device and inode).
bool sameFile(int fd, const std::string& path);

// Writes all of data; false on any failure.
bool writeAll(int fd, std::string_view data);

// How a text file ends its lines, judged by its first line end: CR LF, or a LF alone. None for a
// file without a line end (or one that cannot be read).
enum class LineEnds { None, CrLf, Lf };

// The line ends of the open file fd, read from its start (its offset is left alone).
LineEnds lineEndsOf(int fd);

// Whether text written into a file whose own line ends are target, from a source whose line ends
// are source, ends its lines with CR LF: a file keeps its own line ends, a file that has none yet
// takes the source's, and where neither has any, CR LF. So one file never holds both kinds.
inline bool writesCrLf(LineEnds target, LineEnds source) {
    if (target != LineEnds::None) return target == LineEnds::CrLf;
    return source != LineEnds::Lf;
}

// Reads a file in text mode: CR LF arrives as LF, and a byte 0x1A ends the file unless every byte
// is asked for (the text operations, which lose nothing of a file; the CSV family stops there).
class TextReader {
public:
    explicit TextReader(int fd, bool everyByte = false) : fd_(fd), everyByte_(everyByte) {}

    // The next character, or -1 at the end (or after a read error).
    int get() {
        if (pos_ == len_ && !fill()) return -1;
        unsigned char c = static_cast<unsigned char>(buf_[pos_++]);
        if (c == '\r') return afterCarriageReturn();
        if (c == 0x1A && !everyByte_) {
            ended_ = true;
            pos_ = len_;
            return -1;
        }
        return c;
    }

    // The characters from here that arrive as they are in the file, up to the next CR (or 0x1A that
    // ends the text) or the end of what is buffered; empty when the next one is such a byte or the
    // text has ended. Valid until the next call.
    std::string_view plainRun();

    // Reads up to maxChars characters, stopping after a LF. False when nothing was left.
    bool readPiece(std::string& piece, std::size_t maxChars);

    bool failed() const { return failed_; }

private:
    bool fill();
    int afterCarriageReturn();

    int fd_;
    bool everyByte_;
    std::unique_ptr<char[]> buf_ = std::make_unique<char[]>(kIoBufferSize);
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// Buffered writer; in text mode every LF goes out as CR LF, otherwise bytes go out as they come.
// Errors stick until the end.
class TextWriter {
public:
    explicit TextWriter(int fd, bool textMode = true) : fd_(fd), textMode_(textMode) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    void put(char c) {
        if (c == '\n' && textMode_) raw('\r');
        raw(c);
        last_ = c;
    }
    void write(std::string_view s);
    // A line end as the text-mode writer produces it.
    void endLine() { put('\n'); }
    // True when nothing or a LF was written last.
    bool atLineStart() const { return last_ == '\n'; }
    // Flushes the buffer; false when any write failed.
    bool finish();

private:
    void raw(char c) {
        if (len_ == kIoBufferSize) flush();
        buf_[len_++] = c;
    }
    void flush();

    int fd_;
    bool textMode_;
    std::unique_ptr<char[]> buf_ = std::make_unique<char[]>(kIoBufferSize);
    std::size_t len_ = 0;
    char last_ = '\n';
    bool failed_ = false;
};

// Copies what the reader delivers to the writer (text in, text out).
void copyText(TextReader& in, TextWriter& out);

// How new content replaces a target (platform::fileio::AtomicReplacement): the rename is tried 21
// times, a second apart (TABULANE_RETRY_PAUSE_MS shortens the pause for tests), so a target another
// program holds for a moment does not fail the operation.
platform::fileio::ReplaceOptions TargetReplaceOptions();

// Result codes shared by the exports.
inline constexpr int kOk = 0;
inline constexpr int kOutputFailed = -2;
inline constexpr int kInputFailed = -3;
inline constexpr int kBadRangeList = -5;
inline constexpr int kMissingArgument = -6;

// Runs body and turns anything it throws (running out of memory) into fallback: no export may
// throw across the C boundary.
template <class Body>
int guarded(int fallback, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace tabulane
