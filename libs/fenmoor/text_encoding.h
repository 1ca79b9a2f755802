#pragma once
// The character encodings a text file may be in, for searching it by whole characters: its text is
// read into UTF-8, and what is written back goes into the file's own encoding. The library stands
// alone (callers load it by name), so it keeps its own small codec rather than the program's.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fenmoor {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsWellFormedUtf8(std::string_view bytes);

// The bytes as they are when well-formed UTF-8; otherwise each byte read as Windows-1252 (its five
// undefined bytes as the control characters of the same number, so no byte is lost).
std::string TextAsUtf8(std::string_view text);

// The character that starts at utf8[at] of well-formed UTF-8, and its length in bytes.
char32_t CharAt(std::string_view utf8, std::size_t at, std::size_t& length);

template <typename String>
void AppendUtf8(String& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The character of a Windows-1252 byte (see TextAsUtf8).
char32_t Windows1252Char(unsigned char byte);

// Well-formed UTF-8 as Windows-1252 bytes; nothing when a character has no code there.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// Well-formed UTF-8 as UTF-16LE code units, a character above U+FFFF as its surrogate pair.
std::string Utf8ToUtf16Le(std::string_view utf8);

}  // namespace fenmoor
