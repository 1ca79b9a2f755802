#include "foundation/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>

#include "foundation/settings_location.h"
#include "foundation/utilities_detail.h"
#include "platform/fileio/fileio.h"
#include "platform/fileio/held_folder.h"
#include "platform/shell/shell.h"

namespace foundation {
namespace fs = std::filesystem;

namespace {

bool HasNul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// One trailing separator removed, the root kept.
std::string WithoutSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string LastComponent(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return !path.empty() && !HasNul(path) && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates folder + prefix + digits + "." + extension exclusively and keeps it open in probe, in the
// folder held as held (its name there: name).
std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& extension,
                             platform::fileio::UniqueFd& probe, platform::fileio::HeldFolder& held, std::string& name) {
    const std::string cleanPrefix(platform::text::TrimSpaces(prefix));
    const std::string cleanExtension(platform::text::TrimSpaces(extension));
    std::string base = detail::ToSlashes(folder);
    if (base.empty()) base = platform::shell::TempFolder();
    if (base.empty()) base = platform::shell::ProgramFolder();
    base = WithSlash(base);
    if (HasNul(base) || HasNul(cleanPrefix) || HasNul(cleanExtension)) return {};

    // Characters, not bytes: a prefix may hold letters beyond ASCII.
    const auto characters = std::count_if(cleanPrefix.begin(), cleanPrefix.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    const int digits = 8 - static_cast<int>(characters);
    if (digits < 0) return {};
    long attempts = 1;
    for (int i = 0; i < digits; ++i) attempts *= 10;

    static std::mutex randomMutex;
    static std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::random_device{}() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())));
    std::uniform_int_distribution<int> draw(0, 100000000);
    const std::string suffix = "." + (cleanExtension.empty() ? std::string("TMP") : cleanExtension);
    // The folder as checked, held: every name tried lands in it, whatever its path leads to by then.
    if (held.Open(base) != 0) return {};

    for (long attempt = 0; attempt < attempts; ++attempt) {
        std::string number;
        {
            std::lock_guard<std::mutex> hold(randomMutex);
            number = std::to_string(draw(random));
        }
        const std::string candidate = cleanPrefix + number.substr(0, static_cast<std::size_t>(digits)) + suffix;
        // Exclusive and never through a planted link: the name is ours once this succeeds.
        const int error = held.CreateFile(candidate, 0600, probe);
        if (error == 0) {
            name = candidate;
            return base + candidate;
        }
        // Any other failure (no permission, bad name) would repeat on every attempt.
        if (error != EEXIST) return {};
    }
    return {};
}

// The Windows folder and the program folders as the shell maps them, then the other top-level
// system folders: writing below any of them is refused alike.
bool SystemFolderPrefix(const std::string& existing, std::string& prefix) {
    for (int csidl : {platform::shell::CSIDL_WINDOWS, platform::shell::CSIDL_PROGRAM_FILESX86,
                      platform::shell::CSIDL_PROGRAM_FILES}) {
        const std::string folder = GetSpecialFolderPath(csidl);
        if (folder == "(error)" || folder.empty() || folder == "/") continue;
        if (existing.rfind(WithSlash(folder), 0) == 0) {
            prefix = WithSlash(folder);
            return true;
        }
    }
    static constexpr std::array<std::string_view, 8> fixed{"usr", "etc", "bin", "sbin", "boot", "proc", "sys", "dev"};
    if (existing.size() < 2 || existing[0] != '/') return false;
    const auto end = existing.find('/', 1);
    if (end == std::string::npos) return false;
    const std::string_view top = std::string_view(existing).substr(1, end - 1);
    bool system = top.rfind("lib", 0) == 0;
    for (std::string_view name : fixed) system = system || top == name;
    if (system) prefix = existing.substr(0, end + 1);
    return system;
}

void ReplaceFirst(std::string& text, const std::string& what, const std::string& with) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
}

// The folder %MYDOCUMENTS% stands for: the desktop's documents folder when it exists, else
// ~/Documents, made when missing. A fresh account or a server has no documents folder, and a token
// left as it stands would become a folder literally named "%MYDOCUMENTS%" below the current one.
// "(error)" when there is no home folder either.
std::string DocumentsFolderMadeWhenMissing() {
    const std::string documents = GetSpecialFolderPath(platform::shell::CSIDL_PERSONAL);
    if (documents != "(error)") return documents;
    const std::string home = GetSpecialFolderPath(platform::shell::CSIDL_PROFILE);
    if (home == "(error)" || home.empty()) return "(error)";
    const std::string fallback = WithSlash(home) + "Documents";
    CreateFolderTree(fallback);
    return IsDirectory(fallback) ? fallback : "(error)";
}

// The user's documents folder with a trailing "/", the home folder where there is no documents folder.
std::string ReplacementRoot() {
    std::string documents = GetSpecialFolderPath(platform::shell::CSIDL_PERSONAL);
    if (documents == "(error)") documents = GetSpecialFolderPath(platform::shell::CSIDL_PROFILE);
    if (documents == "(error)") throw std::runtime_error("no documents or home folder");
    return WithSlash(documents);
}

// True when what follows the deepest existing folder of path starts with a name that exists but is
// no folder (a regular file, a device) and path goes on below it: no folder can ever be made there,
// however writeable the folder above it is. The last name may be an existing file: it is the
// output itself.
bool RunsThroughANonFolder(const std::string& path, const std::string& deepest) {
    const std::string p = detail::ToSlashes(platform::text::TrimSpaces(path));
    if (p.rfind(deepest, 0) != 0) return false;
    std::string_view rest = std::string_view(p).substr(deepest.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    const auto slash = rest.find('/');
    if (rest.empty() || slash == std::string_view::npos) return false;
    const std::string next = WithSlash(deepest) + std::string(rest.substr(0, slash));
    return PathExists(next) && !IsDirectory(next);
}

}  // namespace

void CreateFolderTree(const PathText& folder) {
    const std::string& p = folder.Text();
    if (p.empty() || HasNul(p)) return;
    // Each missing folder made in its parent as checked: never where another user's link leads.
    platform::fileio::CreateFolders(p);
}

bool FolderExists(const PathText& folder) { return IsDirectory(folder.Text()); }

bool PathExists(const std::string& path) {
    const std::string p = detail::ToSlashes(path);
    struct stat info {};
    return !p.empty() && !HasNul(p) && ::stat(p.c_str(), &info) == 0;
}

std::string GetAbsolutePath(const std::string& path) {
    const std::string p = detail::ToSlashes(path);
    if (HasNul(p)) return {};
    std::error_code ec;
    const fs::path absolute = fs::absolute(p.empty() ? std::string(".") : p, ec);
    if (ec) return {};
    return WithoutSlash(absolute.lexically_normal().string());
}

namespace {

// Copies what the folder from holds into the folder to, walking both by descriptors: a link is
// copied as a link (its text), never followed; a file as CopyFileKeepingTimes copies it.
bool CopyFolderContents(const platform::fileio::HeldFolder& from, const platform::fileio::HeldFolder& to,
                        bool bOverwrite) {
    namespace fileio = platform::fileio;
    std::vector<std::string> names;
    if (from.List(names) != 0) return false;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        struct stat info {};
        if (from.Stat(name, info) != 0) return false;
        struct stat there {};
        const int looked = to.Stat(name, there);
        if (looked != 0 && looked != ENOENT) return false;
        const bool targetExists = looked == 0;
        if (S_ISDIR(info.st_mode)) {
            fileio::HeldFolder source;
            fileio::HeldFolder target;
            if (from.OpenChild(name, source) != 0) return false;
            if (!targetExists || !S_ISDIR(there.st_mode)) {
                if (to.MakeChild(name, 0777, target) != 0) return false;
            } else if (to.OpenChild(name, target) != 0) {
                return false;
            }
            if (!CopyFolderContents(source, target, bOverwrite)) return false;
            continue;
        }
        if (targetExists && !bOverwrite) return false;
        if (S_ISLNK(info.st_mode)) {
            std::string text;
            if (from.ReadLink(name, info, text) != 0) return false;
            if (targetExists && to.RemoveFile(name, there) != 0) return false;
            if (to.MakeLink(text, name) != 0) return false;
        } else if (S_ISREG(info.st_mode)) {
            fileio::UniqueFd in;
            if (from.OpenForReading(name, in, &info) != 0) return false;
            fileio::AtomicReplacement out;
            if (out.Open(to, name, detail::CopyOptions(info)) != 0) return false;
            if (detail::CopyOpenFile(in.Get(), info, out) != 0) return false;
        }
    }
    return true;
}

}  // namespace

bool CopyFolderTree(const std::string& source, const std::string& destination, bool bOverwrite) {
    try {
        const std::string from = WithoutSlash(detail::ToSlashes(source));
        std::string to = detail::ToSlashes(destination);
        if (!IsDirectory(from) || to.empty() || HasNul(to)) return false;
        to = (to.back() == '/') ? to + LastComponent(from) : WithoutSlash(to);

        std::error_code ec;
        // A copy into its own source would keep finding what it just wrote.
        const fs::path canonicalFrom = fs::weakly_canonical(from, ec);
        const fs::path canonicalTo = fs::weakly_canonical(to, ec);
        if (ec) return false;
        const auto [end, _] =
            std::mismatch(canonicalFrom.begin(), canonicalFrom.end(), canonicalTo.begin(), canonicalTo.end());
        if (end == canonicalFrom.end()) return false;

        platform::fileio::HeldFolder source;
        platform::fileio::HeldFolder target;
        if (source.Open(from) != 0) return false;
        if (platform::fileio::CreateFolders(to) != 0 || target.Open(to) != 0) return false;
        return CopyFolderContents(source, target, bOverwrite);
    } catch (const std::exception&) {
        return false;
    }
}

std::string GetFileNameOfPath(const PathText& path) {
    std::string p = path.Text();
    while (!p.empty() && p.back() == '/') p.pop_back();
    const std::string name = LastComponent(p);
    if (name.empty()) return {};
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return name + ".";
    return name;
}

std::string GetParentFolderPath(const PathText& path) {
    std::string p = path.Text();
    while (!p.empty() && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    if (p.empty() || slash == std::string::npos) return {};
    std::string parent = p.substr(0, slash);
    while (!parent.empty() && parent.back() == '/') parent.pop_back();
    return parent.empty() ? std::string("/") : parent;
}

namespace {

// Copies the file open at from (info its stat, the file read) into the folder to as name, keeping
// its mode (without set-id bits) and times: through a temporary file there, renamed into place
// (never over an entry with noReplace). 0 or an error; nothing is left behind on failure.
int CopyIntoFolder(int from, const struct stat& info, const platform::fileio::HeldFolder& to, const std::string& name,
                   bool noReplace) {
    namespace fileio = platform::fileio;
    fileio::UniqueFd out;
    std::string temporary;
    if (const int error = to.CreateUniqueFile("." + name.substr(0, 200) + ".", ".tmp", 0600, out, temporary))
        return error;
    const std::array<timespec, 2> times{info.st_atim, info.st_mtim};
    int error = fileio::CopyData(from, 0, out.Get());
    if (error == 0 && ::fchmod(out.Get(), info.st_mode & 0777) != 0) error = errno;
    if (error == 0 && ::futimens(out.Get(), times.data()) != 0) error = errno;
    if (const int closed = out.Close(); error == 0) error = closed;
    if (error == 0) error = to.Rename(temporary, to, name, noReplace);
    if (error != 0) to.RemoveOwnEntry(temporary);
    return error;
}

// Moves the original at from into the folder into, as the file that was read: 0 or an error.
int MoveOriginal(const std::string& from, const std::string& into) {
    namespace fileio = platform::fileio;
    fileio::HeldFolder source;
    std::string name;
    struct stat read {};
    bool throughLink = false;
    if (const int error = source.OpenListedParent(from, name, read, throughLink)) return error;
    // Another file, or a link, put at the name since the file was read is not the original; the
    // user's own link the listing followed is, and moves as the link.
    struct stat now {};
    if (const int error = source.FindOriginal(name, read, throughLink, now)) return error;
    if (S_ISDIR(now.st_mode)) return EISDIR;
    fileio::HeldFolder target;
    if (const int error = target.Open(into)) return error;
    // The entry itself, never what a link there leads to: another user's link to the original, left
    // in a folder others may write, is not the original already moved.
    struct stat there {};
    if (target.Stat(name, there) == 0 && there.st_dev == now.st_dev && there.st_ino == now.st_ino) {
        const struct stat& a = source.Standing().info;
        const struct stat& b = target.Standing().info;
        if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return 0;
        // Another name of the same file in a folder of ours: dropping the old name completes the move.
        if (!target.Standing().shared) return source.RemoveFile(name, now);
        return EEXIST;
    }
    // In a folder others may write, what lies there is not ours to replace.
    const bool noReplace = target.Standing().shared;
    const int renamed = source.Rename(name, target, name, noReplace);
    // A link moves as a link: across file systems it is made again there with its text.
    if (renamed != EXDEV) return renamed;
    if (S_ISLNK(now.st_mode)) {
        std::string text;
        if (const int error = source.ReadLink(name, now, text)) return error;
        if (!noReplace) {
            struct stat old {};
            if (target.Stat(name, old) == 0 && !S_ISDIR(old.st_mode)) target.RemoveFile(name, old);
        }
        if (const int error = target.MakeLink(text, name)) return error;
        return source.RemoveFile(name, now);
    }
    fileio::UniqueFd in;
    struct stat info {};
    if (const int error = source.OpenForReading(name, in, &info)) return error;
    if (info.st_dev != read.st_dev || info.st_ino != read.st_ino) return ESTALE;
    if (const int error = CopyIntoFolder(in.Get(), info, target, name, noReplace)) return error;
    return source.RemoveFile(name, info);
}

}  // namespace

bool MoveFileToFolder(const PathText& file, const PathText& folder, int* error) {
    int result = EINVAL;
    try {
        const std::string& from = file.Text();
        const std::string into = WithSlash(folder.Text());
        const std::string name = LastComponent(from);
        if (!name.empty() && !HasNul(from) && !HasNul(into)) {
            if (!IsDirectory(into)) CreateFolderTree(ExactPath(into));
            result = IsDirectory(into) ? MoveOriginal(from, into) : ENOENT;
        }
    } catch (const std::exception&) {
        result = ENOMEM;
    }
    if (error != nullptr) *error = result;
    return result == 0;
}

std::string ExpandPathTokens(const std::string& path) {
    struct TokenRow {
        std::array<std::string_view, 2> tokens;
        int csidl;
    };
    static constexpr std::array<TokenRow, 7> rows{{
        {{"%USERPROFILE%", "%HOMEPATH%"}, platform::shell::CSIDL_PROFILE},
        {{"%APPDATA%", ""}, platform::shell::CSIDL_APPDATA},
        {{"%LOCALAPPDATA%", ""}, platform::shell::CSIDL_LOCAL_APPDATA},
        {{"%WINDIR%", ""}, platform::shell::CSIDL_WINDOWS},
        {{"%PROGRAMFILES(X86)%", ""}, platform::shell::CSIDL_PROGRAM_FILESX86},
        {{"%PROGRAMFILES%", ""}, platform::shell::CSIDL_PROGRAM_FILES},
        {{"%MYDOCUMENTS%", ""}, platform::shell::CSIDL_PERSONAL},
    }};
    std::string out = detail::ToSlashes(platform::text::TrimSpaces(path));
    for (const TokenRow& row : rows) {
        bool found = false;
        for (std::string_view token : row.tokens) {
            found = found || (!token.empty() && detail::FindNoCase(out, token) != std::string::npos);
        }
        if (!found) continue;
        const std::string folder = row.csidl == platform::shell::CSIDL_PERSONAL ? DocumentsFolderMadeWhenMissing()
                                                                                : GetSpecialFolderPath(row.csidl);
        if (folder == "(error)") return out;
        for (std::string_view token : row.tokens) {
            if (token.empty()) continue;
            // The root already ends with its separator: "%WINDIR%/x" must not become "//x".
            if (!folder.empty() && folder.back() == '/') {
                out = detail::ReplaceAllNoCase(std::move(out), std::string(token) + "/", folder);
            }
            out = detail::ReplaceAllNoCase(std::move(out), token, folder);
        }
        return out;
    }
    return out;
}

std::string GetExistingFolderForDialog(const std::string& path) {
    const std::string expanded = ExpandPathTokens(path);
    const auto slash = expanded.rfind('/');
    const std::string folderPart = slash == std::string::npos ? std::string() : expanded.substr(0, slash + 1);
    if (FolderExists(folderPart)) return folderPart;
    // Down to the root, which plays the drive here.
    for (std::size_t length = folderPart.empty() ? 0 : folderPart.size() - 1; length >= 1; --length) {
        const std::string cut = folderPart.substr(0, length);
        if (cut.back() == '/' && FolderExists(cut)) return cut + GetFileNameOfPath(path);
    }
    return path;
}

int CheckOutputFolder(const std::string& folder, std::string& suggestion, std::string& message) {
    int status = OutputFolderUsable;
    try {
        std::string working = ExpandPathTokens(folder);
        if (!working.empty() && working[0] == '/') working = fs::path(working).lexically_normal().string();
        suggestion = WithSlash(working);
        const std::string deepest = GetDeepestExistingFolder(working);
        const std::string existing = deepest.empty() ? std::string() : WithSlash(deepest);
        const std::string home = GetSpecialFolderPath(platform::shell::CSIDL_PROFILE);
        const std::string homesFolder = home == "(error)" ? std::string() : WithSlash(GetParentFolderPath(home));
        std::string systemPrefix;
        if (existing.empty()) {
            suggestion = ReplacementRoot();
            status = OutputFolderNotWriteable;
        } else if (SystemFolderPrefix(existing, systemPrefix)) {
            ReplaceFirst(suggestion, systemPrefix, ReplacementRoot());
            status = OutputFolderSystem;
        } else if (existing == "/") {
            ReplaceFirst(suggestion, "/", ReplacementRoot());
            status = OutputFolderRoot;
        } else if (existing == "/home/" || existing == homesFolder) {
            ReplaceFirst(suggestion, existing, ReplacementRoot());
            status = OutputFolderProtected;
        } else if (!IsFolderWriteable(existing) || !IsFolderWriteable(working)) {
            suggestion = ReplacementRoot();
            status = OutputFolderNotWriteable;
        }
    } catch (const std::exception& e) {
        status = OutputFolderCheckFailed;
        message = std::string("Output folder has an unknown status. Error: ") + e.what();
    }
    suggestion = WithoutSlash(suggestion);
    switch (status) {
        case OutputFolderSystem: message = "Output folder is a system folder and should not be used."; break;
        case OutputFolderProtected: message = "Output folder is a protected folder and should not be used."; break;
        case OutputFolderRoot:
            message = "Output folder: You should not write or create sub directories in the system root directory.";
            break;
        case OutputFolderNotWriteable: message = "Output folder is not writeable."; break;
        default: break;
    }
    return status;
}

std::string GetDriveOrShare(const std::string& path, bool /*bAddBackslash*/) {
    const std::string p = detail::ToSlashes(platform::text::TrimSpaces(path));
    return (!p.empty() && p[0] == '/') ? std::string("/") : std::string();
}

std::string GetDeepestExistingFolder(const std::string& path) {
    const std::string p = detail::ToSlashes(platform::text::TrimSpaces(path));
    const std::string start = GetDriveOrShare(p, false);
    if (p.empty() || HasNul(p) || start.empty() || !PathExists(start)) return {};
    const std::string rest = TrimSubstring(platform::text::TrimSpaces(std::string_view(p).substr(start.size())), "/");
    std::string answer = start;
    std::string current;
    std::size_t from = 0;
    while (from <= rest.size()) {
        auto to = rest.find('/', from);
        if (to == std::string::npos) to = rest.size();
        const std::string part = rest.substr(from, to - from);
        from = to + 1;
        if (platform::text::TrimSpaces(part).empty()) continue;
        current += "/" + part;
        if (!IsDirectory(current)) break;
        answer = current;
    }
    return answer;
}

std::string GetUniqueTempFileName(const std::string& folder, const std::string& prefix, const std::string& extension) {
    platform::fileio::UniqueFd probe;
    platform::fileio::HeldFolder held;
    std::string name;
    return CreateUniqueFile(folder, prefix, extension, probe, held, name);
}

bool IsFolderWriteable(const std::string& folder) {
    if (platform::text::TrimSpaces(folder).empty()) return false;
    const std::string deepest = GetDeepestExistingFolder(folder);
    if (deepest.empty()) return false;
    if (RunsThroughANonFolder(folder, deepest)) return false;
    platform::fileio::HeldFolder held;
    std::string name;
    platform::fileio::UniqueFd probe;
    if (CreateUniqueFile(deepest, "", "", probe, held, name).empty()) return false;
    struct stat made {};
    const bool described = ::fstat(probe.Get(), &made) == 0;
    // A full disk is no folder we may not write: the run tells each file that does not fit, and why.
    const auto fits = [](int error) { return error == 0 || error == ENOSPC || error == EDQUOT; };
    bool written = fits(platform::fileio::WriteAll(probe.Get(), "Hello World\r\n"));
    written = fits(probe.Close()) && written;
    // Only the probe made: whatever stands under its name by now stays.
    if (described) held.RemoveFile(name, made);
    return written;
}

std::string TrimSubstring(std::string_view text, std::string_view part) {
    if (text.empty() || part.empty()) return std::string(text);
    while (text.size() >= part.size() && detail::EqualsNoCase(text.substr(text.size() - part.size()), part)) {
        text.remove_suffix(part.size());
    }
    while (text.size() >= part.size() && detail::EqualsNoCase(text.substr(0, part.size()), part)) {
        text.remove_prefix(part.size());
    }
    return std::string(text);
}

}  // namespace foundation
