/*
 * Runs the CSV steps on one line held in a std::string, and exports them as calls that rewrite a
 * caller's fixed char buffer through changeLineInPlace. The quote-aware steps flip a quoted flag
 * at each double quote and leave commas inside quotes alone; padLineWithQuotes keeps no such flag
 * and splits at every comma.
 */
#include "libs/tabulane/csv_line.h"

#include "libs/tabulane/tabulane.h"
#include "libs/tabulane/text_io.h"
#include "platform/text/trim.h"

#include <cstring>

namespace tabulane {
namespace {

std::string_view withoutFinalLineFeed(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
}

}  // namespace

void trimTrailingWhiteSpace(std::string& s) {
    s.resize(platform::text::TrimTrailing(s, platform::text::kWhiteSpace).size());
}

// Any final LF is dropped and one is always added, so a piece without a line end gains one: "a"
// becomes "\"a\"\n".
bool padLineWithQuotes(std::string& line) {
    if (line.empty()) return false;
    std::string out = "\"";
    for (char c : withoutFinalLineFeed(line)) {
        if (c == ',')
            out += "\",\"";
        else
            out.push_back(c);
    }
    out += "\"\n";
    line = std::move(out);
    return true;
}

bool changeDelimiter(std::string& line, char oldDelimiter, char newDelimiter) {
    if (line.empty()) return false;
    bool quoted = false;
    for (char& c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == oldDelimiter && !quoted)
            c = newDelimiter;
    }
    return true;
}

bool trimLine(std::string& line) {
    if (line.empty()) return false;
    // Trailing commas go but the first character stays, so ",,,\n" becomes ",\n"; an LF is always
    // written back.
    std::string_view body = withoutFinalLineFeed(line);
    while (body.size() > 1 && body.back() == ',') body.remove_suffix(1);
    line.resize(body.size());
    line.push_back('\n');
    return true;
}

bool padLineWithSpaces(std::string& line) {
    if (line.empty()) return false;
    std::string out;
    // Room for a quarter more; each unquoted comma grows by two characters.
    out.reserve(line.size() + line.size() / 4);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted)
            out += " , ";
        else
            out.push_back(c);
    }
    line = std::move(out);
    return true;
}

bool isEmptyCSVLine(std::string_view line) {
    line = platform::text::TrimTrailing(line, platform::text::kWhiteSpace);
    // A line counts as empty when nothing but commas and blanks is left; a tab between two commas
    // counts as content, one at the end does not.
    return line.find_first_not_of(", ") == std::string_view::npos;
}

void blankLineEnd(std::string& line) {
    if (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.back() = ' ';
}

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    if (line.empty()) return fields;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ',' && !quoted) {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last unquoted comma is always a field, so "a," gives "a" and an empty
    // one.
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace tabulane

using namespace tabulane;

namespace {

// The exported line operations work on the caller's fixed buffer: read no further than it
// reaches, and cut a longer result to fit.
template <class Step>
int32_t changeLineInPlace(char* sLine, std::size_t maxResultChars, Step&& step) {
    return guarded(0, [&] {
        if (!sLine) return 0;
        // strnlen reads at most TABULANE_LINE_BUFFER_SIZE - 1 bytes, so a buffer without a
        // terminator still yields a line.
        std::string line(sLine, strnlen(sLine, TABULANE_LINE_BUFFER_SIZE - 1));
        if (!step(line)) return 0;
        // The terminator is written at line.size(), so with kWholeBuffer it lands on the buffer's
        // last byte.
        if (line.size() > maxResultChars) line.resize(maxResultChars);
        std::memcpy(sLine, line.data(), line.size());
        sLine[line.size()] = '\0';
        return 1;
    });
}

constexpr std::size_t kWholeBuffer = TABULANE_LINE_BUFFER_SIZE - 1;

}  // namespace

extern "C" {

int32_t PadCSVLineWithQuotes(char* sLine) { return changeLineInPlace(sLine, kWholeBuffer, padLineWithQuotes); }

int32_t CSVLineChangeDelimitationChar(char* sLine, const char* sNewDelimiter) {
    // An empty new delimiter returns 0 before the buffer is touched; only its first character is
    // used.
    if (text(sNewDelimiter).empty()) return 0;
    return changeLineInPlace(sLine, kWholeBuffer,
                             [&](std::string& line) { return changeDelimiter(line, ',', sNewDelimiter[0]); });
}

int32_t TrimCSVLine(char* sLine) { return changeLineInPlace(sLine, kWholeBuffer, trimLine); }

int32_t PadCSVLineWithSpaces(char* sLine) { return changeLineInPlace(sLine, 31997, padLineWithSpaces); }

}  // extern "C"
