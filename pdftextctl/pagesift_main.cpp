// pagesift: converts a PDF to a text or HTML file through the Siftx control, from the command line.
// The control is loaded as any host loads it, so the layout thresholds, the page-break string and
// the protection flag saved by the dialogs apply; the input, output, page range and type belong to
// one run and start from their initial values. The options given here override both for this run
// alone: the saved page range, type, thresholds, page-break string and protection flag are put back
// before the control ends and keeps its settings as it always does, so no other host that loads the
// control inherits this run's pages or type. The control's result becomes the exit status.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdftextctl/siftx.h"
#include "platform/text/trim.h"

namespace {

constexpr const char* kUsage =
    "Usage: pagesift [options] INPUT.pdf OUTPUT\n"
    "       pagesift --pages [options] INPUT.pdf\n"
    "Converts a page range of INPUT.pdf into OUTPUT as text (the default) or HTML, then prints the\n"
    "result and the error text and exits with the result (0 success, 2 bad options, a negative result\n"
    "as 256 + result: 254 -2, 251 -5, 250 -6, 249 -7, 248 -8, 247 -9, 245 -11).\n"
    "  --type=1|2              1 text, 2 HTML\n"
    "  --first=N --last=N      pages to convert, first not after last; 0 and 0 (the default) mean\n"
    "                          the whole document, a last page 0 its end\n"
    "  --page-break=TEXT       text written at the end of each page\n"
    "  --ignore-protect=VALUE  True or False (any case) or a number\n"
    "  --pages                 print the number of pages instead of converting\n"
    "  --NAME=VALUE            one of the 22 layout thresholds, such as --tsWordMinSpaceWidth=0.2\n"
    "  --                      every argument after it is a path, also one that starts with --\n"
    "Thresholds, the page-break string and the protection flag default to the saved settings;\n"
    "the options change them for this run only. The page range and type are this run's alone and\n"
    "leave the saved ones as they were.\n"
    "Passwords are read from the environment, never from the command line, where other users could\n"
    "see them: PAGESIFT_PASSWORD_USER and PAGESIFT_PASSWORD_OWNER.\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "pagesift: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// A whole number that fits the control's 32-bit Longs; one that does not is refused, not saturated.
bool WholeNumber(const std::string& text, long& value) {
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    value = number;
    return true;
}

bool IsBlank(const std::string& path) { return platform::text::Trim(path, platform::text::kWhiteSpace).empty(); }

// The control's texts name files: a name may hold control characters (an ESC would drive the
// terminal), shown here as \xNN. Line feeds stay, the control lays its texts out with them.
std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

struct Options {
    std::string input;
    std::string output = " ";
    long type = 1;
    long first = 0;
    long last = 0;
    std::optional<std::string> pageBreak;
    std::optional<std::string> ignoreProtect;
    std::vector<std::pair<pdftextctl::Threshold, double>> thresholds;
    bool countPages = false;
};

// Empty when the arguments are fine; otherwise what is wrong with them.
std::string Parse(int argc, char** argv, Options& options) {
    std::vector<std::string> paths;
    bool onlyPaths = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (onlyPaths || argument.rfind("--", 0) != 0) {
            paths.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyPaths = true;
            continue;
        }
        if (argument == "--pages") {
            options.countPages = true;
            continue;
        }
        const auto equals = argument.find('=');
        if (equals == std::string::npos) return "unknown option " + argument;
        const std::string name = argument.substr(2, equals - 2);
        const std::string value = argument.substr(equals + 1);
        pdftextctl::Threshold which{};
        double threshold = 0;
        if (name == "first" || name == "last") {
            long number = 0;
            if (!WholeNumber(value, number)) return "--" + name + " needs a whole number of 32 bits";
            (name == "first" ? options.first : options.last) = number;
        } else if (name == "type") {
            // Any other type converts nothing: a mistake of the command line, not of the document.
            if (!WholeNumber(value, options.type) || (options.type != 1 && options.type != 2))
                return "--type needs 1 (text) or 2 (HTML)";
        } else if (name == "page-break") {
            options.pageBreak = value;
        } else if (name == "ignore-protect") {
            options.ignoreProtect = value;
        } else if (pdftextctl::Siftx::ThresholdNamed(name, which)) {
            if (!pdftextctl::Siftx::ParseNumberForLocale(value, threshold)) return "--" + name + " needs a number";
            if (!pdftextctl::Siftx::IsStorableThreshold(threshold))
                return "--" + name + " needs a number the settings file can keep";
            options.thresholds.emplace_back(which, threshold);
        } else {
            return "unknown option --" + name;
        }
    }
    // The control takes a blank input for nothing to do and reports success: here it is a mistake.
    if (paths.empty() || IsBlank(paths[0])) return "no input file";
    options.input = paths[0];
    const std::size_t wanted = options.countPages ? 1 : 2;
    if (paths.size() > wanted) return "too many paths: " + paths[wanted];
    if (!options.countPages) {
        if (paths.size() < 2 || IsBlank(paths[1])) return "no output file";
        options.output = paths[1];
    }
    if (options.last != 0 && options.first > options.last) return "no page lies in the range --first to --last";
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    Options options;
    if (const std::string problem = Parse(argc, argv, options); !problem.empty()) return Usage(problem);

    pdftextctl::Siftx control;
    control.ReadProperties();
    // The saved settings this run overrides, put back before the control ends and keeps its
    // settings: an option given here applies to this run alone.
    const long savedFirst = control.FirstPage();
    const long savedLast = control.LastPage();
    const long savedType = control.TargetFileType();
    const std::string savedIgnoreProtect = control.IgnoreProtect();
    const std::string savedPageBreak = control.PageBreakString();
    std::vector<std::pair<pdftextctl::Threshold, double>> savedThresholds;
    for (const auto& [which, value] : options.thresholds)
        savedThresholds.emplace_back(which, control.GetThreshold(which));
    if (options.ignoreProtect && !control.SetIgnoreProtect(*options.ignoreProtect)) {
        return Usage("--ignore-protect: type mismatch: " + *options.ignoreProtect);
    }
    control.SetInputFile(options.input);
    control.SetOutputFile(options.output);
    control.SetFirstPage(options.first);
    control.SetLastPage(options.last);
    control.SetTargetFileType(options.type);
    if (options.pageBreak) control.SetPageBreakString(*options.pageBreak);
    for (const auto& [which, value] : options.thresholds) control.SetThreshold(which, value);
    // Passwords given for this run are not left in the control, whose end keeps its settings.
    const std::string savedUser = control.PasswordUser();
    const std::string savedOwner = control.PasswordOwner();
    if (const char* password = std::getenv("PAGESIFT_PASSWORD_USER")) control.SetPasswordUser(password);
    if (const char* password = std::getenv("PAGESIFT_PASSWORD_OWNER")) control.SetPasswordOwner(password);

    const long result = options.countPages ? control.GetNumberOfPages() : control.ConvertPDFToFile();
    control.SetPasswordUser(savedUser);
    control.SetPasswordOwner(savedOwner);
    control.SetFirstPage(savedFirst);
    control.SetLastPage(savedLast);
    control.SetTargetFileType(savedType);
    control.SetIgnoreProtect(savedIgnoreProtect);
    if (options.pageBreak) control.SetPageBreakString(savedPageBreak);
    for (auto it = savedThresholds.rbegin(); it != savedThresholds.rend(); ++it)
        control.SetThreshold(it->first, it->second);
    std::printf("Result: %ld\nErrorString: %s\n", result, Printable(control.ErrorString()).c_str());
    std::fflush(stdout);
    if (options.countPages) return result < 0 ? static_cast<int>(256 + result) : 0;
    return result < 0 ? static_cast<int>((256 + result % 256) % 256) : static_cast<int>(result % 256);
}
