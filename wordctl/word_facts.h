#pragma once
// The control's fixed texts and the small rules it applies to what Word reports, apart from the
// office so they can be checked without one. Internal to the control.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wordctl::detail {

// Handed to the office as the open password when the caller gave none: a protected document then
// fails to open instead of waiting for someone to type a password.
inline constexpr const char* kDummyOpenPassword = "%&claptrap!*";

// Where no office is installed; an installed office that cannot start is named with the cause after
// kTextCannotCreatePrefix.
inline constexpr const char* kTextCannotCreate = "Unable to create Word Application. Is it installed?";
inline constexpr const char* kTextCannotCreatePrefix = "Unable to create Word Application: ";
inline constexpr const char* kTextCannotDestroy = "Unable to destroy Word application. Is it installed?";
inline constexpr const char* kTextUnableToOpen = "Unable to open file. Could be a password or network access issue";
inline constexpr const char* kTextSourceMissing = "Source file does not exist ";
inline constexpr const char* kTextSourceIsFolder = "Source file is a folder, not a file ";
inline constexpr const char* kTextSourceNotAFile = "Source file is not a regular file (a device, a FIFO or a socket) ";
inline constexpr const char* kTextPathEmpty = "Source or Target file path is empty";
inline constexpr const char* kTextPathHoldsNul = "Source or Target file path holds a NUL character";
inline constexpr const char* kTextPasswordHoldsNul = "A password holds a NUL character, which no document password can";
inline constexpr const char* kTextPasswordNotUtf8 =
    "A password is not UTF-8 text: the document would be opened or protected with another password";

// The object model this engine implements: Word 16.0.
inline constexpr double kObjectModelVersion = 16.0;

// Word's error numbers the control tells apart, and ours for the failures Word reports under
// numbers of its own. Failures of the office process itself keep the office layer's numbers.
inline constexpr std::int32_t kWordErrPassword = 5408;      // the open password is wrong or missing
inline constexpr std::int32_t kWordErrFileNotFound = 5174;  // no such file
inline constexpr std::int32_t kWordErrCannotOpen = 5792;    // unreadable, damaged, or not a text document
inline constexpr std::int32_t kWordErrTooLarge = 5793;      // larger than we read a document of its kind (ours)
inline constexpr std::int32_t kWordErrNoDocument = 4248;    // no document is open
inline constexpr std::int32_t kWordErrBadFormat = 5119;     // a save format the engine has no filter for
inline constexpr std::int32_t kWordErrSaveFailed = 5096;    // the save did not produce the file

// Word's version number as the control reads it: 80 and above count in tenths (160 is 16).
double VersionOfReading(double reading);

// The build number of a build text: the part after the last "." once every "," is a "."; 0 when
// there is no "." or that part is not a decimal number that fits a Long.
std::int32_t BuildNumberOfBuildText(std::string_view buildText);

// What an open password given for a save does in a format.
enum class OutputPassword {
    Ignored,     // the format holds no password (text, RTF, HTML, PDF), as with Word
    Protects,    // the file is encrypted with it
    NotWritten,  // Word would protect the file, this engine cannot: the save fails instead
};

// How one of Word's save-format numbers is written by the office.
struct SaveFilter {
    const char* filterName;
    const char* filterOptions;  // "" when the filter takes none
    bool pdf;
    OutputPassword password;
    // The longest open password the format keeps, in UTF-16 units (Word's characters); 0 for no
    // limit. A longer one would leave the file unprotected, or protected by another password.
    std::size_t passwordLimit = 0;
};

// The Word 97-2003 format keeps an open password of at most 15 characters.
inline constexpr std::size_t kDocPasswordLimit = 15;

// The filter of a save-format number, std::nullopt for a format this engine cannot write.
std::optional<SaveFilter> SaveFilterOfFormat(std::int32_t wordFormat);

// True for an address the office fetches from the web: "http://" or "https://" in any letter case
// at the start. Every other text, "macro:" or "vnd.sun.star.script:" included, is a local path.
bool IsWebAddress(std::string_view path);

// True for a path whose extension names a document with a structure of its own (Word's DOC, DOT,
// DOCX, DOCM, DOTX, DOTM, RTF, OpenDocument ODT and OTT, any letter case): such a file that the
// office can read only as plain text, or an empty one, is no document, and Word refuses it.
bool DeclaresStructuredDocument(std::string_view path);

// True for the office's plain-text import filters, its fallback for bytes it recognises as nothing
// else.
bool IsPlainTextFilter(std::string_view filterName);

// True for a file that begins as a PDF and carries the end-of-file marker near its end: a PDF the
// office was cut off while writing lacks the marker. False when the file cannot be read.
bool LooksLikeWholePdf(const std::string& path);

}  // namespace wordctl::detail
