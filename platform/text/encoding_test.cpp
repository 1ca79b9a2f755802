/*
 * Table-driven tests of the codec. They cover UTF-16 decoding in both byte orders, legacy decoding
 * and Windows-1252 round trips, and UTF-8 to UTF-16LE with and without kept surrogates. They also
 * cover the encoding decision that every text reader shares. Each case is labelled with
 * SCOPED_TRACE or by streaming its input, so a failure names the case that broke.
 */
#include "platform/text/encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace platform::text;

TEST(Utf16ToUtf8, CharactersPairsAndLoneSurrogatesInEitherByteOrder) {
    struct Case {
        const char* name;
        std::string bytes;  // little-endian units
        std::string utf8;
    };
    const Case cases[] = {
        {"ascii", std::string("A\0b\0", 4), "Ab"},
        {"two and three bytes", std::string("\xE9\0\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},
        {"a pair is one character", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        {"a lone high surrogate is kept",
         std::string("\x3D\xD8"
                     "A\0",
                     4),
         "\xED\xA0\xBD"
         "A"},
        {"a lone low surrogate is kept", std::string("\x00\xDE", 2), "\xED\xB8\x80"},
        {"an odd last byte is ignored", std::string("A\0B", 3), "A"},
        {"nothing", std::string(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16ToUtf8(c.bytes), c.utf8);
        // Swapping each pair of bytes must give the same text when read as big-endian, so one
        // table covers both byte orders. An odd last byte stays last and is still dropped.
        std::string swapped = c.bytes;
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(Utf16ToUtf8(swapped, false), c.utf8);
    }
}

TEST(LegacyText, Utf8StaysAndWindows1252IsConvertedWithoutLosingAByte) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},                                    // already UTF-8
        {"M\xFCller \x80\x93", "M\xC3\xBCller \xE2\x82\xAC\xE2\x80\x9C"},      // ü € “ in Windows-1252
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined in 1252
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not UTF-8
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},              // cut-off sequence
        {"\xC1\x81", "\xC3\x81\xC2\x81"},                  // overlong form
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeLegacyText(c.bytes), c.text) << c.bytes;
        // Every result must be well-formed UTF-8, whichever branch DecodeLegacyText took.
        EXPECT_TRUE(IsValidUtf8(DecodeLegacyText(c.bytes)));
    }
}

TEST(LegacyText, Utf8GoesBackIntoWindows1252OnlyWhereEveryCharacterHasACode) {
    const struct {
        std::string text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"plain", "plain"},
        {"D\xC3\xA9"
         "bian",
         "D\xE9"
         "bian"},
        {"\xE2\x82\xAC\xE2\x80\x9C", "\x80\x93"},  // € “
        {"\xC2\x81\xC2\x9D", "\x81\x9D"},          // the bytes 1252 leaves undefined come back
        {"\xC2\x80", std::nullopt},                // U+0080 has no code in 1252
        {"\xCE\xA9", std::nullopt},                // Ω
        {"\xC3", std::nullopt},                    // not UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToWindows1252(c.text), c.bytes) << c.text;
    // All 256 bytes, NUL and the five undefined ones included, must come back unchanged. This
    // holds only if no two bytes share one character.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(one)), one) << byte;
    }
}

TEST(Utf8ToUtf16Le, WholeCharactersAndPairsAndNothingForBrokenText) {
    EXPECT_EQ(Utf8ToUtf16Le("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
              std::string("A\0\xE9\0\xAC\x20\x3D\xD8\x00\xDE", 10));
    EXPECT_EQ(Utf8ToUtf16Le("\xC3"), std::nullopt);
    EXPECT_EQ(Utf8ToUtf16Le("\xED\xA0\xBD"), std::nullopt);  // a surrogate is no UTF-8 character

    // Lone surrogates read from UTF-16 go back as the units they were; broken text stays refused.
    const std::string lone(
        "a\0\x3D\xD8"
        "b\0\x00\xDE",
        8);
    // Utf16ToUtf8 turns the lone units 0xD83D and 0xDE00 into ED A0 BD and ED B8 80, and
    // keepSurrogates reads these back to the same eight bytes.
    EXPECT_EQ(Utf8ToUtf16Le(Utf16ToUtf8(lone), true), lone);
    // A cut-off surrogate form and a stray FC stay refused even with keepSurrogates.
    EXPECT_EQ(Utf8ToUtf16Le("\xED\xA0", true), std::nullopt);
    EXPECT_EQ(Utf8ToUtf16Le("\xFC", true), std::nullopt);
}

TEST(DetectTextEncoding, OneDecisionForEveryReaderOfATextFile) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::size_t markLength;
    };
    // A stray NUL does not make a file UTF-16. In caf C3 A9 00 20 78 the NUL sits at index 5: one
    // odd NUL against the two needed for four units, so valid UTF-8 wins. Eight NULs have as many
    // at even places as at odd ones, so they are UTF-8 too.
    const Case cases[] = {
        {"empty", "", TextEncoding::Utf8, 0},
        {"ASCII", "plain text\r\n", TextEncoding::Utf8, 0},
        {"UTF-8", "caf\xC3\xA9", TextEncoding::Utf8, 0},
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF"
         "caf\xC3\xA9",
         TextEncoding::Utf8, 3},
        {"a mark before what is no UTF-8",
         "\xEF\xBB\xBF"
         "caf\xE9",
         TextEncoding::Windows1252, 0},
        {"Windows-1252", "caf\xE9 \x80", TextEncoding::Windows1252, 0},
        {"a NUL in 8-bit text keeps it 8-bit", std::string("caf\xC3\xA9\0 x", 8), TextEncoding::Utf8, 0},
        {"a NUL in Windows-1252 text", std::string("caf\xE9\0 x", 7), TextEncoding::Windows1252, 0},
        {"UTF-16LE with its mark",
         std::string("\xFF\xFE"
                     "a\0",
                     4),
         TextEncoding::Utf16Le, 2},
        {"UTF-16LE mark alone", "\xFF\xFE", TextEncoding::Utf16Le, 2},
        {"UTF-16LE without a mark, beyond ASCII", std::string("\xAC\x20 \0a\0b\0c\0", 10), TextEncoding::Utf16Le, 0},
        {"UTF-16LE without a mark, odd length", std::string("a\0b\0c", 5), TextEncoding::Utf8, 0},
        {"UTF-16BE", std::string("\xFE\xFF\0a\0b", 6), TextEncoding::Windows1252, 0},
        {"NULs only", std::string(8, '\0'), TextEncoding::Utf8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextForm form = DetectTextEncoding(c.bytes);
        EXPECT_EQ(form.encoding, c.encoding);
        EXPECT_EQ(form.markLength, c.markLength);
    }
}

}  // namespace
