/*
 * Runs each trim over the same inputs, so a table row shows side by side which characters each
 * blank set removes and which, line feeds and NUL bytes, none of them does.
 */
#include "platform/text/trim.h"

#include <gtest/gtest.h>

namespace text = platform::text;

TEST(Trim, EachCallRemovesItsOwnBlanksAndNothingElse) {
    struct Case {
        std::string_view in;
        std::string_view spaces;
        std::string_view spacesAndTabs;
        std::string_view lineBlanks;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"   ", "", "", ""},
        {"  a b  ", "a b", "a b", "a b"},
        {"\t a \t", "\t a \t", "a", "a"},
        {" \r\v\fx\f\v\r ", "\r\v\fx\f\v\r", "\r\v\fx\f\v\r", "x"},
        // A line feed ends a line; it is never a blank within one.
        {" \nx\n ", "\nx\n", "\nx\n", "\nx\n"},
        {std::string_view(" \0x\0 ", 5), std::string_view("\0x\0", 3), std::string_view("\0x\0", 3),
         std::string_view("\0x\0", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::TrimSpaces(c.in), c.spaces) << c.in;
        EXPECT_EQ(text::TrimSpacesAndTabs(c.in), c.spacesAndTabs) << c.in;
        EXPECT_EQ(text::TrimLineBlanks(c.in), c.lineBlanks) << c.in;
    }
    // The one-sided calls leave the blanks at the other end untouched.
    EXPECT_EQ(text::TrimTrailingSpaces("  a  "), "  a");
    EXPECT_EQ(text::TrimLeadingLineBlanks("\t a \t"), "a \t");
}
