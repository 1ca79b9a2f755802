#pragma once
// Folder and path services: existence, creation, names and parents of paths, moving a file into a
// folder, %NAME% path tokens, unique temporary names, write probes and the output-folder check.
//
// Paths: "/" is the separator and every path argument typed as text reads "\" as "/" (an
// ExactPath keeps it, see path_text.h); "/" plays the part of the
// drive root (there are no drive letters and no network shares). File access is case-sensitive.
// No routine here throws: each failure ends in False, "" or status 1 of CheckOutputFolder.
#include <string>
#include <string_view>

#include "foundation/path_text.h"

namespace foundation {

// Creates the folder and its missing parents, each in its parent as checked (a link on the way
// followed only as fileio's trust rule allows); each single failure is ignored (test afterwards).
void CreateFolderTree(const PathText& folder);

// True when the folder exists (a link to a folder counts).
bool FolderExists(const PathText& folder);

// True when the path names an existing file or folder.
bool PathExists(const std::string& path);

// The absolute form of path against the current folder, "." and ".." removed, no trailing "/"
// (except the root); "" on failure.
std::string GetAbsolutePath(const std::string& path);

// Copies the folder source with all its files and sub-folders (links are copied as links, files
// as a new file's mode less what the source's lacks, with the source's times). A
// destination ending in "/" receives the source folder inside it; any other destination becomes
// the copy. With bOverwrite False the copy fails at the first file that exists already (what was
// copied before stays). True on success, False on any failure.
bool CopyFolderTree(const std::string& source, const std::string& destination, bool bOverwrite);

// The last component's base name, "." and its extension ("/a/b.txt" gives "b.txt", "/a/b" gives
// "b."); "" for an empty path or the root.
std::string GetFileNameOfPath(const PathText& path);

// The path without its last component and without a trailing "/" ("/a/b" and "/a/b/" give "/a";
// "/a" gives "/"); "" for the root, a bare name or on failure.
std::string GetParentFolderPath(const PathText& path);

// Moves file into folder (created with its parents when missing), as the file that was read: it
// leaves the folder the listing held (a path no listing found: its folder as traced now), and only
// while its name there still is the file read (device and inode). The user's own link the listing
// followed (in a folder no other user may change) is the original itself: the link moves, the file
// it names stays. Nothing happens and the result is True when the target is the file itself; a
// link at the target is never the file itself. Otherwise a rename between the two folders held, or
// across file systems a copy keeping mode and times followed by deleting the original. In a folder
// others may write, nothing there is replaced. True when the file now lies in the folder and is
// gone from its old place; False otherwise, with error (when given) set: ESTALE for another file
// or folder put in the original's place, EEXIST for a name already taken in a move-to folder
// others may write, one of fileio's trust refusals, or an errno value. The original then stays
// where it was.
bool MoveFileToFolder(const PathText& file, const PathText& folder, int* error = nullptr);

// Trims blanks, reads "\" as "/", and replaces the first of these token rows found (any letter
// case) by its special folder, every occurrence of that row's tokens: %USERPROFILE% and %HOMEPATH%,
// %APPDATA%, %LOCALAPPDATA%, %WINDIR%, %PROGRAMFILES(X86)%, %PROGRAMFILES%, %MYDOCUMENTS%. A token
// whose folder cannot be found leaves the trimmed path unexpanded.
std::string ExpandPathTokens(const std::string& path);

// A start folder for a file dialog: the folder part of the expanded path when it exists (with its
// trailing "/"); else the deepest existing folder cut from it followed by GetFileNameOfPath of path;
// else path unchanged.
std::string GetExistingFolderForDialog(const std::string& path);

// Output-folder status of CheckOutputFolder.
inline constexpr int OutputFolderUsable = 0;
inline constexpr int OutputFolderCheckFailed = 1;
inline constexpr int OutputFolderSystem = 2;
inline constexpr int OutputFolderProtected = 3;
inline constexpr int OutputFolderRoot = 4;
inline constexpr int OutputFolderNotWriteable = 5;

// Classifies an output folder by its deepest existing folder: 2 below a system folder (/usr, /etc,
// /bin, /sbin, /lib*, /boot, /proc, /sys, /dev), 4 the root itself, 3 the folder of all home folders,
// 5 not writeable (or no existing folder at all), 1 the check itself failed, 0 usable. suggestion
// receives a proposal below the user's documents folder (the folder itself for 0), without trailing
// "/"; message receives the status's text for every status but 0 and is left alone for 0.
int CheckOutputFolder(const std::string& folder, std::string& suggestion, std::string& message);

// "/" for an absolute path (the root plays the drive), "" for a relative or empty path.
// bAddBackslash is kept for callers; the root already ends with its separator.
std::string GetDriveOrShare(const std::string& path, bool bAddBackslash);

// The longest leading run of the path's folders that exists as folders, without a trailing "/";
// "/" when not even the first exists; "" for an empty or relative path.
std::string GetDeepestExistingFolder(const std::string& path);

// Creates a new empty file folder/prefix + digits + "." + extension ("TMP" when empty) exclusively
// (never through a link) and returns its path; the caller owns and removes it. Digits: 8 less the
// prefix length, random. An empty folder means the temporary folder. "" when the prefix is longer
// than 8 characters, when every name is taken, or on any failure (such as a folder that cannot be
// written).
std::string GetUniqueTempFileName(const std::string& folder, const std::string& prefix, const std::string& extension);

// True when a new file can be created, written and closed in the deepest existing folder of the
// path; the probe file is removed again. False for an empty path and when no folder of it exists.
bool IsFolderWriteable(const std::string& folder);

// Removes part repeatedly from the end of text, then from its start, ignoring letter case; text
// unchanged when either is empty.
std::string TrimSubstring(std::string_view text, std::string_view part);

}  // namespace foundation
