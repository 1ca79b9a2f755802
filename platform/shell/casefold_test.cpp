#include "platform/shell/casefold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EqualsNoCase, FoldsLettersButKeepsOtherCharactersAndBadBytesApart) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"frmMain", "FRMMAIN", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true},  // Ärger / äRGER
        {"\xC5\xBF", "S", true},                 // long s
        {"\xC4\xBF", "\xC5\x80", true},          // Ŀ / ŀ (odd capital in Latin Extended-A)
        {"\xC5\xB8", "\xC3\xBF", true},          // Ÿ / ÿ
        {"\xD0\x96", "\xD0\xB6", true},          // Cyrillic Zhe
        {"\xC3\x97", "\xC3\xB7", false},         // multiplication and division signs are no pair
        {"\xD4\xB1", "\xD5\xA1", true},          // Armenian Ayb, beyond Latin, Greek and Cyrillic
        {"\xE1\x82\xA0", "\xE2\xB4\x80", true},  // Georgian An
        {"\xE2\x84\xAA", "k", true},             // the Kelvin sign
        {"\xCF\x82", "\xCE\xA3", true},          // final sigma and capital sigma
        {"\xC4\xB0", "i", false},                // Turkish dotted capital I
        {"\xC4\xB1", "I", false},                // Turkish dotless small i
        {"\xC0", "\xE0", false},                 // stray bytes compare as bytes, never folded
        {"\xC1\x81", "A", false},                // overlong encoding is not a letter
        {"ab", "abc", false},
        {"", "", true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::shell::EqualsNoCase(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

}  // namespace
