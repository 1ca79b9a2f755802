/*
 * Rules about what Word and the office report, kept apart from any office process so they can be
 * tested alone. Version readings, build texts, save-format numbers and paths each go through one
 * free function. Only LooksLikeWholePdf touches the file system, and it only reads.
 */
#include "wordctl/word_facts.h"

#include "platform/text/ascii_case.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace wordctl::detail {

namespace {

// Only text is lowered, so prefix must already be lower case; a text shorter than prefix never
// matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (platform::text::AsciiLower(text[i]) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

// Readings below 80 are whole versions (16 stays 16); from 80 up they count in tenths, so 160
// gives 16 and 80 gives 8.
double VersionOfReading(double reading) { return reading >= 80 ? reading / 10 : reading; }

std::int32_t BuildNumberOfBuildText(std::string_view buildText) {
    std::string text(buildText);
    // Commas become dots so "16,0,4266,1001" splits like "16.0.4266.1001"; both end in 1001.
    std::replace(text.begin(), text.end(), ',', '.');
    const auto dot = text.rfind('.');
    if (dot == std::string::npos) return 0;
    const std::string_view last = std::string_view(text).substr(dot + 1);
    // An empty part or one over 10 digits gives 0 before the loop. Ten digits at most is
    // 9999999999, which fits a long long, so the sum cannot overflow before the Long check below.
    if (last.empty() || last.size() > 10) return 0;
    long long value = 0;
    for (const char c : last) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(value);
}

// Numbers that share a case share one filter; only formats 0 and 23 encrypt with the password, and
// only format 0 limits its length.
std::optional<SaveFilter> SaveFilterOfFormat(std::int32_t wordFormat) {
    switch (wordFormat) {
        case 0:  // Word 97-2003 document
            return SaveFilter{"MS Word 97", "", false, OutputPassword::Protects, kDocPasswordLimit};
        case 2:  // plain text, and with line breaks: the office keeps paragraphs as lines either way
        case 3: return SaveFilter{"Text (encoded)", "UTF8,CRLF,,,false", false, OutputPassword::Ignored};
        case 4:  // text in the DOS code page
        case 5: return SaveFilter{"Text (encoded)", "IBM_437,CRLF", false, OutputPassword::Ignored};
        case 6: return SaveFilter{"Rich Text Format", "", false, OutputPassword::Ignored};
        case 7: return SaveFilter{"Text (encoded)", "UNICODE,CRLF", false, OutputPassword::Ignored};
        case 8:  // web page, and filtered web page
        case 10: return SaveFilter{"HTML (StarWriter)", "", false, OutputPassword::Ignored};
        case 12:  // DOCX, the default format, and the macro-enabled one (its macros are not kept)
        case 13:
        case 16: return SaveFilter{"MS Word 2007 XML", "", false, OutputPassword::NotWritten};
        case 17: return SaveFilter{"writer_pdf_Export", "", true, OutputPassword::Ignored};
        case 23: return SaveFilter{"writer8", "", false, OutputPassword::Protects};
        case 24:  // strict Open XML
            return SaveFilter{"Office Open XML Text", "", false, OutputPassword::NotWritten};
        default: return std::nullopt;
    }
}

bool IsWebAddress(std::string_view path) {
    return StartsWithNoCase(path, "http://") || StartsWithNoCase(path, "https://");
}

bool DeclaresStructuredDocument(std::string_view path) {
    const auto dot = path.rfind('.');
    // A "/" after the last dot means the dot belongs to a folder name: "/a.doc/readme" has no
    // extension.
    if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
    // Only the last extension counts, so "x.docx.txt" is not structured.
    const std::string extension = platform::text::AsciiLower(path.substr(dot + 1));
    for (const char* structured : {"doc", "dot", "docx", "docm", "dotx", "dotm", "rtf", "odt", "ott"}) {
        if (extension == structured) return true;
    }
    return false;
}

bool IsPlainTextFilter(std::string_view filterName) { return filterName == "Text" || filterName == "Text (encoded)"; }

bool LooksLikeWholePdf(const std::string& path) {
    // O_NOFOLLOW makes open fail on a symbolic link in the last path part, and any failure to open
    // answers false.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char head[5] = {};
    const bool headOk =
        ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && std::memcmp(head, "%PDF-", 5) == 0;
    // If lseek fails it returns -1; the clamp then makes the tail empty, and an empty tail never
    // holds the marker.
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // At most the last 1024 bytes are searched for "%%EOF". A 300-byte file is read whole from
    // offset 0.
    std::string tail(static_cast<std::size_t>(std::clamp<off_t>(size, 0, 1024)), '\0');
    const ssize_t got =
        tail.empty() ? 0 : ::pread(fd, tail.data(), tail.size(), size - static_cast<off_t>(tail.size()));
    ::close(fd);
    return headOk && got == static_cast<ssize_t>(tail.size()) && tail.find("%%EOF") != std::string::npos;
}

}  // namespace wordctl::detail
