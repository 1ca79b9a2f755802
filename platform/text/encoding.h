#pragma once
// The one text codec of the program and its libraries: UTF-8 validation and decoding, Windows-1252
// both ways, UTF-16LE both ways, and the one decision which of the three a text file is in. Every
// path that reads a text file asks DetectTextEncoding, so the search library, the engine, the Word
// path, the text library and the office's text filter never disagree about a file.
//
// Plain C++ with no dependency: the shared libraries compile encoding.cpp in as a private source and
// stay standalone. No call throws but for memory.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// ---- UTF-8 ---------------------------------------------------------------------------------------

// The well-formed character that starts at bytes[at] and its length in bytes; length 0 when that
// byte starts none (a stray byte, a cut-off, overlong or surrogate form, a value above U+10FFFF, or
// at past the end). Every byte sequence has exactly one reading.
struct Utf8Char {
    char32_t value = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8At(std::string_view bytes, std::size_t at);

// True when bytes are well-formed UTF-8 (NUL bytes included).
bool IsValidUtf8(std::string_view bytes);

// The length in bytes of the well-formed character that begins at bytes[at]; 0 when none does.
std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at);

// Appends c as UTF-8 (one to four bytes) to any string of char. A surrogate is written in the
// three-byte form UTF-8 would give it, so a lone surrogate read from UTF-16 comes back unchanged;
// values above U+10FFFF are the caller's to refuse or replace.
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

// ---- Windows-1252 --------------------------------------------------------------------------------

// The character of a byte. The five bytes Windows-1252 leaves undefined become the control
// characters of the same number, so no byte is lost and each comes back as it was.
char32_t Windows1252Char(unsigned char byte);

// The byte of a character; nothing when Windows-1252 has no code for it.
std::optional<unsigned char> Windows1252Byte(char32_t c);

// Each byte read as Windows-1252 and written as UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as Windows-1252 bytes; nothing when it is not well-formed or holds a character
// Windows-1252 lacks.
std::optional<std::string> Utf8ToWindows1252(std::string_view utf8);

// UTF-8 text as it is; anything else read as Windows-1252 (our legacy files: job and language files).
std::string DecodeLegacyText(std::string_view bytes);

// ---- UTF-16 --------------------------------------------------------------------------------------

// The character of the UTF-16 units at bytes[at] (little- or big-endian): a surrogate pair is one
// character of length 4; any other unit, a lone surrogate included (its value the unit's), one of
// length 2. Length 0 when fewer than two bytes are left.
struct Utf16Char {
    char32_t value = 0;
    std::size_t length = 0;
};
Utf16Char DecodeUtf16At(std::string_view bytes, std::size_t at, bool littleEndian = true);

// UTF-16 units (bytes in little- or big-endian order; no byte-order mark is looked at, an odd last
// byte is ignored) as UTF-8. A surrogate pair becomes its character; a lone surrogate is kept.
std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian = true);

// Well-formed UTF-8 as UTF-16LE units, a character above U+FFFF as its surrogate pair; nothing when
// utf8 is not well-formed. With keepSurrogates a surrogate in its three-byte form (as Utf16ToUtf8
// writes a lone one) is taken as that unit, so UTF-16 read by Utf16ToUtf8 comes back unchanged.
std::optional<std::string> Utf8ToUtf16Le(std::string_view utf8, bool keepSurrogates = false);

// ---- Which encoding a text file is in -----------------------------------------------------------

enum class TextEncoding { Utf8, Utf16Le, Windows1252 };

struct TextForm {
    TextEncoding encoding = TextEncoding::Utf8;
    std::size_t markLength = 0;  // the byte-order mark the text begins after: 0, 2 (UTF-16LE) or 3 (UTF-8)
};

// How many of a text file's first bytes show whether it is UTF-16LE: a file appended to many times
// is judged in the same time however long it has grown.
inline constexpr std::size_t kUtf16DecidingBytes = 1024;

// The encoding of a whole text file's bytes:
// - UTF-16LE when it begins with the mark FF FE, or without it when the length is even and at least
//   half of the units of its first kUtf16DecidingBytes have a NUL high byte while fewer have a NUL
//   low byte (one stray NUL does not make an 8-bit file UTF-16, nor does UTF-16BE pass);
// - else UTF-8 when the bytes are well-formed UTF-8 (ASCII and NUL bytes included), after the mark
//   EF BB BF when they begin with it;
// - else Windows-1252.
TextForm DetectTextEncoding(std::string_view bytes);

// Whether a file of wholeLength bytes that begins with head (at least its first kUtf16DecidingBytes,
// or all of it) is UTF-16LE by DetectTextEncoding's rule.
bool IsUtf16LeText(std::string_view head, std::size_t wholeLength);

}  // namespace platform::text
