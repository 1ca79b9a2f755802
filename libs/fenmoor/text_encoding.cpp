/*
 * Converts text between UTF-8, Windows-1252 and UTF-16LE. TextAsUtf8 keeps bytes that pass
 * IsWellFormedUtf8 as they are, and otherwise reads every byte as one Windows-1252 character.
 * CharAt decodes one character without checking it, so Utf8ToWindows1252 and Utf8ToUtf16Le both
 * rely on input that is already well-formed UTF-8.
 */
#include "text_encoding.h"

#include <array>

namespace fenmoor {
namespace {

// 0x80 to 0x9F; 0 where Windows-1252 leaves the byte undefined.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool IsWellFormedUtf8(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        // A lead byte of 0xC2 or higher rules out the overlong lead bytes 0xC0 and 0xC1. Lead
        // bytes 0x80 to 0xBF (bare continuation bytes) and 0xF5 or higher are rejected.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2, c = b & 0x1F, least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, c = b & 0x0F, least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, c = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is ill-formed.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // least rejects overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800.
        // Values above 0x10FFFF and the surrogates are rejected too.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// Bytes below 0x80, bytes above 0x9F, and the undefined bytes in 0x80 to 0x9F all map to the code
// point of the same value.
char32_t Windows1252Char(unsigned char byte) {
    if (byte < 0x80 || byte > 0x9F) return byte;
    const char16_t c = kWindows1252High[byte - 0x80];
    return c == 0 ? byte : c;
}

std::string TextAsUtf8(std::string_view text) {
    if (IsWellFormedUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (const char b : text) AppendUtf8(out, Windows1252Char(static_cast<unsigned char>(b)));
    return out;
}

char32_t CharAt(std::string_view utf8, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(utf8[at]);
    if (b < 0x80) {
        length = 1;
        return b;
    }
    // The length comes from the lead byte alone. The mask 0x7F >> length keeps the lead byte's
    // payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. Continuation bytes are not
    // checked, so at must start a well-formed character.
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    char32_t c = b & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    return c;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const char32_t c = CharAt(utf8, i, length);
        i += length;
        // A code point below 0x100 that the byte of the same value maps back to becomes that byte,
        // for example U+00E9 becomes 0xE9. Code point 0 is handled here, so the table's zero
        // entries are never matched by the search below.
        if (c < 0x100 && Windows1252Char(static_cast<unsigned char>(c)) == c) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        std::size_t k = 0;
        while (k < kWindows1252High.size() && kWindows1252High[k] != c) ++k;
        // A character found at table index k becomes byte 0x80 + k. A character with no
        // Windows-1252 byte makes the whole conversion fail.
        if (k == kWindows1252High.size()) return std::nullopt;
        out.push_back(static_cast<char>(0x80 + k));
    }
    return out;
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    // Each 16-bit unit is written low byte first (little-endian).
    const auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const char32_t c = CharAt(utf8, i, length);
        i += length;
        if (c < 0x10000) {
            unit(c);
        } else {
            // Characters above U+FFFF become a surrogate pair. For U+1F600, 0xF600 >> 10 is 0x3D,
            // which gives D83D, and 0xF600 & 0x3FF is 0x200, which gives DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

}  // namespace fenmoor
