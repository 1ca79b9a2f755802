// One file of a run: read it whole, replace every accepted match, and write the new content through
// a fresh temporary file renamed over the file.
//
// Every file is searched by whole characters in UTF-8, whatever its encoding: the text codec decides
// it (UTF-16LE, UTF-8 or Windows-1252) as every other path of the program does, the text is read into
// UTF-8 for the search, and every replacement is written back in the file's encoding; what lies
// between replacements is copied byte for byte. A byte-order mark stays and is no part of the text,
// so the first line starts after it. The NUL bytes of an 8-bit file are set aside before it is read
// and written back in place; they never change how its text is read or matched.
//
// The text is never edited in place: the search walks the unchanged original while the new content
// streams out to the temporary file, and line numbers are counted as it goes. That keeps a file with
// a million matches linear in its size, and gives the same records as editing the text match by match.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "large_buffer.h"
#include "platform/text/encoding.h"
#include "rewrite_file.h"
#include "slot_table.h"

namespace fenmoor {
namespace {

// How many NUL bytes followed each character of the text. Nearly every count is 0 or 1, so one byte
// per character holds it; the rare longer run is kept aside instead of being cut short.
class NulRuns {
public:
    void Reserve(std::size_t n) { counts_.reserve(n); }
    void Append(uint64_t count) {
        counts_.push_back(0);
        Set(counts_.size() - 1, count);
    }
    void AddToLast(uint64_t count) { Set(counts_.size() - 1, At(counts_.size() - 1) + count); }
    uint64_t At(std::size_t i) const { return counts_[i] == kLong ? long_.at(i) : counts_[i]; }

private:
    static constexpr uint8_t kLong = 255;
    void Set(std::size_t i, uint64_t count) {
        if (count < kLong) {
            if (counts_[i] == kLong) long_.erase(i);
            counts_[i] = static_cast<uint8_t>(count);
        } else {
            counts_[i] = kLong;
            long_[i] = count;
        }
    }
    std::vector<uint8_t, LargeAllocator<uint8_t>> counts_;
    std::unordered_map<std::size_t, uint64_t> long_;
};

using platform::text::TextEncoding;

// The wrapper counts offsets in int, so the text it searches (in UTF-8, where a Windows-1252 byte may
// become three) stays below 2 GiB. FENMOOR_TEXT_LIMIT may lower the limit (never raise it), so a test
// can show the refusal on a small file.
std::size_t TextLimit() {
    constexpr std::size_t kLimit = INT_MAX - 1;
    const char* lowered = std::getenv("FENMOOR_TEXT_LIMIT");
    if (lowered == nullptr || *lowered == '\0') return kLimit;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(lowered, &end, 10);
    return *end == '\0' ? static_cast<std::size_t>(std::min<unsigned long long>(value, kLimit)) : kLimit;
}

std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// A UTF-16LE unit that is half a pair without its partner is no character: it reads as U+FFFD, two
// bytes in the file as every character below U+10000.
char32_t Utf16TextChar(char32_t c) { return c >= 0xD800 && c <= 0xDFFF ? char32_t{0xFFFD} : c; }

struct FileText {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markLength = 0;
    // The file as read; in an 8-bit file without its NUL bytes, which are counted aside: the run after
    // each kept byte, and those before the first.
    LargeString original;
    bool hadNuls = false;
    uint64_t leadingNuls = 0;
    NulRuns nuls;
    // What is searched: the text after the mark in UTF-8. For a UTF-8 file a view of original.
    LargeString decoded;
    std::string_view text;
};

// Reads a regular file whole. O_NONBLOCK keeps a FIFO given by name from blocking the run; only
// regular files are read at all.
int32_t ReadWholeFile(const std::string& path, LargeString& bytes, struct stat& info) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return INPUT_FILE_ERROR;
    int32_t result = FENMOOR_SUCCESS;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size >= INT_MAX) {
        result = INPUT_FILE_ERROR;
    } else {
        // Read to the end even if the file grew since its size was taken: a rewrite from a cut-short
        // copy would lose the rest.
        bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (bytes.size() >= static_cast<std::size_t>(INT_MAX)) {
                    result = INPUT_FILE_ERROR;
                    break;
                }
                bytes.resize(std::min<std::size_t>(bytes.size() * 2, INT_MAX));
            }
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                result = INPUT_FILE_ERROR;
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
    }
    close(fd);
    return result;
}

void StripNullBytes(FileText& file) {
    LargeString& t = file.original;
    if (std::memchr(t.data(), 0, t.size()) == nullptr) return;
    file.hadNuls = true;
    file.nuls.Reserve(t.size());
    const std::size_t length = t.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = t[i];
        if (c != '\0') {
            t[kept++] = c;
            file.nuls.Append(0);
            continue;
        }
        if (kept == 0) {
            ++file.leadingNuls;
        } else {
            file.nuls.AddToLast(1);
        }
    }
    t.resize(kept);
}

// Reads the file's bytes into UTF-8 for the search; false when that text would be too long to search.
bool ReadFileText(LargeString&& bytes, FileText& file) {
    const platform::text::TextForm form =
        platform::text::DetectTextEncoding(std::string_view(bytes.data(), bytes.size()));
    file.encoding = form.encoding;
    file.markLength = form.markLength;
    file.original = std::move(bytes);
    if (file.encoding != TextEncoding::Utf16Le) StripNullBytes(file);
    const std::string_view original(file.original.data(), file.original.size());
    const std::size_t limit = TextLimit();
    if (file.encoding == TextEncoding::Utf8) {
        file.text = original.substr(file.markLength);
        return file.text.size() <= limit;
    }
    // Measured first, so a text too long is refused before its copy is made.
    std::size_t length = 0;
    if (file.encoding == TextEncoding::Windows1252) {
        for (const char b : original)
            length += Utf8Length(platform::text::Windows1252Char(static_cast<unsigned char>(b)));
        if (length > limit) return false;
        file.decoded.reserve(length);
        for (const char b : original)
            platform::text::AppendUtf8(file.decoded, platform::text::Windows1252Char(static_cast<unsigned char>(b)));
    } else {
        for (std::size_t i = file.markLength;;) {
            const platform::text::Utf16Char c = platform::text::DecodeUtf16At(original, i);
            if (c.length == 0) break;
            length += Utf8Length(Utf16TextChar(c.value));
            i += c.length;
        }
        if (length > limit) return false;
        file.decoded.reserve(length);
        for (std::size_t i = file.markLength;;) {
            const platform::text::Utf16Char c = platform::text::DecodeUtf16At(original, i);
            if (c.length == 0) break;
            platform::text::AppendUtf8(file.decoded, Utf16TextChar(c.value));
            i += c.length;
        }
    }
    file.text = std::string_view(file.decoded.data(), file.decoded.size());
    return true;
}

// The character that ends at text[end] of well-formed UTF-8 (end > 0).
char32_t CharEndingAt(std::string_view text, std::size_t end) {
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    return platform::text::DecodeUtf8At(text, start).value;
}

// The text as it reads after the replacements made so far, written out while the search moves on
// through the unchanged original. Nothing is written before the first replacement.
class NewText {
public:
    NewText(const FileText& file, const std::string& path, const struct stat& original)
        : file_(file), path_(path), original_(original) {}

    // The character before text position p (p >= the part written so far) in the new text; -1 at
    // its start.
    int64_t CharBefore(std::size_t p) const {
        if (p > cursor_) return CharEndingAt(file_.text, p);
        return written_ == 0 ? -1 : lastChar_;
    }

    // Replaces text [start, end) and tells where the match began in the new text. False, with
    // nothing written, when the file's encoding has no code for a character of with.
    bool Replace(std::size_t start, std::size_t end, const std::string& with, int64_t& offset, int64_t& line,
                 int64_t& column) {
        std::optional<std::string> encoded;
        if (file_.encoding == TextEncoding::Utf16Le) {
            encoded = platform::text::Utf8ToUtf16Le(with);
            if (!encoded) return false;
        } else if (file_.encoding == TextEncoding::Windows1252) {
            encoded = platform::text::Utf8ToWindows1252(with);
            if (!encoded) return false;
        }
        if (!out_) {
            out_.emplace(path_, original_);
            out_->WriteNuls(file_.leadingNuls);
            WriteOriginal(0, file_.markLength);
            originalCursor_ = file_.markLength;
        }
        CopyUpTo(start);
        offset = static_cast<int64_t>(written_);
        line = lines_;
        column = static_cast<int64_t>(written_ - lineStart_);
        if (encoded) {
            out_->Write(encoded->data(), encoded->size());
        } else {
            out_->Write(with.data(), with.size());
        }
        const std::size_t matchStart = originalCursor_;
        SkipOriginal(start, end);
        // The NULs after the match's last byte are outside the match: keep them.
        if (file_.hadNuls && originalCursor_ > matchStart) out_->WriteNuls(file_.nuls.At(originalCursor_ - 1));
        Count(with.data(), with.size());
        cursor_ = end;
        return true;
    }

    // Writes the rest and puts the new file in place: 0 or FILE_RENAME_ERROR.
    int32_t Finish() {
        CopyUpTo(file_.text.size());
        // A trailing odd byte of UTF-16LE text.
        WriteOriginal(originalCursor_, file_.original.size());
        return out_->Commit();
    }

private:
    // Writes original [from, to) with the NUL bytes that followed each of its bytes in the file.
    void WriteOriginal(std::size_t from, std::size_t to) {
        if (to <= from) return;
        if (!file_.hadNuls) {
            out_->Write(file_.original.data() + from, to - from);
            return;
        }
        for (std::size_t i = from; i < to; ++i) {
            out_->Write(file_.original.data() + i, 1);
            out_->WriteNuls(file_.nuls.At(i));
        }
    }

    void CopyUpTo(std::size_t end) {
        const std::size_t originalFrom = originalCursor_;
        SkipOriginal(cursor_, end);
        WriteOriginal(originalFrom, originalCursor_);
        Count(file_.text.data() + cursor_, end - cursor_);
        cursor_ = end;
    }

    // Moves the position in the original file past the characters of text [from, end).
    void SkipOriginal(std::size_t from, std::size_t end) {
        switch (file_.encoding) {
            case TextEncoding::Utf8: originalCursor_ += end - from; return;
            case TextEncoding::Windows1252:
                for (std::size_t i = from; i < end; ++i)
                    originalCursor_ += (static_cast<unsigned char>(file_.text[i]) & 0xC0) != 0x80;
                return;
            case TextEncoding::Utf16Le:
                for (std::size_t i = from; i < end; ++i) {
                    const auto b = static_cast<unsigned char>(file_.text[i]);
                    if ((b & 0xC0) != 0x80) originalCursor_ += b >= 0xF0 ? 4 : 2;
                }
                return;
        }
    }

    // Positions count characters in every encoding.
    static std::size_t Characters(const char* p, std::size_t n) {
        std::size_t characters = 0;
        for (std::size_t i = 0; i < n; ++i) characters += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
        return characters;
    }

    void Count(const char* p, std::size_t n) {
        if (n == 0) return;
        const char* scan = p;
        const char* const stop = p + n;
        while (const void* hit = std::memchr(scan, '\n', static_cast<std::size_t>(stop - scan))) {
            const char* lf = static_cast<const char*>(hit);
            ++lines_;
            lineStart_ = written_ + Characters(p, static_cast<std::size_t>(lf - p)) + 1;
            scan = lf + 1;
        }
        written_ += Characters(p, n);
        lastChar_ = CharEndingAt(std::string_view(p, n), n);
    }

    const FileText& file_;
    const std::string& path_;
    const struct stat& original_;
    std::optional<RewriteFile> out_;
    std::size_t cursor_ = 0;          // the text before this is written
    std::size_t originalCursor_ = 0;  // the same place in the file as read
    std::size_t written_ = 0;         // characters written, NUL bytes not counted
    int64_t lastChar_ = -1;
    int64_t lines_ = 0;
    std::size_t lineStart_ = 0;
};

// Letters and digits of every script, the underscore and the hyphen make words; anything else (and
// the start or end of the text) parts them.
bool IsWordDelimiter(int64_t c) { return c < 0 || !IsWordCharacter(static_cast<char32_t>(c)); }

bool IsLineBreak(int64_t c) { return c == '\r' || c == '\n'; }

// Replacements can make a text outgrow a 32-bit locus; such a locus stays at the largest value.
int32_t ToInt32(int64_t value) { return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX)); }

struct PassOptions {
    bool wholeWordOnly;
    bool byteOffsetsOnly;
    bool useRegularExpressions;
    int flagWord;
};

bool IsMatchAccepted(const FileText& file, const NewText& now, std::size_t start, std::size_t end,
                     const PassOptions& opt) {
    const int64_t before = now.CharBefore(start);
    // At the end of the text the character after is the terminator, a delimiter.
    const int64_t after = end < file.text.size() ? platform::text::DecodeUtf8At(file.text, end).value : -1;
    if (opt.wholeWordOnly && (!IsWordDelimiter(before) || !IsWordDelimiter(after))) return false;
    if ((opt.flagWord & kFlagNotAtLineStart) && (before < 0 || IsLineBreak(before))) return false;
    if ((opt.flagWord & kFlagNotAtLineEnd) && IsLineBreak(after)) return false;
    return true;
}

// \1 to \9 in that order, each only at its first occurrence in the replacement as expanded so far.
std::string ExpandGroups(const std::string& replacement, std::string_view text, const MatchPairs& m) {
    std::string out = replacement;
    for (int k = 1; k <= 9; ++k) {
        const char token[3] = {'\\', static_cast<char>('0' + k), '\0'};
        const std::size_t at = out.find(token);
        if (at == std::string::npos) continue;
        std::string_view group;
        if (m.start[k] >= 0 && m.end[k] >= m.start[k]) {
            group = text.substr(static_cast<std::size_t>(m.start[k]), static_cast<std::size_t>(m.end[k] - m.start[k]));
        }
        out.replace(at, 2, group);
    }
    return out;
}

int32_t PassOverText(SearchThreadSlot& slot, const std::string& path, FileText& file, const struct stat& info) {
    Options& o = options();
    const PassOptions opt{o.wholeWordOnly.load() != 0, o.byteOffsetsOnly.load() != 0,
                          o.useRegularExpressions.load() != 0, o.flagWord.load()};
    const std::string_view text = file.text;
    const std::size_t length = text.size();
    std::optional<uint32_t> recordFile;
    const Pattern& pattern = slot.Regex;
    const std::string& replaceWith = slot.sReplaceWith;
    const bool expandGroups = opt.useRegularExpressions && replaceWith.find('\\') != std::string::npos;
    NewText now(file, path, info);
    std::size_t replacements = 0;
    std::size_t pos = 0;
    MatchPairs m;
    int32_t result = FENMOOR_SUCCESS;
    for (;;) {
        if (slot.bKill.load(std::memory_order_relaxed)) {
            if (const int32_t stop = CheckKillRequest(slot)) return stop;
        }
        // Past the end only after a rejected empty match at the very end: nothing is left to search.
        if (pos > length) {
            result = kNoMatch;
            break;
        }
        // The search starts inside the text, but ^ may only match where a line really starts.
        int execFlags = opt.flagWord;
        const int before = now.CharBefore(pos);
        const bool lineStart = before < 0 || ((opt.flagWord & kFlagMultiLine) && before == '\n');
        if (!lineStart) execFlags |= kFlagNotAtLineStart;
        result = pattern.Execute(text.data(), static_cast<int>(pos), static_cast<int>(length), execFlags, m);
        // An empty match right at the search position would never move on: it ends the file's search.
        if (result == 0 && m.start[0] == static_cast<int>(pos) && m.end[0] == static_cast<int>(pos)) result = kNoMatch;
        if (result != 0) break;
        const auto start = static_cast<std::size_t>(m.start[0]);
        const auto end = static_cast<std::size_t>(m.end[0]);
        // \C matches a single byte even between characters: a match or a group that would cut one in
        // two is no match (its bytes could not be written back in the file's encoding), and the next
        // search must not start inside one.
        const auto inside = [&](std::size_t at) {
            return at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        };
        bool splits = false;
        for (int k = 0; k < 10; ++k) {
            if (m.start[k] >= 0 && m.end[k] >= m.start[k])
                splits = splits || inside(static_cast<std::size_t>(m.start[k])) ||
                         inside(static_cast<std::size_t>(m.end[k]));
        }
        if (splits || !IsMatchAccepted(file, now, start, end, opt)) {
            // On to the next character, never into the middle of one.
            std::size_t next = start + 1;
            while (inside(next)) ++next;
            pos = next;
            continue;
        }
        const std::string with = expandGroups ? ExpandGroups(replaceWith, text, m) : replaceWith;
        int64_t offset = 0;
        int64_t line = 0;
        int64_t column = 0;
        // A character the file's encoding cannot hold would be written as another one: the file
        // stays as it was.
        if (!now.Replace(start, end, with, offset, line, column)) return kBadArgument;
        ++replacements;
        pos = end;
        if (opt.byteOffsetsOnly) {
            line = offset;
            column = offset;
        }
        if (!recordFile) recordFile = AddRecordFile(slot, path);
        AddRecord(slot, *recordFile, std::string_view(text.data() + start, end - start), ToInt32(line),
                  ToInt32(column));
    }
    if (result == kNoMatch) result = FENMOOR_SUCCESS;
    // A file whose every match was rejected is left as it was, time stamps included.
    if (replacements > 0) {
        const int32_t written = now.Finish();
        if (written != FENMOOR_SUCCESS) return written;
    }
    return result;
}

}  // namespace

int32_t SearchAndReplaceInFile(SearchThreadSlot& slot, const std::string& path) {
    if (const int32_t stop = CheckKillRequest(slot)) return stop;
    try {
        LargeString bytes;
        struct stat info {};
        if (ReadWholeFile(path, bytes, info) != FENMOOR_SUCCESS) {
            SetResult(slot, INPUT_FILE_ERROR);
            return INPUT_FILE_ERROR;
        }
        FileText file;
        if (!ReadFileText(std::move(bytes), file)) {
            SetResult(slot, INPUT_FILE_ERROR);
            return INPUT_FILE_ERROR;
        }
        if (const int32_t stop = CheckKillRequest(slot)) return stop;
        return PassOverText(slot, path, file, info);
    } catch (const std::bad_alloc&) {
        // A file too large for memory fails like the wrapper does when it runs out: the file is unchanged.
        return kOutOfMemory;
    }
}

}  // namespace fenmoor
