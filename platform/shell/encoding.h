#pragma once
// Our text is UTF-8; a file that is not valid UTF-8 is legacy Windows-1252 text. No call throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::shell {

// True when bytes are well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The length in bytes of the well-formed UTF-8 character that begins at bytes[at]; 0 when that byte
// begins none (a stray byte, or at past the end).
std::size_t Utf8CharacterLength(std::string_view bytes, std::size_t at);

// Each byte read as Windows-1252 and written as UTF-8. The five bytes Windows-1252 leaves
// undefined become the control characters of the same number, so no byte is lost.
std::string Windows1252ToUtf8(std::string_view bytes);

// UTF-8 text as it is; anything else read as Windows-1252.
std::string DecodeLegacyText(std::string_view bytes);

// The 8-bit code pages our text is written back into: Windows-1252 (legacy text files), and
// Latin-1, the code points below 256 as the low bytes of UTF-16LE text hold them.
enum class EightBitCodePage { Windows1252, Latin1 };

// UTF-8 text in page, one byte per character (the inverse of Windows1252ToUtf8 for Windows-1252).
// Nothing when utf8 is not well-formed or holds a character page has no code for.
std::optional<std::string> Utf8ToEightBit(std::string_view utf8, EightBitCodePage page);

// The character set the office reads a plain-text file in, the same on every path that opens one:
// "UNICODE" for UTF-16LE text (unicode), else "UTF8" when the file is well-formed UTF-8, else
// "MS_1252". A file over 64 MiB is taken as UTF-8 without being read through. fd is read from its
// start with pread, so its offset stays; size is the file's.
const char* OfficeTextCharset(int fd, std::uintmax_t size, bool unicode);

}  // namespace platform::shell
