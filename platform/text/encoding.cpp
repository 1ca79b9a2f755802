/*
 * Implements the codec around one decoder, DecodeUtf8At. Validation, Windows-1252 encoding and
 * UTF-16 encoding all call it to step through UTF-8 one character at a time, and each treats a
 * returned length of 0 as failure. Windows-1252 goes through one 32-entry table for 0x80-0x9F,
 * indexed to decode and searched to encode. DetectTextEncoding runs its checks in a fixed order:
 * the FF FE mark, the NUL-count heuristic, UTF-8 validity, then Windows-1252 as the fallback.
 */
#include "platform/text/encoding.h"

#include <array>

namespace platform::text {
namespace {

// Windows-1252 characters for the bytes 0x80-0x9F; the rest of the code page equals Latin-1. The
// five undefined bytes keep the control character of their own number.
constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// Without a mark, UTF-16LE text shows itself by its high bytes: text in any script below U+0100 has
// a NUL in every high byte, and even CJK text keeps its spaces, digits and line ends there.
bool LooksLikeUtf16Le(std::string_view head, std::size_t wholeLength) {
    // Parity uses the whole file's length, so a head cut at kUtf16DecidingBytes follows the rule
    // for the complete file. An empty or odd-length file is never unmarked UTF-16.
    if (wholeLength == 0 || wholeLength % 2 != 0) return false;
    const std::string_view bytes = head.substr(0, kUtf16DecidingBytes);
    const std::size_t length = bytes.size();
    std::size_t nulsAtOdd = 0;
    std::size_t nulsAtEven = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (bytes[i] == '\0') ((i % 2) ? nulsAtOdd : nulsAtEven) += 1;
    }
    // nulsAtOdd * 2 >= length / 2 means at least half the units have a NUL high byte. For AC 20 20
    // 00 61 00 62 00 63 00 there are 4 odd NULs and 0 even ones: 8 >= 5 and 0 < 4, so the text is
    // UTF-16LE. Eight NULs give 4 and 4 and fail the second test. FE FF 00 61 00 62 has its NULs
    // at even places only and fails the first.
    return nulsAtOdd * 2 >= length / 2 && nulsAtEven < nulsAtOdd;
}

// The three bytes UTF-8's pattern would give a surrogate (ED A0-BF 80-BF), which well-formed UTF-8
// never holds.
bool IsSurrogateForm(std::string_view bytes) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    return bytes.size() == 3 && byteAt(0) == 0xED && byteAt(1) >= 0xA0 && byteAt(1) <= 0xBF &&
           (byteAt(2) & 0xC0) == 0x80;
}

}  // namespace

Utf8Char DecodeUtf8At(std::string_view bytes, std::size_t at) {
    if (at >= bytes.size()) return {};
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    // C0 and C1 could only begin overlong two-byte forms, and F5-FF only values above U+10FFFF, so
    // they fall to the failure branch. value starts with the lead byte's payload bits, and least
    // is the smallest value that length may hold.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {};
    }
    if (bytes.size() - at < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byteAt(at + k);
        if ((next & 0xC0) != 0x80) return {};
        value = (value << 6) | (next & 0x3F);
    }
    // E2 82 AC builds 0x02, then 0x82, then 0x20AC, which is at least 0x800, so it is the euro
    // sign with length 3. E0 80 80 builds 0, below 0x800, and is refused as overlong. ED A0 80
    // builds 0xD800 and is refused as a surrogate.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, length};
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // ASCII runs are the common case; skip them without decoding.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = DecodeUtf8At(bytes, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at) { return DecodeUtf8At(bytes, at).length; }

char32_t Windows1252Char(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

std::optional<unsigned char> Windows1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<unsigned char>(c);
    for (std::size_t k = 0; k < kWindows1252High.size(); ++k)
        if (kWindows1252High[k] == c) return static_cast<unsigned char>(0x80 + k);
    return std::nullopt;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 8);
    for (const char b : bytes) AppendUtf8(text, Windows1252Char(static_cast<unsigned char>(b)));
    return text;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = DecodeUtf8At(utf8, i);
        // A malformed sequence here, or a character without a code below, discards everything
        // converted so far.
        if (c.length == 0) return std::nullopt;
        const std::optional<unsigned char> byte = Windows1252Byte(c.value);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<char>(*byte));
        i += c.length;
    }
    return bytes;
}

std::string DecodeLegacyText(std::string_view bytes) {
    // The choice is made once for the whole input. One invalid byte makes even its valid sequences
    // read byte by byte, so C3 BC becomes two characters.
    return IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
}

Utf16Char DecodeUtf16At(std::string_view bytes, std::size_t at, bool littleEndian) {
    const auto unit = [&](std::size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        return static_cast<char32_t>((hi << 8) | lo);
    };
    if (at >= bytes.size() || bytes.size() - at < 2) return {};
    const char32_t c = unit(at);
    if (c >= 0xD800 && c < 0xDC00 && bytes.size() - at >= 4) {
        const char32_t low = unit(at + 2);
        // 3D D8 00 DE reads as 0xD83D, then 0xDE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // high unit without a following low unit falls through and is returned alone.
        if (low >= 0xDC00 && low < 0xE000) return {0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00), 4};
    }
    return {c, 2};
}

std::string Utf16ToUtf8(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0;;) {
        const Utf16Char c = DecodeUtf16At(bytes, i, littleEndian);
        if (c.length == 0) break;
        AppendUtf8(out, c.value);
        i += c.length;
    }
    return out;
}

std::optional<std::string> Utf8ToUtf16Le(std::string_view utf8, bool keepSurrogates) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto unit = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const Utf8Char c = DecodeUtf8At(utf8, i);
        if (c.length == 0) {
            // Without keepSurrogates any malformed sequence refuses the whole text. With it, only
            // exactly three bytes of the form ED A0-BF 80-BF pass, because substr gives fewer
            // bytes at the end.
            if (!keepSurrogates || !IsSurrogateForm(utf8.substr(i, 3))) return std::nullopt;
            // Rebuilds the unit from the payload bits: ED A0 BD gives 0xD000 | (0x20 << 6) | 0x3D
            // = 0xD83D, the unit Utf16ToUtf8 started from.
            unit(0xD000 | ((static_cast<char32_t>(utf8[i + 1]) & 0x3F) << 6) |
                 (static_cast<char32_t>(utf8[i + 2]) & 0x3F));
            i += 3;
            continue;
        }
        i += c.length;
        if (c.value < 0x10000) {
            unit(c.value);
        } else {
            unit(0xD800 + ((c.value - 0x10000) >> 10));
            unit(0xDC00 + ((c.value - 0x10000) & 0x3FF));
        }
    }
    return out;
}

TextForm DetectTextEncoding(std::string_view bytes) {
    if (StartsWith(bytes, "\xFF\xFE")) return {TextEncoding::Utf16Le, 2};
    // The heuristic must come before the UTF-8 test, because UTF-16LE of ASCII text, such as a 00
    // b 00, is also valid UTF-8.
    if (LooksLikeUtf16Le(bytes, bytes.size())) return {TextEncoding::Utf16Le, 0};
    // The EF BB BF mark counts only when the whole input, mark included, is valid. Otherwise the
    // mark's bytes are read as Windows-1252 text and markLength stays 0.
    if (!IsValidUtf8(bytes)) return {TextEncoding::Windows1252, 0};
    return {TextEncoding::Utf8, StartsWith(bytes, "\xEF\xBB\xBF") ? std::size_t{3} : 0};
}

bool IsUtf16LeText(std::string_view head, std::size_t wholeLength) {
    // The mark is sought in head only, and wholeLength decides only the parity test.
    return StartsWith(head, "\xFF\xFE") || LooksLikeUtf16Le(head, wholeLength);
}

}  // namespace platform::text
