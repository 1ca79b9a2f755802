#include "foundation/os_version.h"

#include <sys/utsname.h>

#include <fstream>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/text/trim.h"

namespace foundation {
namespace {

std::mutex gStateMutex;
WindowsVersionState gState;

// Leading decimal number of text at pos (advancing pos), or -1 when there is none or it is absurdly long.
long ReadNumber(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    long value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (pos - start >= 9) return -1;
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return pos == start ? -1 : value;
}

// Undoes the shell-style quoting os-release allows: "..." with \ escapes, or '...'.
std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') return std::string(v.substr(1, v.size() - 2));
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        v = v.substr(1, v.size() - 2);
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size()) ++i;
            out.push_back(v[i]);
        }
        return out;
    }
    return std::string(v);
}

std::string PrettyNameOfSystem() {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::string name = detail::ReadOsReleasePrettyName(path);
        if (!name.empty()) return name;
    }
    return {};
}

}  // namespace

namespace detail {

std::string ReadOsReleasePrettyName(const std::string& path) try {
    std::ifstream in(path);
    std::string line;
    std::size_t total = 0;
    constexpr std::string_view kKey = "PRETTY_NAME=";
    // A real os-release is a few hundred bytes; stop early on anything that is not.
    while (total < 64 * 1024 && std::getline(in, line)) {
        total += line.size() + 1;
        std::string_view v = line;
        v = platform::text::TrimTrailing(v, " \t\r");
        if (v.substr(0, kKey.size()) == kKey) return Unquote(v.substr(kKey.size()));
    }
    return {};
} catch (...) {
    return {};
}

}  // namespace detail

bool DetectWindowsVersion() {
    {
        std::lock_guard lock(gStateMutex);
        gState.bVistaOrLater = false;
    }
    try {
        utsname u{};
        if (uname(&u) != 0) return false;
        const std::string_view release = u.release;
        std::size_t pos = 0;
        const long major = ReadNumber(release, pos);
        long minor = 0;
        if (pos < release.size() && release[pos] == '.') {
            ++pos;
            minor = ReadNumber(release, pos);
        }
        if (major < 0 || minor < 0) return false;

        std::string name = PrettyNameOfSystem();
        name += name.empty() ? "" : ", ";
        name += std::string(u.sysname) + " " + std::string(release);

        std::lock_guard lock(gStateMutex);
        gState.lMajorVersion = major;
        gState.lMinorVersion = minor;
        gState.sReleaseName = std::move(name);
        // Every Linux keeps per-user settings in the user's own folders, as Vista and later do.
        gState.bVistaOrLater = true;
        return true;
    } catch (...) {
        return false;
    }
}

WindowsVersionState GetWindowsVersionState() {
    std::lock_guard lock(gStateMutex);
    return gState;
}

}  // namespace foundation
