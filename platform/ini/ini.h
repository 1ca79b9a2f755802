#pragma once
// Windows profile-function semantics over plain INI files.
//
// Section and key names match case-insensitively; the first section of a name, and the first key
// of a name in it, win. Files are UTF-8 text; a file that is not valid UTF-8 is read as
// Windows-1252 and, once rewritten, holds the same characters as UTF-8. A write rewrites the whole
// file through a temporary file beside it and a rename, under a lock on its folder, keeping every
// line it does not change (comments, foreign lines, order, each line's line end; new files get
// CR LF). A new file is private to the user (0600, whatever the umask); a rewritten one keeps
// its mode. A link at the file is written through only where fileio's link rule lets it be
// followed. A file without any write bit counts as read-only. A file larger than 16 MiB is no
// settings file: it reads as empty and is never rewritten. Parsed files are cached and re-read
// when they change on disk. No call throws.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ini {

// Returns the value (cut at the first NUL, at most bufferChars-1 characters, blanks around it and
// one pair of enclosing quotes stripped) or defaultValue when the file/section/key is missing.
// Reading never creates the file.
std::string GetProfileString(const std::string& iniPath, std::string_view section, std::string_view key,
                             std::string_view defaultValue, std::size_t bufferChars = 500);

// Leading decimal digits (optional sign) of the value, else defaultValue.
long GetProfileInt(const std::string& iniPath, std::string_view section, std::string_view key, long defaultValue);

// Creates the file (not its folders). False on any failure, or when value holds CR or LF.
// A value with blanks at either end or enclosing quotes is stored quoted so that it reads back exactly.
bool WriteProfileString(const std::string& iniPath, std::string_view section, std::string_view key,
                        std::string_view value);

// Several keys of one section, as WriteProfileString writes each in turn, in one rewrite: the file
// is read, changed and replaced once, however many keys (a settings file of any size takes one
// read and one write, not one per key). An entry whose key cannot be written or whose value holds
// CR or LF is left out and makes the result false; the others are written. Of a key given twice
// the last value is kept. False also when the file could not be rewritten (it is then unchanged).
bool WriteProfileStrings(const std::string& iniPath, std::string_view section,
                         const std::vector<std::pair<std::string, std::string>>& entries);

// Removes the key (every occurrence of it in the section). True when the key is gone afterwards,
// including when it was never there; false when the file could not be rewritten.
bool DeleteProfileKey(const std::string& iniPath, std::string_view section, std::string_view key);

// Removes the section with all its lines. True when the section is gone afterwards; false when the
// file could not be rewritten.
bool DeleteProfileSection(const std::string& iniPath, std::string_view section);

// Key names of a section in file order (empty when missing).
std::vector<std::string> GetProfileSectionKeys(const std::string& iniPath, std::string_view section);

}  // namespace platform::ini
