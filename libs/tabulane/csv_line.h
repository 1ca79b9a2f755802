#pragma once
// What the CSV operations do to one line. A line is what the text-mode reader delivered: usually
// ending in LF, without one when it is the file's last line or a piece of a longer line. A double
// quote switches between outside and inside a quoted part and stays in the text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabulane {

// Removes trailing blanks, tabs, CR, LF, VT and FF.
void trimTrailingWhiteSpace(std::string& s);

// The line steps. Each returns false for an empty line, which then stays as it is.
bool padLineWithQuotes(std::string& line);
// Every oldDelimiter outside quotes becomes newDelimiter.
bool changeDelimiter(std::string& line, char oldDelimiter, char newDelimiter);
bool trimLine(std::string& line);
bool padLineWithSpaces(std::string& line);

// True when the line, without trailing white space, holds only commas and blanks or nothing.
bool isEmptyCSVLine(std::string_view line);

// Turns a final LF or CR into a blank, which then belongs to the last field.
void blankLineEnd(std::string& line);

// The fields of a line, split at the commas outside quotes (none for an empty line).
std::vector<std::string_view> splitFields(std::string_view line);

}  // namespace tabulane
