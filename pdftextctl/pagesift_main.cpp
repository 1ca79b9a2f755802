// pagesift: converts a PDF to a text or HTML file through the Siftx control, from the command line.
// The control is loaded as any host loads it, so the layout thresholds, the page-break string and
// the protection flag saved by the dialogs apply; the input, output, page range and type belong to
// one run and start from their initial values. The options given here override both for this run
// alone: the saved page range, type, thresholds, page-break string and protection flag are put back
// before the control ends and keeps its settings as it always does, so no other host that loads the
// control inherits this run's pages or type. The control's result becomes the exit status.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdftextctl/siftx.h"

namespace {

constexpr const char* kUsage =
    "Usage: pagesift [options] INPUT.pdf [OUTPUT]\n"
    "Converts a page range of INPUT.pdf into OUTPUT as text (the default) or HTML, then prints the\n"
    "result and the error text and exits with the result (0 success, 2 bad options, a negative result\n"
    "as 256 + result: 254 -2, 251 -5, 250 -6, 249 -7, 248 -8, 247 -9, 245 -11).\n"
    "  --type=1|2              1 text, 2 HTML\n"
    "  --first=N --last=N      pages to convert; 0 and 0 (the default) mean the whole document\n"
    "  --page-break=TEXT       text written at the end of each page\n"
    "  --ignore-protect=VALUE  True or False (any case) or a number\n"
    "  --pages                 print the number of pages instead of converting\n"
    "  --NAME=VALUE            one of the 22 layout thresholds, such as --tsWordMinSpaceWidth=0.2\n"
    "Thresholds, the page-break string and the protection flag default to the saved settings;\n"
    "the options change them for this run only. The page range and type are this run's alone and\n"
    "leave the saved ones as they were.\n"
    "Passwords are read from the environment, never from the command line, where other users could\n"
    "see them: PAGESIFT_PASSWORD_USER and PAGESIFT_PASSWORD_OWNER.\n";

int Usage(const std::string& problem) {
    std::fprintf(stderr, "pagesift: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool WholeNumber(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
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
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--pages") {
            options.countPages = true;
            continue;
        }
        if (argument.rfind("--", 0) != 0 || argument == "--") {
            if (argument == "--" && ++i >= argc) break;
            const std::string path = argv[i];
            if (positional == 0) {
                options.input = path;
            } else if (positional == 1) {
                options.output = path;
            } else {
                return "too many paths: " + path;
            }
            ++positional;
            continue;
        }
        const auto equals = argument.find('=');
        if (equals == std::string::npos) return "unknown option " + argument;
        const std::string name = argument.substr(2, equals - 2);
        const std::string value = argument.substr(equals + 1);
        pdftextctl::Threshold which{};
        double threshold = 0;
        if (name == "type" || name == "first" || name == "last") {
            long number = 0;
            if (!WholeNumber(value, number)) return "--" + name + " needs a whole number";
            (name == "type" ? options.type : name == "first" ? options.first : options.last) = number;
        } else if (name == "page-break") {
            options.pageBreak = value;
        } else if (name == "ignore-protect") {
            options.ignoreProtect = value;
        } else if (pdftextctl::Siftx::ThresholdNamed(name, which)) {
            if (!pdftextctl::Siftx::ParseNumberForLocale(value, threshold)) return "--" + name + " needs a number";
            options.thresholds.emplace_back(which, threshold);
        } else {
            return "unknown option --" + name;
        }
    }
    return positional == 0 ? "no input file" : "";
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
    std::printf("Result: %ld\nErrorString: %s\n", result, control.ErrorString().c_str());
    std::fflush(stdout);
    if (options.countPages) return result < 0 ? static_cast<int>(256 + result) : 0;
    return result < 0 ? static_cast<int>((256 + result % 256) % 256) : static_cast<int>(result % 256);
}
