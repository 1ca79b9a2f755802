/*
 * Checks Utf16ToUtf8 on a table of UTF-16 inputs written little-endian, then runs each one again
 * with every byte pair swapped and the second argument false. Both byte orders must give the same
 * UTF-8, including for lone surrogates, an odd trailing byte and empty input.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace {

using platform::text::Utf16ToUtf8;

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
        std::string swapped = c.bytes;
        // Only whole pairs are swapped: the condition leaves an odd trailing byte where it is, so
        // the odd-length case still expects it to be dropped.
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
        EXPECT_EQ(Utf16ToUtf8(swapped, false), c.utf8);
    }
}

}  // namespace
