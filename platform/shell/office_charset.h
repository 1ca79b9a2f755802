#pragma once
// The encoding a text file holds, and the character set the office's text filter reads it in: the
// same on every path that opens a text file (the text control, the Word path, the engine's text
// special processes), decided by the file's bytes and never by the type a row gives it. No call
// throws but for memory.
#include <cstdint>

#include "platform/text/encoding.h"

namespace platform::shell {

// The encoding of the file's text as the text codec's DetectTextEncoding decides from its bytes. Of
// a file over 64 MiB only the first 64 MiB are read. fd is read from its start with pread, so its
// offset stays; size is the file's. A file that cannot be read counts as UTF-8.
text::TextEncoding TextFileEncoding(int fd, std::uintmax_t size);

// Whether the file holds UTF-16LE text by the same rule, read from its first bytes alone
// (text::kUtf16DecidingBytes): the cost stays that small however large the file.
bool HoldsUtf16Text(int fd, std::uintmax_t size);

// "UNICODE" for UTF-16LE text, "UTF8" for UTF-8, "MS_1252" for Windows-1252, as TextFileEncoding
// decides.
const char* OfficeTextCharset(int fd, std::uintmax_t size);

}  // namespace platform::shell
