/*
 * Checks that OfficeTextCharset picks the office character set from a file's bytes alone. Each
 * case is written to one temporary file, reopened as a regular file, and its stat size is passed
 * along with the descriptor.
 */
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
        const char* charset;
    } cases[] = {
        {"Caf\xC3\xA9", "UTF8"},
        {"Caf\xE9 \x80", "MS_1252"},
        {"", "UTF8"},
        // UTF-16LE text without its mark, read as the search library and the text library read it.
        {std::string("\xAC\x20 \0a\0b\0c\0", 10), "UNICODE"},
    };
    testsupport::TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string path = dir / "text.txt";
        testsupport::WriteFile(path, c.bytes);
        platform::fileio::UniqueFd file;
        struct stat info {};
        // The size handed on comes from the stat filled in when the file was opened.
        ASSERT_EQ(platform::fileio::OpenRegularFile(path, file, &info), 0);
        EXPECT_STREQ(platform::shell::OfficeTextCharset(file.Get(), static_cast<std::uintmax_t>(info.st_size)),
                     c.charset);
    }
}

}  // namespace
