#include "platform/office/office.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XTextCursor.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include "platform/office/office_uno.h"
#include "testsupport/test_support.h"

namespace po = platform::office;
using com::sun::star::uno::Reference;
using com::sun::star::uno::UNO_QUERY_THROW;
namespace css = com::sun::star;

namespace {

// Running, not merely a zombie waiting to be reaped.
bool ProcessAlive(pid_t pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    const std::string stat = testsupport::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool WaitUntilGone(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (ProcessAlive(pid)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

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
    office.Stop();
    EXPECT_EQ(office.ProcessId(), 0);
    EXPECT_TRUE(WaitUntilGone(pid, std::chrono::seconds(5)));
}

TEST_F(OfficeTest, KilledOfficeFailsTheCallInProgressAndTheNextGetsAFreshOne) {
    po::Office office(Settings());
    std::string error;
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    const pid_t first = office.ProcessId();
    // Killed in the middle of a long call.
    std::thread killer([first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::kill(first, SIGKILL);
    });
    const int failed = po::Call(office, WriteIntoNewDocument(1000000), error);
    killer.join();
    EXPECT_EQ(failed, po::kOfficeEnded);
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    EXPECT_NE(office.ProcessId(), first);
    EXPECT_EQ(office.Starts(), 2);

    // Killed between two calls: the next call starts a fresh one and does not fail.
    const pid_t second = office.ProcessId();
    ::kill(second, SIGKILL);
    EXPECT_TRUE(WaitUntilGone(second, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
}

TEST_F(OfficeTest, CallPastTheTimeOutKillsTheOfficeAndSaysSo) {
    po::Office office(Settings());
    std::string error;
    ASSERT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
    const pid_t pid = office.ProcessId();
    office.SetCallTimeout(std::chrono::milliseconds(400));
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1000000), error), po::kOfficeTimedOut);
    EXPECT_NE(error.find("time"), std::string::npos) << error;
    EXPECT_TRUE(WaitUntilGone(pid, std::chrono::seconds(5)));
    office.SetCallTimeout(po::kDefaultCallTimeout);
    EXPECT_EQ(po::Call(office, WriteIntoNewDocument(1), error), 0) << error;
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
    EXPECT_TRUE(ProcessAlive(officePid));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    EXPECT_TRUE(WaitUntilGone(officePid, std::chrono::seconds(10)));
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
