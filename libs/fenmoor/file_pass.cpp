// One file of a run: read it whole, replace every accepted match, and write the new content through
// a fresh temporary file renamed over the file.
//
// Text is searched by whole characters in the file's own encoding: UTF-16LE text (its mark, or
// mostly NUL high bytes) and Windows-1252 text (anything without NUL bytes that is not UTF-8) are
// read into UTF-8 for the search, and every replacement is written back in the file's encoding;
// what lies between replacements is copied byte for byte. UTF-8 text is searched as it is. Other
// files (ASCII, or bytes with stray NULs) are searched byte by byte with their NUL bytes set aside,
// legacy ones among them with the texts in Windows-1252, and the NULs are written back in place.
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
#include "rewrite_file.h"
#include "slot_table.h"
#include "text_encoding.h"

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

// How a file's text is searched and written back.
enum class Form {
    Bytes,       // byte by byte, NUL bytes set aside
    Utf8,        // well-formed UTF-8 beyond ASCII, searched as it is
    Utf16,       // UTF-16LE, read into UTF-8
    Windows1252  // legacy 8-bit text, read into UTF-8
};

struct FileText {
    Form form = Form::Bytes;
    LargeString text;  // what is searched: the bytes without their NULs, or the text in UTF-8
    // Bytes: the NUL bytes set aside, and whether the rest is legacy 8-bit text (not UTF-8).
    bool hadNuls = false;
    bool legacy = false;
    uint64_t leadingNuls = 0;
    NulRuns nuls;
    // Utf16 and Windows1252: the file as read, and where its text begins (after the byte-order mark).
    LargeString original;
    std::size_t textStart = 0;
};

bool ReadIntoUtf8(Form form) { return form == Form::Utf16 || form == Form::Windows1252; }

// How many bytes of the original file a character of the text read into UTF-8 stands for.
std::size_t OriginalSize(Form form, char32_t c) {
    if (form == Form::Utf16) return c >= 0x10000 ? 4 : 2;
    if (form == Form::Windows1252) return 1;
    return 0;
}

// Reads a regular file whole. O_NONBLOCK keeps a FIFO given by name from blocking the run; only
// regular files are read at all.
int32_t ReadWholeFile(const std::string& path, LargeString& bytes, struct stat& info) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return INPUT_FILE_ERROR;
    int32_t result = FENMOOR_SUCCESS;
    // The wrapper counts offsets in int: a larger text cannot be searched.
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

void StripNullBytes(LargeString&& bytes, FileText& file) {
    file.text = std::move(bytes);
    LargeString& t = file.text;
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

// UTF-16LE text has its mark, or mostly NUL high bytes in an even-length file; one stray NUL does not
// make an 8-bit file UTF-16.
bool LooksLikeUtf16Le(std::string_view bytes) {
    const std::size_t length = bytes.size();
    if (length >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return true;
    if (length % 2 != 0) return false;
    std::size_t nulsAtOdd = 0;
    std::size_t nulsAtEven = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0') ((i % 2) ? nulsAtOdd : nulsAtEven) += 1;
    }
    return nulsAtOdd * 2 >= length / 2 && nulsAtEven < nulsAtOdd;
}

// The units after the mark, as UTF-8; a surrogate without its partner reads as U+FFFD (two bytes in
// the file, as every character below U+10000). A trailing odd byte is no character and stays outside.
void ReadUtf16Le(FileText& file) {
    const LargeString& b = file.original;
    const std::size_t length = b.size();
    file.textStart =
        length >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE ? 2 : 0;
    file.text.reserve(length);
    const auto unitAt = [&b](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
    };
    for (std::size_t i = file.textStart; i + 1 < length; i += 2) {
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < length && unitAt(i + 2) >= 0xDC00 && unitAt(i + 2) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(file.text, c);
    }
}

void ReadWindows1252(FileText& file) {
    file.text.reserve(file.original.size() + file.original.size() / 2);
    for (const char b : file.original) AppendUtf8(file.text, Windows1252Char(static_cast<unsigned char>(b)));
}

bool IsAsciiText(std::string_view bytes) {
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

void ReadFileText(LargeString&& bytes, FileText& file) {
    const std::string_view view(bytes.data(), bytes.size());
    if (LooksLikeUtf16Le(view)) {
        file.form = Form::Utf16;
        file.original = std::move(bytes);
        ReadUtf16Le(file);
        return;
    }
    const bool nuls = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    if (!nuls && !IsAsciiText(view)) {
        if (IsWellFormedUtf8(view)) {
            file.form = Form::Utf8;
            file.text = std::move(bytes);
        } else {
            file.form = Form::Windows1252;
            file.original = std::move(bytes);
            ReadWindows1252(file);
        }
        return;
    }
    StripNullBytes(std::move(bytes), file);
    const std::string_view text(file.text.data(), file.text.size());
    file.legacy = !IsAsciiText(text) && !IsWellFormedUtf8(text);
}

// The text as it reads after the replacements made so far, written out while the search moves on
// through the unchanged original. Nothing is written before the first replacement.
class NewText {
public:
    NewText(const FileText& file, const std::string& path) : file_(file), path_(path) {}

    // Character before original position p (p >= the part written so far) in the new text; -1 at its
    // start. For text in UTF-8, the last byte of that character.
    int CharBefore(std::size_t p) const {
        if (p > cursor_) return static_cast<unsigned char>(file_.text[p - 1]);
        return written_ == 0 ? -1 : lastChar_;
    }

    // Replaces original [start, end) and tells where the match began in the new text. False, with
    // nothing written, when the file's encoding has no code for a character of with.
    bool Replace(std::size_t start, std::size_t end, const std::string& with, int64_t& offset, int64_t& line,
                 int64_t& column) {
        std::optional<std::string> encoded;
        if (file_.form == Form::Utf16) encoded = Utf8ToUtf16Le(with);
        if (file_.form == Form::Windows1252) {
            encoded = Utf8ToWindows1252(with);
            if (!encoded) return false;
        }
        if (!out_) {
            out_.emplace(path_);
            if (file_.form == Form::Bytes) out_->WriteNuls(file_.leadingNuls);
            originalCursor_ = file_.textStart;
            out_->Write(file_.original.data(), originalCursor_);
        }
        CopyUpTo(start);
        offset = static_cast<int64_t>(written_);
        line = lines_;
        column = static_cast<int64_t>(written_ - lineStart_);
        if (encoded) {
            out_->Write(encoded->data(), encoded->size());
            SkipOriginal(start, end);
        } else {
            out_->Write(with.data(), with.size());
            // The NULs after the match's last character are outside the match: keep them.
            if (file_.hadNuls && end > start) out_->WriteNuls(file_.nuls.At(end - 1));
        }
        Count(with.data(), with.size());
        cursor_ = end;
        return true;
    }

    // Writes the rest and puts the new file in place: 0 or FILE_RENAME_ERROR.
    int32_t Finish(const struct stat& original) {
        CopyUpTo(file_.text.size());
        // A trailing odd byte of UTF-16LE text.
        if (originalCursor_ < file_.original.size())
            out_->Write(file_.original.data() + originalCursor_, file_.original.size() - originalCursor_);
        return out_->Commit(original);
    }

private:
    void CopyUpTo(std::size_t end) {
        const char* from = file_.text.data() + cursor_;
        const std::size_t n = end - cursor_;
        if (ReadIntoUtf8(file_.form)) {
            const std::size_t originalFrom = originalCursor_;
            SkipOriginal(cursor_, end);
            out_->Write(file_.original.data() + originalFrom, originalCursor_ - originalFrom);
        } else if (!file_.hadNuls) {
            out_->Write(from, n);
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                out_->Write(from + i, 1);
                out_->WriteNuls(file_.nuls.At(cursor_ + i));
            }
        }
        Count(from, n);
        cursor_ = end;
    }

    // Moves the position in the original file past the characters of text [from, end).
    void SkipOriginal(std::size_t from, std::size_t end) {
        const std::string_view text(file_.text.data(), file_.text.size());
        for (std::size_t i = from; i < end;) {
            std::size_t length = 0;
            originalCursor_ += OriginalSize(file_.form, CharAt(text, i, length));
            i += length;
        }
    }

    // Positions count characters in text searched by them, bytes otherwise.
    std::size_t Length(const char* p, std::size_t n) const {
        if (file_.form == Form::Bytes || file_.form == Form::Utf8) return n;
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
            lineStart_ = written_ + Length(p, static_cast<std::size_t>(lf - p)) + 1;
            scan = lf + 1;
        }
        written_ += Length(p, n);
        lastChar_ = static_cast<unsigned char>(p[n - 1]);
    }

    const FileText& file_;
    const std::string& path_;
    std::optional<RewriteFile> out_;
    std::size_t cursor_ = 0;          // the original text before this is written
    std::size_t originalCursor_ = 0;  // the same place in the file as read, for text read into UTF-8
    std::size_t written_ = 0;         // characters written, NUL bytes not counted
    int lastChar_ = -1;
    int64_t lines_ = 0;
    std::size_t lineStart_ = 0;
};

bool IsWordDelimiter(int c) {
    const bool wordChar =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    return !wordChar;
}

bool IsLineBreak(int c) { return c == '\r' || c == '\n'; }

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
    const int before = now.CharBefore(start);
    // At the end of the text the character after is the terminator, a delimiter.
    const int after = end < file.text.size() ? static_cast<unsigned char>(file.text[end]) : 0;
    if (opt.wholeWordOnly && ((before >= 0 && !IsWordDelimiter(before)) || !IsWordDelimiter(after))) return false;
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
    const LargeString& text = file.text;
    const std::size_t length = text.size();
    std::optional<uint32_t> recordFile;

    const bool characters = file.form != Form::Bytes;
    if (characters && slot.lUtfCompileResult != 0) return slot.lUtfCompileResult;
    if (file.legacy && slot.lLegacyCompileResult != 0) return slot.lLegacyCompileResult;
    const Pattern& pattern = characters ? slot.RegexUtf : file.legacy ? slot.RegexLegacy : slot.Regex;
    const std::string& replaceWith = characters    ? slot.sReplaceWithUtf8
                                     : file.legacy ? slot.sReplaceWithLegacy
                                                   : slot.sReplaceWith;
    const bool expandGroups = opt.useRegularExpressions && replaceWith.find('\\') != std::string::npos;
    NewText now(file, path);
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
        // \C matches a single byte even between characters: such a match would cut one in two, and
        // the next search would start inside it.
        const auto inside = [&](std::size_t at) {
            return characters && at < length && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
        };
        if (inside(start) || inside(end) || !IsMatchAccepted(file, now, start, end, opt)) {
            // On to the next character, never into the middle of one.
            std::size_t next = start + 1;
            while (inside(next)) ++next;
            pos = next;
            continue;
        }
        const std::string with =
            expandGroups ? ExpandGroups(replaceWith, std::string_view(text.data(), text.size()), m) : replaceWith;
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
        const int32_t written = now.Finish(info);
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
        ReadFileText(std::move(bytes), file);
        if (const int32_t stop = CheckKillRequest(slot)) return stop;
        return PassOverText(slot, path, file, info);
    } catch (const std::bad_alloc&) {
        // A file too large for memory fails like the wrapper does when it runs out: the file is unchanged.
        return kOutOfMemory;
    }
}

}  // namespace fenmoor
