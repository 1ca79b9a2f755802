/*
 * Maps the control's format numbers to office filter descriptions, checks a file's leading bytes
 * against the format it claims, turns permission bits into PDF export choices, and pulls style
 * sheets and line ends out of text. Loading and saving share the table in CommonFilter, and saving
 * adds the two PDF filters on top of it, so 12 and 14 resolve only for saving.
 */
#include "platform/textcontrol/formats.h"

#include <algorithm>
#include <cctype>

#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace platform::textcontrol::detail {

namespace {

constexpr FormatFilter kText{"Text (encoded)", "txt", true, false};
constexpr FormatFilter kUnicodeText{"Text (encoded)", "txt", true, true};
constexpr FormatFilter kOwn{"writer8", "odt"};
constexpr FormatFilter kHtml{"HTML (StarWriter)", "html"};
constexpr FormatFilter kRtf{"Rich Text Format", "rtf"};
constexpr FormatFilter kDoc{"MS Word 97", "doc"};
constexpr FormatFilter kXml{"OpenDocument Text Flat XML", "fodt"};
constexpr FormatFilter kDocx{"MS Word 2007 XML", "docx"};
constexpr FormatFilter kPdf{"writer_pdf_Export", "pdf", false, false, true, false};
constexpr FormatFilter kPdfA{"writer_pdf_Export", "pdf", false, false, true, true};

// Several numbers share a filter: 1 and 2 give the same text filter, 3 and 8 the own format, and 6
// and 7 the UTF-16 text filter. Any other number, 11 among them, gives nullopt.
std::optional<FormatFilter> CommonFilter(int format) {
    switch (format) {
        case 1:
        case 2: return kText;
        case 3:
        case 8: return kOwn;
        case 4: return kHtml;
        case 5: return kRtf;
        case 6:
        case 7: return kUnicodeText;
        case 9: return kDoc;
        case 10: return kXml;
        case 13: return kDocx;
        default: return std::nullopt;
    }
}

// substr clamps to the text's size, so a text shorter than prefix compares unequal instead of
// failing.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::optional<FormatFilter> LoadFilter(int format) { return CommonFilter(format); }

std::optional<FormatFilter> SaveFilter(int format) {
    if (format == 12) return kPdf;
    if (format == 14) return kPdfA;
    return CommonFilter(format);
}

bool BytesFitFormat(int format, std::string_view head) {
    static constexpr std::string_view kOle2("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    static constexpr std::string_view kZip("PK\x03\x04", 4);
    switch (format) {
        case 9: return StartsWith(head, kOle2);
        case 13:
        case 3:
        case 8: return StartsWith(head, kZip);
        case 5: {
            // A byte-order mark or blank lines before the group are tolerated by every RTF reader.
            if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
            head = text::TrimLeading(head, text::kWhiteSpace);
            return StartsWith(head, "{\\rtf");
        }
        // Formats with no signature to check accept any bytes, even none.
        default: return true;
    }
}

PdfPermissions PermissionsFromBits(std::int32_t bits) {
    PdfPermissions p;
    // Bit 64 is tested before 128, so with both bits set printing is still 2.
    if (bits & 64) {
        p.printing = 2;
    } else if (bits & 128) {
        p.printing = 1;
    }
    // 41 is bits 1, 8 and 32 together, and only all three give 4. Otherwise bit 1 is tested before
    // 2 and 2 before 8, so bits 10 give changes 2.
    if ((bits & 41) == 41) {
        p.changes = 4;
    } else if (bits & 1) {
        p.changes = 3;
    } else if (bits & 2) {
        p.changes = 2;
    } else if (bits & 8) {
        p.changes = 1;
    }
    p.accessibility = (bits & 4) != 0;
    p.copying = (bits & 16) != 0;
    return p;
}

std::string StyleSheetOfHtml(std::string_view html) {
    const std::string lower = platform::text::AsciiLower(html);
    std::string css;
    for (std::size_t at = lower.find("<style"); at != std::string::npos; at = lower.find("<style", at)) {
        const auto open = lower.find('>', at);
        if (open == std::string::npos) break;
        const auto close = lower.find("</style", open);
        if (close == std::string::npos) break;
        // Offsets found in the lowered copy slice the original html, so the returned rules keep
        // their case.
        std::string_view body = html.substr(open + 1, close - open - 1);
        // Old exports wrap the rules in an HTML comment.
        body = text::TrimWhiteSpace(body);
        if (StartsWith(body, "<!--")) body.remove_prefix(4);
        if (body.size() >= 3 && body.substr(body.size() - 3) == "-->") body.remove_suffix(3);
        body = text::TrimWhiteSpace(body);
        css.append(body);
        css.append("\r\n");
        // The next search starts at this element's closing tag, so each element is read once. An
        // unclosed tag or element ends the loop and keeps what was gathered so far.
        at = close;
    }
    return css;
}

std::string ToCrLf(std::string_view text) {
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            crlf += "\r\n";
            // CR followed by LF is one line end, so the LF is skipped and yields a single CR LF; a
            // lone CR or LF each becomes CR LF.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            crlf += c;
        }
    }
    return crlf;
}

}  // namespace platform::textcontrol::detail
