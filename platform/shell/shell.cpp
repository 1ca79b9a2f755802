/*
 * Maps the Windows shell's folder numbers onto XDG and home-based folders, matches file names
 * against ";"-separated wildcard lists after case folding, finds the executable and its data
 * folder, and starts xdg-open on a target without a shell. A folder request runs LookUp, which may
 * create the user's config or data base folder, and then GetFolderPath checks that the result
 * exists. Most public calls catch every exception and answer with an empty or failing value.
 */
#include "platform/shell/shell.h"

#include "platform/fileio/fileio.h"
#include "platform/fileio/trust.h"
#include "platform/shell/casefold.h"
#include "platform/text/trim.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

// Passed to posix_spawnp so the opener gets the process's environment as it stands at the call,
// PATH included.
extern char** environ;

namespace platform::shell {
namespace fs = std::filesystem;

namespace {

constexpr int kFolderMissing = 1;
// A value apart from both 0 and kFolderMissing, so callers can tell "unknown number" from "folder
// missing" by testing for 1.
constexpr int kUnknownFolder = static_cast<int>(0x80070057u);  // E_INVALIDARG, as the shell answers

// Strips every trailing "/" but keeps a lone root: "/a//" gives "/a", "/" stays "/".
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    // An empty path is rejected before stat, and stat follows links, so a link to a folder counts
    // as one.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ConfigHome(const std::string& home) {
    // The variable counts only when absolute; with neither it nor a home the result is "". For
    // example "/r/cfg/" gives "/r/cfg".
    const std::string fromEnv = AbsoluteFromEnv("XDG_CONFIG_HOME");
    if (!fromEnv.empty()) return WithoutTrailingSlash(fromEnv);
    return home.empty() ? std::string() : home + "/.config";
}

std::string DataHome(const std::string& home) {
    const std::string fromEnv = AbsoluteFromEnv("XDG_DATA_HOME");
    if (!fromEnv.empty()) return WithoutTrailingSlash(fromEnv);
    return home.empty() ? std::string() : home + "/.local/share";
}

// A user folder named in the desktop's user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents"), else
// home/fallbackName. Only "$HOME/..." and absolute values are valid there.
std::string UserDir(const std::string& home, std::string_view variable, std::string_view fallbackName) {
    // An unknown home gives "", which GetFolderPath reports as a missing folder.
    if (home.empty()) return {};
    // A missing or unreadable file leaves the stream failed, so the loop never runs and the
    // fallback is used.
    std::ifstream in(ConfigHome(home) + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const auto start = line.find_first_not_of(" \t");
        // The name must open the line after blanks, so lines starting with "#" are skipped.
        if (start == std::string::npos || line.compare(start, variable.size(), variable) != 0) continue;
        std::string_view value(line);
        value.remove_prefix(start + variable.size());
        // Requiring "=" right after the name skips longer names that only share the prefix.
        if (value.empty() || value.front() != '=') continue;
        value.remove_prefix(1);
        // The "\r" is dropped for files written with CRLF line ends.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // "$HOME/Dokumente" gives home + "/Dokumente". The first line that yields a value wins,
        // and values in neither form are skipped while later lines are still read.
        if (value.rfind("$HOME", 0) == 0) return WithoutTrailingSlash(home + std::string(value.substr(5)));
        if (!value.empty() && value.front() == '/') return WithoutTrailingSlash(std::string(value));
    }
    return home + "/" + std::string(fallbackName);
}

// The XDG rule for base directories we write into: create them, private to the user, when missing.
// Windows always has its application-data folders; a fresh Linux account may lack ~/.config.
void CreatePrivateFolder(const std::string& path) {
    // Skipped when neither a home nor an XDG variable gave a path.
    if (!path.empty()) platform::fileio::CreatePrivateFolders(path);
}

// Returns the first absolute entry of a colon list, skipping relative and empty ones:
// "relative:/r/xdg:/etc/xdg" gives "/r/xdg". The fallback is used when the variable is unset or
// holds no absolute entry.
std::string FirstOfList(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value != nullptr) {
        std::string_view list(value);
        while (!list.empty()) {
            const auto colon = list.find(':');
            const std::string_view entry = list.substr(0, colon);
            if (!entry.empty() && entry.front() == '/') return WithoutTrailingSlash(std::string(entry));
            if (colon == std::string_view::npos) break;
            list.remove_prefix(colon + 1);
        }
    }
    return fallback;
}

// known=false: a number the shell would not know. An empty path: the folder cannot be determined.
struct FolderLookup {
    bool known = false;
    std::string path;
};

FolderLookup LookUp(int csidl) {
    const std::string home = HomeFolder();
    switch (csidl) {
        case CSIDL_PERSONAL: return {true, UserDir(home, "XDG_DOCUMENTS_DIR", "Documents")};
        case CSIDL_APPDATA: {
            std::string path = ConfigHome(home);
            // The folder is created before GetFolderPath's existence test, so on a fresh account
            // it is reported instead of 1.
            CreatePrivateFolder(path);
            return {true, path};
        }
        case CSIDL_LOCAL_APPDATA: {
            std::string path = DataHome(home);
            CreatePrivateFolder(path);
            return {true, path};
        }
        case CSIDL_COMMON_APPDATA: return {true, FirstOfList("XDG_CONFIG_DIRS", "/etc/xdg")};
        case CSIDL_COMMON_DOCUMENTS: return {true, UserDir(home, "XDG_PUBLICSHARE_DIR", "Public")};
        case CSIDL_PROFILE: return {true, home};
        case CSIDL_WINDOWS: return {true, "/usr"};
        case CSIDL_PROGRAM_FILES:
        case CSIDL_PROGRAM_FILESX86: return {true, "/opt"};
        // The default-built lookup has known=false.
        default: return {};
    }
}

}  // namespace

std::string AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    // A relative value is treated like an unset one.
    if (value == nullptr || value[0] != '/') return {};
    return value;
}

int GetFolderPath(int csidl, std::string& out) {
    try {
        FolderLookup found = LookUp(csidl);
        // Unknown numbers are settled first, so they never yield kFolderMissing.
        if (!found.known) return kUnknownFolder;
        if (!IsFolder(found.path)) return kFolderMissing;
        // out is written only on success, so callers can rely on their own value staying put on
        // failure.
        out = std::move(found.path);
        return 0;
    } catch (...) {
        return kUnknownFolder;
    }
}

namespace {

// Wildcard match of one pattern. Remembers only the most recent "*" and retries from there, which
// is enough for "*" and "?" and keeps hostile patterns ("*a*a*a*...b") linear per star.
bool MatchOne(const std::u32string& name, const std::u32string& pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::u32string::npos;
    std::size_t starName = 0;
    // Backtracks only to the most recent "*". For "axbxc" against "*b*c", the first star retries
    // from each position until "b" matches at 2, and the second star skips "x" before "c" ends
    // both strings.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++n, ++p;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            starPattern = p++;
            starName = n;
        } else if (starPattern != std::u32string::npos) {
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace

bool PathMatchSpec(std::string_view fileName, std::string_view spec) {
    try {
        // The name is folded once and each entry in turn. Folding decodes UTF-8, so "?" takes one
        // character, not one byte, and "[" gets no special handling.
        const std::u32string name = FoldCase(fileName);
        while (!spec.empty()) {
            const auto separator = spec.find(';');
            std::string_view entry = spec.substr(0, separator);
            // Once no ";" is left, the rest is the last entry. Empty entries, as in ";;", are
            // skipped, so a spec of separators alone matches nothing.
            spec = separator == std::string_view::npos ? std::string_view() : spec.substr(separator + 1);
            entry = text::TrimSpacesAndTabs(entry);
            if (entry.empty()) continue;
            // "*.*" is the shell's "every file", also names without a dot.
            if (entry == "*.*" || MatchOne(name, FoldCase(entry))) return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

std::string ProgramFolder() {
    try {
        std::error_code ec;
        // The error-code overload makes a missing link give "" instead of throwing.
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        if (ec || exe.empty()) return {};
        return WithoutTrailingSlash(exe.parent_path().string());
    } catch (...) {
        return {};
    }
}

std::string ProgramDataFolder() {
    try {
        const std::string program = ProgramFolder();
        if (!program.empty()) {
            // One level above the program folder: "/p/bin" leads to "/p/share/…".
            const std::string installed = (fs::path(program).parent_path() / "share" / "loomfold").string();
            if (IsFolder(installed)) return WithoutTrailingSlash(installed);
        }
        // Otherwise the data path fixed at build time is used.
        return WithoutTrailingSlash(LOOMFOLD_SOURCE_DATA_DIR);
    } catch (...) {
        return {};
    }
}

std::string TempFolder() {
    try {
        // An unset or relative TMPDIR gives "", which IsFolder rejects. "/r//" becomes "/r".
        const std::string fromEnv = WithoutTrailingSlash(AbsoluteFromEnv("TMPDIR"));
        return IsFolder(fromEnv) ? fromEnv : std::string("/tmp");
    } catch (...) {
        return "/tmp";
    }
}

std::string HomeFolder() {
    try {
        return platform::fileio::HomeFolder();
    } catch (...) {
        return {};
    }
}

bool OpenWithDefaultProgram(const std::string& target) {
    try {
        // argv holds C strings, so an embedded NUL would silently cut the argument.
        if (target.empty() || target.find('\0') != std::string::npos) return false;
        // A target starting with "-" would be read as an option of the opener.
        std::string argument = target.front() == '-' ? "./" + target : target;
        std::string program = "xdg-open";
        // The argv entries point into program and argument, which must stay alive until
        // posix_spawnp returns.
        char* argv[] = {program.data(), argument.data(), nullptr};

        posix_spawnattr_t attributes;
        if (::posix_spawnattr_init(&attributes) != 0) return false;
        sigset_t noSignals;
        // An empty signal mask keeps the opener from inheriting signals this thread blocks.
        sigemptyset(&noSignals);
        ::posix_spawnattr_setsigmask(&attributes, &noSignals);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        pid_t child = 0;
        // posix_spawnp searches PATH, and with no shell involved, characters such as ";" or "$("
        // reach the opener literally.
        const int rc = ::posix_spawnp(&child, program.c_str(), nullptr, &attributes, argv, environ);
        ::posix_spawnattr_destroy(&attributes);
        // Nonzero when the opener could not be started, for example when it is not on PATH. No
        // waiting thread is made then.
        if (rc != 0) return false;
        // The opener is not waited for, but it must not linger as a zombie.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace platform::shell
