#pragma once
// The command-line grammar and its runner: one command text becomes one conversion item (or a job
// file to run), a run on the hidden main window, a log file and a result code. The process's own
// arguments and the automation service's DoCommandLine both come here.
//
// Grammar. A "/" starts a switch at the start of the text or after white space; anywhere else it
// belongs to the value (so "/S/home/ann/in/*.docx" gives /S the value "/home/ann/in/*.docx"). The
// first character after the "/" is the switch letter (any case), the rest of the text up to the next
// switch, trimmed of blanks, is its value. Text before the first switch is never read. The command
// line is refused (-3) for an unknown letter, a switch with a value written twice (/V, /R, /G, /P
// and /O may repeat), a value its switch cannot take (a fraction for a number among them), an /I
// that is missing or a folder, and a /J that is there but no file.
//
// Nothing here throws; every failure ends in a result code and, where a run has a log, a log line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line_grammar.h"
#include "jobs/conversion_options.h"

namespace app {

// Texts of the runner and the grammar (English; logged translated except where noted).
inline constexpr const char* kMissingArguments = "Missing required or invalid command line argument(s)";
inline constexpr const char* kInvalidArgumentsEvent =
    "Invalid or missing required command line argument(s)";  // never translated
inline constexpr const char* kConversionSuccessful = "Conversion Successful";
inline constexpr const char* kTimeToComplete = "Time to complete job: ";
// The last line of the log of a run that a signal ended.
inline constexpr const char* kRunInterrupted = "The run was interrupted";
inline constexpr const char* kJobNumber = "Job # ";
inline constexpr const char* kOpenJobMarker = "#OPEN.ZQW";

// The default image-options record a command line starts from (/1 to /9 change its fields).
inline constexpr const char* kDefaultCommandLineImageOptions = "*^0^FALSE^75^100^0^0^0^^^^^^^^^^^^^";

// CountCommandLineTokens and GetCommandLineToken: command_line_grammar.h.

// The input type of a path's extension (doc 9, htm/html 4, rtf 5, pdf 12, docx 13, xml 10, css 11,
// txt/log/dat 6 for a UTF-16 file else 1); FileTypeNotSet for any other.
std::int32_t GetOriginalFileTypeFromExtension(const std::string& path);
// The output type of a path's extension (jpg/jpeg 1 ... wmf 11, pdf 12); FileTypeNotSet for any other.
std::int32_t GetTargetFileTypeFromExtension(const std::string& path);

// The path rule of the switches S, T, L, I, B and J: path tokens expanded and double quotes removed.
// A value naming a folder is made absolute against the current folder. A bare name is looked up in
// the current folder; an input (bInput) that is not there is taken from the program's folder, while
// an output name always stays in the current folder. An empty value gives an empty path.
std::string ResolveCommandLinePath(const std::string& value, bool bInput);

// Parses text into item (a fresh one) and validates it; True when it may run. Empty text, or text
// with the automation switch as one of its words (any case): command-line mode off, False. "/?": the command-line help
// is shown, command-line mode off, False, nothing further read, validated or logged. Otherwise command-line mode is on
// (off again for /J with /O, or a job file named with "#OPEN.ZQW"; /O without /J is ignored), the hidden main window is
// loaded, the switches applied, the log header written to /L and, when validation refuses the item, its message logged.
bool ParseCommandLine(const std::string& text, jobs::clsConversionOptions& item);

// Runs one command text (an empty text takes the process's own arguments, set by SetProcessArguments,
// and writes them back into text) and returns a CommandLineResultCodes value: 1 the window is shown
// (empty text, or /J with /O), 0 success or "/?", -3 refused, -4 the run had failures.
std::int32_t RunCommandLine(std::string& text);

// The process's own arguments as one command text (argv[1..] joined by blanks), and one by one.
void SetProcessArguments(int argc, const char* const* argv);
const std::string& ProcessArguments();
const std::vector<std::string>& ProcessArgumentList();

// The windowed program's part of RunCommandLine: shows the splash and the frame, with jobToOpen
// (when not empty) opened in its job grid. Installed by the program's entry; without one the
// runner says on stderr that there is no window to show.
using ShowMainWindowFunction = void (*)(const std::string& jobToOpen);
void SetShowMainWindow(ShowMainWindowFunction show);

}  // namespace app
