#pragma once
// Private helpers of the foundation utilities; not for use outside foundation/.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/utilities_dates.h"
#include "platform/fileio/fileio.h"
// Trimming, used throughout these helpers.
#include "platform/text/trim.h"

namespace foundation::detail {

// Paths from job files, command lines and settings may carry Windows separators.
std::string ToSlashes(std::string_view path);

// Equal ignoring letter case (the shell's folding: Latin, Greek, Cyrillic).
bool EqualsNoCase(std::string_view a, std::string_view b);
// Equal ignoring the case of ASCII letters only; byte lengths must match.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
// Position of needle in haystack ignoring the case of ASCII letters (the needles here are ASCII
// tokens and separators), or npos.
std::size_t FindNoCase(std::string_view haystack, std::string_view needle, std::size_t from = 0);

// text with every occurrence of token (ignoring ASCII letter case) replaced by value.
std::string ReplaceAllNoCase(std::string text, std::string_view token, std::string_view value);

// errno turned into the run-time error numbers callers report.
long RunTimeErrorFromErrno(int error);

// Copies source to target through a temporary file beside target and a rename, keeping the
// source's access/modification times. The copy gets a new file's mode, less any permission the
// source lacks (never a set-id or execute bit); with keepReadOnlyMark a replaced read-only file of
// ours leaves the copy read-only. A link at target is replaced, never followed. 0 or an errno value.
int CopyFileKeepingTimes(const std::string& source, const std::string& target, bool keepReadOnlyMark = false);

// Copies the regular file open at from (info its stat) into out as CopyFileKeepingTimes does (out
// opened with CopyOptions(info)) and commits it: 0 or an errno value.
int CopyOpenFile(int from, const struct stat& info, platform::fileio::AtomicReplacement& out);
platform::fileio::ReplaceOptions CopyOptions(const struct stat& info);

// Seconds since 1970 UTC to a date value in local time (bLocalTime) or UTC, and back; nullopt when
// the value lies outside what the system's time conversion handles.
DateValue DateFromUnixSeconds(std::int64_t seconds, bool bLocalTime);
std::optional<std::int64_t> UnixSecondsFromDate(DateValue date, bool bLocalTime);

}  // namespace foundation::detail
