#include "app/command_line.h"
#include "platform/text/trim.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "app/main_window_state.h"
#include "app/program_state.h"
#include "engine/engine_host.h"
#include "engine/run_loop.h"
#include "foundation/folders.h"
#include "foundation/help_file.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "jobs/cell_numbers.h"
#include "jobs/file_type_codes.h"
#include "jobs/image_options.h"
#include "jobs/job_commands.h"
#include "jobs/job_files.h"
#include "jobs/type_catalogues.h"
#include "jobs/validation.h"
#include "libs/tabulane/tabulane.h"
#include "platform/protect/protect.h"
#include "platform/shell/shell.h"
#include "platform/text/ascii_case.h"
#include "platform/fileio/trust.h"

namespace app {
namespace {

constexpr std::size_t kImageOptionFields = 20;

std::string processArguments;
std::vector<std::string> processArgumentList;
ShowMainWindowFunction showMainWindow = nullptr;
// What refused the last command line ParseCommandLine read, for the runner to hand on; "" when it
// was not refused or nothing named the reason.
std::string parseRefusal;

// Passwords given by /Z and /W stay for the rest of the process, also across a re-read of the
// settings (/I), and never reach a file.
std::optional<std::string> inputPassword;
std::optional<std::string> pdfUserPassword;

std::string Trim(std::string_view text) { return std::string(platform::text::TrimWhiteSpace(text)); }

std::string Translate(const std::string& text) { return foundation::Translate(text); }

// The number rule: a whole number, or a decimal one rounded, in the range of a 32-bit integer;
// none for anything else.
std::optional<std::int32_t> ReadNumber(const std::string& value) {
    const std::string text = Trim(value);
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    double number = 0;
    try {
        number = std::stod(text, &used);
    } catch (...) {
        return std::nullopt;
    }
    if (used != text.size() || !std::isfinite(number)) return std::nullopt;
    number = std::nearbyint(number);
    if (number < -2147483648.0 || number > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(number);
}

void ApplyNumber(const std::string& value, std::int32_t& field) {
    if (const std::optional<std::int32_t> number = ReadNumber(value)) field = *number;
}

// The input types a command line may name: those the item editor offers.
std::vector<std::int32_t> InputTypes() {
    std::vector<std::int32_t> types;
    for (const jobs::CatalogueEntry& entry : jobs::CatalogueEntries(jobs::CatalogueList::InputFileType)) {
        if (entry.lItemData) types.push_back(*entry.lItemData);
    }
    return types;
}

std::string InputTypesText() {
    std::string text;
    for (const std::int32_t type : InputTypes()) text += (text.empty() ? "" : ", ") + std::to_string(type);
    return text;
}

// What a switch's value must be when it cannot be used as given, else "". Such a value would
// otherwise leave its default in place, or convert nothing, and the run would still succeed.
std::string SwitchValueProblem(char letter, const std::string& value) {
    // A fraction is refused, not rounded: "/5150.5" would run at 150 dpi, which nobody typed.
    const std::optional<double> number = jobs::ReadCellNumber(value);
    const std::optional<std::int32_t> whole = number ? jobs::WholeLong(*number) : std::nullopt;
    const auto within = [&](std::int32_t low, std::int32_t high) { return whole && *whole >= low && *whole <= high; };
    const bool fraction = number && !whole;
    constexpr std::int32_t kMost = 2147483647;
    switch (letter) {
        case 'F': {
            const std::optional<std::int32_t> type = ReadNumber(value);
            const std::vector<std::int32_t> types = InputTypes();
            if (!fraction && type && std::find(types.begin(), types.end(), *type) != types.end()) return "";
            return Translate("an input type") + ": " + InputTypesText();
        }
        case 'C': return !fraction && ReadNumber(value) ? "" : Translate("an output type number");
        case 'M': {
            const std::optional<std::int32_t> method = ReadNumber(value);
            return !fraction && method && (*method == 1 || *method == 2) ? "" : Translate("1 or 2");
        }
        case '1': return jobs::ReadsAsPages(value) ? "" : Translate("pages such as 1-3,5, or *");
        case '4': return within(0, 100) ? "" : Translate("a quality from 0 to 100");
        case '5': return within(1, kMost) ? "" : Translate("a resolution of 1 dpi or more");
        case '6':
        case '7': return within(0, kMost) ? "" : Translate("a number of pixels, 0 or more");
        case '8': return within(0, 1) ? "" : Translate("0 or 1");
        default: return "";
    }
}

// The switches the grammar knows. One that carries a value may stand only once: of two, one would
// be taken silently, and a /S or /T path would not even go with its own type.
constexpr std::string_view kValueSwitches = "SFTCMLIBJZW123456789";
constexpr std::string_view kFlagSwitches = "VRGPO?";

// What a path names when it is there and is no regular file, in words; "" for a file, a link to
// one, or nothing there.
std::string NotAFileKind(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    switch (status.type()) {
        case std::filesystem::file_type::directory: return Translate("a folder");
        case std::filesystem::file_type::character:
        case std::filesystem::file_type::block: return Translate("a device");
        case std::filesystem::file_type::fifo: return Translate("a pipe");
        case std::filesystem::file_type::socket: return Translate("a socket");
        default: return "";
    }
}

// Why a job or settings file that says what we do could be another user's, in words; "" when it
// is ours (or root's) in a folder of ours, or missing (said elsewhere). What it says (a program to
// launch, where to move documents) would be theirs to choose.
std::string NotOursProblem(const std::string& path) {
    if (path.empty()) return "";
    const int error = platform::fileio::CheckFileOfOurs(path);
    if (error == platform::fileio::kOthersFile || error == platform::fileio::kInSharedFolder)
        return Translate(platform::fileio::ErrorText(error));
    return "";
}

void ShowTheWindow(const std::string& jobToOpen) {
    if (showMainWindow) {
        showMainWindow(jobToOpen);
    } else {
        std::fprintf(stderr, "%s\n", Translate("No window can be shown here.").c_str());
    }
}

// Log lines shown with /V go to stderr, never back into the log through the run's host.
foundation::Host& VerboseHost() {
    static foundation::HeadlessHost host;
    return host;
}

// A log that cannot be written must not swallow the run: the reason goes to stderr once, and from
// then on every line goes there as well, as with /V.
void ReportUnwritableLog(jobs::clsConversionOptions& item, int error) {
    std::fprintf(stderr, "%s\n",
                 foundation::EscapeControlCharacters(Translate("Unable to write the log file") + ": " + item.sLogFile +
                                                     ": " + platform::fileio::ErrorText(error))
                     .c_str());
    item.bVerbose = true;
}

// A line of the run's log. A line the log file does not take goes to stderr; so does a failure
// when there is no log file, as nobody would learn of it otherwise.
void LogLine(jobs::clsConversionOptions& item, const std::string& text, bool bFailure = false) {
    // Nothing but the interruption's own line once the program is ending.
    if (foundation::IsProgramEnding()) return;
    const int error = foundation::LogMessage(VerboseHost(), text, item.sLogFile, item.bVerbose);
    if (item.bVerbose) return;
    if (error != 0) {
        ReportUnwritableLog(item, error);
    } else if (!(bFailure && item.sLogFile.empty())) {
        return;
    }
    VerboseHost().ShowMessageBox(text, "", foundation::BoxButtons::Ok, foundation::BoxIcon::Information);
}

void ApplyCommandLinePasswords(foundation::MainSettings& settings) {
    if (inputPassword || pdfUserPassword) platform::protect::KeepOutOfCoreDumps();
    if (inputPassword) settings.sInputFile_Password = *inputPassword;
    if (pdfUserPassword) {
        settings.bOverridePDFSettings = true;
        settings.sQDLPDFUserPassword = *pdfUserPassword;
    }
}

std::string FormatSeconds(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", seconds < 0 ? 0.0 : seconds);
    std::string text = buffer;
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos) text.replace(dot, 1, foundation::UserDecimalSeparator());
    return text;
}

// The command-line help: its page is named on stdout and, where a desktop is there, opened.
void ShowCommandLineHelp() {
    std::string page = foundation::GetHelpTopicPage(foundation::HelpContextCommandLine);
    if (page.empty()) page = foundation::sCommandLineHelpAddress;
    std::printf("%s %s\n", Translate("Help on the command line:").c_str(), page.c_str());
    std::fflush(stdout);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) {
        foundation::ShowHelp(0, foundation::HelpContextCommandLine, 1, foundation::sCommandLineHelpAddress);
    }
}

// The failure rows of the log grid ("-" in the pass column; a launched program's "+" row is none).
std::vector<long> FailureRows(const jobs::Grid& log) {
    std::vector<long> rows;
    for (long row = 1; row < log.Rows() - 1; ++row) {
        if (log.TextMatrix(row, jobs::TaskColumnPass) == "-") rows.push_back(row);
    }
    return rows;
}

// A message that ends by naming the input on lines of its own (as a window's box shows it) would
// show those line breaks as "\n" in the log's one line, and the input twice: the line names it once,
// after the message.
std::string WithoutTrailingInput(std::string message, const std::string& input) {
    if (input.empty() || message.size() <= input.size() || !message.ends_with(input)) return message;
    const std::size_t cut = message.size() - input.size();
    const std::size_t kept = message.find_last_not_of("\r\n", cut - 1);
    if (kept == cut - 1 || kept == std::string::npos) return message;
    message.erase(kept + 1);
    return message;
}

std::string FailureLine(const jobs::Grid& log, long row) {
    const std::string input = log.TextMatrix(row, jobs::TaskColumnInput);
    return Translate(kJobNumber) + log.TextMatrix(row, jobs::TaskColumnNumber) + "  " +
           WithoutTrailingInput(log.TextMatrix(row, jobs::LogColumnMessage), input) + " - " + input;
}

// Writes the failure rows alone as a job file, with a log line for each item left out of it;
// True when the file was written.
bool WriteFailuresAsJobFile(jobs::clsConversionOptions& item, const jobs::Grid& log) {
    bool ignore = false;
    jobs::Grid failures(jobs::GridKind::LogGrid, ignore, VerboseHost());
    jobs::SetUpLogGrid(failures);
    for (long row : FailureRows(log)) {
        // Cell by cell: a TAB in a name stays inside its cell for the writer to see.
        const long added = failures.Rows() - 1;
        failures.AddItem("", added);
        for (int col = 0; col < log.Cols(); ++col) failures.SetTextMatrix(added, col, log.TextMatrix(row, col));
    }
    std::vector<std::string> leftOut;
    const bool written =
        jobs::WriteLogGridAsJobFile(item.sLogAsConversionJobFile, failures, &leftOut) == jobs::JobFileWrite::Written;
    for (const std::string& input : leftOut) LogLine(item, jobs::LeftOutOfJobFileText(input), true);
    return written;
}

// True when a job row's action cell names a task as the job writers write it: "C", or "S" and a
// special process's number.
bool IsTaskAction(std::string_view action) {
    action = platform::text::TrimWhiteSpace(action);
    if (action == "C") return true;
    if (action.size() < 2 || action.front() != 'S') return false;
    return action.find_first_not_of("0123456789", 1) == std::string_view::npos;
}

// Why a loaded job is no job to run, else "": an empty file, or one that holds no task, such as a
// document under a job file's name, whose bytes would otherwise run as rows of nonsense. A job
// with a task among rows it cannot read still runs; those rows do nothing.
std::string UnrunnableJobProblem(const jobs::Grid& job) {
    for (long row = 1; row < job.Rows() - 1; ++row) {
        if (IsTaskAction(job.TextMatrix(row, jobs::TaskColumnAction))) return "";
    }
    return "The conversion job file holds no conversion task";
}

}  // namespace

std::int32_t GetOriginalFileTypeFromExtension(const std::string& path) {
    const std::string ext = platform::text::AsciiLower(foundation::GetFileExtension(path));
    if (ext == "doc") return jobs::FileTypeDoc;
    if (ext == "htm" || ext == "html") return jobs::FileTypeHtml;
    if (ext == "rtf") return jobs::FileTypeRtf;
    if (ext == "pdf") return jobs::FileTypePdf;
    if (ext == "docx") return jobs::FileTypeDocx;
    if (ext == "xml") return jobs::FileTypeXml;
    if (ext == "css") return jobs::FileTypeCss;
    if (ext == "txt" || ext == "log" || ext == "dat") {
        return IsUnicodeFile(foundation::ExpandPathTokens(path).c_str()) == 1 ? jobs::FileTypeUnicodeText
                                                                              : jobs::FileTypeText;
    }
    return jobs::FileTypeNotSet;
}

std::int32_t GetTargetFileTypeFromExtension(const std::string& path) {
    const std::string ext = platform::text::AsciiLower(foundation::GetFileExtension(path));
    static const std::array<std::pair<const char*, std::int32_t>, 14> table = {{
        {"jpg", jobs::ImageTypeJpeg},
        {"jpeg", jobs::ImageTypeJpeg},
        {"bmp", jobs::ImageTypeBmp},
        {"tif", jobs::ImageTypeTiff},
        {"tiff", jobs::ImageTypeTiff},
        {"gif", jobs::ImageTypeGif},
        {"emf", jobs::ImageTypeEmf},
        {"j2k", jobs::ImageTypeJ2k},
        {"pcx", jobs::ImageTypePcx},
        {"png", jobs::ImageTypePng},
        {"ras", jobs::ImageTypeRas},
        {"tga", jobs::ImageTypeTga},
        {"wmf", jobs::ImageTypeWmf},
        {"pdf", jobs::ImageTypePdf},
    }};
    for (const auto& [name, type] : table) {
        if (ext == name) return type;
    }
    return jobs::FileTypeNotSet;
}

std::string ResolveCommandLinePath(const std::string& value, bool bInput) {
    // A switch without a value names nothing (not the current or the program's folder).
    if (Trim(foundation::RemoveQuotes(value)).empty()) return {};
    std::string v = foundation::ExpandPathTokens(value);
    if (v.find('/') != std::string::npos || v.find('\\') != std::string::npos) {
        v = foundation::RemoveQuotes(v);
        for (char& c : v) {
            if (c == '\\') c = '/';
        }
        if (!v.empty() && v.front() != '/') {
            const std::string here = foundation::GetAbsolutePath(".");
            if (!here.empty()) v = here + "/" + v;
        }
        return v;
    }
    const std::string name = foundation::RemoveQuotes(Trim(v));
    const std::string here = foundation::GetAbsolutePath(".") + "/" + name;
    if (!bInput || foundation::IsExistingFile(here)) return here;
    // The program's folder serves only a file it holds: anything else (a missing file, a mask) is
    // taken, and reported, where it was looked for first.
    const std::string beside = platform::shell::ProgramFolder() + "/" + name;
    return foundation::IsExistingFile(beside) ? beside : here;
}

bool ParseCommandLine(const std::string& text, jobs::clsConversionOptions& item) {
    std::array<std::string, kImageOptionFields> fields{"*", "0", "FALSE", "75", "100", "0", "0", "0"};
    parseRefusal.clear();

    if (Trim(text).empty() || HoldsAutomationSwitch(text)) {
        bCommandLineMode = false;
        PublishTranslatorEnvironment();
        return false;
    }
    bCommandLineMode = true;
    PublishTranslatorEnvironment();

    // The main window loads hidden before any switch applies, so its settings are read first.
    const bool firstLoad = !IsMainWindowLoaded();
    HiddenMainWindow& window = MainWindow();
    window.SyncModes();
    if (firstLoad) {
        window.ReadIniFile();
        ApplyCommandLinePasswords(window.workbench.settings);
    }

    // Switch values that cannot be used, each with what it should be: they refuse the command line.
    std::vector<std::string> refusals;
    // Each switch with a value as it was first typed; a password's switch by its letter alone.
    std::map<char, std::string> given;
    const std::int32_t tokens = CountCommandLineTokens(text);
    for (std::int32_t n = 2; n <= tokens; ++n) {
        try {
            std::string letter;
            const std::string value = GetCommandLineToken(n, text, letter);
            if (letter.empty()) continue;
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
            const std::string typed = GetCommandLineTokenText(n, text);
            if (kValueSwitches.find(upper) == std::string_view::npos &&
                kFlagSwitches.find(upper) == std::string_view::npos) {
                refusals.push_back(Translate("Unknown command line switch") + ": " + typed);
                continue;
            }
            if (kValueSwitches.find(upper) != std::string_view::npos) {
                const std::string shown = upper == 'Z' || upper == 'W' ? "/" + letter : typed;
                if (const auto [first, isFirst] = given.emplace(upper, shown); !isFirst) {
                    refusals.push_back(Translate("A switch given more than once") + ": " + first->second + " " + shown);
                }
            }
            if (const std::string expected = SwitchValueProblem(upper, value); !expected.empty()) {
                refusals.push_back(Translate("Invalid value of a command line switch") + ": " + typed + " (" +
                                   expected + ")");
            }
            switch (upper) {
                case 'S':
                    item.sOriginalFile = ResolveCommandLinePath(value, true);
                    if (item.lOriginalFileType == jobs::FileTypeNotSet) {
                        item.lOriginalFileType = GetOriginalFileTypeFromExtension(item.sOriginalFile);
                    }
                    break;
                case 'F': ApplyNumber(value, item.lOriginalFileType); break;
                case 'T':
                    item.sTargetFile = ResolveCommandLinePath(value, false);
                    if (item.lTargetFileType == jobs::FileTypeNotSet) {
                        item.lTargetFileType = GetTargetFileTypeFromExtension(item.sTargetFile);
                    }
                    break;
                case 'C': ApplyNumber(value, item.lTargetFileType); break;
                case 'M': ApplyNumber(value, item.lConversionMethod); break;
                case 'V': item.bVerbose = true; break;
                case 'R': item.bDoSubFolders = true; break;
                case 'G': item.bSaveInOriginalFolder = true; break;
                case 'P': item.bPostErrorLevel = true; break;
                case 'L': item.sLogFile = foundation::ExpandDateTimeTokens(ResolveCommandLinePath(value, false)); break;
                case 'I': item.sIniFileOverride = ResolveCommandLinePath(value, true); break;
                case 'B': item.sLogAsConversionJobFile = ResolveCommandLinePath(value, false); break;
                case 'J': item.sCLBatchJobFile = ResolveCommandLinePath(value, true); break;
                case 'O':
                    item.bOpenButDoNotRun = true;
                    bCommandLineMode = false;
                    break;
                case '?':
                    ShowCommandLineHelp();
                    bCommandLineMode = false;
                    PublishTranslatorEnvironment();
                    window.SyncModes();
                    return false;
                case 'Z':
                    inputPassword = foundation::RemoveQuotes(value);
                    ApplyCommandLinePasswords(window.workbench.settings);
                    break;
                case 'W':
                    pdfUserPassword = foundation::RemoveQuotes(value);
                    ApplyCommandLinePasswords(window.workbench.settings);
                    break;
                default:
                    if (letter[0] >= '1' && letter[0] <= '9') fields[static_cast<std::size_t>(letter[0] - '1')] = value;
                    break;
            }
        } catch (const std::exception&) {
            // A switch that cannot be applied leaves its field as it was.
        }
    }

    item.sExtraParams.clear();
    for (const std::string& field : fields) item.sExtraParams += field + "^";
    if (item.bSaveInOriginalFolder) {
        // The output pattern takes the image table's extension: the document tables would give
        // "*.TXT" for JPEG.
        std::string folder = foundation::GetFolderOfPath(item.sOriginalFile);
        if (!folder.empty() && folder.back() != '/') folder += '/';
        item.sTargetFile =
            folder + jobs::GetExtensionForFileType(item.lTargetFileType, true, jobs::ExtensionTableImage);
        // A single input gets a single output named after it: a pattern is refused for one file.
        const std::string name = item.sOriginalFile.substr(folder.size());
        if (!name.empty() && name.find_first_of("*?") == std::string::npos) {
            const std::size_t dot = name.rfind('.');
            item.sTargetFile = folder + name.substr(0, dot) + "." +
                               jobs::GetExtensionForFileType(item.lTargetFileType, false, jobs::ExtensionTableImage);
        }
    }
    // Opening without running concerns a job file only: a single item with /O still runs as a
    // command line, with no window and no question.
    if (item.bOpenButDoNotRun && item.sCLBatchJobFile.empty()) {
        item.bOpenButDoNotRun = false;
        bCommandLineMode = true;
    }
    if (!item.sCLBatchJobFile.empty() && item.sCLBatchJobFile.find(kOpenJobMarker) != std::string::npos) {
        item.bOpenButDoNotRun = true;
        bCommandLineMode = false;
    }
    PublishTranslatorEnvironment();
    window.SyncModes();

    std::error_code noSuchFile;
    if (!item.sIniFileOverride.empty() &&
        !std::filesystem::exists(std::filesystem::symlink_status(item.sIniFileOverride, noSuchFile))) {
        refusals.push_back(Translate("The settings file named by /I does not exist") + ": " + item.sIniFileOverride);
    } else if (const std::string kind = NotAFileKind(item.sIniFileOverride);
               !item.sIniFileOverride.empty() && !kind.empty()) {
        // A folder or a pipe would be read as an empty settings file: the run would go on with every
        // default, which nobody asked for.
        refusals.push_back(Translate("The settings file named by /I is not a file") + " (" + kind +
                           "): " + item.sIniFileOverride);
    } else if (const std::string problem = NotOursProblem(item.sIniFileOverride); !problem.empty()) {
        refusals.push_back(Translate("The settings file named by /I could have been written by another user") + " (" +
                           problem + "): " + item.sIniFileOverride);
    }
    if (const std::string kind = NotAFileKind(item.sCLBatchJobFile); !item.sCLBatchJobFile.empty() && !kind.empty()) {
        refusals.push_back(Translate("The conversion job file named by /J is not a file") + " (" + kind +
                           "): " + item.sCLBatchJobFile);
    } else if (const std::string problem = NotOursProblem(item.sCLBatchJobFile); !problem.empty()) {
        refusals.push_back(Translate("The conversion job file named by /J could have been written by another user") +
                           " (" + problem + "): " + item.sCLBatchJobFile);
    }
    // A refused command line leaves no trace but its log: validation would make output folders.
    if (refusals.empty()) {
        jobs::ValidationWindow validation{window.workbench.settings, nullptr, bCommandLineMode};
        jobs::ValidateConversionOptions(item, validation);
    }

    if (!item.sLogFile.empty()) {
        int error = foundation::LogMessage(
            VerboseHost(), std::string("---------- ") + kProgramFileName + " (v" + VersionText() + ") ----------",
            item.sLogFile, false);
        if (error == 0) {
            error = foundation::LogMessage(
                VerboseHost(), Translate("Date") + ": " + foundation::FormatRegionalDate(foundation::DateNow()),
                item.sLogFile, false);
        }
        // Its folder is missing or a file, it is not ours, the disk is full.
        if (error != 0) ReportUnwritableLog(item, error);
    }
    if (!refusals.empty()) {
        for (const std::string& refusal : refusals) LogLine(item, refusal, true);
        parseRefusal = refusals.front();
        return false;
    }
    if (item.lErr == 0) return true;
    // Without a log file a refusal would reach nobody: its lines go to stderr, as with /V.
    if (item.sLogFile.empty()) item.bVerbose = true;
    jobs::ReportValidationErrorCommandLine(item, VerboseHost());
    parseRefusal = item.sErr;
    return false;
}

std::int32_t RunCommandLine(std::string& text) {
    if (text.empty()) text = processArguments;

    jobs::clsConversionOptions item;
    bool bFailureCounted = false;
    std::string sFirstFailure;
    try {
        if (!ParseCommandLine(text, item)) {
            gbPostErrorLevel = item.bPostErrorLevel;
            std::string letter;
            for (std::int32_t n = 2; n <= CountCommandLineTokens(text); ++n) {
                GetCommandLineToken(n, text, letter);
                if (letter == "?") return CommandLineSucceeded;
            }
            if (!Trim(text).empty()) {
                LogLine(item, Translate(kMissingArguments), true);
                sLastCommandLineError = parseRefusal;
                return CommandLineBadArguments;
            }
            ShowTheWindow("");
            return CommandLineWindowShown;
        }

        HiddenMainWindow& window = MainWindow();
        if (!item.sIniFileOverride.empty()) {
            sIniFile = item.sIniFileOverride;
            PublishTranslatorEnvironment();
            window.ReadIniFile();
            ApplyCommandLinePasswords(window.workbench.settings);
        }
        gbPostErrorLevel = item.bPostErrorLevel;

        window.SyncModes();
        window.host.sLogFile = item.sLogFile;
        // Should a signal end the program during the run, its log says so last.
        foundation::SetInterruptedRunLog(item.sLogFile, Translate(kRunInterrupted));
        struct RunLogEnd {
            ~RunLogEnd() { foundation::SetInterruptedRunLog("", ""); }
        } runLogEnd;
        // Every call starts with an empty log, so a service process never reports an earlier call's
        // failures again.
        window.ClearLog();
        window.host.SetRunning(true);
        window.workbench.session.lTotalTimeStart = engine::TickCount();

        if (!item.sCLBatchJobFile.empty()) {
            if (item.bOpenButDoNotRun) {
                // The window reads its own settings outside command-line mode and opens the job.
                window.host.SetRunning(false);
                window.host.sLogFile.clear();
                ShowTheWindow(item.sCLBatchJobFile);
                return CommandLineWindowShown;
            }
            if (!window.ConversionJobOpen(item.sCLBatchJobFile)) {
                bFailureCounted = true;
                sFirstFailure = Translate("Unable to open the conversion job") + ": " + item.sCLBatchJobFile;
            } else if (const std::string problem = UnrunnableJobProblem(window.workbench.fgToDo); !problem.empty()) {
                window.host.SetRunning(false);
                window.host.sLogFile.clear();
                sLastCommandLineError = Translate(problem) + ": " + item.sCLBatchJobFile;
                LogLine(item, sLastCommandLineError, true);
                LogLine(item, Translate(kMissingArguments), true);
                return CommandLineBadArguments;
            } else if (!window.workbench.loop.ConversionJobBegin()) {
                bFailureCounted = true;
                sFirstFailure = Translate("The conversion job could not be started") + ": " + item.sCLBatchJobFile;
            }
        } else {
            const std::int32_t result = window.workbench.loop.PerformBlock(1, item);
            if (result != 0) {
                bFailureCounted = true;
                sFirstFailure = Translate(kJobNumber) + "1  " + WithoutTrailingInput(item.sErr, item.sOriginalFile) +
                                " - " + item.sOriginalFile;
            }
        }
        const std::vector<long> failures = FailureRows(window.workbench.fgLog);
        if (!failures.empty()) {
            bFailureCounted = true;
            sFirstFailure = FailureLine(window.workbench.fgLog, failures.front());
        }

        window.host.SetRunning(false);
        const double seconds =
            static_cast<double>(engine::TickCount() - window.workbench.session.lTotalTimeStart) / 1000.0;

        if (bFailureCounted) {
            if (failures.empty()) LogLine(item, sFirstFailure, true);
            for (long row : failures) LogLine(item, FailureLine(window.workbench.fgLog, row), true);
        } else {
            LogLine(item, Translate(kConversionSuccessful));
        }
        LogLine(item, Translate(kTimeToComplete) + FormatSeconds(seconds));
        // Only failure rows go into the failed tasks' job: a run with none (its failure refused by
        // a signal's ending, a job that did not open) would replace an earlier job with an empty
        // one. Nor does a run that is ending write it: the ending removes what it staged.
        if (!item.sLogAsConversionJobFile.empty() && !failures.empty() && !foundation::IsProgramEnding()) {
            // A file there already (or a link refused) is no sign that this run wrote it.
            if (!WriteFailuresAsJobFile(item, window.workbench.fgLog) ||
                !foundation::IsExistingFile(item.sLogAsConversionJobFile)) {
                LogLine(item, Translate(jobs::kUnableToCreateFile), true);
            }
        }
        window.host.sLogFile.clear();
        if (!bFailureCounted) return CommandLineSucceeded;
        sLastCommandLineError = sFirstFailure;
        return CommandLineRunFailed;
    } catch (const std::exception& e) {
        // An aborted run is a failed run, never a success, and its log says why.
        sLastCommandLineError = bFailureCounted && !sFirstFailure.empty()
                                    ? sFirstFailure
                                    : Translate(engine::kRunStoppedUnexpectedlyText) + ": " + e.what();
        LogLine(item, sLastCommandLineError, true);
    } catch (...) {
        sLastCommandLineError = Translate(engine::kRunStoppedUnexpectedlyText);
        LogLine(item, sLastCommandLineError, true);
    }
    if (IsMainWindowLoaded()) {
        MainWindow().host.SetRunning(false);
        MainWindow().host.sLogFile.clear();
    }
    return CommandLineRunFailed;
}

void SetProcessArguments(int argc, const char* const* argv) {
    processArguments.clear();
    processArgumentList.clear();
    for (int i = 1; i < argc; ++i) {
        if (i > 1) processArguments += ' ';
        processArguments += argv[i];
        processArgumentList.emplace_back(argv[i]);
    }
}

const std::string& ProcessArguments() { return processArguments; }

const std::vector<std::string>& ProcessArgumentList() { return processArgumentList; }

void SetShowMainWindow(ShowMainWindowFunction show) { showMainWindow = show; }

}  // namespace app
