#pragma once
// The operating-system version kept for the settings location and the about box.
// Nothing here throws (short of running out of memory while copying the state).
#include <string>

namespace foundation {

// Process-wide version state. Before the first DetectWindowsVersion the numbers are 0, the flag is
// false and the release text is "".
struct WindowsVersionState {
    long lMajorVersion = 0;      // kernel major version (6 for Linux 6.1)
    long lMinorVersion = 0;      // kernel minor version (1 for Linux 6.1)
    bool bVistaOrLater = false;  // true after every successful detection: the modern per-user settings place applies
    std::string sReleaseName;    // e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64", for the about box
};

// Queries the system's version (uname, and the distribution name from os-release) and overwrites the state.
// Returns false when the query failed: the flag is then false and numbers and release text keep their
// previous values.
bool DetectWindowsVersion();

// A copy of the state as the last DetectWindowsVersion left it.
WindowsVersionState GetWindowsVersionState();

namespace detail {
// PRETTY_NAME of an os-release file (shell-style quoting undone), or "" when the file or key is missing.
std::string ReadOsReleasePrettyName(const std::string& path);
}  // namespace detail

}  // namespace foundation
