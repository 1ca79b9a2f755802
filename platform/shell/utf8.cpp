// Case folding and legacy decoding share one UTF-8 decoder.
#include "platform/shell/casefold.h"
#include "platform/shell/encoding.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace platform::shell {
namespace {

// One decoded character, or one byte that does not start a well-formed sequence.
struct Decoded {
    char32_t value;
    bool valid;
};

// Decodes the character at text[i] and advances i. Overlong forms, surrogates and values above
// U+10FFFF are rejected byte by byte, so every byte sequence has exactly one reading.
Decoded DecodeAt(std::string_view text, std::size_t& i) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byteAt(i);
    const Decoded invalid{lead, false};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++i;
        return {lead, true};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    if (length == 0 || i + length > text.size()) {
        ++i;
        return invalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return invalid;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return invalid;
    }
    i += length;
    return {value, true};
}

// Folded form of one character. A stray byte becomes a lone low surrogate, which well-formed
// UTF-8 never yields, so it equals only the same stray byte.
char32_t Fold(Decoded d) {
    if (!d.valid) return 0xDC00 + d.value;
    const char32_t c = d.value;
    if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;  // Latin-1 capitals (not the multiplication sign)
    if (c >= 0x100 && c <= 0x17F) {                          // Latin Extended-A: capital/small pairs
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149) return c;  // dotted/dotless i, kra, 'n
        if (c == 0x178) return 0xFF;                                         // Y with diaeresis
        if (c == 0x17F) return U's';                                         // long s
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool isCapital = oddCapitals ? (c % 2 == 1) : (c % 2 == 0);
        return isCapital ? c + 1 : c;
    }
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;  // Greek capitals
    if (c == 0x3C2) return 0x3C3;                                                 // final sigma
    if (c >= 0x410 && c <= 0x42F) return c + 32;                                  // Cyrillic capitals
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Windows-1252 characters for the bytes 0x80-0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();)
        if (!DecodeAt(bytes, i).valid) return false;
    return true;
}

std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return 0;
    std::size_t next = at;
    return DecodeAt(bytes, next).valid ? next - at : 0;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char b : bytes) {
        const auto byte = static_cast<unsigned char>(b);
        AppendUtf8(text, byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte);
    }
    return text;
}

std::optional<std::string> Utf8ToEightBit(std::string_view utf8, EightBitCodePage page) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Decoded d = DecodeAt(utf8, i);
        if (!d.valid) return std::nullopt;
        const char32_t c = d.value;
        const bool sameCode = page == EightBitCodePage::Latin1 ? c < 0x100 : (c < 0x80 || (c >= 0xA0 && c < 0x100));
        if (sameCode) {
            bytes.push_back(static_cast<char>(c));
            continue;
        }
        if (page == EightBitCodePage::Latin1) return std::nullopt;
        const char16_t* const end = std::end(kWindows1252High);
        const char16_t* const found = std::find(std::begin(kWindows1252High), end, c);
        if (found == end) return std::nullopt;
        bytes.push_back(static_cast<char>(0x80 + (found - std::begin(kWindows1252High))));
    }
    return bytes;
}

std::string DecodeLegacyText(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

std::u32string FoldCase(std::string_view utf8) {
    std::u32string folded;
    folded.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) folded.push_back(Fold(DecodeAt(utf8, i)));
    return folded;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (Fold(DecodeAt(a, i)) != Fold(DecodeAt(b, j))) return false;
    }
    return i == a.size() && j == b.size();
}

const char* OfficeTextCharset(int fd, std::uintmax_t size, bool unicode) {
    if (unicode) return "UNICODE";
    // Reading a huge file whole only to choose its character set would cost more than the choice.
    constexpr std::uintmax_t kEncodingCheckLimit = 64u << 20;
    if (size > kEncodingCheckLimit) return "UTF8";
    std::string whole(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::pread(fd, whole.data(), whole.size(), 0);
    whole.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return IsValidUtf8(whole) ? "UTF8" : "MS_1252";
}

}  // namespace platform::shell
