/*
 * Tests the shell's text helpers by their results alone. The helpers covered are case-insensitive
 * comparison of UTF-8 names, decoding legacy bytes that are UTF-8 or Windows-1252, encoding UTF-8
 * back into an 8-bit code page, and the character-set name under which the office reads a text
 * file. Each test walks a table of cases. The last test writes each case to a file in a temporary
 * folder and hands the open descriptor and the file's size to the function.
 */
#include "platform/shell/casefold.h"
#include "platform/shell/encoding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace {

TEST(EqualsNoCase, FoldsLettersButKeepsOtherCharactersAndBadBytesApart) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Folding works on whole UTF-8 characters only. The overlong C1 81 would give 'A' by its bit
    // pattern, yet must not equal it. C0 and E0 differ by 0x20, as ASCII case pairs do, but stay
    // unequal because neither is a character. A string is not equal to a longer string it begins.
    const Case cases[] = {
        {"frmMain", "FRMMAIN", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true},  // Ärger / äRGER
        {"\xC5\xBF", "S", true},                 // long s
        {"\xC4\xBF", "\xC5\x80", true},          // Ŀ / ŀ (odd capital in Latin Extended-A)
        {"\xC5\xB8", "\xC3\xBF", true},          // Ÿ / ÿ
        {"\xD0\x96", "\xD0\xB6", true},          // Cyrillic Zhe
        {"\xC3\x97", "\xC3\xB7", false},         // multiplication and division signs are no pair
        {"\xC0", "\xE0", false},                 // stray bytes compare as bytes, never folded
        {"\xC1\x81", "A", false},                // overlong encoding is not a letter
        {"ab", "abc", false},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::shell::EqualsNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

}  // namespace

namespace {

TEST(LegacyText, Utf8StaysAndWindows1252IsConvertedWithoutLosingAByte) {
    using platform::shell::DecodeLegacyText;
    using platform::shell::IsValidUtf8;
    struct Case {
        std::string bytes;
        std::string text;
    };
    // A single invalid byte makes the whole input Windows-1252, so ED A0 80 becomes three separate
    // characters.
    const Case cases[] = {
        {"plain", "plain"},
        {"M\xC3\xBCller", "M\xC3\xBCller"},                                    // already UTF-8
        {"M\xFCller \x80\x93", "M\xC3\xBCller \xE2\x82\xAC\xE2\x80\x9C"},      // ü € “ in Windows-1252
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined in 1252
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // an encoded surrogate is not UTF-8
        {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},              // cut-off sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeLegacyText(c.bytes), c.text) << c.bytes;
        // Whichever branch was taken, the output must be well-formed UTF-8, NUL bytes included.
        EXPECT_TRUE(IsValidUtf8(DecodeLegacyText(c.bytes)));
    }
}

TEST(LegacyText, Utf8GoesBackIntoAnEightBitCodePageOnlyWhereEveryCharacterHasACode) {
    using platform::shell::EightBitCodePage;
    using platform::shell::Utf8ToEightBit;
    constexpr EightBitCodePage w1252 = EightBitCodePage::Windows1252;
    constexpr EightBitCodePage latin1 = EightBitCodePage::Latin1;
    struct Case {
        std::string text;
        EightBitCodePage page;
        std::optional<std::string> bytes;
    };
    // A nullopt expectation means the whole text is refused: one character without a code, or one
    // malformed byte, gives no bytes at all. Windows-1252 puts the euro sign at 0x80 and has no
    // code for U+0080, while Latin-1 maps U+0080 to 0x80 and has nothing above U+00FF.
    const Case cases[] = {
        {"plain", w1252, "plain"},
        {"D\xC3\xA9"
         "bian",
         w1252,
         "D\xE9"
         "bian"},
        {"\xE2\x82\xAC\xE2\x80\x9C", w1252, "\x80\x93"},  // € “
        {"\xC2\x81\xC2\x9D", w1252, "\x81\x9D"},          // the bytes 1252 leaves undefined come back
        {"\xC2\x80", w1252, std::nullopt},                // U+0080 has no code in 1252
        {"\xCE\xA9", w1252, std::nullopt},                // Ω
        {"\xC3", w1252, std::nullopt},                    // not UTF-8
        {"J\xC3\xB6rg", latin1, "J\xF6rg"},
        {"\xC2\x80", latin1, "\x80"},
        {"\xE2\x82\xAC", latin1, std::nullopt},  // € lies above U+00FF
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToEightBit(c.text, c.page), c.bytes) << c.text;
    // Every byte from 1 upward, read as Windows-1252 and encoded back, must give itself; the
    // undefined bytes are included.
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(Utf8ToEightBit(platform::shell::Windows1252ToUtf8(one), w1252), one) << byte;
    }
}

// The expected name depends on the bytes and the flag. Well-formed UTF-8 and an empty file give
// UTF8, other 8-bit text gives MS_1252, and the unicode flag gives UNICODE even for bytes that are
// not UTF-16.
TEST(LegacyText, TheOfficeReadsTextInTheCharacterSetOfItsBytes) {
    struct Case {
        std::string bytes;
        bool unicode;
        const char* charset;
    } cases[] = {
        {"Caf\xC3\xA9", false, "UTF8"},
        {"Caf\xE9 \x80", false, "MS_1252"},
        {"", false, "UTF8"},
        {"Caf\xE9", true, "UNICODE"},
    };
    testsupport::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string path = dir / "text.txt";
        testsupport::WriteFile(path, c.bytes);
        platform::fileio::UniqueFd file;
        struct stat info {};
        // ASSERT ends the test if the file cannot be opened, since the descriptor and info.st_size
        // passed on below would mean nothing.
        ASSERT_EQ(platform::fileio::OpenRegularFile(path, file, &info), 0);
        EXPECT_STREQ(
            platform::shell::OfficeTextCharset(file.Get(), static_cast<std::uintmax_t>(info.st_size), c.unicode),
            c.charset);
    }
}

}  // namespace
