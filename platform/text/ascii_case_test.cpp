#include "platform/text/ascii_case.h"

#include <gtest/gtest.h>

TEST(AsciiCase, OnlyTheLettersAToZChange) {
    struct Case {
        std::string_view in;
        std::string_view lower;
    };
    const Case cases[] = {
        {"", ""},
        {"DOCX", "docx"},
        {"@AZ[`az{", "@az[`az{"},                  // the neighbours of both letter ranges stay
        {"\xC3\x84RGER.TXT", "\xC3\x84rger.txt"},  // UTF-8 for the A with diaeresis is not a letter here
        {"\xC0\xDE\xFF", "\xC0\xDE\xFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::text::AsciiLower(c.in), c.lower) << c.in;
    }
}
