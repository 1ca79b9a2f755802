#pragma once
// The file operations of the special processes: append one file to another, copy a file without
// its empty lines, search and replace; and the decoder of character codes in find and replacement
// texts.
//
// Plain text files go to the text-file libraries (Tabulane, and Fenmoor through the session's
// clsFenmoor); every other type is loaded into the session's hidden word-processing controls,
// changed there and saved in the output type. Each operation works on one item's sOriginalFile and
// sTargetFile and returns a result code (0 success; -2 the output could not be made, loaded or
// saved; -3 the input could not be loaded; -6 input and output are the same file; or a library's
// code); PerformSpecializedItem turns the codes into texts. Progress goes to status panel 6 and
// the document loops let pending window events run, but an operation always runs to its end.
// One thread (the session host's); nothing here throws.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "jobs/conversion_options.h"

namespace engine {

// Appends the input to the end of the output (created when missing). Type 1 through Tabulane's
// ConcatenateTwoTextFilesEx with the session's two check boxes; UTF-16 text (type 6) into UTF-16
// text as text, the output keeping its own line ends (or taking the input's when it has none yet);
// other types through the controls:
// with "Add the file name and path at top of each file appended" the input's path heads its text
// and the output's path heads the output (once); with "Add a Page Break" a page break precedes the
// input unless the output is empty. 0, -2, -3, -6 or Tabulane's code.
std::int32_t AppendDocument(EngineSession& session, jobs::clsConversionOptions& item);

// Copies the input to the output without its empty lines (lines of nothing but blanks, tabs and
// line-end characters); the kept lines keep their formatting. Type 1 through Tabulane's
// DeleteEmptyLinesFromTextFile; UTF-16 text (type 6) into UTF-16 text as text, with the input's
// line ends; other types through the controls. 0, -2, -3 or Tabulane's code.
std::int32_t RemoveEmptyLines(EngineSession& session, jobs::clsConversionOptions& item);

// Search and replace: types 1, 2 and 6 through SearchAndReplaceTextFile, with item.sErr the
// result's text from clsFenmoor ("" for 0); other types through SearchAndReplaceDocument, with
// item.sErr the special-process text of the result. Returns the result.
std::int32_t SearchAndReplaceItem(EngineSession& session, jobs::clsConversionOptions& item);

// Sets the session's clsFenmoor from the item's options (byte offsets exactly when no report is
// asked for), decodes the find and replacement texts and runs the search over a copy of the input
// that takes the output's place only when the run succeeded. With bFenmGenerateReportWhenDone and a result of 0 the
// report goes to the setting sFenmReportFileName (a report that cannot be written is not reported). The class's result:
// 0, -1, 1 to 16, or the library's code.
std::int32_t SearchAndReplaceTextFile(EngineSession& session, jobs::clsConversionOptions& item);

// Replaces every occurrence of the decoded find text by the decoded replacement in a document,
// literally (exact case, or ignoring case when item.bCaseSensitive is off), and saves the result
// as the output. 0 without writing anything when the document's text or the find text is empty
// (for an empty text the session's sSpecialProcessNote says so: the input's path, ": " and
// kNothingToSearch translated); -3 the input could not be loaded; -2 the output could not be saved.
inline constexpr const char* kNothingToSearch = "nothing to search: the output was not written";
std::int32_t SearchAndReplaceDocument(EngineSession& session, jobs::clsConversionOptions& item);

// "©" + a decimal number from 1 to 255 + "©" stands for the character of that Windows-1252 code
// (so "a©13©b" is a, a carriage return, b; "x©169©y" is x©y). A text whose "©" signs do not pair
// up, or holding a code that is not such a number, comes back as it is.
std::string DecodeCharacterCodes(const std::string& text);

}  // namespace engine
