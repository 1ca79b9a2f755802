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
#include "libs/tabulane/tabulane.h"
#include "platform/fileio/fileio.h"
#include "platform/shell/casefold.h"
#include "platform/shell/office_charset.h"
#include "platform/text/ascii_case.h"
#include "platform/text/encoding.h"
#include "platform/textcontrol/formats.h"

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

// True when the file holds UTF-16 text, as the codec reads its bytes; False also when it cannot be read.
bool HoldsUtf16Text(const std::string& path) {
    platform::fileio::UniqueFd fd;
    struct stat info {};
    return platform::fileio::OpenRegularFile(path, fd, &info) == 0 &&
           platform::shell::TextFileEncoding(fd.Get(), static_cast<std::uintmax_t>(info.st_size)) ==
               platform::text::TextEncoding::Utf16Le;
}

// The whole of a regular file; False when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    platform::fileio::UniqueFd fd;
    if (platform::fileio::OpenRegularFile(path, fd) != 0) return false;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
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

// A path as UTF-8 text: a name is bytes, and one that is not UTF-8 is read as the legacy code page.
std::string PathAsText(const std::string& path) { return platform::text::DecodeLegacyText(path); }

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

// utf8: text read by Utf16ToUtf8 and paths made text by PathAsText; written as UTF-16LE, behind a
// byte-order mark when the file's form has one.
std::int32_t WriteUnicodeText(EngineSession& session, const std::string& target, const std::string& utf8,
                              bool withMark) {
    const std::optional<std::string> units = platform::text::Utf8ToUtf16Le(utf8, /*keepSurrogates=*/true);
    if (!units) return SpecialProcessOutputFailed;
    const int error = platform::fileio::ReplaceFile(target, (withMark ? kUtf16Mark : std::string()) + *units);
    KeepSystemCause(session, error);
    return error == 0 ? 0 : SpecialProcessOutputFailed;
}

std::int32_t RemoveEmptyLinesFromUnicodeText(EngineSession& session, jobs::clsConversionOptions& item) {
    std::string bytes;
    if (!ReadWholeFile(item.sOriginalFile, bytes)) return SpecialProcessInputFailed;
    TextLines text = SplitLines(TextOfFile(bytes));
    // As in documents: a line of blanks, tabs and line-end characters is empty; the text after the
    // last line feed only when it holds nothing but blanks.
    std::vector<std::string> kept;
    for (std::size_t i = 0; i + 1 < text.lines.size(); ++i) {
        if (HoldsOtherThan(text.lines[i], " \t\v\r")) kept.push_back(std::move(text.lines[i]));
    }
    const bool lastKept = HoldsOtherThan(text.lines.back(), " ");
    if (lastKept) kept.push_back(std::move(text.lines.back()));
    std::string out = JoinLines(kept, text.lineEnd.empty() ? "\r\n" : text.lineEnd);
    if (!kept.empty() && !lastKept) out += text.lineEnd;
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    // The output keeps the input's form: a file without a byte-order mark gains none.
    return WriteUnicodeText(session, item.sTargetFile, out, bytes.starts_with(kUtf16Mark));
}

std::int32_t AppendUnicodeText(EngineSession& session, jobs::clsConversionOptions& item) {
    std::string bytes;
    if (!ReadWholeFile(item.sOriginalFile, bytes)) return SpecialProcessInputFailed;
    const TextLines input = SplitLines(TextOfFile(bytes));
    // A new output takes the form of a UTF-16 input (with a byte-order mark or without); an existing
    // UTF-16 one keeps its own. Any other starts with the mark that says what it has become.
    const auto withMarkOf = [](std::string_view text) {
        const platform::text::TextForm form = platform::text::DetectTextEncoding(text);
        return form.encoding != platform::text::TextEncoding::Utf16Le || form.markLength > 0;
    };
    bool withMark = withMarkOf(bytes);

    const std::string folder = foundation::GetFolderOfPath(foundation::ExactPath(item.sTargetFile));
    if (!folder.empty() && !foundation::FolderExists(foundation::ExactPath(folder))) {
        foundation::CreateFolderTree(foundation::ExactPath(folder));
        if (!foundation::FolderExists(foundation::ExactPath(folder))) return SpecialProcessOutputFailed;
    }
    std::string output;
    if (foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile))) {
        if (!ReadWholeFile(item.sTargetFile, bytes)) return SpecialProcessOutputFailed;
        output = TextOfFile(bytes);
        if (!bytes.empty()) withMark = withMarkOf(bytes);
    }
    // The output keeps its own line ends; one that has none yet takes the input's.
    std::string lineEnd = SplitLines(output).lineEnd;
    if (lineEnd.empty()) lineEnd = input.lineEnd.empty() ? "\r\n" : input.lineEnd;

    ShowProgress(session, session.host.Translate(" 0 Percent Complete "));
    std::string appended = JoinLines(input.lines, lineEnd);
    if (session.cbPlacePathAtTopOfEachFile == 1) {
        appended = PathAsText(item.sOriginalFile) + lineEnd + appended;
        const std::string targetPath = PathAsText(item.sTargetFile);
        if (!ContainsNoCase(output, targetPath)) output = targetPath + lineEnd + output;
    }
    // The input starts a line of its own, after a page break when asked and there is text before it.
    if (!output.empty() && output.back() != '\n') output += lineEnd;
    if (session.cbAddPageBrake == 1 && !output.empty()) output += '\f';
    ShowProgress(session, session.host.Translate(" 50 Percent Complete "));
    output += appended;
    ShowProgress(session, session.host.Translate(" 100 Percent Complete "));
    return WriteUnicodeText(session, item.sTargetFile, output, withMark);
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
        // UTF-16 on either side makes a UTF-16 output, which holds every character of both; 8-bit
        // text onto 8-bit text is appended as it is.
        if (HoldsUtf16Text(item.sOriginalFile) ||
            (foundation::IsExistingFile(foundation::ExactPath(item.sTargetFile)) && HoldsUtf16Text(item.sTargetFile)))
            return AppendUnicodeText(session, item);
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
