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
// Switch n (2 or more) as the user typed it, "/" and blanks inside included ("/5 0"), for texts that
// name it; "" for token 1 or one beyond the last.
std::string GetCommandLineTokenText(std::int32_t n, std::string_view text);

// The argument the session bus starts the automation service with (its .service file's Exec).
inline constexpr std::string_view kAutomationSwitch = "-Embedding";
// True when argument is exactly the automation switch, in any letter case. A path that merely holds
// "-embed" (/S/home/ann/x-embedded/a.pdf) is an ordinary argument.
bool IsAutomationSwitch(std::string_view argument);
// True when one of the white-space separated words of text is the automation switch.
bool HoldsAutomationSwitch(std::string_view text);

}  // namespace app
