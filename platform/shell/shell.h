#pragma once
// Shell services: special folders, the file-name wildcard matcher, the program's own folders, and
// opening a target with the desktop's default program. No call throws.
#include <string>
#include <string_view>

namespace platform::shell {

// Folder numbers as the Windows shell numbers them, and where each lies here:
inline constexpr int CSIDL_PERSONAL = 5;           // XDG documents folder (user-dirs.dirs), else ~/Documents
inline constexpr int CSIDL_APPDATA = 26;           // $XDG_CONFIG_HOME, else ~/.config (created 0700 when missing)
inline constexpr int CSIDL_LOCAL_APPDATA = 28;     // $XDG_DATA_HOME, else ~/.local/share (created 0700 when missing)
inline constexpr int CSIDL_COMMON_APPDATA = 35;    // first of $XDG_CONFIG_DIRS, else /etc/xdg
inline constexpr int CSIDL_WINDOWS = 36;           // /usr
inline constexpr int CSIDL_PROGRAM_FILES = 38;     // /opt
inline constexpr int CSIDL_PROFILE = 40;           // $HOME
inline constexpr int CSIDL_PROGRAM_FILESX86 = 42;  // /opt (no separate 32-bit folder)
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;  // XDG public-share folder (user-dirs.dirs), else ~/Public

// SHGetFolderPath stand-in by CSIDL number (5 documents, 26 appdata, 28 local appdata, 35 common appdata,
// 46 common documents, and the others design.md decision 4 names). Returns 0 and sets out (no trailing "/")
// when found; 1 when the CSIDL is known but the folder does not exist; any other value when unknown.
// out is left unchanged unless the result is 0.
int GetFolderPath(int csidl, std::string& out);

// PathMatchSpec stand-in: case-insensitive; spec may be a ";"-separated list; "*.*" matches every name; "[" is literal.
// "*" matches any run of characters, "?" exactly one character. Blanks around list entries are ignored.
bool PathMatchSpec(std::string_view fileName, std::string_view spec);

std::string ProgramFolder();  // folder of the running executable, no trailing "/"; "" when unknown
std::string
ProgramDataFolder();       // ../share/loomfold beside the executable once installed, else the source tree's data/
std::string TempFolder();  // $TMPDIR or /tmp, no trailing "/"
std::string HomeFolder();  // $HOME when absolute, else the account's home folder; "" when neither
// The environment variable's value when it holds an absolute path, else "": XDG base-directory
// variables (and $HOME, $TMPDIR) count only then, as a relative one would move with the working folder.
std::string AbsoluteFromEnv(const char* name);

// Opens a file, folder or address with the desktop's default program (xdg-open, argument vector, no shell).
// True when the opener was started; it is not waited for.
bool OpenWithDefaultProgram(const std::string& target);

}  // namespace platform::shell
