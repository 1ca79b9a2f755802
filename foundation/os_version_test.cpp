/*
 * Checks version detection against uname on the running system, and the os-release parser against
 * files written in each quoting style.
 */
#include "foundation/os_version.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cctype>
#include <string>

#include "testsupport/test_support.h"

namespace {

TEST(DetectWindowsVersion, KeepsKernelNumbersReleaseNameAndTheModernFlag) {
    ASSERT_TRUE(foundation::DetectWindowsVersion());
    const auto state = foundation::GetWindowsVersionState();
    EXPECT_TRUE(state.bVistaOrLater);

    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const std::string release = u.release;
    const std::string numbers = std::to_string(state.lMajorVersion) + "." + std::to_string(state.lMinorVersion);
    // The kernel numbers must start the uname release text: with 6.1 detected, "6.1.0-18-amd64"
    // passes.
    EXPECT_EQ(release.rfind(numbers, 0), 0u) << release;
    // A digit right after the numbers would mean a shorter number was read, as 6.1 from 6.10.
    EXPECT_FALSE(release.size() > numbers.size() && std::isdigit(static_cast<unsigned char>(release[numbers.size()])));
    // The about box names the distribution and the kernel.
    const std::string kernel = std::string("Linux ") + u.release;
    // Guards the substr below, which throws when its start lies beyond the end.
    ASSERT_GE(state.sReleaseName.size(), kernel.size());
    EXPECT_EQ(state.sReleaseName.substr(state.sReleaseName.size() - kernel.size()), kernel);
    const std::string distribution = foundation::detail::ReadOsReleasePrettyName("/etc/os-release");
    // Only /etc/os-release is consulted here; when it names nothing, the name part is not
    // compared.
    if (!distribution.empty()) {
        EXPECT_EQ(state.sReleaseName, distribution + ", " + kernel);
    }
}

TEST(DetectWindowsVersion, ReadsThePrettyNameInEachQuotingStyle) {
    const testsupport::TempFolder folder;
    const std::string path = folder / "os-release";
    struct Case {
        std::string content;
        std::string expected;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"# comment\r\nPRETTY_NAME='Single Quoted'\r\n", "Single Quoted"},
        {"PRETTY_NAME=Bare\n", "Bare"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ now\"\n", "Say \"hi\" \\ now"},
        {"NAME=NoPretty\n", ""},
        {"\x01\x02 binary\xff\n", ""},
    };
    // Each case rewrites the same file; the binary one has no PRETTY_NAME line and gives "".
    for (const auto& c : cases) {
        testsupport::WriteFile(path, c.content);
        EXPECT_EQ(foundation::detail::ReadOsReleasePrettyName(path), c.expected) << c.content;
    }
    // A file that cannot be opened reads as no name.
    EXPECT_EQ(foundation::detail::ReadOsReleasePrettyName(folder / "missing"), "");
}

}  // namespace
