#pragma once
// Trimming text, named by what each call removes: the program trims different blanks in
// different places (paths and names lose spaces only, numbers in cells spaces and tabs, settings
// files every blank within a line), and a call says which set it means. The views returned point
// into the text given.
#include <string_view>

namespace platform::text {

inline constexpr std::string_view kSpaces = " ";
inline constexpr std::string_view kSpacesAndTabs = " \t";
// Every blank that can stand within a line: space, tab, CR, vertical tab and form feed.
inline constexpr std::string_view kLineBlanks = " \t\r\v\f";
// White space of any kind, line feeds included: what separates the switches of a command line.
inline constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

// What a line may hold and still count as empty when a text file loses its empty lines, in every
// encoding alike: blanks, tabs, vertical tabs and a stray CR. A form feed is a page break, kept.
inline constexpr std::string_view kEmptyLineBlanks = " \t\v\r";

constexpr bool IsWhiteSpace(char c) { return kWhiteSpace.find(c) != std::string_view::npos; }

constexpr std::string_view TrimLeading(std::string_view text, std::string_view blanks) {
    const std::size_t first = text.find_first_not_of(blanks);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

constexpr std::string_view TrimTrailing(std::string_view text, std::string_view blanks) {
    const std::size_t last = text.find_last_not_of(blanks);
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

constexpr std::string_view Trim(std::string_view text, std::string_view blanks) {
    return TrimTrailing(TrimLeading(text, blanks), blanks);
}

// Spaces at both ends, as the Windows program trims paths, names and typed values.
constexpr std::string_view TrimSpaces(std::string_view text) { return Trim(text, kSpaces); }
constexpr std::string_view TrimTrailingSpaces(std::string_view text) { return TrimTrailing(text, kSpaces); }

// Spaces and tabs at both ends, as around a number in a cell or a pages text.
constexpr std::string_view TrimSpacesAndTabs(std::string_view text) { return Trim(text, kSpacesAndTabs); }

// Every blank within a line (kLineBlanks) at both ends or at the start, as settings files are read.
constexpr std::string_view TrimLineBlanks(std::string_view text) { return Trim(text, kLineBlanks); }
constexpr std::string_view TrimLeadingLineBlanks(std::string_view text) { return TrimLeading(text, kLineBlanks); }

// White space of any kind (kWhiteSpace) at both ends, as around a command line's switches.
constexpr std::string_view TrimWhiteSpace(std::string_view text) { return Trim(text, kWhiteSpace); }

}  // namespace platform::text
