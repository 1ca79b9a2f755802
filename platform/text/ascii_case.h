#pragma once
// ASCII lower-casing for the names the program compares without regard to case: extensions, switch
// names, schemes, tags, member names. Only A-Z change; every other byte, UTF-8 sequences included,
// stays as it is, whatever locale the process runs under (the C library's tolower follows the
// locale, and in a single-byte one changes bytes of UTF-8 text). Header only; nothing throws but
// for memory.
#include <string>
#include <string_view>

namespace platform::text {

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

}  // namespace platform::text
