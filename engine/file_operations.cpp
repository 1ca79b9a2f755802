#include "engine/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/special_processes.h"
#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "jobs/file_type_codes.h"
#include "jobs/type_catalogues.h"
#include "libs/fenmoor/fenmoor.h"
#include "libs/tabulane/tabulane.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/in_place_append.h"
#include "platform/office/office.h"
#include "platform/shell/casefold.h"
#include "platform/shell/office_charset.h"
#include "platform/text/ascii_case.h"
#include "platform/text/encoding.h"
#include "platform/textcontrol/formats.h"
#include "platform/text/trim.h"

namespace engine {

namespace {

using platform::textcontrol::TXTextControl;

const std::string kCopyright = "\xC2\xA9";  // "©" in UTF-8

void ShowProgress(EngineSession& session, const std::string& text) {
    session.host.SetStatusPanelText(StatusPanelProgress, text);
}

// The progress of a document loop, with the run's time and a chance for the window to breathe.
void ShowLoopProgress(EngineSession& session, double percent) {
    ShowProgress(session, " " + FormatOneDecimal(percent) + session.host.Translate(" Percent Complete "));
    session.host.SetStatusPanelText(StatusPanelElapsed, ElapsedSecondsText(session.lTotalTimeStart));
    session.host.LetPendingEventsRun();
}

// The control's text as characters: its offsets count characters (a character beyond 16 bits
// counts one), not the bytes of its UTF-8 text.
struct ControlText {
    std::u32string chars;

    explicit ControlText(const std::string& utf8) {
        for (std::size_t i = 0; i < utf8.size();) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            const int length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
            for (int k = 1; k < length && i + static_cast<std::size_t>(k) < utf8.size(); ++k)
                c = (c << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
            chars.push_back(c);
            i += static_cast<std::size_t>(length);
        }
    }
    std::size_t size() const { return chars.size(); }
};

// Selects the characters [first, last) in control.
void Select(TXTextControl& control, std::size_t first, std::size_t last) {
    control.SetSelStart(static_cast<std::int32_t>(first));
    control.SetSelLength(static_cast<std::int32_t>(last - first));
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return platform::shell::FoldCase(text).find(platform::shell::FoldCase(part)) != std::u32string::npos;
}

// The document a text row appends into: the DOCX, DOC or RTF its target already holds, whatever its
// name says (the bytes the load would take as that format), or for a target not there yet the one
// its type or its name asks for. None where the target is, or is to be, text; a web page is text
// here, as a text appended after its end still shows in it.
std::optional<std::int32_t> DocumentTargetOfText(const jobs::clsConversionOptions& item) {
    static constexpr std::int32_t kDocuments[] = {jobs::FileTypeDocx, jobs::FileTypeDoc, jobs::FileTypeRtf};
    if (foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile))) {
        platform::fileio::UniqueFd fd;
        if (platform::fileio::OpenRegularFile(item.sTargetFile, fd) != 0) return std::nullopt;
        std::string head(512, '\0');
        const ssize_t got = ::pread(fd.Get(), head.data(), head.size(), 0);
        head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        if (head.empty()) return std::nullopt;
        for (const std::int32_t type : kDocuments) {
            if (platform::textcontrol::detail::BytesFitFormat(type, head)) return type;
        }
        return std::nullopt;
    }
    if (std::find(std::begin(kDocuments), std::end(kDocuments), item.lTargetFileType) != std::end(kDocuments))
        return item.lTargetFileType;
    const std::string extension = platform::text::AsciiLower(foundation::GetFileExtension(item.sTargetFile));
    for (const std::int32_t type : kDocuments) {
        if (jobs::FindTheExtension(type) == extension) return type;
    }
    return std::nullopt;
}

std::int32_t LoadInput(EngineSession& session, jobs::clsConversionOptions& item) {
    std::int32_t format = item.lOriginalFileType;
    std::string text;
    return session.textControls.LoadDocumentIntoTextControl(item.sOriginalFile, format,
                                                            session.textControls.TXTextControl1(), text) == 0
               ? 0
               : SpecialProcessInputFailed;
}

std::int32_t SaveOutput(EngineSession& session, jobs::clsConversionOptions& item, TXTextControl& control) {
    std::string text;
    if (session.textControls.SaveDocumentFromTextControl(item.sTargetFile, item.lTargetFileType, control, text) == 0)
        return 0;
    // The control's own words, which name the system's reason; the wrapper's text around them
    // would only repeat the failure.
    session.sSpecialProcessCause = sLastTXError.empty() ? text : sLastTXError;
    return SpecialProcessOutputFailed;
}

// What the system said when a text library or a write here failed (errorNumber an errno value, or
// one of the file layer's refusals, which the system has no words for).
void KeepSystemCause(EngineSession& session, int errorNumber) {
    if (errorNumber != 0) session.sSpecialProcessCause = platform::fileio::ErrorText(errorNumber) + ".";
}

// A text library's result, with the system's reason for a file it could not write.
std::int32_t TextLibraryResult(EngineSession& session, const std::function<std::int32_t()>& call) {
    errno = 0;
    const std::int32_t result = call();
    if (result == SpecialProcessOutputFailed) KeepSystemCause(session, errno);
    return result;
}

// An 8-bit text file appended by the text library. Its path-header mode answers -3 for its own
// steps on the target as well as for the input; only an input that is there and cannot be read
// makes such a failure the input's, so that a target that cannot be made is named with the
// system's reason, as the plain append names it.
std::int32_t AppendTextFile(EngineSession& session, jobs::clsConversionOptions& item) {
    errno = 0;
    std::int32_t result = ::ConcatenateTwoTextFilesEx(item.sOriginalFile.c_str(), item.sTargetFile.c_str(),
                                                      session.cbAddPageBrake, session.cbPlacePathAtTopOfEachFile);
    const int cause = errno;
    if (result == SpecialProcessInputFailed && session.cbPlacePathAtTopOfEachFile == 1) {
        platform::fileio::UniqueFd input;
        const int error = platform::fileio::OpenRegularFile(item.sOriginalFile, input);
        if (error == 0 || error == ENOENT) result = SpecialProcessOutputFailed;
    }
    if (result == SpecialProcessOutputFailed) KeepSystemCause(session, cause);
    return result;
}

// ---- UTF-16 text files ------------------------------------------------------------------------
// A UTF-16 text file is worked on as text, not through the controls: they write every text file
// with CR LF whatever the file had, and keep the carriage returns of a CR LF file inside its
// paragraphs, so their output mixes line ends. Here an output keeps the line ends of its input, and
// a file appended to keeps its own.

const std::string kUtf16Mark("\xFF\xFE", 2);

bool IsTextType(std::int32_t type) { return type == jobs::FileTypeText || type == jobs::FileTypeUnicodeText; }

// A row of text, not of a document. Its type says no more: "[1] Text" is what typing a ".txt" name
// picks by itself, and "[6] Unicode/Encoded Text" is what a UTF-8 user reads as theirs. What the
// file holds decides its encoding.
bool IsTextItem(const jobs::clsConversionOptions& item) {
    return item.lOriginalFileType == jobs::FileTypeText ||
           (IsTextType(item.lOriginalFileType) && IsTextType(item.lTargetFileType));
}

// A path as UTF-8 text: a name is bytes, and one that is not UTF-8 is read as the legacy code page.
std::string PathAsText(const std::string& path) { return platform::text::DecodeLegacyText(path); }

// True when the file holds UTF-16 text, as the codec reads its first bytes; False also when it
// cannot be read.
bool HoldsUtf16Text(const std::string& path) {
    platform::fileio::UniqueFd fd;
    struct stat info {};
    return platform::fileio::OpenRegularFile(path, fd, &info) == 0 &&
           platform::shell::HoldsUtf16Text(fd.Get(), static_cast<std::uintmax_t>(info.st_size));
}

// A text a special process works on: within the bound a document has in our memory, however the
// process reads it, so a sparse file of gigabytes fails alone and quickly instead of filling the
// memory or the disk. False, with the cause naming its size, for a larger one; a file that cannot
// be opened is left to the process, which says why.
bool TextWithinBound(EngineSession& session, const std::string& path, std::uint64_t size) {
    if (size <= platform::office::kLargestDocumentInMemory) return true;
    session.sSpecialProcessCause =
        PathAsText(path) + ": " + platform::fileio::TooLargeText(size, platform::office::kLargestDocumentInMemory);
    return false;
}

bool TextWithinBound(EngineSession& session, const std::string& path) {
    platform::fileio::UniqueFd fd;
    struct stat info {};
    return platform::fileio::OpenRegularFile(path, fd, &info) != 0 ||
           TextWithinBound(session, path, static_cast<std::uint64_t>(info.st_size));
}

// The whole of a regular file: 0, or an errno value when it cannot be read. A text is held whole in
// our memory only up to the bound a document has: a larger one (a sparse file of gigabytes) is
// refused with EFBIG before any of it is read, and the cause names its size.
int ReadWholeFile(EngineSession& session, const std::string& path, std::string& bytes) {
    platform::fileio::UniqueFd fd;
    struct stat info {};
    if (const int error = platform::fileio::OpenRegularFile(path, fd, &info)) return error;
    if (!TextWithinBound(session, path, static_cast<std::uint64_t>(info.st_size))) return EFBIG;
    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        // A file grown since it was measured is held no further than the bound either.
        if (!TextWithinBound(session, path, bytes.size() + static_cast<std::size_t>(n))) return EFBIG;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
}

// A text file's bytes as UTF-8, read in the encoding the codec finds in them (a leading byte-order
// mark dropped). Of UTF-16LE an odd last byte is ignored, and a lone surrogate is carried in the
// three-byte form UTF-8 would give it, so it comes back unchanged.
std::string TextOfFile(std::string_view bytes) {
    const platform::text::TextForm form = platform::text::DetectTextEncoding(bytes);
    bytes.remove_prefix(form.markLength);
    switch (form.encoding) {
        case platform::text::TextEncoding::Utf16Le: return platform::text::Utf16ToUtf8(bytes);
        case platform::text::TextEncoding::Windows1252: return platform::text::Windows1252ToUtf8(bytes);
        case platform::text::TextEncoding::Utf8: break;
    }
    return std::string(bytes);
}

// A text's lines (the last one holds what follows the last line feed) and the line end its first
// line feed has: CR LF or a LF alone; "" when it has none.
struct TextLines {
    std::vector<std::string> lines;
    std::string lineEnd;
};

TextLines SplitLines(const std::string& text) {
    TextLines split;
    for (std::size_t from = 0;;) {
        const std::size_t feed = text.find('\n', from);
        std::string line = text.substr(from, feed == std::string::npos ? std::string::npos : feed - from);
        if (feed == std::string::npos) {
            split.lines.push_back(std::move(line));
            return split;
        }
        const bool crlf = !line.empty() && line.back() == '\r';
        if (crlf) line.pop_back();
        if (split.lineEnd.empty()) split.lineEnd = crlf ? "\r\n" : "\n";
        split.lines.push_back(std::move(line));
        from = feed + 1;
    }
}

// The lines joined by lineEnd: one kind of line end however the text mixed them.
std::string JoinLines(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += lineEnd;
        text += lines[i];
    }
    return text;
}

bool HoldsOtherThan(std::string_view text, std::string_view blanks) {
    return text.find_first_not_of(blanks) != std::string_view::npos;
}

// utf8 (text read by TextOfFile, paths made text by PathAsText) in a text file's encoding: UTF-16LE
// units, UTF-8, or Windows-1252; nothing when it holds a character that encoding lacks.
std::optional<std::string> EncodeText(const std::string& utf8, platform::text::TextEncoding encoding) {
    switch (encoding) {
        case platform::text::TextEncoding::Utf16Le: return platform::text::Utf8ToUtf16Le(utf8, /*keepSurrogates=*/true);
        case platform::text::TextEncoding::Windows1252: return platform::text::Utf8ToWindows1252(utf8);
        case platform::text::TextEncoding::Utf8: break;
    }
    return utf8;
}

// A text the target's encoding cannot hold fails the row as search and replace fails it.
std::int32_t CannotEncode(EngineSession& session) {
    session.sSpecialProcessCause = session.host.Translate("bad argument");
    return SpecialProcessOutputFailed;
}

// utf8 written whole as the target's text in encoding, behind mark (a byte-order mark, or none).
std::int32_t WriteText(EngineSession& session, const std::string& target, const std::string& utf8,
                       platform::text::TextEncoding encoding, const std::string& mark) {
    const std::optional<std::string> encoded = EncodeText(utf8, encoding);
    if (!encoded) return CannotEncode(session);
    // A target that is there stays the file it was to its reader: its own permission bits (never a
    // set-ID bit) and, where we may, its owner and group. A new one gets a new file's.
    platform::fileio::ReplaceOptions options;
    options.keepMode = true;
    options.keepOwner = true;
    const int error = platform::fileio::ReplaceFile(target, mark + *encoded, options);
    KeepSystemCause(session, error);
    return error == 0 ? 0 : SpecialProcessOutputFailed;
}

std::int32_t WriteUnicodeText(EngineSession& session, const std::string& target, const std::string& utf8,
                              bool withMark) {
    return WriteText(session, target, utf8, platform::text::TextEncoding::Utf16Le,
                     withMark ? kUtf16Mark : std::string());
}

std::int32_t RemoveEmptyLinesFromUnicodeText(EngineSession& session, jobs::clsConversionOptions& item) {
    std::string bytes;
    if (ReadWholeFile(session, item.sOriginalFile, bytes) != 0) return SpecialProcessInputFailed;
    TextLines text = SplitLines(TextOfFile(bytes));
    // As for 8-bit text: a line of blanks, tabs, vertical tabs and stray CRs goes; every other line
    // stays whole, each followed by a line end.
    std::string out;
    const std::string lineEnd = text.lineEnd.empty() ? "\r\n" : text.lineEnd;
    for (const std::string& line : text.lines) {
        if (!HoldsOtherThan(line, platform::text::kEmptyLineBlanks)) continue;
        out += line;
        out += lineEnd;
    }
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    // The output keeps the input's form: a file without a byte-order mark gains none.
    return WriteUnicodeText(session, item.sTargetFile, out, bytes.starts_with(kUtf16Mark));
}

// What an append onto a target that is there needs of it, read in its encoding without reading it
// whole: whether it holds any text, its own line end (that of its first line feed; "" when it has
// none), and whether it ends with a line feed.
struct TargetShape {
    bool empty = true;
    std::string lineEnd;
    bool endsWithLineFeed = false;
};

TargetShape ShapeOf(int fd, off_t size, platform::text::TextEncoding encoding, std::size_t markLength) {
    TargetShape shape;
    const std::size_t unit = encoding == platform::text::TextEncoding::Utf16Le ? 2 : 1;
    const auto unitAt = [&](std::string_view bytes, std::size_t at) {
        return unit == 1 ? static_cast<unsigned char>(bytes[at])
                         : static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
                               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    shape.empty = size <= static_cast<off_t>(markLength);
    if (shape.empty) return shape;
    std::string tail(unit, '\0');
    shape.endsWithLineFeed =
        ::pread(fd, tail.data(), unit, size - static_cast<off_t>(unit)) == static_cast<ssize_t>(unit) &&
        unitAt(tail, 0) == '\n';
    std::string chunk(65536, '\0');
    unsigned previous = 0;
    for (off_t offset = static_cast<off_t>(markLength); offset < size;) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < static_cast<ssize_t>(unit)) break;
        const std::size_t whole = static_cast<std::size_t>(n) / unit * unit;
        for (std::size_t i = 0; i < whole; i += unit) {
            const unsigned c = unitAt(chunk, i);
            if (c == '\n') {
                shape.lineEnd = previous == '\r' ? "\r\n" : "\n";
                return shape;
            }
            previous = c;
        }
        offset += static_cast<off_t>(whole);
    }
    return shape;
}

// The mark a text file's bytes begin with: FF FE, EF BB BF, or none.
std::string MarkOf(std::string_view head) {
    if (head.starts_with(kUtf16Mark)) return kUtf16Mark;
    if (head.starts_with("\xEF\xBB\xBF")) return "\xEF\xBB\xBF";
    return {};
}

// A text appended where the 8-bit library cannot append it as it is: UTF-16 on either side, or two
// 8-bit encodings. The input is read in its own encoding and written in the target's, as a new
// target's (that of a UTF-16 input) or, where either side is UTF-16, as UTF-16, which holds every
// character of both. A target that keeps its encoding is appended to in place (fileio's
// InPlaceAppend); one that changes it, or gains its own path as its first line, is rewritten whole.
// A character the target's encoding lacks fails the row and leaves the target as it was.
std::int32_t AppendConvertedText(EngineSession& session, jobs::clsConversionOptions& item) {
    using platform::text::TextEncoding;
    std::string bytes;
    if (ReadWholeFile(session, item.sOriginalFile, bytes) != 0) return SpecialProcessInputFailed;
    const platform::text::TextForm inputForm = platform::text::DetectTextEncoding(bytes);
    const TextLines input = SplitLines(TextOfFile(bytes));
    const bool pathLines = session.cbPlacePathAtTopOfEachFile == 1;
    const bool pageBreak = session.cbAddPageBrake == 1;

    const std::string folder = foundation::GetFolderOfPath(foundation::ExactPath(item.sTargetFile));
    if (!folder.empty() && !foundation::FolderExists(foundation::ExactPath(folder))) {
        foundation::CreateFolderTree(foundation::ExactPath(folder));
        if (!foundation::FolderExists(foundation::ExactPath(folder))) return SpecialProcessOutputFailed;
    }
    ShowProgress(session, session.host.Translate(" 0 Percent Complete "));

    platform::fileio::InPlaceAppend target;
    if (const int error = target.Open(item.sTargetFile); error != 0 && error != ENOENT) {
        KeepSystemCause(session, error);
        return SpecialProcessOutputFailed;
    }
    if (target.Fd() >= 0 && target.OldLength() > 0) {
        const off_t size = target.OldLength();
        const TextEncoding targetEncoding =
            platform::shell::TextFileEncoding(target.Fd(), static_cast<std::uintmax_t>(size));
        const TextEncoding encoding =
            inputForm.encoding == TextEncoding::Utf16Le ? TextEncoding::Utf16Le : targetEncoding;
        char head[3] = {};
        const ssize_t got = ::pread(target.Fd(), head, sizeof head, 0);
        const std::string mark = MarkOf(std::string_view(head, got > 0 ? static_cast<std::size_t>(got) : 0));
        const TargetShape shape = ShapeOf(target.Fd(), size, encoding, mark.size());
        std::string lineEnd = shape.lineEnd;
        if (lineEnd.empty()) lineEnd = input.lineEnd.empty() ? "\r\n" : input.lineEnd;
        bool inPlace = encoding == targetEncoding;
        std::string targetText;
        if (inPlace && pathLines) {
            // Whether the target names itself already is a question about all of its text.
            if (const int error = ReadWholeFile(session, item.sTargetFile, targetText)) {
                if (error != EFBIG) KeepSystemCause(session, error);
                return SpecialProcessOutputFailed;
            }
            inPlace = ContainsNoCase(TextOfFile(targetText), PathAsText(item.sTargetFile));
        }
        if (inPlace) {
            std::string appended;
            if (!shape.empty && !shape.endsWithLineFeed) appended += lineEnd;
            if (pageBreak && !shape.empty) appended += '\f';
            if (pathLines) appended += PathAsText(item.sOriginalFile) + lineEnd;
            appended += JoinLines(input.lines, lineEnd);
            ShowProgress(session, session.host.Translate(" 50 Percent Complete "));
            const std::optional<std::string> encoded = EncodeText(appended, encoding);
            if (!encoded) return CannotEncode(session);
            if (const int error = platform::fileio::WriteAll(target.Fd(), *encoded)) {
                KeepSystemCause(session, error);
                return SpecialProcessOutputFailed;
            }
            if (const int error = target.Finish()) {
                KeepSystemCause(session, error);
                return SpecialProcessOutputFailed;
            }
            ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
            return 0;
        }
    }
    const bool existed = target.Fd() >= 0;
    target.Undo();

    // Rewritten whole. A new output takes the form of a UTF-16 input (with a byte-order mark or
    // without); an existing UTF-16 one keeps its own, an 8-bit one its own encoding and mark. An
    // 8-bit one that becomes UTF-16 starts with the mark that says what it has become.
    TextEncoding encoding = inputForm.encoding;
    std::string mark = encoding == TextEncoding::Utf16Le ? bytes.substr(0, inputForm.markLength) : std::string();
    std::string output;
    if (existed) {
        if (const int error = ReadWholeFile(session, item.sTargetFile, bytes)) {
            if (error != EFBIG) KeepSystemCause(session, error);
            return SpecialProcessOutputFailed;
        }
        output = TextOfFile(bytes);
        const platform::text::TextForm targetForm = platform::text::DetectTextEncoding(bytes);
        if (bytes.empty()) {
            // Nothing there yet: the output is as a new one.
        } else if (targetForm.encoding == TextEncoding::Utf16Le || encoding != TextEncoding::Utf16Le) {
            encoding = targetForm.encoding;
            mark = bytes.substr(0, targetForm.markLength);
        } else {
            mark = kUtf16Mark;
        }
    }
    // The output keeps its own line ends; one that has none yet takes the input's.
    std::string lineEnd = SplitLines(output).lineEnd;
    if (lineEnd.empty()) lineEnd = input.lineEnd.empty() ? "\r\n" : input.lineEnd;

    std::string appended = JoinLines(input.lines, lineEnd);
    if (pathLines) {
        appended = PathAsText(item.sOriginalFile) + lineEnd + appended;
        const std::string targetPath = PathAsText(item.sTargetFile);
        if (!ContainsNoCase(output, targetPath)) output = targetPath + lineEnd + output;
    }
    // The input starts a line of its own, after a page break when asked and there is text before it.
    if (!output.empty() && output.back() != '\n') output += lineEnd;
    if (pageBreak && !output.empty()) output += '\f';
    ShowProgress(session, session.host.Translate(" 50 Percent Complete "));
    output += appended;
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    return WriteText(session, item.sTargetFile, output, encoding, mark);
}

// Whether an 8-bit text appended onto an 8-bit target must be converted: an input of ASCII alone
// reads the same in either encoding; any other is when the target holds text of the other one.
bool EightBitEncodingsDiffer(EngineSession& session, const std::string& input, const std::string& target) {
    std::string bytes;
    if (ReadWholeFile(session, input, bytes) != 0) return false;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    platform::fileio::UniqueFd fd;
    struct stat info {};
    if (platform::fileio::OpenRegularFile(target, fd, &info) != 0 || info.st_size == 0) return false;
    return platform::text::DetectTextEncoding(bytes).encoding !=
           platform::shell::TextFileEncoding(fd.Get(), static_cast<std::uintmax_t>(info.st_size));
}

}  // namespace

std::string DecodeCharacterCodes(const std::string& text) {
    if (text.find(kCopyright) == std::string::npos) return text;
    std::vector<std::string> pieces;
    for (std::size_t from = 0;;) {
        const std::size_t sign = text.find(kCopyright, from);
        pieces.push_back(text.substr(from, sign == std::string::npos ? std::string::npos : sign - from));
        if (sign == std::string::npos) break;
        from = sign + kCopyright.size();
    }
    // Text, code, text, ..., text: an even count means a "©" without its partner.
    if (pieces.size() % 2 == 0) return text;
    std::string decoded = pieces[0];
    for (std::size_t i = 1; i < pieces.size(); i += 2) {
        const std::string& code = pieces[i];
        // NUL cannot travel in the libraries' texts: code 0 is not decoded either.
        if (code.empty() || code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos) return text;
        const int value = std::stoi(code);
        if (value < 1 || value > 255) return text;
        decoded += platform::text::Windows1252ToUtf8(std::string(1, static_cast<char>(value)));
        decoded += pieces[i + 1];
    }
    return decoded;
}

std::int32_t AppendDocument(EngineSession& session, jobs::clsConversionOptions& item) {
    if (foundation::IsSameFile(item.sOriginalFile, item.sTargetFile)) return SpecialProcessSameFile;
    // A text appended onto a document goes in as the document's own paragraphs: its bytes after
    // the document's end would be no part of it. The control reads a text in the encoding it
    // holds, whichever text type it is loaded as.
    if (const std::optional<std::int32_t> document = IsTextItem(item) ? DocumentTargetOfText(item) : std::nullopt) {
        jobs::clsConversionOptions onto = item;
        onto.lOriginalFileType = jobs::FileTypeUnicodeText;
        onto.lTargetFileType = *document;
        return AppendDocument(session, onto);
    }
    if (IsTextItem(item)) {
        if (!TextWithinBound(session, item.sOriginalFile)) return SpecialProcessInputFailed;
        // UTF-16 on either side makes a UTF-16 output, which holds every character of both; 8-bit
        // text onto 8-bit text of its own encoding is appended as it is, in the other converted.
        if (HoldsUtf16Text(item.sOriginalFile) ||
            (foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile)) && HoldsUtf16Text(item.sTargetFile)) ||
            EightBitEncodingsDiffer(session, item.sOriginalFile, item.sTargetFile))
            return AppendConvertedText(session, item);
        return AppendTextFile(session, item);
    }
    if (LoadInput(session, item) != 0) return SpecialProcessInputFailed;

    const std::string folder = foundation::GetFolderOfPath(foundation::ExactPath(item.sTargetFile));
    if (!folder.empty() && !foundation::FolderExists(foundation::ExactPath(folder))) {
        foundation::CreateFolderTree(foundation::ExactPath(folder));
        if (!foundation::FolderExists(foundation::ExactPath(folder))) return SpecialProcessOutputFailed;
    }
    TXTextControl& input = session.textControls.TXTextControl1();
    TXTextControl& output = session.textControls.TXTextControlOutput();
    const bool newTarget = !foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile));
    if (newTarget) {
        // An empty document of the output's type to append to; if it cannot be written, the load
        // below says so.
        output.ResetContents();
        lLastTXError = 0;
        sLastTXError.clear();
        const auto raised = output.Save(item.sTargetFile, 0, item.lTargetFileType);
        // Why it could not be written is what the failed load below is told with.
        session.sSpecialProcessCause = raised ? raised.Description : sLastTXError;
    }
    std::int32_t outputFormat = item.lTargetFileType;
    std::string loadText;
    if (session.textControls.LoadDocumentIntoTextControl(item.sTargetFile, outputFormat, output, loadText) != 0)
        return SpecialProcessOutputFailed;
    // What a new output read back holds is the empty document it was written from, or less: a web
    // page comes back with an empty paragraph that would stand before the input's text.
    if (newTarget) output.ResetContents();

    // The output's path line ends with one paragraph break; the input's goes above it in the output.
    const bool pathLines = session.cbPlacePathAtTopOfEachFile == 1;
    if (pathLines && !ContainsNoCase(output.Text(), item.sTargetFile)) {
        output.SetSelStart(0);
        output.SetSelText(item.sTargetFile + "\n");
    }
    ShowProgress(session, session.host.Translate(" 0 Percent Complete "));
    const bool pageBreak = session.cbAddPageBrake == 1 && !output.Text().empty();
    ShowProgress(session, session.host.Translate(" 50 Percent Complete "));
    // A new output is the first input's document: its page set-up, headers and footers with it.
    if (output.AppendDocument(input, pathLines ? item.sOriginalFile : std::string(), pageBreak, newTarget))
        return SpecialProcessOutputFailed;
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    return SaveOutput(session, item, output);
}

std::int32_t RemoveEmptyLines(EngineSession& session, jobs::clsConversionOptions& item) {
    if (IsTextItem(item)) {
        if (!TextWithinBound(session, item.sOriginalFile)) return SpecialProcessInputFailed;
        if (HoldsUtf16Text(item.sOriginalFile)) return RemoveEmptyLinesFromUnicodeText(session, item);
        return TextLibraryResult(session, [&] {
            return ::DeleteEmptyLinesFromTextFile(item.sOriginalFile.c_str(), item.sTargetFile.c_str());
        });
    }
    if (LoadInput(session, item) != 0) return SpecialProcessInputFailed;

    // The loaded document itself loses its empty paragraphs: headers, footers, the page set-up,
    // tables, lists and fields stay as they were, which a copy of the other lines would not keep.
    TXTextControl& control = session.textControls.TXTextControl1();
    // A document left half done is not written.
    if (control.RemoveEmptyParagraphs(item.lTargetFileType == jobs::FileTypeDoc)) return SpecialProcessOutputFailed;
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    return SaveOutput(session, item, control);
}

std::int32_t SearchAndReplaceTextFile(EngineSession& session, jobs::clsConversionOptions& item) {
    const std::string replacement = DecodeCharacterCodes(item.sReplaceString);
    const std::string find = DecodeCharacterCodes(item.sFindString);
    clsFenmoor& fenmoor = session.cFenmoor;
    fenmoor.bCaseSensitive = item.bCaseSensitive;
    fenmoor.bUseRegularExpressions = item.bUseRegularExpression;
    fenmoor.bWholeWordOnly = item.bFenmWholeWordOnly;
    fenmoor.bBeginningOfLine = item.bFenmBeginningOfLine;
    fenmoor.bEndOfLine = item.bFenmEndOfLine;
    fenmoor.bMultiLine = item.bFenmMultiLine;
    fenmoor.bByteOffsetsOnly = !item.bFenmGenerateReportWhenDone;
    fenmoor.bRunOnSeparateThread = false;
    fenmoor.bDoSubFolders = false;
    const std::int32_t result =
        fenmoor.SearchAndReplace(session.host, item.sOriginalFile, item.sTargetFile, find, replacement);
    // The library's -1: the output could not be written, and the system said why.
    if (result == -1) KeepSystemCause(session, errno);
    if (item.bFenmGenerateReportWhenDone && result == 0)
        fenmoor.SaveDataToTabFile(session.host, session.settings.sFenmReportFileName);
    return result;
}

std::int32_t SearchAndReplaceDocument(EngineSession& session, jobs::clsConversionOptions& item) {
    if (LoadInput(session, item) != 0) return SpecialProcessInputFailed;
    TXTextControl& control = session.textControls.TXTextControl1();
    const std::string utf8 = control.Text();
    const ControlText text(utf8);
    const std::size_t n = text.size();
    if (n == 0) {
        // Not a failure, but not what the user asked for either: the log says why nothing came out.
        session.sSpecialProcessNote = item.sOriginalFile + ": " + session.host.Translate(kNothingToSearch);
        return 0;
    }
    const std::string replacement = DecodeCharacterCodes(item.sReplaceString);
    const std::string find = DecodeCharacterCodes(item.sFindString);
    if (find.empty()) return 0;

    // Searched backwards over the unchanged text: a replacement never moves the text still to be
    // searched, matches never overlap and replaced text is never searched again.
    const std::u32string haystack = item.bCaseSensitive ? text.chars : platform::shell::FoldCase(utf8);
    const std::u32string needle = item.bCaseSensitive ? ControlText(find).chars : platform::shell::FoldCase(find);
    {
        // The office lays the document out once after the last replacement, not after each.
        const TXTextControl::LayoutHold layout(control);
        std::size_t start = n;  // a match must lie wholly within the first start characters
        for (long round = 1; needle.size() <= start; ++round) {
            const std::size_t at = haystack.rfind(needle, start - needle.size());
            if (at == std::u32string::npos) break;
            Select(control, at, at + needle.size());
            control.SetSelText(replacement);
            if (round % 20 == 0)
                ShowLoopProgress(session, static_cast<double>(n - (at + 1)) * 100.0 / static_cast<double>(n));
            if (at == 0) break;
            start = at;
        }
    }
    const std::int32_t result = SaveOutput(session, item, control);
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    return result;
}

std::int32_t SearchAndReplaceItem(EngineSession& session, jobs::clsConversionOptions& item) {
    std::int32_t result = 0;
    switch (item.lOriginalFileType) {
        case jobs::FileTypeText:
        case jobs::FileTypeTextOther:
        case jobs::FileTypeUnicodeText:
            if (!TextWithinBound(session, item.sOriginalFile)) {
                result = INPUT_FILE_ERROR;
                item.sErr = session.cFenmoor.SearchAndReplaceErrorString(session.host, result) + " " +
                            session.sSpecialProcessCause;
                break;
            }
            result = SearchAndReplaceTextFile(session, item);
            item.sErr = session.cFenmoor.SearchAndReplaceErrorString(session.host, result);
            break;
        default:
            result = SearchAndReplaceDocument(session, item);
            item.lErr = result;
            item.sErr = GetSpecialProcessMessage(session, item);
            break;
    }
    return result;
}

}  // namespace engine
