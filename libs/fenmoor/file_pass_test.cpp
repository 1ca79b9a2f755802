// What one file goes through: matching with the option switches, the line-position and whole-word
// filters, group expansion, NUL bytes, records and the rewrite. Synchronous runs in slot 0.
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>

#include "platform/text/encoding.h"
#include "test_support.h"

namespace fenmoor_test {
namespace {

using testsupport::FolderNames;
using testsupport::ReadFile;
using testsupport::WriteFile;
using FenmoorFilePass = FenmoorTest;

// The six switches a case may set, with the defaults every case starts from: case-sensitive,
// single-line, matches allowed at a line's start and at its end, no word filter, and expressions
// rather than literal text. A case names only the fields it changes, through designated
// initializers.
struct Switches {
    bool caseSensitive = true;
    bool multiLine = false;
    bool beginningOfLine = true;
    bool endOfLine = true;
    bool wholeWordOnly = false;
    bool regularExpressions = true;
};

// Sets all six switches on every call, so a switch that one case turned off is back at its default
// for the next case instead of carrying over into it.
void Apply(const Switches& s) {
    CaseSensitive(s.caseSensitive);
    MultiLine(s.multiLine);
    BeginningOfLine(s.beginningOfLine);
    EndOfLine(s.endOfLine);
    WholeWordOnly(s.wholeWordOnly);
    UseRegularExpressions(s.regularExpressions);
}

// One row of the table: the file's content, the find and replace texts, the switches, the content
// expected after the run, and how many records the run should leave in slot 0.
struct ReplaceCase {
    const char* what;
    std::string text;
    const char* find;
    const char* replace;
    Switches switches;
    std::string expected;
    int32_t records;
};

// "^x" on "xx" gives "yx": after the first replacement, the character before position 1 is the
// written y rather than the text start, so the search is told it is not at a line start. In
// multi-line mode the LF of "xx\nxx" starts a new line, so the second line matches as well. "x*"
// on "abc" matches empty at position 0, the search position itself, which ends the file's search
// with no record. "(?=c)" matches empty at 2, further on, and is replaced once; the next empty
// match, at the new position 2, then stops the search.
TEST_F(FenmoorFilePass, ReplacesOnlyTheMatchesTheSwitchesAndFiltersAccept) {
    // With beginningOfLine off, the first a of "aa" is kept because the character before it is the
    // text start, while the second follows an a and is replaced. With endOfLine off, the b before
    // CR and the b before LF are kept, but the last b is replaced because the end of the text
    // counts as no line break. "aa" becoming "aaaa" shows that the search walks the unchanged
    // original, so inserted text is never matched again.
    const ReplaceCase cases[] = {
        {"every a of aaab", "aaab", "a", "", {}, "b", 3},
        {"case counts by default", "Cat cat", "cat", "dog", {}, "Cat dog", 1},
        {"case-insensitive", "Cat cAT", "cat", "dog", {.caseSensitive = false}, "dog dog", 2},
        {"^ only at the text start", "a\na", "^a", "b", {}, "b\na", 1},
        {"^ at each line start in multi-line mode", "a\na", "^a", "b", {.multiLine = true}, "b\nb", 2},
        {"^ never again mid-line after a replacement", "xx", "^x", "y", {}, "yx", 1},
        {"^ mid-line in multi-line mode", "xx\nxx", "^x", "y", {.multiLine = true}, "yx\nyx", 2},
        {"$ at the end", "ab\nab", "b$", "X", {}, "ab\naX", 1},
        {"line start off: the text start is rejected", "aa", "a", "b", {.beginningOfLine = false}, "ab", 1},
        {"line start off: after LF and CR rejected", "xa\na\ra", "a", "b", {.beginningOfLine = false}, "xb\na\ra", 1},
        {"line end off: before CR or LF rejected", "ab\r\nab\nab", "b", "X", {.endOfLine = false}, "ab\r\nab\naX", 1},
        {"whole word: concat, cat_x, cat-x rejected, cat.x accepted",
         "concat cat_x cat-x cat.x cat",
         "cat",
         "dog",
         {.wholeWordOnly = true},
         "concat cat_x cat-x dog.x dog",
         2},
        {"whole word: digits are word characters",
         "cat1 1cat (cat)",
         "cat",
         "dog",
         {.wholeWordOnly = true},
         "cat1 1cat (dog)",
         1},
        {"empty match at the start ends the search", "abc", "x*", "-", {}, "abc", 0},
        {"^ alone replaces nothing", "abc", "^", "-", {}, "abc", 0},
        {"empty match further on is replaced once", "abc", "(?=c)", "-", {}, "ab-c", 1},
        {"literal find text with special characters",
         "(x)[y] a.b axb",
         "(x)[y]",
         "z",
         {.regularExpressions = false},
         "z a.b axb",
         1},
        {"literal dot is no wildcard", "a.b axb", "a.b", "\\1", {.regularExpressions = false}, "\\1 axb", 1},
        {"replacement is never searched again", "aa", "a", "aa", {}, "aaaa", 2},
        {"bytes above 127 match themselves", "caf\xE9 caf\xE9", "caf\xE9", "cafe", {}, "cafe cafe", 2},
    };
    // Every row reuses one path, written fresh, so each run starts from its own text, and the
    // trace names the row that failed.
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Apply(c.switches);
        const std::string file = dir / "f.txt";
        WriteFile(file, c.text);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.expected);
        EXPECT_EQ(GetSearchCount(0), c.records);
    }
}

// The tokens \1 to \9 are each replaced once, at their first place in the text as expanded so far.
// So "\1\1" yields "a\1", and a group that took no part, or that the expression lacks, adds
// nothing. \0 is never a token. In the sixth row, group 1 is the text "\2" and group 2 is "x":
// step 1 turns "\1" into "\2", then step 2 finds that "\2" and writes "x".
TEST_F(FenmoorFilePass, ExpandsEachGroupAtItsFirstOccurrenceInOrder) {
    struct GroupCase {
        const char* text;
        const char* find;
        const char* replace;
        const char* expected;
    } cases[] = {
        {"a=b", "(\\w+)=(\\w+)", "\\2=\\1", "b=a"},
        {"ab", "(a)b", "\\1\\1", "a\\1"},
        {"b", "(a)?b", "[\\1]", "[]"},       // a group that took no part is empty
        {"ab", "a", "<\\3>", "<>b"},         // so is one the expression does not have
        {"ab", "a", "\\0", "\\0b"},          // only 1 to 9 are groups
        {"\\2x", "(\\\\2)(x)", "\\1", "x"},  // a group's own \2 is expanded by the later step
        {"k1=v1;k2=v2", "(k\\d)=(v\\d)", "\\2:\\1", "v1:k1;v2:k2"},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.find + std::string(" -> ") + c.replace);
        const std::string file = dir / "g.txt";
        WriteFile(file, c.text);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.expected);
    }
    // Literal mode leaves \1 alone.
    UseRegularExpressions(0);
    const std::string file = dir / "g.txt";
    WriteFile(file, "a=b");
    // Expansion runs only when expressions are on and the replacement holds a backslash, so here
    // both characters of "\1" go into the file.
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "=", "\\1"), 0);
    EXPECT_EQ(ReadFile(file), "a\\1b");
}

TEST_F(FenmoorFilePass, RecordsLineAndColumnInTheTextAsItReadsAfterEarlierReplacements) {
    const std::string file = dir / "r.txt";
    WriteFile(file, "one\ntwo\ncat x cat\ncat");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "a\nbig"), 0);
    EXPECT_EQ(Records(0), (std::vector<Record>{{file, "cat", 2, 0}, {file, "cat", 3, 6}, {file, "cat", 5, 0}}));

    // With byte offsets only, line and column both carry the count of characters written before
    // the match. The first cat starts at 8. The second sits at 14 in the original, but "dogs" is
    // one character longer than "cat", so it is recorded at 15.
    ByteOffsetsOnly(1);
    WriteFile(file, "one\ntwo\ncat x cat");
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "cat", "dogs"), 0);
    EXPECT_EQ(Records(0), (std::vector<Record>{{file, "cat", 8, 8}, {file, "cat", 15, 15}}));
}

// NUL bytes of an 8-bit file are taken out before the search and written back after the byte they
// followed. A UTF-16LE file keeps its zero bytes inside its units, and its replacement is encoded
// as UTF-16LE. When a match is replaced by nothing, the NULs after its last byte still follow, so
// "x cat\0\0" becomes "x \0\0". A run of 300 is more than one count byte holds, so it is kept in
// the side map and must come back whole.
TEST_F(FenmoorFilePass, PutsNulBytesBackWhereTheFileHadThem) {
    using namespace std::string_literals;
    struct NulCase {
        const char* what;
        std::string before;
        const char* find;
        const char* replace;
        std::string after;
    } cases[] = {
        {"UTF-16LE with its mark stays UTF-16LE",
         "\xFF\xFE"
         "c\0a\0t\0"s,
         "cat", "mouse",
         "\xFF\xFE"
         "m\0o\0u\0s\0e\0"s},
        {"UTF-16LE without a mark", "a\0 \0c\0a\0t\0"s, "cat", "dog", "a\0 \0d\0o\0g\0"s},
        {"a stray NUL in 8-bit text stays where it was", "cat\0 cat"s, "cat", "dog", "dog\0 dog"s},
        {"NULs right after an 8-bit match are kept", "x cat\0\0"s, "cat", "", "x \0\0"s},
        {"leading NULs", "\0\0\0cat"s, "cat", "dog", "\0\0\0dog"s},
        {"legacy text with a stray NUL meets the texts in Windows-1252", "caf\xE9\0 x"s, "café", "thé", "th\xE9\0 x"s},
        {"a run of 300 NULs is kept whole", "a"s + std::string(300, '\0') + "b cat", "cat", "dog",
         "a"s + std::string(300, '\0') + "b dog"},
    };
    for (const NulCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir / "n.txt";
        WriteFile(file, c.before);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
        EXPECT_EQ(ReadFile(file), c.after);
    }
}

// UTF-16LE bytes of text; a lone surrogate unit stays as it is.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// The search runs over the text read into UTF-8, so a low byte that looks like ASCII in the file
// is never seen as that character. For "\C", each of the 13 ASCII characters is one byte and is
// replaced. A one-byte match at the start of •, …, €, the emoji or the U+FFFD read from the lone
// surrogate ends inside that character, so it is rejected and the next search starts at the
// following character.
TEST_F(FenmoorFilePass, SearchesUtf16TextByWholeCharactersAndLeavesTheRestByteForByte) {
    // Each low byte of these characters is an ASCII character of its own: " in U+2022, & in U+2026,
    // ¬ in U+20AC, = in U+DE3D (the emoji's second half).
    const std::u16string text = u"A • B … C € D 😀 E";
    struct Utf16Case {
        const char* what;
        const char* find;
        const char* replace;
        bool regularExpressions;
        std::u16string after;  // u"" when the file stays as it was
        int32_t records;
    } cases[] = {
        {"the low byte of a bullet is no quote", "\"", "Q", false, u"", 0},
        {"the low byte of an ellipsis is no ampersand", "&", "Q", false, u"", 0},
        {"the low byte of the euro sign is no not sign", "¬", "Q", false, u"", 0},
        {"half a surrogate pair is no equals sign", "=", "Q", false, u"", 0},
        {"a bullet", "•", "*", false, u"A * B … C € D 😀 E", 1},
        {"an ellipsis", "…", "...", false, u"A • B ... C € D 😀 E", 1},
        {"the euro sign, both ways", "€", "EUR — Ω", false, u"A • B … C EUR — Ω D 😀 E", 1},
        {"an emoji, a surrogate pair", "😀", "🙂", false, u"A • B … C € D 🙂 E", 1},
        {"a dot takes a whole surrogate pair", "D . E", "x", true, u"A • B … C € x", 1},
        {"a class of characters beyond ASCII", "[•…€]", "-", true, u"A - B - C - D 😀 E", 3},
        {"a single byte never cuts a character in two", "\\C", "-", true, u"--•---…---€---😀--", 13},
    };
    // Each case runs on a file with the mark and on one without. The lone surrogate reads as
    // U+FFFD, spans two bytes in the file, and is copied back as it was. With the mark, a final
    // odd byte "!" is added, which is written back after the last character when the new file is
    // finished.
    for (const bool mark : {true, false}) {
        // A lone surrogate and an odd last byte are no characters, and stay as they were (without the
        // mark, only an even number of bytes is taken for UTF-16LE).
        const std::string head = mark ? "\xFF\xFE" : "";
        const std::string tail = mark ? "!" : "";
        const std::string before = head + Utf16Le(text + u'\xD800') + tail;
        for (const Utf16Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mark ? " (with the mark)" : " (without the mark)"));
            const std::string file = dir / "u16.txt";
            WriteFile(file, before);
            UseRegularExpressions(c.regularExpressions);
            EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
            EXPECT_EQ(GetSearchCount(0), c.records);
            // A case that gives u"" expects the file untouched; otherwise the expected bytes are
            // built like the input, with the same head, surrogate and tail.
            const std::string after = c.after.empty() ? before : head + Utf16Le(c.after + u'\xD800') + tail;
            EXPECT_EQ(ReadFile(file), after);
        }
    }
}

TEST_F(FenmoorFilePass, RecordsUtf16MatchesAsUtf8CountingCharacters) {
    const std::string file = dir / "u16.txt";
    WriteFile(file, "\xFF\xFE" + Utf16Le(u"€ 😀 x\n• x"));
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "[😀•]", "y"), 0);
    EXPECT_EQ(Records(0), (std::vector<Record>{{file, "😀", 0, 2}, {file, "•", 1, 0}}));
}

// Case is ignored on the decoded text, so ö and Ö match whether the file holds them as UTF-8, as
// one Windows-1252 byte or as a UTF-16LE unit. "Jürgen" is written back in the file's own
// encoding, with one byte for ü in the Windows-1252 rows. Each case runs once as literal text and
// once as an expression.
TEST_F(FenmoorFilePass, IgnoresTheCaseOfEveryLetterOfTheFilesEncoding) {
    struct FoldCase {
        const char* what;
        std::string before;
        const char* find;
        std::string after;
    } cases[] = {
        {"UTF-8", "Hallo Jörg!", "JÖRG", "Hallo Jürgen!"},
        {"UTF-8 beyond Latin", "Ωmega ωMEGA", "ΩMEGA", "Jürgen Jürgen"},
        {"Windows-1252", "Hallo J\xF6rg!", "JÖRG", "Hallo J\xFCrgen!"},
        {"Windows-1252, the find text in it", "Hallo J\xF6rg \x9C!", "J\xD6RG \x8C", "Hallo J\xFCrgen!"},
        {"UTF-16LE", "\xFF\xFE" + Utf16Le(u"Hallo Jörg!"), "JÖRG", "\xFF\xFE" + Utf16Le(u"Hallo Jürgen!")},
    };
    for (const bool regularExpressions : {false, true}) {
        for (const FoldCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (regularExpressions ? " (expression)" : " (literal)"));
            const std::string file = dir / "fold.txt";
            WriteFile(file, c.before);
            CaseSensitive(0);
            UseRegularExpressions(regularExpressions);
            EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "Jürgen"), 0);
            EXPECT_EQ(ReadFile(file), c.after);
        }
    }
}

// The encodings a text file may be in, and its bytes in each; nothing where the encoding lacks a
// character of the text.
enum class FileEncoding { Utf8, Utf8WithMark, Windows1252, Utf16Le, Utf16LeWithoutMark };

// Gives the file's bytes, in the chosen encoding, for a UTF-8 text. Only the Windows-1252
// conversion can come back empty, and the loop below skips such a case. The UTF-16LE forms call
// value() on their conversion.
std::optional<std::string> Encode(FileEncoding encoding, const std::string& utf8) {
    switch (encoding) {
        case FileEncoding::Utf8: return utf8;
        case FileEncoding::Utf8WithMark: return "\xEF\xBB\xBF" + utf8;
        case FileEncoding::Windows1252: return platform::text::Utf8ToWindows1252(utf8);
        case FileEncoding::Utf16Le: return "\xFF\xFE" + platform::text::Utf8ToUtf16Le(utf8).value();
        case FileEncoding::Utf16LeWithoutMark: return platform::text::Utf8ToUtf16Le(utf8).value();
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}

// Names an encoding in the trace of a failing case.
const char* Name(FileEncoding encoding) {
    switch (encoding) {
        case FileEncoding::Utf8: return "UTF-8";
        case FileEncoding::Utf8WithMark: return "UTF-8 with its mark";
        case FileEncoding::Windows1252: return "Windows-1252";
        case FileEncoding::Utf16Le: return "UTF-16LE";
        case FileEncoding::Utf16LeWithoutMark: return "UTF-16LE without its mark";
    }
    return "";
}

// Each case runs in all five encodings and must give the same new text, re-encoded, and the same
// line and column list, because columns count characters and a mark is no part of the text.
TEST_F(FenmoorFilePass, TheSameTextIsSearchedTheSameInEveryEncoding) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string text;  // UTF-8
        const char* find;
        const char* replace;
        Switches switches;
        std::string expected;  // UTF-8; the file stays as it was when equal to text
        // The (line, column) of each record, in order; empty where every match is rejected. In
        // "aé" with \C, the a is replaced and recorded at (0,0), while each single byte of é would
        // cut it in two. In "éa" with "(.)a", the dot takes all of é, and only the first \1
        // expands.
        std::vector<std::pair<int32_t, int32_t>> loci;
    } cases[] = {
        {"whole word: é is a letter, not a boundary",
         "café caf",
         "caf",
         "X",
         {.wholeWordOnly = true},
         "café X",
         {{0, 5}}},
        {"whole word: été inside réété", "réété été", "été", "X", {.wholeWordOnly = true}, "réété X", {{0, 6}}},
        {"whole word: a letter beyond Latin-1 after the match",
         "catŒ cat",
         "cat",
         "X",
         {.wholeWordOnly = true},
         "catŒ X",
         {{0, 5}}},
        {"a group holding half a character is no match", "é", "(\\C)\\C", "\\1", {}, "é", {}},
        {"a group holding one byte of a character beyond U+FFFF",
         std::string(40, 'a') + "😀",
         "(.*\\C)\\C\\C\\C",
         "\\1",
         {},
         std::string(40, 'a') + "😀",
         {}},
        {"a whole match of half a character is no match either", "aé", "\\C", "-", {}, "-é", {{0, 0}}},
        {"a group of whole characters is kept whole", "éa", "(.)a", "\\1\\1", {}, "é\\1", {{0, 0}}},
        {"the Kelvin sign finds k in a text of ASCII alone",
         "kilo",
         "\xE2\x84\xAA",
         "K",
         {.caseSensitive = false},
         "Kilo",
         {{0, 0}}},
        {"a NUL byte leaves every letter's case ignored",
         "Jörg\0 Hallo"s,
         "JÖRG",
         "Jürgen",
         {.caseSensitive = false},
         "Jürgen\0 Hallo"s,
         {{0, 0}}},
        {"^ matches the first line right after a mark", "x\nx", "^x", "y", {}, "y\nx", {{0, 0}}},
        {"no match at a line start: the first line starts after a mark",
         "xa\nxb",
         "x",
         "-",
         {.beginningOfLine = false},
         "xa\nxb",
         {}},
        {"columns count characters", "é€ x\n€x", "x", "y", {}, "é€ y\n€y", {{0, 3}, {1, 1}}},
        {"\\w takes in the letters of every script",
         "Rapport für Jörg Müller",
         "(\\w+) (\\w+)",
         "\\2 \\1",
         {},
         "für Rapport Müller Jörg",
         {{0, 0}, {0, 12}}},
        {"\\b sees no boundary before a letter beyond ASCII",
         "Rapport für Jörg Müller",
         "\\bJ\\w+",
         "X",
         {},
         "Rapport für X Müller",
         {{0, 12}}},
        {"\\b sees the boundary after a letter beyond ASCII",
         "café au lait",
         "caf.\\b",
         "X",
         {},
         "X au lait",
         {{0, 0}}},
        {"\\b bounds a Hindi word, its vowel signs inside it",
         "नमस्ते दुनिया (Hindi: hello, world)",
         "\\bनमस्ते\\b",
         "X",
         {},
         "X दुनिया (Hindi: hello, world)",
         {{0, 0}}},
        {"\\w takes in the vowel signs of Hindi",
         "नमस्ते दुनिया (Hindi: hello, world)",
         "(\\w+) (\\w+)",
         "\\2 \\1",
         {},
         "दुनिया नमस्ते (Hindi: hello, world)",
         {{0, 0}}},
        {"\\b sees no boundary between e and its accent written apart",
         "cafe\u0301 au lait",
         "\\bcafe\\b",
         "TEA",
         {},
         "cafe\u0301 au lait",
         {}},
        {"\\B sees none either", "cafe\u0301 au lait", "e\\B", "E", {}, "cafE\u0301 au lait", {{0, 3}}},
        {"\\w in a class takes in an accent written apart",
         "cafe\u0301, x",
         "[\\w]+",
         "W",
         {},
         "W, W",
         {{0, 0}, {0, 3}}},
        {"\\W in a class takes no accent", "cafe\u0301, x", "[\\W]+", "-", {}, "cafe\u0301-x", {{0, 5}}},
        {"[^\\W] is \\w", "cafe\u0301, x", "[^\\W,]+", "W", {}, "W, W", {{0, 0}, {0, 3}}},
        {"an escaped backslash before w is a backslash and a w", "a\\w b", "\\\\w", "X", {}, "aX b", {{0, 1}}},
        {"\\s takes in the no-break space", "a\u00A0b", "a\\sb", "X", {}, "X", {{0, 0}}},
        {"\\d takes in the digits of every script", "x \u0663\u0664 y", "\\d+", "N", {}, "x N y", {{0, 2}}},
    };
    const FileEncoding encodings[] = {FileEncoding::Utf8, FileEncoding::Utf8WithMark, FileEncoding::Windows1252,
                                      FileEncoding::Utf16Le, FileEncoding::Utf16LeWithoutMark};
    for (const FileEncoding encoding : encodings) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " (" + Name(encoding) + ")");
            const std::optional<std::string> before = Encode(encoding, c.text);
            if (!before) continue;  // an emoji has no code in Windows-1252
            const std::string file = dir / "e.txt";
            WriteFile(file, *before);
            Apply(c.switches);
            EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, c.replace), 0);
            // Comparing with the encoded expected text checks that the replacement went back in
            // the file's encoding, with its mark.
            EXPECT_EQ(ReadFile(file), Encode(encoding, c.expected));
            std::vector<std::pair<int32_t, int32_t>> loci;
            // Only the line and column of each record are compared.
            for (const Record& r : Records(0)) loci.emplace_back(r.line, r.column);
            EXPECT_EQ(loci, c.loci);
        }
    }
}

// The length is measured before any copy is made. 99 euro bytes and one x measure 298, above 297,
// so the text is refused, the run returns INPUT_FILE_ERROR and nothing is written. 98 euro bytes
// and "xx" measure 296, so both x are replaced.
TEST_F(FenmoorFilePass, ATextTooLongToSearchOnceReadIntoUtf8IsRefusedAndLeftAsItWas) {
    // Each 0x80 byte of Windows-1252 text (the euro sign) takes three bytes in UTF-8: 100 bytes on disk
    // are 298 to search.
    testsupport::ScopedEnv limit("FENMOOR_TEXT_LIMIT", std::string("297"));
    const std::string file = dir / "long.txt";
    const std::string before = std::string(99, '\x80') + "x";
    WriteFile(file, before);
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "x", "y"), INPUT_FILE_ERROR);
    EXPECT_EQ(ReadFile(file), before);
    // One byte less fits.
    const std::string shorter = std::string(98, '\x80') + "xx";
    WriteFile(file, shorter);
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "x", "y"), 0);
    EXPECT_EQ(ReadFile(file), std::string(98, '\x80') + "yy");
}

// The euro sign and the dash both have codes in Windows-1252, so the file stays in it, and the
// undefined byte, lying between replacements, is copied as it was. Ω has no code there. Replace
// refuses before the temporary file is made, the pass returns 16, and the file keeps its bytes
// even though café matched.
TEST_F(FenmoorFilePass, AWindows1252FileKeepsItsBytesAndRefusesACharacterItCannotHold) {
    const std::string file = dir / "cp.txt";
    // 0x81 is undefined in Windows-1252 and stays what it was.
    const std::string before = "caf\xE9 \x80 \x81 caf\xE9";
    WriteFile(file, before);
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "€", "—"), 0);
    EXPECT_EQ(ReadFile(file), "caf\xE9 \x97 \x81 caf\xE9");
    WriteFile(file, before);
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "café", "Ω"), 16);
    EXPECT_EQ(ReadFile(file), before);
}

// Whole words only stays on throughout. "zzz" finds nothing, and "ca" occurs only inside words, so
// no replacement is made, the new file is never finished, and the modification time set in the
// past stays. The rest replaces the whole word cat through a symbolic link and checks that the
// target changed, the link is still a link, mode 0640 survived and the folder holds only the two
// names.
TEST_F(FenmoorFilePass, LeavesAFileWithoutReplacementsUntouchedAndNoTemporaryFileBehind) {
    const std::string file = dir / "t.txt";
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    struct {
        const char* what;
        const char* find;
    } cases[] = {{"no match", "zzz"}, {"every match rejected", "ca"}};
    WholeWordOnly(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, "concat cat\n");
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "x"), 0);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mtim.tv_sec, past[1].tv_sec);
        EXPECT_EQ(GetSearchCount(0), 0);
    }
    // A rewrite keeps the permissions, leaves nothing beside the file, and rewrites a linked file in
    // place of the link.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const std::string link = dir / "link.txt";
    std::filesystem::create_symlink(file, link);
    EXPECT_EQ(SearchAndReplaceRegEx(link.c_str(), "cat", "dog"), 0);
    EXPECT_EQ(ReadFile(file), "concat dog\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"link.txt", "t.txt"}));
}

// Each expression that fails to compile returns the wrapper's code, that code is kept as slot 0's
// error, and the file keeps its content. A missing file fails at the open inside the read, before
// any search.
TEST_F(FenmoorFilePass, ReturnsTheWrapperErrorsAndKeepsTheFile) {
    const std::string file = dir / "e.txt";
    WriteFile(file, "abc (x)");
    struct {
        const char* find;
        int32_t result;
    } compileErrors[] = {{"(", 11}, {"[a", 6}, {"a{2,1}", 2}, {"a\\", 9}, {"*", 4}};
    for (const auto& c : compileErrors) {
        SCOPED_TRACE(c.find);
        EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), c.find, "y"), c.result);
        EXPECT_EQ(Error(0), c.result);
    }
    EXPECT_EQ(ReadFile(file), "abc (x)");
    EXPECT_EQ(SearchAndReplaceRegEx((dir / "missing.txt").c_str(), "a", "b"), INPUT_FILE_ERROR);
}

// The z at position 0 matches and is replaced first. The next search, from position 1, tries
// (a+)+$ on forty a's followed by a b, reaches the match limit and returns 14. That ends the loop,
// but since one replacement was made the new content is still finished, so the file holds Z and
// there is one record.
TEST_F(FenmoorFilePass, AHostileExpressionStopsWithAnErrorAndKeepsEarlierReplacements) {
    const std::string file = dir / "h.txt";
    const std::string runaway = std::string(40, 'a') + "b";
    WriteFile(file, "z " + runaway);
    // Catastrophic backtracking hits the match limit instead of running for hours.
    EXPECT_EQ(SearchAndReplaceRegEx(file.c_str(), "(a+)+$|z", "Z"), 14);
    EXPECT_EQ(ReadFile(file), "Z " + runaway);
    EXPECT_EQ(GetSearchCount(0), 1);
}

TEST_F(FenmoorFilePass, HandlesEmptyBinaryAndLongLineFiles) {
    // "a*" matches empty at position 0, the search position, so nothing is replaced and no new
    // file is written.
    const std::string empty = dir / "empty.txt";
    WriteFile(empty, "");
    EXPECT_EQ(SearchAndReplaceRegEx(empty.c_str(), "a*", "b"), 0);
    EXPECT_EQ(ReadFile(empty), "");

    // Because 7919 is odd, the steps run through all 256 byte values, NUL included, so the NUL
    // handling and undecodable bytes are both exercised.
    std::string binary;
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
    const std::string bin = dir / "b.bin";
    WriteFile(bin, binary);
    // Every "A" becomes the four characters \x41; every other byte, NULs included, stays.
    EXPECT_EQ(SearchAndReplaceRegEx(bin.c_str(), "\\x41", "\\x41"), 0);
    ASSERT_GT(GetSearchCount(0), 0);
    EXPECT_EQ(ReadFile(bin).size(), binary.size() + 3 * static_cast<std::size_t>(GetSearchCount(0)));

    const std::string longLine = dir / "long.txt";
    std::string line;
    for (int i = 0; i < 20000; ++i) line += "cat ";
    WriteFile(longLine, line + "\nend");
    EXPECT_EQ(SearchAndReplaceRegEx(longLine.c_str(), "cat", "dog"), 0);
    std::string expected;
    for (int i = 0; i < 20000; ++i) expected += "dog ";
    EXPECT_EQ(ReadFile(longLine), expected + "\nend");
    ASSERT_EQ(GetSearchCount(0), 20000);
    int32_t lineNo = -1;
    int32_t column = -1;
    EXPECT_EQ(GetRecordLocus(0, 19999, &lineNo, &column), 0);
    EXPECT_EQ(lineNo, 0);
    EXPECT_EQ(column, 79996);
}

// Runs a synchronous replace as the user nobody, where permission bits hold; returns the run's
// result. The results (-22..16) travel in the exit status shifted into the probe's range 0-125.
int32_t ReplaceAsNobody(const std::string& path) {
    // A result from -22 to 16 leaves as 42 to 80 and is shifted back after the child exits.
    constexpr int kShift = 64;
    const int status = testsupport::RunAsNobody([&] {
        RunOnSeparateThread(0);
        return SearchAndReplaceRegEx(path.c_str(), "cat", "dog") + kShift;
    });
    return status - kShift;
}

TEST_F(FenmoorFilePass, AFileThatCannotBeReadOrReplacedStaysAsItWas) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to drop to the user nobody";
    dir.OpenToNobody();
    const std::string unreadable = dir / "secret.txt";
    WriteFile(unreadable, "cat");
    ASSERT_EQ(chmod(unreadable.c_str(), 0000), 0);
    // The file has mode 0000, so the open inside the read fails for nobody.
    EXPECT_EQ(ReplaceAsNobody(unreadable), INPUT_FILE_ERROR);

    // Readable and writable, but its folder is not: no temporary file can go beside it.
    const std::string fixed = dir / "fixed.txt";
    WriteFile(fixed, "cat");
    ASSERT_EQ(chmod(fixed.c_str(), 0666), 0);
    // This file can be read and a match is found, but its new content cannot be put beside it. The
    // run reports FILE_RENAME_ERROR, the file keeps "cat", and the folder holds only the two
    // original names.
    EXPECT_EQ(ReplaceAsNobody(fixed), FILE_RENAME_ERROR);
    EXPECT_EQ(ReadFile(fixed), "cat");
    EXPECT_EQ(FolderNames(dir.path()), (std::vector<std::string>{"fixed.txt", "secret.txt"}));
}

}  // namespace
}  // namespace fenmoor_test
