#pragma once
// Toolbox of text, log, lock and file routines that every part of the program uses.
//
// Paths: every path argument reads "\" as "/" (paths arrive from job files, command lines and
// settings written on Windows). File access is case-sensitive; extension and prefix tests are not.
// Texts are UTF-8; case-insensitive comparisons fold ASCII letters only.
//
// No routine here throws: each failure ends in the documented result (False, -1 or "").
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/host.h"
#include "foundation/path_text.h"
#include "foundation/utilities_dates.h"

namespace foundation {

// ---- Text ------------------------------------------------------------------------------------

// The text before its first NUL; the whole text when it has none.
std::string StripNulls(std::string_view text);

// The text with every double-quote character removed.
std::string RemoveQuotes(std::string_view text);

// True when text begins with prefix, ignoring letter case; True for an empty prefix, False when
// the text is shorter than the prefix.
bool StartsWithText(std::string_view text, std::string_view prefix);

// Replaces every "[Y]", "[M]", "[D]", "[YMD]", "[MDY]", "[H]", "[I]", "[S]" and "[HIS]", in any
// letter case, by the local date and time. The clock is read once per call, so one text never
// mixes two seconds or two days.
std::string ExpandDateTimeTokens(std::string_view text);

// The text with its control characters written visibly: "\n", "\r", "\t", and "\x1b" and the like
// for the others (DEL and the C1 controls included), so that a file name can neither start a line
// of its own in a log nor steer a terminal. "\" is doubled and a byte that begins no UTF-8
// character is written as "\xNN", so each line reads back one way: a name holding the characters
// "\r" is told from one holding a CR. Other UTF-8 text is kept byte for byte. Applied once,
// where a line is written (LogMessage, the lines put on stderr), to the whole line.
std::string EscapeControlCharacters(std::string_view text);

// The user's decimal separator (LC_NUMERIC of the environment, not the process's current C locale,
// which a host may have left at "C"); "." when it cannot be read.
std::string UserDecimalSeparator();

// ---- Log lines and the cross-process lock -----------------------------------------------------

// Appends text and CR LF to logFile (created when missing) under the cross-process lock. Returns 0
// when the line was appended or no log file is named (an empty logFile writes nothing), else the
// errno of the failed open, write or close (ENOSPC on a full disk): the line is then lost, and
// saying so is the caller's part. With
// bShowBox the text is shown afterwards in host's box (the program's title, OK, the information
// icon), after the lock is released. Control characters other than line breaks and tabs are
// written escaped; callers escape the names they put into text (EscapeControlCharacters). The
// log is appended to only when it is a regular file (or missing), reached through no link that
// fileio's link rule refuses; it is opened before the lock is taken and never waited for.
int LogMessage(Host& host, std::string_view text, const std::string& logFile, bool bShowBox);

// True when LogMessage can append to logFile (which is then created when it was missing).
bool IsLogFileWritable(const std::string& logFile);

// ---- A program ending on a signal --------------------------------------------------------------
// Once the program is ending, what the ending refuses (an office killed, a staging folder no longer
// made) is no failure of a file: no further file starts, and no log line is written but the one
// that says the run was interrupted.

// The log of the run going on and its last line should the program end on a signal (already
// translated: the ending thread may not ask the translator). An empty logFile names none.
void SetInterruptedRunLog(const std::string& logFile, const std::string& line);

// For a process ending on a signal, from any thread: marks the program as ending, so LogMessage
// writes nothing from then on, and appends the line SetInterruptedRunLog gave to its log. A line
// being written when it is called is written whole first. Call it before the offices are ended.
void EndLogsForExit();

// True once EndLogsForExit was called.
bool IsProgramEnding();

// For tests that play the ending inside a process that goes on: the program is not ending any more.
void ForgetProgramEndingForTests();

// The cross-process lock "Velmora_Global_Mutex": waits without time-out. Never nest; never show
// a message box while holding it. Failures are ignored (the work then runs unlocked).
void AcquireGlobalMutex();
void ReleaseGlobalMutex();

// ---- Files -------------------------------------------------------------------------------------

// True when the trimmed path names an existing regular file (after following a link). False for
// an empty path, a folder, a device, a missing file and any failure. Wildcards are ordinary
// characters: a mask such as "*.doc" counts only when a file has that very name.
bool IsExistingFile(const PathText& path);

// True when both names lead to one file (another spelling, a link, a hard link); names that do
// not both exist are compared exactly as written, never ignoring letter case.
bool IsSameFile(const std::string& a, const std::string& b);

// Reads the creation, last-access and last-write times of a file as date values, local time when
// bLocalTime is True, else UTC; whole seconds. The creation time is the file's birth time where the
// file system keeps one, else its last-write time. 0 on success; -1 on any failure, the out
// arguments then untouched.
int GetFileTimes(const PathText& file, DateValue& created, DateValue& accessed, DateValue& written, bool bLocalTime);

// Sets the last-access and last-write times of an existing file (taken as local time when
// bLocalTime is True, else as UTC) on the file opened in its folder as checked: a link is followed
// only as fileio's trust rule allows, never one put at the name since. Linux cannot set a file's
// birth time: created is not applied. 0 on success, -1 on any failure.
int SetFileTimes(const PathText& file, DateValue created, DateValue accessed, DateValue written, bool bLocalTime);

// Copies source over target (replaced through a temporary file and a rename, keeping the source's
// times). The copy gets a new file's mode less any permission the source lacks, never a set-id bit;
// a link at the target is replaced, never followed or read. A read-only target of ours is replaced
// too and stays read-only. Lets host's pending window events run first. True on success; on failure errNumber receives
// the run-time error number (52 bad name, 53 file not found, 61 disk full, 75 path/file access error, 76 path not
// found) and errno the system's own reason.
bool CopyFileClearingReadOnly(Host& host, const PathText& source, const PathText& target, long& errNumber);

// Waits between two delete attempts; the default sleeps 1000 ms.
using RetryWait = std::function<void()>;

// True when the file is gone: at once when the path names nothing; otherwise after a successful
// delete, trying 21 times in all with waitBetweenAttempts between failures. False when all 21
// attempts fail, and at once for a folder or a device (nothing a file delete may remove).
bool KillFileWithRetry(const PathText& path, const RetryWait& waitBetweenAttempts = {});

// Deletes the original of a conversion as the file that was read, never what its name leads to
// now: the entry goes from the folder the listing held (a path no listing found: its folder as
// traced now) only while it is still the file read (device and inode; a link there is a link, not
// the file it names). The user's own link the listing followed, in a folder no other user may
// change, is the original: the link goes, the file it names stays. 0 when the file is gone (at once when nothing is
// there any more), else the error of the last of 21 attempts, waitBetweenAttempts between them; a refusal (ESTALE for
// another file or folder there now, or one of fileio's trust refusals) comes at once and leaves
// whatever is there as it is.
int KillOriginalFile(const PathText& path, const RetryWait& waitBetweenAttempts = {});

// Deletes a file (a link itself, never its target) from its folder as checked (a link on the way
// followed only as fileio's trust rule allows). True on success; False on any failure. A read-only
// file is deleted as it is: on Linux its mode does not protect it from deletion.
bool KillFile(const PathText& path);

// File attribute bits as Windows numbers them; only the read-only bit maps to Linux (no write
// permission for anyone).
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

// Sets the file's attributes to its current attributes AND mask. Only the read-only bit has a Linux
// counterpart: clearing it gives the owner write permission and drops any set-id bit. The mode is
// read and set on the file opened as SetFileTimes opens it. True on success.
bool SetFileAttributesMasked(const std::string& path, std::uint32_t mask);

// The path up to and including its last "/"; "" when it has none.
std::string GetFolderOfPath(const PathText& path);

// The text after the last "." of the whole path, trimmed of blanks; "" when there is no ".". A dot in
// a folder name counts when the file name has none (then the result holds the "/" and what follows).
std::string GetFileExtension(std::string_view path);

}  // namespace foundation
