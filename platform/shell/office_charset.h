#pragma once
// The character set the office's text filter reads a plain-text file in, the same on every path
// that opens one (the text control and the Word path). No call throws but for memory.
#include <cstdint>

namespace platform::shell {

// "UNICODE" for UTF-16LE text, "UTF8" for UTF-8, "MS_1252" for Windows-1252, as the text codec's
// DetectTextEncoding decides from the file's bytes; unicode (a caller loading a file as Unicode
// text) asks for "UNICODE" whatever the bytes. Of a file over 64 MiB only the first 64 MiB are
// read. fd is read from its start with pread, so its offset stays; size is the file's.
const char* OfficeTextCharset(int fd, std::uintmax_t size, bool unicode);

}  // namespace platform::shell
