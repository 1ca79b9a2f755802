#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/utilities.h"
#include "foundation/utilities_host.h"
#include "foundation/utilities_test_support.h"

namespace foundation {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

TEST(LogMessage, AppendsLinesWithCrLfAndCreatesTheFile) {
    TempFolder temp;
    const std::string log = temp / "run.log";
    LogMessage("first line", log, false);
    LogMessage("zweite Zeile äöü", log, false);
    EXPECT_EQ(ReadFile(log), "first line\r\nzweite Zeile äöü\r\n");
}

TEST(LogMessage, ReadsBackslashesAsSeparators) {
    TempFolder temp;
    LogMessage("x", temp.path() + "\\win.log", false);
    EXPECT_EQ(ReadFile(temp / "win.log"), "x\r\n");
}

TEST(LogMessage, UnwritableLogLosesTheLineQuietly) {
    TempFolder temp;
    testsupport::WriteFile(temp / "plain", "not a folder");
    LogMessage("lost", temp / "plain/run.log", false);
    LogMessage("lost", "", false);
    LogMessage("lost", std::string("a\0b", 3), false);
    EXPECT_EQ(ReadFile(temp / "plain"), "not a folder");
}

TEST(LogMessage, TwoProcessesWriteWholeLines) {
    TempFolder temp;
    const std::string log = temp / "shared.log";
    constexpr int linesEach = 1000;
    const std::string padding(300, 'x');
    std::vector<pid_t> children;
    for (char who : {'A', 'B'}) {
        const pid_t child = ::fork();
        if (child == 0) {
            for (int i = 0; i < linesEach; ++i) {
                LogMessage(std::string(1, who) + std::to_string(i) + padding + std::string(1, who), log, false);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::istringstream lines(ReadFile(log));
    const std::regex whole("([AB])\\d{1,3}x{300}\\1\r");
    int count = 0;
    int broken = 0;
    for (std::string line; std::getline(lines, line);) {
        ++count;
        broken += !std::regex_match(line, whole);
    }
    EXPECT_EQ(count, 2 * linesEach);
    EXPECT_EQ(broken, 0);
}

// Notes whether another process could take the lock while the box was up. A child that cannot
// get it within a few seconds is ended by its alarm.
class LockCheckingHost : public testing::RecordingHost {
public:
    void ShowMessageBox(const std::string& text, MessageBoxIcon icon) override {
        RecordingHost::ShowMessageBox(text, icon);
        const int taken = testsupport::RunInChild([] {
            ::alarm(5);
            AcquireGlobalMutex();
            ReleaseGlobalMutex();
            return 0;
        });
        lockFreeWhileShown = taken == 0;
    }
    bool lockFreeWhileShown = false;
};

TEST(LogMessage, ShowsTheBoxAfterReleasingTheLock) {
    TempFolder temp;
    LockCheckingHost host;
    LogMessage("Conversion failed", temp / "box.log", true);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0], "Conversion failed");
    EXPECT_EQ(host.icons[0], MessageBoxIcon::Information);
    EXPECT_TRUE(host.lockFreeWhileShown);
    EXPECT_EQ(ReadFile(temp / "box.log"), "Conversion failed\r\n");
}

TEST(LogMessage, WithoutHostTheBoxTextGoesToStderr) {
    ::testing::internal::CaptureStderr();
    LogMessage("no window here", "", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no window here\n");
}

TEST(LogMessage, NoBoxWhenNotAsked) {
    testing::RecordingHost host;
    LogMessage("quiet", "", false);
    EXPECT_TRUE(host.shown.empty());
}

}  // namespace
}  // namespace foundation
