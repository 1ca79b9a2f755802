/*
 * Tests the process launcher. SplitParameters turns a command line into an argument list, and
 * StartProgram runs a file by its path with those arguments and a priority class, filling an error
 * text when it cannot. The RunningProgram it returns waits for the program and reports its process
 * id and exit code. Most tests drive a program to its end through RunToEnd. Others stop waiting
 * early, then use IsAlive and VanishesSoon, which read /proc, to check that a program left behind
 * is neither killed nor left a zombie.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/test_support.h"

namespace platform::process {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// A shell script as the launched program, executable by everyone.
std::string MakeScript(const TempFolder& folder, const std::string& name, const std::string& body) {
    // The script starts with a /bin/sh line, so StartProgram can run it directly by its path.
    const std::string path = folder / name;
    WriteFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

// True while pid names a process that has not ended (a zombie has ended).
bool IsAlive(pid_t pid) {
    // /proc/<pid>/stat reads as "pid (name) state ..."; an empty read means the entry is already
    // gone.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return false;
    // The name in parentheses may itself hold blanks or ')', so the state letter is taken two
    // characters after the last ')'. For example, "42 (sh) S ..." gives close = 6 and stat[8] =
    // 'S', so the process counts as alive.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Waits (up to a generous bound) until nothing at all is left of pid, not even a zombie.
bool VanishesSoon(pid_t pid) {
    // 200 rounds of 50 ms bound the wait at about ten seconds. The /proc entry stays as long as a
    // zombie is not collected, so its absence means the process was reaped.
    for (int i = 0; i < 200; ++i) {
        if (!std::filesystem::exists("/proc/" + std::to_string(pid))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// No time limit (-1) and a callback that always asks to go on leave Ended as the only expected
// outcome. A failed EXPECT is recorded, but the exit code is still returned.
std::int32_t RunToEnd(RunningProgram& program) {
    EXPECT_EQ(program.Wait(-1, [] { return true; }), WaitOutcome::Ended);
    return program.ExitCode();
}

// Blanks and tabs separate words, and double quotes group text even in the middle of a word.
// Inside quotes, a doubled quote gives one quote, and an unterminated quote runs to the end.
// Backslashes are literal except before a quote: each pair then gives one backslash, and an odd
// one escapes the quote. Shell characters such as ; $( ) ` | > get no meaning.
TEST(SplitParameters, FollowsTheWindowsCommandLineRule) {
    struct Case {
        const char* text;
        std::vector<std::string> arguments;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"/x", {"/x"}},
        {"a  b\tc", {"a", "b", "c"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"a b"y)", {"xa by"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"("say ""hi""")", {R"(say "hi")"}},
        {R"(C:\dir\file.txt)", {R"(C:\dir\file.txt)"}},
        {R"(\"q\")", {R"("q")"}},
        {R"("C:\dir\\" next)", {R"(C:\dir\)", "next"}},
        {R"(a\\\"b)", {R"(a\"b)"}},
        {R"("unterminated quote)", {"unterminated quote"}},
        {"x; rm -rf /tmp/y", {"x;", "rm", "-rf", "/tmp/y"}},
        {R"("; rm -rf /" $(id) `id` | cat > f)", {"; rm -rf /", "$(id)", "`id`", "|", "cat", ">", "f"}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the command line that caused it.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitParameters(c.text), c.arguments);
    }
}

// The script writes each argument it receives, in brackets, to the file named by its first
// argument. The line holds a quoted shell command, a semicolon glued to a word, and $HOME. Each
// must arrive as literal text, and the canary file must not exist afterwards, because only a shell
// would run its touch.
TEST(StartProgram, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween) {
    TempFolder folder;
    const std::string out = folder / "args.txt";
    const std::string canary = folder / "canary";
    const std::string program =
        MakeScript(folder, "args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$1\"");
    std::string error;
    auto running =
        StartProgram(program, SplitParameters(out + " \"; rm -rf " + folder.path() + "\" x;touch " + canary + " $HOME"),
                     1, kPriorityNormal, error);
    ASSERT_NE(running, nullptr) << error;
    EXPECT_EQ(RunToEnd(*running), 0);
    EXPECT_EQ(ReadFile(out), "[" + out + "]\n[; rm -rf " + folder.path() + "]\n[x;touch]\n[" + canary + "]\n[$HOME]\n");
    EXPECT_FALSE(std::filesystem::exists(canary));
}

// A missing path, a file without execute bits, a directory and an empty path must each give
// nullptr together with a non-empty error text.
TEST(StartProgram, RefusesWhatCannotRun) {
    TempFolder folder;
    WriteFile(folder / "plain.txt", "not a program");
    ::chmod((folder / "plain.txt").c_str(), 0644);
    std::filesystem::create_directory(folder / "dir");
    for (const std::string& program : {folder / "missing", folder / "plain.txt", folder / "dir", std::string()}) {
        SCOPED_TRACE(program);
        std::string error;
        EXPECT_EQ(StartProgram(program, {}, 1, kPriorityNormal, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

// A bare name like sh must fail rather than be found through the search path.
TEST(StartProgram, ThePathIsNotLookedUpInTheSearchPath) {
    std::string error;
    EXPECT_EQ(StartProgram("sh", {"-c", "exit 0"}, 1, kPriorityNormal, error), nullptr);
}

// A normal exit gives its code. A program ended by a signal gives 128 plus the signal number, so
// the self-sent SIGKILL (9) gives 137.
TEST(RunningProgram, GivesTheExitCodeOrTheEndingSignal) {
    TempFolder folder;
    std::string error;
    auto seven = StartProgram(MakeScript(folder, "seven.sh", "exit 7"), {}, 1, kPriorityNormal, error);
    ASSERT_NE(seven, nullptr) << error;
    EXPECT_EQ(RunToEnd(*seven), 7);

    auto killed = StartProgram(MakeScript(folder, "killed.sh", "kill -9 $$"), {}, 1, kPriorityNormal, error);
    ASSERT_NE(killed, nullptr) << error;
    EXPECT_EQ(RunToEnd(*killed), 128 + SIGKILL);
}

// The directory descriptor is opened without O_CLOEXEC, so a plain exec would pass it on. The
// script checks whether that number is open in its own /proc fd list, and where descriptors 0, 1
// and 2 point; all three must be /dev/null.
TEST(StartProgram, TheProgramGetsNoDescriptorOfOursAndNoneOfOurStandardStreams) {
    TempFolder folder;
    // A descriptor its owner forgot to mark close-on-exec.
    const int leaked = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(leaked, 3);
    const std::string out = folder / "fds.txt";
    const std::string program = MakeScript(folder, "fds.sh",
                                           "if [ -e /proc/$$/fd/$2 ]; then echo open; else echo closed; fi > \"$1\"\n"
                                           "streams=$(for fd in 0 1 2; do readlink /proc/$$/fd/$fd; done)\n"
                                           "echo \"$streams\" >> \"$1\"");
    std::string error;
    auto running = StartProgram(program, {out, std::to_string(leaked)}, 1, kPriorityNormal, error);
    ::close(leaked);
    ASSERT_NE(running, nullptr) << error;
    RunToEnd(*running);
    // A program left running must not hold a pipe of `$(lomf ...)` or `lomf ... | tee` open.
    EXPECT_EQ(ReadFile(out), "closed\n/dev/null\n/dev/null\n/dev/null\n");
}

// Field 19 of /proc/<pid>/stat is the nice value. Idle maps to 19, below normal to 10, and normal
// to 0. An unknown class such as 12345 falls back to 0.
TEST(StartProgram, PriorityClassesBecomeNiceValues) {
    TempFolder folder;
    const std::string program = MakeScript(folder, "nice.sh", "cut -d' ' -f19 /proc/$$/stat > \"$1\"");
    struct Case {
        std::int32_t priorityClass;
        const char* nice;
    } cases[] = {{kPriorityIdle, "19\n"}, {kPriorityBelowNormal, "10\n"}, {kPriorityNormal, "0\n"}, {12345, "0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.priorityClass);
        const std::string out = folder / ("nice-" + std::to_string(c.priorityClass));
        std::string error;
        auto running = StartProgram(program, {out}, 1, c.priorityClass, error);
        ASSERT_NE(running, nullptr) << error;
        RunToEnd(*running);
        EXPECT_EQ(ReadFile(out), c.nice);
    }
    // The caller's own thread keeps its priority.
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
}

// The folder gets mode 0777 before the skip check, so the probe run as nobody can write its
// answers. Root asking for high priority gets nice -10. Nobody asking for high, realtime or above
// normal still starts, but each run gets nice 0.
TEST(StartProgram, HighPriorityOnlyForRoot) {
    TempFolder folder;
    // The probe run as nobody writes its answers here.
    std::filesystem::permissions(folder.path(), std::filesystem::perms(0777));
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "needs root to compare root with another user";
    const std::string rootOut = folder / "root.txt";
    std::string error;
    auto asRoot = StartProgram("/bin/sh", {"-c", "cut -d' ' -f19 /proc/$$/stat > " + rootOut}, 1, kPriorityHigh, error);
    ASSERT_NE(asRoot, nullptr) << error;
    RunToEnd(*asRoot);
    EXPECT_EQ(ReadFile(rootOut), "-10\n");

    const std::string userOut = folder / "user.txt";
    const int status = testsupport::RunAsNobody([&] {
        std::string e;
        for (std::int32_t priorityClass : {kPriorityHigh, kPriorityRealtime, kPriorityAboveNormal}) {
            auto running =
                StartProgram("/bin/sh", {"-c", "cut -d' ' -f19 /proc/$$/stat >> " + userOut}, 1, priorityClass, e);
            // A refused start counts as failure: an unprivileged request is expected to start at
            // normal priority, not be rejected.
            if (!running) return 1;
            running->Wait(-1, [] { return true; });
        }
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ReadFile(userOut), "0\n0\n0\n");
}

// A timeout of 0 returns TimedOut once the callback has run at least once, while the two-second
// sleep still runs, and ExitCode then gives 0. Destroying the RunningProgram does not kill the
// child. The child is still collected once it ends, so its /proc entry disappears.
TEST(RunningProgram, ATimedOutProgramKeepsRunningAndIsCollectedWhenItEnds) {
    TempFolder folder;
    std::string error;
    auto running = StartProgram(MakeScript(folder, "sleep.sh", "exec sleep 2"), {}, 1, kPriorityNormal, error);
    ASSERT_NE(running, nullptr) << error;
    const pid_t pid = running->ProcessId();
    int rounds = 0;
    EXPECT_EQ(running->Wait(0, [&] { return ++rounds, true; }), WaitOutcome::TimedOut);
    EXPECT_GE(rounds, 1);
    EXPECT_TRUE(IsAlive(pid));
    EXPECT_EQ(running->ExitCode(), 0);
    running.reset();
    EXPECT_TRUE(IsAlive(pid)) << "a timed-out program is never killed";
    EXPECT_TRUE(VanishesSoon(pid)) << "an ended program must not stay a zombie";
}

// A one-second timeout must run the callback between 3 and 40 times, which shows the wait sleeps
// between rounds. With no timeout, the callback returns false on its third call (3 < 3), so Wait
// returns Stopped with rounds at exactly 3.
TEST(RunningProgram, TheWaitSleepsBetweenRoundsAndStopsWhenAsked) {
    TempFolder folder;
    std::string error;
    auto running = StartProgram(MakeScript(folder, "sleep.sh", "exec sleep 30"), {}, 1, kPriorityNormal, error);
    ASSERT_NE(running, nullptr) << error;
    const pid_t pid = running->ProcessId();
    // A second of waiting is about ten rounds; a wait that spins would make thousands.
    int rounds = 0;
    EXPECT_EQ(running->Wait(1, [&] { return ++rounds, true; }), WaitOutcome::TimedOut);
    EXPECT_GE(rounds, 3);
    EXPECT_LE(rounds, 40);

    rounds = 0;
    EXPECT_EQ(running->Wait(-1, [&] { return ++rounds < 3; }), WaitOutcome::Stopped);
    EXPECT_EQ(rounds, 3);
    running.reset();
    ASSERT_TRUE(IsAlive(pid));
    // Tidy up after ourselves: the reaper must collect it.
    ::kill(pid, SIGKILL);
    EXPECT_TRUE(VanishesSoon(pid));
}

}  // namespace
}  // namespace platform::process
