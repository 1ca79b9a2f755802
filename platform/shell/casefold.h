#pragma once
// Case-insensitive comparison of UTF-8 names, as Windows compares file and setting names.
// No call throws.
#include <string>
#include <string_view>

namespace platform::shell {

// The text as case-folded characters (one element per character). Folds every letter that has
// another case, by Unicode's simple case mapping (one character to one character; the Turkish
// dotted capital I and dotless small i stay apart from I and i); other characters stay as they are,
// and bytes that are not valid UTF-8 stay distinct from every character and from each other.
std::u32string FoldCase(std::string_view utf8);

// True when both texts are equal ignoring letter case (as FoldCase folds).
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform::shell
