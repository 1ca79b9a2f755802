/*
 * Tests for the string helpers. StripNulls, RemoveQuotes, StartsWithText and
 * EscapeControlCharacters run from tables of inputs and expected outputs. ExpandDateTimeTokens
 * depends on the clock, so it is checked by the shape of its output, by the agreement between
 * tokens within one call and by bracketing between two clock readings.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <string>

#include "foundation/utilities.h"

namespace foundation {
namespace {

using namespace std::string_literals;

// Inputs written with the s suffix keep their embedded NULs; a plain literal would end at the
// first one and test nothing.
TEST(StripNulls, CutsAtTheFirstNul) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"ab\0cd"s, "ab"}, {"abc", "abc"}, {"\0abc"s, ""}, {"", ""}, {"a\0\0"s, "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(StripNulls(c.in), c.out) << c.in;
}

TEST(RemoveQuotes, RemovesEveryDoubleQuote) {
    // All three double quotes go, including the doubled one at the end, while backslashes and the
    // blank inside the path stay.
    EXPECT_EQ(RemoveQuotes("\"C:\\a b\\c\"\""), "C:\\a b\\c");
    EXPECT_EQ(RemoveQuotes("'single' stays"), "'single' stays");
}

TEST(StartsWithText, IgnoresLetterCase) {
    struct Case {
        const char* text;
        const char* prefix;
        bool starts;
    };
    // The "Ärger" case needs folding beyond ASCII. An empty prefix starts any text, even an empty
    // one, and a prefix longer than the text is false.
    const Case cases[] = {
        {"Hello world", "hELLO", true}, {"he", "hello", false}, {"anything", "", true}, {"", "", true},
        {"Ärger", "äR", true},          {"abc", "abd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(StartsWithText(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
}

// The expanded fields of "[Y][M][D]|[YMD]|[MDY]|[H][I][S]|[HIS]" in order.
struct Expanded {
    std::string y, m, d, ymd, mdy, h, i, s, his;
};

TEST(ExpandDateTimeTokens, AllTokensNameOneInstant) {
    // The expansion happens between two clock readings, so the instant it shows must fall between
    // them, to the second.
    const std::time_t before = std::time(nullptr);
    const std::string text = ExpandDateTimeTokens("[Y][M][D]|[YMD]|[MDY]|[H][I][S]|[HIS]");
    const std::time_t after = std::time(nullptr);
    // Nine digit groups in the order of Expanded's fields: year, month, day, [YMD], [MDY], hour,
    // minute, second, [HIS].
    const std::regex shape(R"((\d{4})(\d\d)(\d\d)\|(\d{8})\|(\d{8})\|(\d\d)(\d\d)(\d\d)\|(\d{6}))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, shape)) << text;
    const Expanded e{m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9]};
    // Each combined token must equal its parts put together, which holds only when every token
    // took the same clock reading.
    EXPECT_EQ(e.ymd, e.y + e.m + e.d);
    EXPECT_EQ(e.mdy, e.m + e.d + e.y);
    EXPECT_EQ(e.his, e.h + e.i + e.s);

    std::tm shown{};
    shown.tm_year = std::stoi(e.y) - 1900;
    shown.tm_mon = std::stoi(e.m) - 1;
    shown.tm_mday = std::stoi(e.d);
    shown.tm_hour = std::stoi(e.h);
    shown.tm_min = std::stoi(e.i);
    shown.tm_sec = std::stoi(e.s);
    // -1 lets mktime decide whether daylight saving applies, because the shown digits carry no
    // such flag.
    shown.tm_isdst = -1;
    const std::time_t instant = std::mktime(&shown);
    // time() and the shown fields both count whole seconds, so the shown instant lies within
    // [before, after] when the function read the clock once inside that window.
    EXPECT_GE(instant, before);
    EXPECT_LE(instant, after);
}

TEST(ExpandDateTimeTokens, LogNameWithDateAndTime) {
    EXPECT_TRUE(std::regex_match(ExpandDateTimeTokens("run_[YMD]_[HIS].log"), std::regex(R"(run_\d{8}_\d{6}\.log)")));
}

TEST(ExpandDateTimeTokens, AnyLetterCaseAndEveryOccurrence) {
    const std::string text = ExpandDateTimeTokens("[y]-[Y]-[ymd]-[His]");
    // The backreference \1 requires "[y]" and "[Y]" to give the same year, which shows both lower
    // case and repeated tokens are expanded.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"((\d{4})-\1-\d{8}-\d{6})"))) << text;
}

TEST(ExpandDateTimeTokens, TextWithoutTokensIsUnchanged) {
    EXPECT_EQ(ExpandDateTimeTokens(""), "");
    // "[X]" is no token, a bare "Y" has no brackets and "[YM]" is not listed, so nothing changes;
    // empty text stays empty.
    EXPECT_EQ(ExpandDateTimeTokens("/var/log/[X]_Y_[YM].log"), "/var/log/[X]_Y_[YM].log");
}

TEST(EscapeControlCharacters, NamesCannotBreakLinesOrSteerATerminal) {
    struct Case {
        std::string text;
        std::string all;
    };
    // Each case pairs a name with its expected display: line breaks and TAB escaped, ESC, NUL, DEL
    // and C1 controls given as hex, well-formed non-ASCII kept, invalid bytes given by value and
    // backslashes doubled.
    const Case cases[] = {
        {"plain/name äöü €.docx", "plain/name äöü €.docx"},
        {"x\nevil::0:0:::\n.docx", "x\\nevil::0:0:::\\n.docx"},
        {"a\r\nConversion Successful\r\n", "a\\r\\nConversion Successful\\r\\n"},
        {"tab\there", "tab\\there"},
        {"\x1b[2Jred", "\\x1b[2Jred"},
        {"nul\0end"s, "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        // U+009B, a terminal's one-character escape sequence starter, and U+00A0 next to it.
        {"csi\xc2\x9b"
         "31m\xc2\xa0",
         "csi\\xc2\\x9b31m\xc2\xa0"},
        // Bytes that are not UTF-8 are shown by value; "\" is doubled, so the two characters "\r"
        // never read like the CR of the name beside them.
        {"cut\xc2", "cut\\xc2"},
        {"latin\xe9.pdf \xc3\xa9", "latin\\xe9.pdf \xc3\xa9"},
        {"overlong\xc0\xaf", "overlong\\xc0\\xaf"},
        {"back\\slash", "back\\\\slash"},
        {"a\\r\\nb", "a\\\\r\\\\nb"},
        {"a\r\nb", "a\\r\\nb"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Streaming the expected text names the failing case in the report.
        EXPECT_EQ(EscapeControlCharacters(c.text), c.all) << c.all;
    }
}

}  // namespace
}  // namespace foundation
