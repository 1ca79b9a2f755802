#include "platform/office/office.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/ucb/SimpleFileAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/office/office_document.h"
#include "platform/office/office_pipe.h"
#include "platform/office/office_uno.h"
#include "testsupport/embedded_font.h"
#include "testsupport/linked_pictures.h"
#include "testsupport/swapped_folder.h"
#include "testsupport/swapped_staging.h"
#include "testsupport/test_support.h"
#include "tests/hostile/office_faults.h"

namespace po = platform::office;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
namespace css = com::sun::star;

namespace {

// Makes an empty text document, writes into it and closes it: a round trip that needs a working
// office and leaves nothing behind.
po::OfficeCallBody WriteIntoNewDocument(int repeats, std::string* text = nullptr) {
    return [repeats, text](const Reference<css::frame::XDesktop2>& desktop,
                           const Reference<css::uno::XComponentContext>&) {
        Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
        css::uno::Sequence<css::beans::PropertyValue> args(1);
        args.getArray()[0].Name = "Hidden";
        args.getArray()[0].Value <<= true;
        auto component = loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, args);
        Reference<css::text::XTextDocument> document(component, UNO_QUERY_THROW);
        for (int i = 0; i < repeats; ++i) document->getText()->setString("page " + rtl::OUString::number(i));
        if (text != nullptr) *text = po::ToUtf8(document->getText()->getString());
        Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    };
}

// The sandbox's launcher of the running office: the child of the office's watcher (ProcessId) that
// the office runs below; 0 when none is found.
pid_t SandboxLauncher(po::Office& office) {
    const std::vector<pid_t> offices = hostile::OfficeProcesses("", office.ProcessId());
    if (offices.size() != 1) return 0;
    pid_t launcher = offices[0];
    while (launcher > 1 && hostile::ParentOf(launcher) != office.ProcessId()) launcher = hostile::ParentOf(launcher);
    return launcher > 1 ? launcher : 0;
}

class OfficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { profiles = new testsupport::TempFolder(); }
    static void TearDownTestSuite() {
        delete profiles;
        profiles = nullptr;
    }
    po::OfficeSettings Settings() const {
        po::OfficeSettings settings;
        settings.profileFolder = profiles->path();
        return settings;
    }
    static testsupport::TempFolder* profiles;
};
testsupport::TempFolder* OfficeTest::profiles = nullptr;

TEST_F(OfficeTest, StaysWarmAcrossCallsAndEndsOnStop) {
    po::Office office(Settings());
    std::string error;
    std::string text;
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1, &text), error), 0) << error;
    EXPECT_EQ(text, "page 0");
    const pid_t pid = office.ProcessId();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(3, &text), error), 0) << error;
    EXPECT_EQ(text, "page 2");
    EXPECT_EQ(office.ProcessId(), pid);
    EXPECT_EQ(office.Starts(), 1);
    const std::string pipe = office.PipePath();
    office.Stop();
    EXPECT_EQ(office.ProcessId(), 0);
    EXPECT_TRUE(testsupport::WaitUntilGone(pid));
    struct stat gone {};
    EXPECT_NE(::lstat(pipe.c_str(), &gone), 0) << pipe;
    EXPECT_TRUE(office.PipePath().empty());
}

// The offices that render a mask row ahead are started by that row's threads and serve the next
// rows from others: an office must not end with the thread that happened to start it.
TEST_F(OfficeTest, StaysWarmWhenTheThreadThatStartedItEnds) {
    po::Office office(Settings());
    std::string error;
    int status = -1;
    pid_t starter = 0;
    std::thread([&] {
        starter = static_cast<pid_t>(::gettid());
        status = po::Call(office, WriteIntoNewDocument(1), error);
    }).join();
    ASSERT_EQ(status, 0) << error;
    const pid_t pid = office.ProcessId();
    // The thread is wholly gone once its task is: a signal sent at its end has been sent by then.
    const std::string task = "/proc/self/task/" + std::to_string(starter);
    while (std::filesystem::exists(task)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Time for such a signal to land; the office must still be the one started.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(office.Running());
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    EXPECT_EQ(office.ProcessId(), pid);
    EXPECT_EQ(office.Starts(), 1);
}

TEST_F(OfficeTest, StopTogetherEndsEveryOffice) {
    po::Office first(Settings());
    po::Office second(Settings());
    po::Office never(Settings());
    std::string error;
    ASSERT_TRUE(first.Start(error)) << error;
    ASSERT_TRUE(second.Start(error)) << error;
    const pid_t pids[] = {first.ProcessId(), second.ProcessId()};
    po::StopTogether({&first, &second, &never});
    for (const pid_t pid : pids) EXPECT_TRUE(testsupport::WaitUntilGone(pid)) << pid;
    EXPECT_FALSE(first.Running());
    EXPECT_FALSE(second.Running());
    EXPECT_EQ(never.Starts(), 0);
}

TEST_F(OfficeTest, KilledOfficeFailsTheCallInProgressAndTheNextGetsAFreshOne) {
    po::Office office(Settings());
    std::string error;
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    const pid_t first = office.ProcessId();
    const std::string firstPipe = office.PipePath();
    // Killed in the middle of a call, between two of its requests to the office.
    const int failed = po::Call(
        office,
        [first](const Reference<css::frame::XDesktop2>& desktop,
                const Reference<css::uno::XComponentContext>& context) {
            WriteIntoNewDocument(1)(desktop, context);
            ::kill(first, SIGKILL);
            WriteIntoNewDocument(1000000)(desktop, context);
        },
        error);
    EXPECT_EQ(failed, po::kOfficeEnded);
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    EXPECT_NE(office.ProcessId(), first);
    EXPECT_EQ(office.Starts(), 2);
    // The killed office could not remove its pipe's socket; we did.
    struct stat gone {};
    EXPECT_NE(::lstat(firstPipe.c_str(), &gone), 0) << firstPipe;
    EXPECT_NE(office.PipePath(), firstPipe);

    // Killed between two calls: the next call, made the moment the office is gone, starts a fresh
    // one. Killed at the sandbox's outer process, or inside while the sandbox lingers (as it does
    // for a moment after a crash; held here by stopping its processes until the next call).
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "the office inside its lingering sandbox" : "the sandbox's outer process");
        const pid_t outer = office.ProcessId();
        const std::vector<pid_t> offices = hostile::OfficeProcesses("", outer);
        ASSERT_EQ(offices.size(), 1u);
        if (inside) {
            for (pid_t above = hostile::ParentOf(offices[0]); above > 1; above = hostile::ParentOf(above)) {
                ::kill(above, SIGSTOP);
                if (above == outer) break;
            }
        }
        ::kill(inside ? offices[0] : outer, SIGKILL);
        EXPECT_TRUE(testsupport::WaitUntilGone(offices[0]));
        EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
        EXPECT_NE(office.ProcessId(), outer);
    }
}

TEST_F(OfficeTest, CallPastTheTimeOutKillsTheOfficeAndSaysSo) {
    po::Office office(Settings());
    std::string error;
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    const pid_t pid = office.ProcessId();
    office.SetCallTimeout(std::chrono::milliseconds(400));
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1000000), error), po::kOfficeTimedOut);
    EXPECT_NE(error.find("time"), std::string::npos) << error;
    EXPECT_TRUE(testsupport::WaitUntilGone(pid));
    office.SetCallTimeout(po::kDefaultCallTimeout);
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
}

TEST_F(OfficeTest, AShortCallTimeOutLeavesTheStartItsOwnDeadline) {
    po::Office office(Settings());
    // Far shorter than any start takes: only the calls run under it.
    office.SetCallTimeout(std::chrono::milliseconds(1));
    std::string error;
    EXPECT_TRUE(office.Start(error)) << error;
}

TEST_F(OfficeTest, LibreOfficeRefusalKeepsTheOfficeRunning) {
    po::Office office(Settings());
    std::string error;
    const int result = po::Call(
        office,
        [](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>&) {
            Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
            loader->loadComponentFromURL("private:factory/no-such-factory", "_blank", 0, {});
            throw css::uno::RuntimeException("nothing loaded");
        },
        error);
    EXPECT_EQ(result, po::kOfficeFailed);
    EXPECT_FALSE(error.empty());
    const pid_t pid = office.ProcessId();
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    EXPECT_EQ(office.ProcessId(), pid);
}

TEST_F(OfficeTest, OfficeDoesNotOutliveAKilledProgram) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string profileFolder = Settings().profileFolder.string();
    // The "program" is a forked child that starts an office and is then killed outright.
    const pid_t program = ::fork();
    if (program == 0) {
        ::close(fds[0]);
        po::OfficeSettings settings;
        settings.profileFolder = profileFolder;
        auto* office = new po::Office(settings);  // never destroyed: the program dies with it held
        std::string error;
        pid_t pid = office->Start(error) ? office->ProcessId() : 0;
        [[maybe_unused]] auto n = ::write(fds[1], &pid, sizeof pid);
        ::pause();
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t officePid = 0;
    ASSERT_EQ(::read(fds[0], &officePid, sizeof officePid), static_cast<ssize_t>(sizeof officePid));
    ::close(fds[0]);
    ASSERT_GT(officePid, 0);
    EXPECT_TRUE(testsupport::ProcessAlive(officePid));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(testsupport::WaitUntilGone(officePid));
}

TEST_F(OfficeTest, ProfileIsOursAndKeptBetweenRuns) {
    {
        po::Office office(Settings());
        std::string error;
        ASSERT_TRUE(office.Start(error)) << error;
    }
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(profiles->path()) / "slot0" / "user"));
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", "/var/cache/x");
    EXPECT_EQ(po::DefaultProfileFolder(), "/var/cache/x/loomfold/office-profile");
}

TEST(OfficeProfile, FoldersMadeForItArePrivateWhateverTheUmask) {
    testsupport::TempFolder temp;
    po::OfficeSettings settings;
    settings.programFolder = temp / "no-office-here";
    settings.profileFolder = temp / "cache/loomfold/office-profile";
    const mode_t before = ::umask(0);
    std::string error;
    const bool started = po::Office(settings).Start(error);
    ::umask(before);
    EXPECT_FALSE(started);
    for (const char* folder : {"cache", "cache/loomfold", "cache/loomfold/office-profile"}) {
        struct stat st {};
        ASSERT_EQ(::stat((temp / folder).c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
}

// Without HOME or XDG_CACHE_HOME (a system service, cron, env -i) the profiles go to the home folder
// the password database gives us, never to /tmp. A profile folder, or a slot in it, that another
// user made first, or a link there, is refused with a text naming it: never taken, never chmod'ed.
TEST(OfficeProfile, AFolderSomeoneElseMadeFirstIsRefusedNeverTaken) {
    {
        testsupport::ScopedEnv home("HOME", std::nullopt);
        testsupport::ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
        const passwd* us = ::getpwuid(::getuid());
        ASSERT_NE(us, nullptr);
        EXPECT_EQ(po::DefaultProfileFolder(), std::filesystem::path(us->pw_dir) / ".cache/loomfold/office-profile");
    }
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the planted folders are nobody's, which needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
    testsupport::TempFolder temp;
    temp.OpenToNobody();
    const std::string elsewhere = temp / "elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(elsewhere.c_str(), 02775), 0);
    const auto plantTheirs = [&](const std::string& folder) {
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    };
    struct Case {
        const char* name;
        std::string planted;  // what nobody made, relative to the profile folder
        bool link;            // a link to another folder of ours rather than their folder
    } cases[] = {
        {"their-profile-folder", "", false},
        {"a-link-as-profile-folder", "", true},
        {"their-slot", "slot0", false},
        {"their-exchange-folder", "slot0.io", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string profiles = temp / c.name + "/office-profile";
        std::filesystem::create_directories(temp / c.name);
        const std::string planted = c.planted.empty() ? profiles : profiles + "/" + c.planted;
        if (!c.planted.empty()) {
            ASSERT_EQ(::mkdir(profiles.c_str(), 0700), 0);
        }
        if (c.link) {
            std::filesystem::create_directory_symlink(elsewhere, planted);
        } else {
            plantTheirs(planted);
        }
        po::OfficeSettings settings;
        settings.programFolder = temp / "no-office-here";
        settings.profileFolder = profiles;
        std::string error;
        EXPECT_FALSE(po::Office(settings).Start(error));
        EXPECT_NE(error.find("cannot use " + planted), std::string::npos) << error;
        EXPECT_NE(error.find("not ours alone"), std::string::npos) << error;
        struct stat st {};
        ASSERT_EQ(::stat(planted.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.link ? 02775u : 0777u);
        EXPECT_EQ(testsupport::FolderNames(planted), std::vector<std::string>{});
    }
}

// Run only inside the program ExitWithTheSharedOfficeWarmIsClean starts: one call on the shared
// office, then an ordinary exit with the office still running, or stopped first as lomf does.
TEST(OfficeExitProbe, CallThenExit) {
    if (std::getenv("LOOMFOLD_OFFICE_EXIT_PROBE") == nullptr) GTEST_SKIP() << "started by another test only";
    std::string error;
    // A document left open in the office, as a program that ends mid-job leaves one. The cursors
    // are let go together just before the exit: their releases are still on their way to the
    // office while the program ends, which is when the connection's own threads are busiest.
    ASSERT_EQ(po::Call(
                  po::SharedOffice(),
                  [](const Reference<css::frame::XDesktop2>& desktop, const Reference<css::uno::XComponentContext>&) {
                      Reference<css::frame::XComponentLoader> loader(desktop, UNO_QUERY_THROW);
                      css::uno::Sequence<css::beans::PropertyValue> args(1);
                      args.getArray()[0].Name = "Hidden";
                      args.getArray()[0].Value <<= true;
                      Reference<css::text::XTextDocument> document(
                          loader->loadComponentFromURL("private:factory/swriter", "_blank", 0, args), UNO_QUERY_THROW);
                      std::vector<Reference<css::text::XTextCursor>> cursors;
                      for (int i = 0; i < 1000; ++i) cursors.push_back(document->getText()->createTextCursor());
                  },
                  error),
              0)
        << error;
    if (std::string(std::getenv("LOOMFOLD_OFFICE_EXIT_PROBE")) == "stop") po::SharedOffice().Stop();
}

// Run only inside the program AKillWhileTheOfficeStartsLeavesNoOffice starts: starts an office with
// the profile folder it is given, then waits to be killed.
TEST(OfficeStartProbe, StartThenWait) {
    const char* profile = std::getenv("LOOMFOLD_OFFICE_START_PROBE");
    if (profile == nullptr) GTEST_SKIP() << "started by another test only";
    po::OfficeSettings settings;
    settings.profileFolder = profile;
    po::Office office(settings);
    std::string error;
    office.Start(error);
    for (;;) ::pause();
}

// The processes whose command line names text (this test's own profile folder): the offices it
// started, whoever their parent is now.
std::vector<pid_t> ProcessesNaming(const std::string& text) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// A program killed while its office starts leaves no office behind: not the sandbox's launcher, not
// the sandbox it was setting up, not the office in it. The kill lands as the launcher appears and
// as it forks the sandbox, where the sandbox has not yet tied its life to the launcher's.
TEST_F(OfficeTest, AKillWhileTheOfficeStartsLeavesNoOffice) {
    const testsupport::TempFolder profile;
    int leftBehind = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string variable = "LOOMFOLD_OFFICE_START_PROBE=" + profile.path();
        std::vector<char*> environment;
        for (char** v = environ; *v != nullptr; ++v) environment.push_back(*v);
        environment.push_back(const_cast<char*>(variable.c_str()));
        environment.push_back(nullptr);
        const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
        std::string filter = "--gtest_filter=OfficeStartProbe.StartThenWait";
        char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
        pid_t probe = 0;
        ASSERT_EQ(::posix_spawn(&probe, self.c_str(), nullptr, nullptr, argv, environment.data()), 0);
        // The launcher, then the sandbox it forks (the same command line): on alternate attempts
        // the kill lands as soon as the first is seen, or the second.
        const std::size_t wanted = attempt % 2 == 0 ? 1 : 2;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (ProcessesNaming(profile.path()).size() < wanted && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(probe, SIGKILL);
        int status = 0;
        ::waitpid(probe, &status, 0);
        // Whatever the kill left behind goes within moments; an office that outlived it would run on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::vector<pid_t> left = ProcessesNaming(profile.path());
        while (!left.empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            left = ProcessesNaming(profile.path());
        }
        if (!left.empty()) ++leftBehind;
        // This test's own offices, found by its own profile folder.
        for (const pid_t pid : left) ::kill(pid, SIGKILL);
        for (const pid_t pid : left) testsupport::WaitUntilGone(pid);
    }
    EXPECT_EQ(leftBehind, 0);
}

TEST_F(OfficeTest, ExitWithTheSharedOfficeWarmIsClean) {
    // The connection's threads, still at work while the exit destroyed the statics they use,
    // crashed the exit now and then, more often on a busy machine: several programs at once, each
    // letting go of many references just before its exit, make it show.
    testsupport::TempFolder cache;
    const auto command = [&](const char* probe) {
        return "XDG_CACHE_HOME='" + cache.path() + "' LOOMFOLD_OFFICE_EXIT_PROBE=" + probe + " /proc/" +
               std::to_string(::getpid()) + "/exe --gtest_filter=OfficeExitProbe.CallThenExit >/dev/null 2>&1; echo $?";
    };
    std::string parallel;
    for (int i = 0; i < 6; ++i) parallel += "(" + command(i % 3 == 2 ? "stop" : "warm") + ") & ";
    for (int round = 0; round < 3; ++round) {
        const auto codes = testsupport::RunTool(parallel + "wait").output;
        EXPECT_EQ(codes, "0\n0\n0\n0\n0\n0\n") << "round " << round;
    }
}

}  // namespace

namespace {

// A listening socket at path, made by this process; -1 when it cannot be made.
int Listen(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

TEST_F(OfficeTest, PipeAndOfficeArePrivateUnderAnyUmaskAndTheOfficeDumpsNoCore) {
    po::Office office(Settings());
    std::string error;
    const mode_t before = ::umask(0);
    const bool started = office.Start(error);
    ::umask(before);
    ASSERT_TRUE(started) << error;
    const std::string pipe = office.PipePath();
    struct stat info {};
    ASSERT_EQ(::lstat(pipe.c_str(), &info), 0) << pipe;
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;
    const pid_t launcher = SandboxLauncher(office);
    ASSERT_GT(launcher, 0);
    const std::string proc = "/proc/" + std::to_string(launcher);
    EXPECT_NE(testsupport::ReadFile(proc + "/status").find("Umask:\t0077"), std::string::npos);
    EXPECT_TRUE(std::regex_search(testsupport::ReadFile(proc + "/limits"), std::regex("Max core file size +0 +0 ")));
    // Another user cannot even connect.
    const int probe = testsupport::RunAsNobody([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, pipe.c_str(), sizeof address.sun_path - 1);
        const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
        return refused && errno == EACCES ? 0 : 1;
    });
    if (probe == 126) GTEST_SKIP() << "cannot run a probe as nobody here";
    EXPECT_EQ(probe, 0);
}

// A document the office renders must find no secret of ours in its environment: the office, and
// the sandbox that starts it, get the language, the search path and a HOME and TMPDIR of their own.
TEST_F(OfficeTest, TheOfficeStartsWithOnlyTheEnvironmentItNeeds) {
    const testsupport::ScopedEnv token("LOOMFOLD_TEST_TOKEN", "secret-of-the-user");
    const testsupport::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus");
    const testsupport::ScopedEnv language("LANG", "de_DE.UTF-8");
    po::Office office(Settings());
    std::string error;
    ASSERT_TRUE(office.Start(error)) << error;
    std::vector<pid_t> processes = hostile::OfficeProcesses("", office.ProcessId());
    processes.push_back(SandboxLauncher(office));
    for (const pid_t pid : processes) {
        SCOPED_TRACE(pid);
        std::string environment = hostile::ReadProcFile("/proc/" + std::to_string(pid) + "/environ");
        std::replace(environment.begin(), environment.end(), '\0', '\n');
        environment = "\n" + environment;
        EXPECT_EQ(environment.find("secret-of-the-user"), std::string::npos) << environment;
        EXPECT_EQ(environment.find("\nDBUS_SESSION_BUS_ADDRESS="), std::string::npos) << environment;
        EXPECT_NE(environment.find("\nLANG=de_DE.UTF-8\n"), std::string::npos) << environment;
        EXPECT_NE(environment.find("\nHOME=" + profiles->path() + "/"), std::string::npos) << environment;
        EXPECT_NE(environment.find("\nPATH="), std::string::npos) << environment;
    }
}

TEST_F(OfficeTest, SocketAtThePipeIsOursOnlyWhenOurUserOwnsItAndOurOfficeListens) {
    namespace d = po::detail;
    const std::string name = d::NewPipeName();
    EXPECT_NE(name, d::NewPipeName());
    EXPECT_GE(name.size(), std::string(d::kPipeNamePrefix).size() + 32);
    const std::string path = d::PipePath(name);
    std::string reason;
    EXPECT_EQ(d::CheckPipe(path, ::getpid(), reason), d::PipeCheck::Missing);

    const int ours = Listen(path);
    ASSERT_GE(ours, 0) << path;
    EXPECT_EQ(d::CheckPipe(path, ::getpid(), reason), d::PipeCheck::Ours) << reason;
    // Our user's socket, but not answered by the office we started.
    EXPECT_EQ(d::CheckPipe(path, ::getpid() + 100000, reason), d::PipeCheck::Foreign);
    ::close(ours);
    // Nobody listens: our own stale socket, removed at the next start.
    EXPECT_EQ(d::CheckPipe(path, ::getpid(), reason), d::PipeCheck::Missing);
    const std::string live = d::PipePath(d::NewPipeName());
    const int liveFd = Listen(live);
    ASSERT_GE(liveFd, 0);
    EXPECT_GE(d::RemoveStalePipes(), 1);
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Exists(live));
    d::RemovePipe(live);
    EXPECT_FALSE(Exists(live));
    ::close(liveFd);

    // Another user's socket under our name: never ours, never removed.
    const std::string foreign = d::PipePath(d::NewPipeName());
    const int made = testsupport::RunAsNobody([&] {
        const int fd = Listen(foreign);
        return fd >= 0 ? 0 : 1;
    });
    if (made == 126) GTEST_SKIP() << "cannot make a socket as nobody here";
    ASSERT_EQ(made, 0);
    EXPECT_EQ(d::CheckPipe(foreign, ::getpid(), reason), d::PipeCheck::Foreign);
    EXPECT_NE(reason.find("another user"), std::string::npos) << reason;
    d::RemoveStalePipes();
    d::RemovePipe(foreign);
    EXPECT_TRUE(Exists(foreign));
    ::unlink(foreign.c_str());
}

// Another user watches the process list, reads the pipe's name from the office's arguments and
// binds it before the office can: we must never talk to it, and the office must still start.
TEST_F(OfficeTest, NameTakenFirstByAnotherUserIsNeverConnectedToAndTheOfficeStartsUnderAnother) {
    testsupport::TempFolder profiles;
    po::OfficeSettings settings;
    settings.profileFolder = profiles.path();
    const std::string marker = profiles.path();
    int report[2];
    int stop[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    const auto enter = testsupport::detail::DropToNobody();
    const std::string prefix = "--accept=pipe,name=";
    // Our user's pipe folder and prefix: the squatter takes the place our office's pipe would have.
    const std::string pipeBase = po::detail::PipePath("");
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(report[0]);
        ::close(stop[1]);
        if (!enter()) ::_exit(126);
        const auto write = [&](const std::string& line) { (void)!::write(report[1], line.data(), line.size()); };
        int listening = -1;
        for (int round = 0; round < 12000 && listening < 0; ++round) {
            for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
                std::ifstream in(entry.path() / "cmdline", std::ios::binary);
                const std::string cmdline((std::istreambuf_iterator<char>(in)), {});
                if (cmdline.find(marker) == std::string::npos) continue;
                const auto at = cmdline.find(prefix);
                if (at == std::string::npos) continue;
                const auto end = cmdline.find(';', at);
                const std::string path = pipeBase + cmdline.substr(at + prefix.size(), end - at - prefix.size());
                listening = Listen(path);
                write((listening >= 0 ? "bound " : "late ") + path + "\n");
                if (listening < 0) ::_exit(0);
                break;
            }
            if (listening < 0) ::usleep(5000);
        }
        while (listening >= 0) {
            pollfd fds[2] = {{listening, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (::poll(fds, 2, 100) < 0) break;
            if (fds[1].revents != 0) break;
            if (fds[0].revents & POLLIN) {
                const int peer = ::accept(listening, nullptr, nullptr);
                struct ucred credentials {};
                socklen_t length = sizeof credentials;
                if (peer >= 0 && ::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
                    write("peer " + std::to_string(credentials.pid) + "\n");
                if (peer >= 0) ::close(peer);
            }
        }
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(stop[0]);
    ASSERT_GT(squatter, 0);
    po::Office office(settings);
    std::string error;
    const bool started = office.Start(error);
    ::close(stop[1]);
    const std::string seen = testsupport::ReadToEnd(report[0]);
    ::close(report[0]);
    int status = 0;
    ::waitpid(squatter, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "cannot run a process as nobody here";
    if (seen.find("bound ") == std::string::npos) GTEST_SKIP() << "the office bound its name first: " << seen;
    const std::string squatted =
        seen.substr(seen.find("bound ") + 6, seen.find('\n', seen.find("bound ")) - seen.find("bound ") - 6);
    ::unlink(squatted.c_str());
    EXPECT_EQ(seen.find("peer " + std::to_string(::getpid()) + "\n"), std::string::npos) << seen;
    ASSERT_TRUE(started) << error;
    EXPECT_NE(office.PipePath(), squatted);
    std::string text;
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1, &text), error), 0) << error;
}

// The office side of the Word control: a new document stored through a named filter and closed; a
// document read by a filter the caller refuses is closed again; a document that went with a killed
// office is known to be lost, with the failure that noticed it, until the next load forgets it.
TEST_F(OfficeTest, OfficeDocumentStoresRefusesAndKnowsALostDocument) {
    const testsupport::TempFolder folder;
    po::OfficeDocument document(Settings());
    std::string error;
    ASSERT_EQ(document.NewTextDocument(error), 0) << error;
    ASSERT_TRUE(document.HasDocument());
    const std::string stored = (std::filesystem::path(folder.path()) / "new.odt").string();
    ASSERT_EQ(document.StoreTo(stored, {"writer8", "", "", false}, error), 0) << error;
    EXPECT_GT(std::filesystem::file_size(stored), 0u);
    // A password that is not UTF-8 would reach the office as another one: refused before it does.
    const std::string latin1 = "caf\xE9";
    const std::string refused = (std::filesystem::path(folder.path()) / "latin1.odt").string();
    EXPECT_EQ(document.StoreTo(refused, {"writer8", "", latin1, false}, error), po::kOfficeFailed);
    EXPECT_EQ(error, po::kPasswordNotUtf8);
    EXPECT_FALSE(std::filesystem::exists(refused));
    po::DocumentLoad withLatin1;
    withLatin1.source = stored;
    withLatin1.password = latin1;
    const po::DocumentLoadResult notLoaded = document.Load(withLatin1);
    EXPECT_EQ(notLoaded.code, po::kOfficeFailed);
    EXPECT_EQ(notLoaded.errorText, po::kPasswordNotUtf8);
    EXPECT_FALSE(notLoaded.opened);
    ASSERT_EQ(document.NewTextDocument(error), 0) << error;
    EXPECT_EQ(document.Close(error), 0) << error;
    EXPECT_FALSE(document.HasDocument());

    std::vector<std::string> filters;
    po::DocumentLoad load;
    load.source = stored;
    load.refuseFilter = [&filters](const std::string& filterName) {
        filters.push_back(filterName);
        return true;
    };
    po::DocumentLoadResult loaded = document.Load(load);
    EXPECT_EQ(loaded.code, 0) << loaded.errorText;
    EXPECT_TRUE(loaded.filterRefused);
    EXPECT_FALSE(loaded.opened);
    EXPECT_FALSE(document.HasDocument());
    EXPECT_EQ(filters, std::vector<std::string>{"writer8"});

    load.refuseFilter = nullptr;
    loaded = document.Load(load);
    ASSERT_TRUE(loaded.opened) << loaded.errorText;
    const pid_t pid = document.ProcessId();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    ASSERT_TRUE(testsupport::WaitUntilGone(pid));
    document.StopRecordingChanges();
    EXPECT_FALSE(document.HasDocument());
    EXPECT_TRUE(document.DocumentLost());
    EXPECT_EQ(document.LostText().rfind("The document was lost when the office process ended: ", 0), 0u)
        << document.LostText();
    document.Forget();
    EXPECT_FALSE(document.DocumentLost());
}

// The Word path's office reads in the same sandbox: a web page named as a Word document (opened by
// its content, past the web page filter) and a DOCX with external image relationships get the
// picture beside them and nothing from outside their folder.
TEST_F(OfficeTest, OfficeDocumentReachesNothingOutsideTheDocumentsFolder) {
    const testsupport::TempFolder folder;
    const auto made = testsupport::WriteLinkingDocuments(folder.path());
    const std::string disguised = made.folder + "/page.doc";
    std::filesystem::copy_file(made.page, disguised);
    po::OfficeDocument document(Settings());
    for (const std::string& source : {disguised, made.docx}) {
        SCOPED_TRACE(source);
        po::DocumentLoad load;
        load.source = source;
        const po::DocumentLoadResult loaded = document.Load(load);
        ASSERT_TRUE(loaded.opened) << loaded.errorText << loaded.refusal;
        const std::string pdf = source + ".pdf";
        std::string error;
        ASSERT_EQ(document.StoreTo(pdf, {"writer_pdf_Export", "", "", true}, error), 0) << error;
        EXPECT_TRUE(testsupport::PdfHoldsPicture(pdf, 30, 20));
        EXPECT_FALSE(testsupport::PdfHoldsPicture(pdf, 50, 40));
        EXPECT_EQ(
            testsupport::RunTool("mutool draw -q -F txt -o - '" + pdf + "'").output.find(testsupport::kSecretText),
            std::string::npos);
    }
}

// The Word path saves as the Word control does: into a staging folder made beside the target,
// then put in place with the usual mode. The owner of the output folder swaps that staging folder
// for a link to a private folder of ours holding a file of the target's name the moment it is made:
// the PDF goes from the office's folder into the folder made and onto the target, and our file
// keeps its bytes and mode.
TEST_F(OfficeTest, AWordPathPdfStagedInASwappedFolderLeavesTheFilesItLeadsToAlone) {
    const testsupport::TempFolder folder;
    const std::string letter = folder / "letter.ott";
    std::filesystem::copy_file(
        std::string(testsupport::kLibreOfficeTemplates) + "/officorr/Modern_business_letter_sans_serif.ott", letter);
    po::OfficeDocument document(Settings());
    po::DocumentLoad load;
    load.source = letter;
    const po::DocumentLoadResult loaded = document.Load(load);
    ASSERT_TRUE(loaded.opened) << loaded.errorText << loaded.refusal;

    const testsupport::TempFolder root;
    const testsupport::StagingFolderSwapped attacker(root.path(), "taxes.pdf");
    const std::string target = attacker.Out() + "/taxes.pdf";
    platform::fileio::StagingFolder staging;
    ASSERT_EQ(staging.Create(attacker.Out(), ".taxes.pdf.zqw"), 0);
    std::string error;
    EXPECT_EQ(document.StoreTo(staging / "taxes.pdf", {"writer_pdf_Export", "", "", true}, error), 0) << error;
    platform::fileio::ReplaceOptions options;
    options.atLink = platform::fileio::AtLink::Replace;
    options.mode = po::UsualMode();
    EXPECT_EQ(staging.Install(staging / "taxes.pdf", target, options), 0);
    EXPECT_EQ(attacker.Swaps(), 1);
    EXPECT_TRUE(attacker.SentinelKept());
    EXPECT_EQ(testsupport::ReadFile(target).rfind("%PDF-", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, po::UsualMode());
}

// GnuPG's programs, which LibreOffice starts at its first document to check signatures, are empty
// (no file with content) in the sandbox; the office's own program is whole.
TEST_F(OfficeTest, TheOfficeFindsGnuPgsProgramsEmpty) {
    if (::access("/usr/bin/gpgconf", F_OK) != 0) GTEST_SKIP() << "GnuPG is not installed here";
    po::Office office(Settings());
    std::string error;
    sal_Int64 gpgconf = -1;
    sal_Int64 officeSize = -1;
    ASSERT_EQ(po::Call(
                  office,
                  [&](const Reference<css::frame::XDesktop2>&, const Reference<css::uno::XComponentContext>& context) {
                      const auto files = css::ucb::SimpleFileAccess::create(context);
                      gpgconf =
                          files->exists("file:///usr/bin/gpgconf") ? files->getSize("file:///usr/bin/gpgconf") : -1;
                      officeSize = files->getSize("file:///usr/lib/libreoffice/program/soffice.bin");
                  },
                  error),
              0)
        << error;
    EXPECT_LE(gpgconf, 0);
    EXPECT_GT(officeSize, 0);
}

namespace {

// LibreOffice's single-instance pipe for a profile: the MD5 of the profile's URL in UTF-16.
std::string SingleInstanceName(const std::string& profile) {
    const testsupport::TempFolder scratch;
    std::string utf16;
    for (const char c : po::ToUtf8(po::FileUrl(profile))) utf16 += std::string{c, '\0'};
    testsupport::WriteFile(scratch / "url", utf16);
    return "SingleOfficeIPC_" + testsupport::RunTool("md5sum < '" + scratch / "url" + "'").output.substr(0, 32);
}

}  // namespace

// Another user answers on the office's single-instance pipe before it starts, where LibreOffice
// would look for it in the system's /tmp: our office never hands its start over, and nothing of
// an office (pipes, temporary folders) stays in /tmp once it has ended, normally or killed.
TEST_F(OfficeTest, SquattersOnTheOfficesPipesStopNothingAndNothingStaysInTmp) {
    const testsupport::TempFolder profiles;
    const testsupport::TempFolder tmp;
    po::OfficeSettings settings;
    settings.profileFolder = profiles.path();
    const std::string single = SingleInstanceName(profiles / "slot0");
    const std::vector<std::string> squatted = {"/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + single,
                                               "/tmp/OSL_PIPE_" + single};
    int report[2];
    int stop[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    const auto enter = testsupport::detail::DropToNobody();
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        ::close(report[0]);
        ::close(stop[1]);
        if (!enter()) ::_exit(126);
        std::vector<pollfd> fds = {{stop[0], POLLIN, 0}};
        for (const auto& path : squatted) {
            const int fd = Listen(path);
            if (fd < 0) ::_exit(125);
            fds.push_back({fd, POLLIN, 0});
        }
        (void)!::write(report[1], "ready\n", 6);
        while (::poll(fds.data(), fds.size(), -1) >= 0 && fds[0].revents == 0) {
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if ((fds[i].revents & POLLIN) == 0) continue;
                // Takes the office's arguments and says they were handled.
                const int peer = ::accept(fds[i].fd, nullptr, nullptr);
                if (peer < 0) continue;
                char buffer[4096];
                (void)!::read(peer, buffer, sizeof buffer);
                const char done[] = "InternalIPC::ProcessingDone";
                (void)!::write(peer, done, sizeof done);
                (void)!::write(report[1], "answered\n", 9);
                ::close(peer);
            }
        }
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(stop[0]);
    ASSERT_GT(squatter, 0);
    char ready[6] = {};
    const bool squatting = ::read(report[0], ready, sizeof ready) == 6;

    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    std::string error;
    std::vector<std::string> pipes;
    {
        po::Office office(settings);
        for (int round = 0; round < 2 && squatting; ++round) {
            EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
            pipes.push_back(office.PipePath());
            // Killed the first time round: its temporary folders must go all the same.
            const pid_t pid = office.ProcessId();
            if (round == 0) {
                ::kill(pid, SIGKILL);
                EXPECT_TRUE(testsupport::WaitUntilGone(pid));
            }
        }
        office.Stop();
    }
    ::unsetenv("TMPDIR");
    ::close(stop[1]);
    int status = 0;
    ::waitpid(squatter, &status, 0);
    const std::string seen = testsupport::ReadToEnd(report[0]);
    ::close(report[0]);
    for (const auto& path : squatted) ::unlink(path.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) GTEST_SKIP() << "cannot run a process as nobody here";
    ASSERT_TRUE(squatting) << "the squatter could not bind its names";
    EXPECT_EQ(seen.find("answered"), std::string::npos) << seen;
    EXPECT_EQ(testsupport::FolderNames(tmp.path()), std::vector<std::string>{});
    for (const auto& pipe : pipes) {
        SCOPED_TRACE(pipe);
        EXPECT_FALSE(pipe.starts_with("/tmp/OSL_PIPE"));
        EXPECT_FALSE(Exists(pipe));
        EXPECT_EQ(testsupport::FolderNames(std::filesystem::path(pipe).parent_path().string()),
                  std::vector<std::string>{});
    }
}

// Where bubblewrap cannot be found, no office starts, and the text says how to run without the
// sandbox.
TEST_F(OfficeTest, WithoutTheSandboxNoOfficeStartsUnlessItIsTurnedOff) {
    const testsupport::TempFolder empty;
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", empty.path().c_str(), 1);
    {
        po::Office office(Settings());
        std::string error;
        EXPECT_FALSE(office.Start(error));
        EXPECT_NE(error.find("LOOMFOLD_OFFICE_SANDBOX=off"), std::string::npos) << error;
        EXPECT_NE(error.find("unsafe"), std::string::npos) << error;
        ::setenv("LOOMFOLD_OFFICE_SANDBOX", "off", 1);
        EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
        office.Stop();
    }
    ::unsetenv("LOOMFOLD_OFFICE_SANDBOX");
    ::setenv("PATH", path.c_str(), 1);
}

// The office holds no capabilities, whoever starts it: run as root, a shell given the sandbox's own
// arguments can neither read a file whose mode lets nobody read it nor make the read-only folder
// of the documents writable.
TEST_F(OfficeTest, TheOfficeHoldsNoCapabilitiesAndItsDocumentFolderStaysReadOnly) {
    const testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "closed.txt", "nobody may read this");
    ASSERT_EQ(::chmod((folder / "closed.txt").c_str(), 0), 0);
    po::Office office(Settings());
    office.SetDocumentFolder(folder.path());
    std::string error;
    ASSERT_TRUE(office.Start(error)) << error;
    const auto offices = hostile::OfficeProcesses("", office.ProcessId());
    ASSERT_EQ(offices.size(), 1u);
    const std::string status = hostile::ReadProcFile("/proc/" + std::to_string(offices[0]) + "/status");
    EXPECT_NE(status.find("\nCapEff:\t0000000000000000\n"), std::string::npos) << status;

    // The sandbox's arguments up to the office's program, then a shell instead. The sandbox's
    // launcher is the child of the office's watcher above the office.
    const pid_t launcher = SandboxLauncher(office);
    ASSERT_GT(launcher, 0);
    std::string command;
    const std::string cmdline = hostile::ReadProcFile("/proc/" + std::to_string(launcher) + "/cmdline");
    ASSERT_TRUE(cmdline.substr(0, cmdline.find('\0')).ends_with("/bwrap")) << cmdline;
    for (std::size_t start = 0; start < cmdline.size();) {
        const std::size_t end = cmdline.find('\0', start);
        const std::string arg = cmdline.substr(start, end - start);
        if (arg.ends_with("/soffice.bin")) break;
        command += "'" + arg + "' ";
        start = end + 1;
    }
    const std::string attempt = "cat '" + folder / "closed.txt" + "'; mount -o remount,bind,rw '" + folder.path() +
                                "'; echo written > '" + folder / "written.txt" + "'";
    const auto run = testsupport::RunTool(command + "/bin/sh -c \"" + attempt + "\" 2>&1");
    EXPECT_EQ(run.output.find("nobody may read this"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(folder / "written.txt")) << run.output;
}

// A document whose folder others may write, or that lies in a home folder or in `/`, reaches
// nothing beside it: the office reads it alone. A document in a folder of ours alone still shows
// the picture beside it.
TEST_F(OfficeTest, OfficeDocumentSeesItsFolderOnlyWhereTheFolderIsOursAlone) {
    const testsupport::TempFolder root;
    const testsupport::DocumentsInEveryPlace made(root.path());
    po::OfficeDocument document(Settings());
    for (const auto& place : made.places()) {
        SCOPED_TRACE(place.name);
        po::DocumentLoad load;
        load.source = place.document;
        const po::DocumentLoadResult loaded = document.Load(load);
        ASSERT_TRUE(loaded.opened) << loaded.errorText << loaded.refusal;
        const std::string pdf = root / (place.name + ".pdf");
        std::string error;
        ASSERT_EQ(document.StoreTo(pdf, {"writer_pdf_Export", "", "", true}, error), 0) << error;
        EXPECT_EQ(testsupport::PdfHoldsPicture(pdf, 30, 20), place.folderShown);
        if (!place.folderShown) {
            EXPECT_FALSE(testsupport::PdfHoldsPicture(pdf, 50, 40));
        }
    }
}

// The Word path's loads: another user's folder is swapped for their link to a private folder of
// ours, where a document of the same name lies, after we opened the document in it or before the
// load began. The office reads the document we opened, or nothing; never ours.
TEST_F(OfficeTest, OfficeDocumentInAFolderSwappedForALinkIsTheOneOpened) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "the other user is played by nobody, which needs root";
    const testsupport::TempFolder root;
    po::OfficeDocument document(Settings());
    // The text of a document as the office exports it to PDF: 0 and the text, or the load's failure.
    const auto pdfText = [&](const std::string& source, std::string& text) {
        po::DocumentLoad load;
        load.source = source;
        const po::DocumentLoadResult loaded = document.Load(load);
        if (!loaded.opened) return loaded.openError != 0 ? loaded.openError : -1;
        const std::string pdf = root / "out.pdf";
        std::string error;
        EXPECT_EQ(document.StoreTo(pdf, {"writer_pdf_Export", "", "", true}, error), 0) << error;
        text = testsupport::RunTool("mutool draw -q -F txt -o - '" + pdf + "'").output;
        return 0;
    };
    const std::string templates = testsupport::kLibreOfficeTemplates;
    const std::string theirBytes = testsupport::ReadFile(templates + "/officorr/Modern_business_letter_sans_serif.ott");
    const std::string ourBytes = testsupport::ReadFile(templates + "/personal/CV.ott");
    testsupport::WriteFile(root / "theirs.ott", theirBytes);
    testsupport::WriteFile(root / "ours.ott", ourBytes);
    std::string theirText;
    std::string ourText;
    ASSERT_EQ(pdfText(root / "theirs.ott", theirText), 0);
    ASSERT_EQ(pdfText(root / "ours.ott", ourText), 0);
    ASSERT_NE(theirText, ourText);
    const struct {
        const char* when;
        bool afterOpening;  // swapped by the hook, with the document open; else before the load
    } cases[] = {{"after the document was opened", true}, {"before the load", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        testsupport::TempFolder place;
        place.OpenToNobody();
        testsupport::FolderSwappedForALink swapped;
        ASSERT_TRUE(swapped.Make(place.path(), "report.ott", theirBytes, ourBytes));
        bool swappedAfterOpening = false;
        if (c.afterOpening) {
            po::SetBeforeHandingDocument([&](const std::string&) { swappedAfterOpening = swapped.Swap(); });
        } else {
            ASSERT_TRUE(swapped.Swap());
        }
        std::string text;
        const int loaded = pdfText(swapped.Document(), text);
        po::SetBeforeHandingDocument({});
        if (c.afterOpening) {
            EXPECT_TRUE(swappedAfterOpening);
            ASSERT_EQ(loaded, 0);
            EXPECT_EQ(text, theirText);
        } else {
            // Their link is not followed: it is not the document listed.
            EXPECT_EQ(loaded, platform::fileio::kForeignLink);
        }
        EXPECT_NE(text, ourText);
    }
}

// The office's copy of a document is made from the file open, whole: past 2 GiB (a sparse file,
// whose holes the copy keeps) to its last byte, also when its name is gone by then, and under a
// name the office can be given.
TEST_F(OfficeTest, CopyForTheOfficeIsMadeWholeFromTheFileOpen) {
    const testsupport::TempFolder folder;
    const std::string name = folder / "big\xE9.docx";
    const off_t size = (off_t{1} << 31) + 4096;
    platform::fileio::UniqueFd file(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(::pwrite(file.Get(), "tail", 4, size - 4), 4);
    ASSERT_EQ(::unlink(name.c_str()), 0);
    po::Office office(Settings());
    platform::fileio::StagingFolder copyFolder;
    std::string copy;
    ASSERT_EQ(po::CopyForOffice(office, file.Get(), "big\xE9.docx", copyFolder, copy), 0);
    EXPECT_EQ(std::filesystem::path(copy).filename(), "document.docx");
    struct stat st {};
    ASSERT_EQ(::stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    const platform::fileio::UniqueFd copied(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    char tail[4] = {};
    EXPECT_EQ(::pread(copied.Get(), tail, 4, size - 4), 4);
    EXPECT_EQ(std::string(tail, 4), "tail");
}

// A name that is not UTF-8 is read under the name it has on disk.
TEST_F(OfficeTest, OfficeDocumentReadsANameThatIsNotUtf8) {
    const testsupport::TempFolder folder;
    const std::string name = folder / "caf\xE9.docx";
    hostile::WriteZip(name, [] {
        auto entries = hostile::DocxFrame();
        entries.push_back({"word/document.xml", hostile::kDocxBody});
        return entries;
    }());
    po::OfficeDocument document(Settings());
    po::DocumentLoad load;
    load.source = name;
    const po::DocumentLoadResult loaded = document.Load(load);
    ASSERT_TRUE(loaded.opened) << loaded.errorText << loaded.refusal;
    std::string error;
    ASSERT_EQ(document.StoreTo(folder / "out.pdf", {"writer_pdf_Export", "", "", true}, error), 0) << error;
    EXPECT_NE(
        testsupport::RunTool("mutool draw -q -F txt -o - '" + folder / "out.pdf" + "'").output.find("paragraph one"),
        std::string::npos);
}

// A document that brings a font under the name of the font of the next documents changes nothing
// in how those are drawn: its office is not given another document.
TEST_F(OfficeTest, FontsADocumentBringsNeverDrawTheNext) {
    const testsupport::TempFolder folder;
    const std::string bringing = folder / "bringing.docx";
    ASSERT_TRUE(testsupport::WriteFontBringingDocx(bringing)) << "no " << testsupport::kBroughtFontFile;
    po::OfficeDocument document(Settings());
    const auto convert = [&](const std::string& source, const std::string& pdf) {
        po::DocumentLoad load;
        load.source = source;
        const po::DocumentLoadResult loaded = document.Load(load);
        ASSERT_TRUE(loaded.opened) << loaded.errorText << loaded.refusal;
        std::string error;
        ASSERT_EQ(document.StoreTo(pdf, {"writer_pdf_Export", "", "", true}, error), 0) << error;
    };
    // A letter from LibreOffice's own template, drawn alone first.
    const std::string letter = folder / "letter.docx";
    const std::string copy = folder / "letter-template.ott";
    std::filesystem::copy_file(
        "/usr/lib/libreoffice/share/template/common/officorr/Modern_business_letter_sans_serif.ott", copy);
    {
        po::DocumentLoad load;
        load.source = copy;
        ASSERT_TRUE(document.Load(load).opened);
        std::string error;
        ASSERT_EQ(document.StoreTo(letter, {"MS Word 2007 XML", "", "", false}, error), 0) << error;
    }
    convert(letter, folder / "alone.pdf");
    convert(bringing, folder / "bringing.pdf");
    convert(letter, folder / "after.pdf");
    const auto alone = testsupport::PdfFontNames(folder / "alone.pdf");
    // The font did reach the document that brought it.
    EXPECT_TRUE(testsupport::PdfFontNames(folder / "bringing.pdf").contains(testsupport::kBroughtFontName));
    EXPECT_FALSE(alone.contains(testsupport::kBroughtFontName));
    EXPECT_EQ(testsupport::PdfFontNames(folder / "after.pdf"), alone);
}
