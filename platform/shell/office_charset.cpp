#include "platform/shell/office_charset.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <string_view>

namespace platform::shell {

bool HoldsUtf16Text(int fd, std::uintmax_t size) {
    std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(size, text::kUtf16DecidingBytes)), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    head.resize(got);
    return text::IsUtf16LeText(head, static_cast<std::size_t>(size));
}

text::TextEncoding TextFileEncoding(int fd, std::uintmax_t size) {
    if (HoldsUtf16Text(fd, size)) return text::TextEncoding::Utf16Le;
    // Reading a huge file whole only to choose its character set would cost more than the choice.
    constexpr std::uintmax_t kEncodingCheckLimit = 64u << 20;
    const bool cut = size > kEncodingCheckLimit;
    std::string head(static_cast<std::size_t>(cut ? kEncodingCheckLimit : size), '\0');
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::string_view bytes(head);
    text::TextForm form = text::DetectTextEncoding(bytes);
    // Not UTF-16 by the whole file's length (above): a head cut to an even length is no more.
    if (form.encoding == text::TextEncoding::Utf16Le)
        form.encoding = text::IsValidUtf8(bytes) ? text::TextEncoding::Utf8 : text::TextEncoding::Windows1252;
    // A head cut off inside a UTF-8 character is no Windows-1252 text: judge it without its last run
    // of bytes beyond ASCII.
    if (cut && form.encoding == text::TextEncoding::Windows1252) {
        std::size_t end = bytes.size();
        while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) >= 0x80) --end;
        if (text::IsValidUtf8(bytes.substr(0, end))) form.encoding = text::TextEncoding::Utf8;
    }
    return form.encoding;
}

const char* OfficeTextCharset(int fd, std::uintmax_t size) {
    switch (TextFileEncoding(fd, size)) {
        case text::TextEncoding::Utf16Le: return "UNICODE";
        case text::TextEncoding::Windows1252: return "MS_1252";
        case text::TextEncoding::Utf8: break;
    }
    return "UTF8";
}

}  // namespace platform::shell
