/*
 * Small text helpers shared by the program: slash normalising for paths, case-insensitive
 * comparison and search, replacing every occurrence of a token in any letter case, escaping
 * control bytes for display, cutting at NUL, dropping double quotes, expanding date and time
 * tokens and reading the user's decimal separator. ExpandDateTimeTokens calls ReplaceAllNoCase,
 * which calls FindNoCase, which calls EqualsAsciiNoCase, so the date tokens match in any ASCII
 * letter case but not under full Unicode folding. EqualsNoCase and StartsWithText instead use the
 * shell's case folding. Each function returns a new string or answer and keeps nothing between
 * calls.
 */
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdio>
#include <ctime>

#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/shell/casefold.h"
#include "platform/text/encoding.h"
#include "platform/text/ascii_case.h"

namespace foundation {
namespace detail {

// Copies the text and turns each backslash into a forward slash, so "C:\in\a.doc" becomes
// "C:/in/a.doc"; forward slashes and every other byte stay as they are.
std::string ToSlashes(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        if (c == '\\') c = '/';
    }
    return out;
}

}  // namespace detail

// The typed path is kept only in its forward-slash form, so later work on path_ never sees a
// backslash.
PathText::PathText(std::string_view typed) : path_(detail::ToSlashes(typed)) {}

namespace detail {

using platform::text::AsciiLower;

// Full case-insensitive equality as the shell folds case; EqualsAsciiNoCase below folds only
// through AsciiLower.
bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::shell::EqualsNoCase(a, b); }

// Compares byte by byte after AsciiLower, so texts of different byte lengths never match; "ReadMe"
// equals "README".
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Returns the first index at or after from where needle matches ignoring ASCII case, or npos; a
// from past the last possible start also gives npos, because the loop never runs.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (needle.size() > haystack.size()) return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
        if (EqualsAsciiNoCase(haystack.substr(i, needle.size()), needle)) return i;
    }
    return std::string_view::npos;
}

// An empty token returns the text unchanged; without that check FindNoCase would match at every
// index and the loop would never end.
std::string ReplaceAllNoCase(std::string text, std::string_view token, std::string_view value) {
    if (token.empty()) return text;
    std::size_t at = FindNoCase(text, token);
    while (at != std::string::npos) {
        text.replace(at, token.size(), value);
        // The search resumes after the inserted value, so a value that holds the token is not
        // replaced again: for "aXa" with token "a" and value "aa", the replacements land at 0 and
        // 3, giving "aaXaa", and the loop then stops.
        at = FindNoCase(text, token, at + value.size());
    }
    return text;
}

}  // namespace detail

// Walks the text one UTF-8 character at a time and makes every byte that could break a line or
// drive a terminal visible as text. Well-formed characters are copied unchanged; the branches are
// tried in order, so a control byte is escaped even though it is also a one-byte character.
std::string EscapeControlCharacters(std::string_view text) {
    const auto hex = [](unsigned char c) {
        static constexpr char digits[] = "0123456789abcdef";
        // Two lowercase hex digits from the high and low nibble: 0x1b gives "\x1b" and 0x7f gives
        // "\x7f".
        return std::string{'\\', 'x', digits[c >> 4], digits[c & 15]};
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Zero when the byte at i begins no UTF-8 character; that case is tested in a branch
        // before the 0xc2 branch, so that branch reads text[i + 1] only for a lead byte that
        // Utf8CharacterLength accepted.
        const std::size_t length = platform::text::Utf8CharacterLength(text, i);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\\') {
            // Doubled, so that a name holding the two characters "\r" never reads like a line break.
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7f || length == 0) {
            // A byte that begins no UTF-8 character is shown by its value: the line stays UTF-8, and
            // two names that differ only there still read differently.
            out += hex(c);
        } else if (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            // U+0080 to U+009F: a terminal takes U+009B as the start of an escape sequence.
            out += hex(c) + hex(static_cast<unsigned char>(text[i + 1]));
        } else {
            // A whole well-formed character, so "äöü €" passes through byte for byte.
            out.append(text.substr(i, length));
        }
        // An escaped invalid byte advances by one, so the next byte is judged on its own:
        // "\xc0\xaf" becomes "\x c0" and "\x af" in turn, never one unit.
        i += length == 0 ? 1 : length;
    }
    return out;
}

// find returns npos when there is no NUL, and substr(0, npos) keeps the whole text; "a\0\0" gives
// "a".
std::string StripNulls(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

// Removes every double quote wherever it stands; single quotes and all other characters are kept
// in order.
std::string RemoveQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '"') out.push_back(c);
    }
    return out;
}

// Both sides are folded to UTF-32 before comparing, so "Ärger" starts with "äR". The length test
// runs before compare, so a prefix longer than the text is false; an empty prefix is always true.
bool StartsWithText(std::string_view text, std::string_view prefix) {
    const std::u32string foldedText = platform::shell::FoldCase(text);
    const std::u32string foldedPrefix = platform::shell::FoldCase(prefix);
    return foldedText.size() >= foldedPrefix.size() && foldedText.compare(0, foldedPrefix.size(), foldedPrefix) == 0;
}

namespace {

// Zero-padded to at least two digits: 5 gives "05" and 12 gives "12". The clock fields passed here
// run from 0 to 60 and fit the buffer.
std::string TwoDigits(int n) {
    std::array<char, 8> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d", n);
    return buf.data();
}

}  // namespace

// Replaces the tokens [Y], [M], [D], [YMD], [MDY], [H], [I], [S] and [HIS] in any letter case with
// the local date and time. Empty text returns at once without reading the clock.
std::string ExpandDateTimeTokens(std::string_view text) {
    if (text.empty()) return {};
    // One reading of the clock for the whole text: "[YMD]_[HIS]" must name a single instant.
    const std::time_t now = std::time(nullptr);
    // localtime_r fills a local tm, so no shared static result is used.
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 1900 and 1 are added; the year is not padded.
    const std::string year = std::to_string(local.tm_year + 1900);
    const std::string month = TwoDigits(local.tm_mon + 1);
    const std::string day = TwoDigits(local.tm_mday);
    const std::string hour = TwoDigits(local.tm_hour);
    const std::string minute = TwoDigits(local.tm_min);
    const std::string second = TwoDigits(local.tm_sec);

    // A short token never matches inside a longer one, because each token ends in its own "]":
    // "[Y]" cannot match in "[YMD]". The values are digits only, so one replacement cannot create
    // a later token.
    const std::array<std::pair<std::string_view, std::string>, 9> tokens{{
        {"[Y]", year},
        {"[M]", month},
        {"[D]", day},
        {"[YMD]", year + month + day},
        {"[MDY]", month + day + year},
        {"[H]", hour},
        {"[I]", minute},
        {"[S]", second},
        {"[HIS]", hour + minute + second},
    }};
    std::string out(text);
    // One pass per token in array order, each over the whole text, so every occurrence is
    // replaced; "[YM]" matches none of the tokens and stays.
    for (const auto& [token, value] : tokens) out = detail::ReplaceAllNoCase(std::move(out), token, value);
    return out;
}

// Returns the radix character of the numeric locale the environment selects. It falls back to "."
// when that locale cannot be made or reports an empty radix.
std::string UserDecimalSeparator() {
    // An empty locale name takes the category from the environment; only LC_NUMERIC is built, with
    // no base locale.
    const locale_t user = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return ".";
    const char* radix = ::nl_langinfo_l(RADIXCHAR, user);
    // The radix is copied into a std::string before freelocale, because the pointer nl_langinfo_l
    // returns belongs to that locale.
    std::string separator = radix != nullptr && *radix != '\0' ? radix : ".";
    ::freelocale(user);
    return separator;
}

}  // namespace foundation
