#pragma once
// The tokenizer of the command-line grammar (see command_line.h): pure functions over the text,
// with nothing of the runner, so that they build and can be checked on their own.
//
// A "/" starts a switch at the start of the text or after white space (blank, tab, CR, LF, VT, FF);
// anywhere else it belongs to the value. Token 1 is the text before the first switch.
#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The number of tokens of text: 1 plus the number of places where a switch starts.
std::int32_t CountCommandLineTokens(std::string_view text);
// The value of token n (1 is the text before the first switch) with its letter in letter; an empty
// token, or one beyond the last, gives an empty letter and value.
std::string GetCommandLineToken(std::int32_t n, std::string_view text, std::string& letter);

}  // namespace app
