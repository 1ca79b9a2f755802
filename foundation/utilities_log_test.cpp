/*
 * Tests LogMessage and IsLogFileWritable against real files, FIFOs, forked processes and, as root,
 * a link owned by nobody. Lines end in CR LF, control characters are escaped, and lines from two
 * processes never mix. The box appears only after the lock is released. A log name that is not a
 * regular file, or is another user's link, is neither waited for nor written. Child processes
 * carry a five-second alarm, so a hang ends them rather than the test run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/utilities.h"
#include "foundation/host.h"
#include "platform/fileio/fileio.h"
#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::RecordingHost;

using testsupport::ReadFile;
using testsupport::TempFolder;

TEST(LogMessage, AppendsLinesWithCrLfAndCreatesTheFile) {
    TempFolder temp;
    HeadlessHost host;
    const std::string log = temp / "run.log";
    LogMessage(host, "first line", log, false);
    // Non-ASCII text is written as it is; only control characters are escaped.
    LogMessage(host, "zweite Zeile äöü", log, false);
    EXPECT_EQ(ReadFile(log), "first line\r\nzweite Zeile äöü\r\n");
}

TEST(LogMessage, ReadsBackslashesAsSeparators) {
    TempFolder temp;
    HeadlessHost host;
    // OpenLogFile passes the name through ToSlashes, so a backslash separates folders.
    LogMessage(host, "x", temp.path() + "\\win.log", false);
    EXPECT_EQ(ReadFile(temp / "win.log"), "x\r\n");
}

// A folder that is really a file, an empty name and a name containing a NUL all write nothing, and
// plain is left untouched. LogMessage's result is not checked here.
TEST(LogMessage, UnwritableLogLosesTheLineQuietly) {
    TempFolder temp;
    HeadlessHost host;
    testsupport::WriteFile(temp / "plain", "not a folder");
    LogMessage(host, "lost", temp / "plain/run.log", false);
    LogMessage(host, "lost", "", false);
    LogMessage(host, "lost", std::string("a\0b", 3), false);
    EXPECT_EQ(ReadFile(temp / "plain"), "not a folder");
}

// Each child writes 1000 lines of the form letter, number, 300 x's, same letter. getline leaves
// the \r in place, and the regex back-reference fails any line mixed from two writers, so 2000
// matching lines show every write landed whole.
TEST(LogMessage, TwoProcessesWriteWholeLines) {
    TempFolder temp;
    const std::string log = temp / "shared.log";
    constexpr int linesEach = 1000;
    const std::string padding(300, 'x');
    std::vector<pid_t> children;
    for (char who : {'A', 'B'}) {
        const pid_t child = ::fork();
        if (child == 0) {
            HeadlessHost host;
            for (int i = 0; i < linesEach; ++i) {
                LogMessage(host, std::string(1, who) + std::to_string(i) + padding + std::string(1, who), log, false);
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
class LockCheckingHost : public RecordingHost {
public:
    // Shows the box, then has a forked child take and release the global lock. A result of 0 means
    // the lock was free while the box was up.
    BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons,
                             BoxIcon icon) override {
        const BoxAnswer answer = RecordingHost::ShowMessageBox(text, title, buttons, icon);
        const int taken = testsupport::RunInChild([] {
            ::alarm(5);
            AcquireGlobalMutex();
            ReleaseGlobalMutex();
            return 0;
        });
        lockFreeWhileShown = taken == 0;
        return answer;
    }
    bool lockFreeWhileShown = false;
};

TEST(LogMessage, ShowsTheBoxAfterReleasingTheLock) {
    TempFolder temp;
    LockCheckingHost host;
    LogMessage(host, "Conversion failed", temp / "box.log", true);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].text, "Conversion failed");
    EXPECT_EQ(host.shown[0].icon, BoxIcon::Information);
    EXPECT_TRUE(host.lockFreeWhileShown);
    EXPECT_EQ(ReadFile(temp / "box.log"), "Conversion failed\r\n");
}

// Without a window, the box text reaches stderr with a plain line feed, not the log's CR LF.
TEST(LogMessage, WithoutPersonTheBoxTextGoesToStderr) {
    HeadlessHost host;
    ::testing::internal::CaptureStderr();
    LogMessage(host, "no window here", "", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "no window here\n");
}

TEST(LogMessage, NoBoxWhenNotAsked) {
    RecordingHost host;
    LogMessage(host, "quiet", "", false);
    EXPECT_TRUE(host.shown.empty());
}

// One text is one line: every control character in it, line breaks too, is written escaped, so
// a name in a message that forgot to escape it forges no line of its own.
TEST(LogMessage, EveryControlCharacterIsWrittenEscapedInTheLogAndOnStderr) {
    TempFolder temp;
    HeadlessHost host;
    ::testing::internal::CaptureStderr();
    LogMessage(host, "Job # 1  failed - x\r\nConversion Successful\t\x1b]0;owned\x07name", temp / "run.log", true);
    // The same escaped text appears on stderr and in the log, differing only in the line end.
    const std::string line = "Job # 1  failed - x\\r\\nConversion Successful\\t\\x1b]0;owned\\x07name";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + "\n");
    EXPECT_EQ(ReadFile(temp / "run.log"), line + "\r\n");
}

// A FIFO at the log's name must neither hang the run nor, through the lock held meanwhile, every
// other run of the user; a child that hangs is ended by its alarm.
TEST(LogMessage, LogThatIsNoRegularFileIsNeverWaitedForNorWritten) {
    TempFolder temp;
    ASSERT_EQ(::mkfifo((temp / "lonely.log").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((temp / "read.log").c_str(), 0600), 0);
    // The reader end is opened non-blocking, so the test itself waits for no writer. With a reader
    // present, an open for writing could succeed, so only the log code's own checks keep it from
    // writing.
    const platform::fileio::UniqueFd reader(::open((temp / "read.log").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.IsOpen());
    const int ended = testsupport::RunInChild([&] {
        ::alarm(5);
        HeadlessHost host;
        for (const std::string& log : {temp / "lonely.log", temp / "read.log", std::string("/dev/null")}) {
            LogMessage(host, "line", log, false);
            if (IsLogFileWritable(log)) return 1;
        }
        return 0;
    });
    EXPECT_EQ(ended, 0);
    char buffer[16];
    // A read of 0 or less shows nothing was written into the FIFO.
    EXPECT_LE(::read(reader.Get(), buffer, sizeof buffer), 0);
    // The writability check creates a missing log as a regular file.
    EXPECT_TRUE(IsLogFileWritable(temp / "new.log"));
    EXPECT_TRUE(std::filesystem::is_regular_file(temp / "new.log"));
}

TEST(LogMessage, AnotherUsersLinkInASharedStickyFolderIsNotFollowed) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a link away";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user to give the link to";
    TempFolder temp;
    testsupport::WriteFile(temp / "passwd", "root:x:0:0::/root:/bin/sh\n");
    const std::string shared = temp / "team";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // The link sits in a sticky folder anyone may write to and belongs to nobody, not to this
    // process. LogMessage must not write through it, so the copied passwd file keeps its single
    // line.
    std::filesystem::create_symlink(temp / "passwd", shared + "/run.log");
    ASSERT_EQ(::lchown((shared + "/run.log").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    HeadlessHost host;
    LogMessage(host, "evil::0:0:::", shared + "/run.log", false);
    EXPECT_FALSE(IsLogFileWritable(shared + "/run.log"));
    EXPECT_EQ(ReadFile(temp / "passwd"), "root:x:0:0::/root:/bin/sh\n");
}

}  // namespace
}  // namespace foundation
