#include "platform/shell/office_charset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/fileio/fileio.h"
#include "testsupport/test_support.h"

namespace {

TEST(LegacyText, TheOfficeReadsTextInTheCharacterSetOfItsBytes) {
    struct Case {
        std::string bytes;
        bool unicode;
        const char* charset;
    } cases[] = {
        {"Caf\xC3\xA9", false, "UTF8"},
        {"Caf\xE9 \x80", false, "MS_1252"},
        {"", false, "UTF8"},
        {"Caf\xE9", true, "UNICODE"},
        // UTF-16LE text without its mark, read as the search library and the text library read it.
        {std::string("\xAC\x20 \0a\0b\0c\0", 10), false, "UNICODE"},
    };
    testsupport::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string path = dir / "text.txt";
        testsupport::WriteFile(path, c.bytes);
        platform::fileio::UniqueFd file;
        struct stat info {};
        ASSERT_EQ(platform::fileio::OpenRegularFile(path, file, &info), 0);
        EXPECT_STREQ(
            platform::shell::OfficeTextCharset(file.Get(), static_cast<std::uintmax_t>(info.st_size), c.unicode),
            c.charset);
    }
}

}  // namespace
