/*
 * Tests the help lookup against the installed data folder's pages, the scheme check, and
 * ShowHelp's choice of what to open. HelpOpenerTest puts a recording xdg-open script first on
 * PATH, so the target ShowHelp hands to the desktop can be read back from a file. Each test resets
 * the translator before and after, so an sLanguageName set here does not carry into other tests.
 */
#include "foundation/help_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "foundation/translator.h"
#include "platform/shell/shell.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override { ResetTranslatorForTesting(); }
    void TearDown() override { ResetTranslatorForTesting(); }
};

// German stands for any language that is not Japanese, so the plain help folder is expected. Every
// topic's page must exist and carry the shared title, and an unknown context number yields "".
TEST_F(HelpFileTest, EveryTopicHasAPageInTheDataFolder) {
    sLanguageName = "German";
    InitHelpFile();
    EXPECT_EQ(sHelpFilePath, platform::shell::ProgramDataFolder() + "/help");
    // rfind starting at position 0 checks only whether the address begins with the prefix.
    EXPECT_EQ(sOnlineHelpAddress.rfind("https://", 0), 0u);
    for (const long context :
         {HelpContextContents, HelpContextCommandLine, HelpContextProgramOptions, HelpContextSearchAndReplace}) {
        const std::string page = GetHelpTopicPage(context);
        ASSERT_FALSE(page.empty()) << context;
        const std::string html = testsupport::ReadFile(page);
        EXPECT_NE(html.find("<title>Loomfold Help"), std::string::npos) << page;
    }
    EXPECT_EQ(GetHelpTopicPage(4711), "");
}

TEST_F(HelpFileTest, JapaneseLooksForItsOwnPages) {
    sLanguageName = "Japanese";
    InitHelpFile();
    EXPECT_EQ(sHelpFilePath, platform::shell::ProgramDataFolder() + "/help-JP");
    // None are shipped, so help falls back to the online pages.
    EXPECT_EQ(GetHelpTopicPage(HelpContextContents), "");
}

TEST_F(HelpFileTest, OnlyWebAndFileAddressesAreOpened) {
    // Each pair is an address and whether it may be opened. The list covers letter case, an empty
    // address, a scheme with nothing after it, other schemes, and strings with no scheme at all.
    const std::pair<const char*, bool> cases[] = {
        {"https://www.brimwell.com/loomfold/help/", true},
        {"HTTP://example.org/x", true},
        {"file:///usr/share/doc/index.html", true},
        {"", false},
        {"https:", false},
        {"javascript:alert(1)", false},
        {"ftp://example.org/", false},
        {"--help", false},
        {"/etc/passwd", false},
        {"smb://server/share", false},
    };
    for (const auto& [address, openable] : cases) EXPECT_EQ(IsOpenableAddress(address), openable) << address;
    // Refused before any opener is started, so the call returns false.
    EXPECT_FALSE(OpenWebAddress("javascript:alert(1)"));
}

// Reads what the desktop's opener was given: the test puts a recording opener first on PATH.
class HelpOpenerTest : public HelpFileTest {
protected:
    void SetUp() override {
        HelpFileTest::SetUp();
        const std::string opener = bin.path() + "/xdg-open";
        // The script writes to a temporary name and then renames it. The record therefore appears
        // only once it is complete, and Opened never reads it half written.
        testsupport::WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + ".tmp\" && mv \"" + record +
                                           ".tmp\" \"" + record + "\"\n");
        ::chmod(opener.c_str(), 0755);
    }

    // What the opener received; waits for the opener process to finish writing.
    std::string Opened() {
        // Polls up to 500 times, 20 ms apart, so it waits about ten seconds at most. The opener
        // may still be running in its own process after ShowHelp has returned.
        for (int i = 0; i < 500 && ::access(record.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The record is removed after it is read, so the next call waits for the next opener run
        // instead of reading this one again.
        std::string target = testsupport::ReadFile(record);
        ::unlink(record.c_str());
        return target;
    }

    testsupport::TempFolder bin;
    // Members are built in declaration order: bin comes first so that record and the PATH value
    // can use its path.
    const std::string record = bin.path() + "/opened";
    // /usr/bin and /bin follow the temporary folder so that mv and the other tools the script
    // calls still resolve.
    testsupport::ScopedEnv path{"PATH", bin.path() + ":/usr/bin:/bin"};
};

TEST_F(HelpOpenerTest, ShowHelpOpensTheTopicPageElseTheFallbackAddress) {
    sLanguageName = "English";
    InitHelpFile();
    // The English pages are shipped, so the local topic page wins over the fallback address.
    ShowHelp(0, HelpContextCommandLine, 1, sCommandLineHelpAddress);
    EXPECT_EQ(Opened(), sHelpFilePath + "/command-line.html");

    // An unknown topic has no page, so the given address is opened.
    ShowHelp(0, 4711, 1, "https://example.org/topic");
    EXPECT_EQ(Opened(), "https://example.org/topic");

    // There are no Japanese pages and the fallback is empty, so the base online address is opened.
    sLanguageName = "Japanese";
    InitHelpFile();
    ShowHelp(0, HelpContextContents, 1, "");
    EXPECT_EQ(Opened(), sOnlineHelpAddress);
}

}  // namespace
}  // namespace foundation
