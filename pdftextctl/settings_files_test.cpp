/*
 * Tests how Siftx keeps its settings: it writes the 31 [Properties] keys to the user INI file and
 * reads them back with their defaults and parse rules. They also cover the root file's pointer to
 * that user file, the locale-aware number text, and saves that fail. Each test works in a
 * temporary folder, with XDG_CONFIG_HOME pointed inside it, and the settings location is reset
 * around each test. A Siftx writes the pointer and all settings when it is destroyed, so each test
 * either lets that write happen on purpose or points StateFileUser at a throwaway file first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings_location.h"
#include "pdftextctl/siftx.h"
#include "pdftextctl/thresholds.h"
#include "platform/ini/ini.h"
#include "platform/protect/protect.h"
#include "testsupport/recording_text_library.h"
#include "testsupport/test_support.h"

namespace {

using pdftextctl::Siftx;
using pdftextctl::Threshold;

// The 31 keys, spelled and ordered exactly as the user file's [Properties] section must list them.
// They are compared with the key order read from a saved file and used to write a file whose every
// value is empty.
const char* const kKeys[] = {
    "msInputFile",
    "msOutputFile",
    "msPasswordUser",
    "msPasswordOwner",
    "msPageBreakString",
    "mlFirstPage",
    "mlLastPage",
    "mlTargetFileType",
    "mbIgnoreProtect",
    "md_tsBlockkOverlapSlack",
    "md_tsBlockMaxFontSizeRatio",
    "md_tsBlockMaxSpacing",
    "md_tsFlowMaxDeltaY",
    "md_tsLineMaxBaselineDelta",
    "md_tsLineMaxSubscriptDeltaX",
    "md_tsLineMaxSubscriptFontSizeRatio",
    "md_tsLineMaxSuperscriptFontSizeRatio",
    "md_tsLineMaxSuperscriptDeltaX",
    "md_tsLineMinDeltaX",
    "md_tsLineMinSubscriptOverlap",
    "md_tsLineMinSuperscriptFontSizeRatio",
    "md_tsLineMinSubscriptFontSizeRatio",
    "md_tsLineMinSuperscriptOverlap",
    "md_tsLineOverlapSlack",
    "md_tsLineMaxFontSizeRatio",
    "md_tsSetDupMaxDeltaX",
    "md_tsSetDupMaxDeltaY",
    "md_tsWordDefMaxSpaceWidth",
    "md_tsWordDefMinSpaceWidth",
    "md_tsWordMaxSpaceWidth",
    "md_tsWordMinSpaceWidth",
};

class SettingsFilesTest : public ::testing::Test {
protected:
    // The fixture's members are built before SetUp and destroyed after TearDown, so both resets
    // happen while XDG_CONFIG_HOME still points into the temporary folder.
    void SetUp() override { foundation::ResetSettingsLocationForTesting(); }
    void TearDown() override { foundation::ResetSettingsLocationForTesting(); }

    // The scope only needs to cover construction, because the constructor takes its library once
    // and keeps it in a shared_ptr.
    std::unique_ptr<Siftx> Control() {
        pdftextctl::ScopedTextLibrary recording(std::make_shared<testsupport::RecordingTextLibrary>());
        return std::make_unique<Siftx>();
    }
    // The "<missing>" default lets a check tell an absent key from one whose value is empty.
    std::string Get(const std::string& file, const char* key) {
        return platform::ini::GetProfileString(file, "Properties", key, "<missing>", 8192);
    }

    testsupport::TempFolder folder;
    // Declared after folder, because members are initialized in declaration order and this path is
    // built from folder.
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder / "config"};
    // Where the root settings file is expected to land under the redirected config folder.
    const std::string root = folder / "config/Brimwell, Inc/Pagyx/Pagyx.INI";
};

// One save of every value type, then a fresh control loads it back. The checks cover the key
// order, sealed passwords, the number texts and the round trip.
TEST_F(SettingsFilesTest, TheThirtyOneKeysAreWrittenInOrderWithSealedPasswordsAndReadBack) {
    const std::string user = folder / "mine.INI";
    {
        auto control = Control();
        control->SetStateFileUser(user);
        control->SetInputFile("/in/a.pdf");
        control->SetOutputFile("/out/a.txt");
        control->SetPasswordUser("open sesame");
        control->SetPasswordOwner("owner=pw;");
        control->SetPageBreakString("  <PB>  ");
        control->SetFirstPage(2);
        control->SetLastPage(5);
        control->SetTargetFileType(2);
        ASSERT_TRUE(control->SetIgnoreProtect("False"));
        control->SetThreshold(Threshold::tsWordMaxSpaceWidth, 2.0);
        control->SetThreshold(Threshold::tsLineMinDeltaX, -0.5);
        control->SetThreshold(Threshold::tsBlockMaxSpacing, 0.1 + 0.2);  // not 0.3: needs all its digits
        control->SetThreshold(Threshold::tsFlowMaxDeltaY, 1e-7);
        // The user file is read and rewritten once for all its keys, however large it is.
        testsupport::ReplacementCounter replacements(folder.path());
        ASSERT_TRUE(control->SaveSettingsUser());
        EXPECT_EQ(replacements.Count("mine.INI"), 1);
    }
    // The closing brace destroyed the control, whose destructor wrote the pointer and settings
    // again, so the checks below see the file after both writes.
    EXPECT_EQ(Get(root, "msStateFileUser"), user);
    const std::vector<std::string> keys = platform::ini::GetProfileSectionKeys(user, "Properties");
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kKeys), std::end(kKeys)));
    // A sealed password must not hold its clear text, so "sesame" must not appear in either stored
    // value.
    for (const char* key : {"msPasswordUser", "msPasswordOwner"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(platform::protect::IsSealed(Get(user, key)));
        EXPECT_EQ(Get(user, key).find("sesame"), std::string::npos);
    }
    // The file keeps "FALSE" in capitals. On reading, only that spelling gives false: a lower-case
    // "false" reads as true.
    EXPECT_EQ(Get(user, "mbIgnoreProtect"), "FALSE");
    EXPECT_EQ(Get(user, "mlTargetFileType"), "2");
    EXPECT_EQ(Get(user, "md_tsWordMaxSpaceWidth"), "2");
    EXPECT_EQ(Get(user, "md_tsLineMinDeltaX"), "-0.5");
    // Thresholds never set keep their defaults: 0 for this one and 0.15 for the next.
    EXPECT_EQ(Get(user, "md_tsSetDupMaxDeltaX"), "0");
    EXPECT_EQ(Get(user, "md_tsWordMinSpaceWidth"), "0.15");
    EXPECT_EQ(Get(user, "md_tsBlockMaxSpacing"), "0.3");  // 15 significant digits at most
    // Small values are written with an exponent rather than as a long plain decimal.
    EXPECT_EQ(Get(user, "md_tsFlowMaxDeltaY"), "1e-07");

    // ReadProperties first takes StateFileUser from the pointer in the root file, then reads that
    // user file.
    auto loaded = Control();
    loaded->ReadProperties();
    EXPECT_EQ(loaded->StateFileUser(), user);
    EXPECT_EQ(loaded->InputFile(), "/in/a.pdf");
    EXPECT_EQ(loaded->OutputFile(), "/out/a.txt");
    EXPECT_EQ(loaded->PasswordUser(), "open sesame");
    EXPECT_EQ(loaded->PasswordOwner(), "owner=pw;");
    EXPECT_EQ(loaded->PageBreakString(), "  <PB>  ");
    EXPECT_EQ(loaded->FirstPage(), 2);
    EXPECT_EQ(loaded->LastPage(), 5);
    EXPECT_EQ(loaded->TargetFileType(), 2);
    EXPECT_EQ(loaded->IgnoreProtect(), "False");
    EXPECT_EQ(loaded->GetThreshold(Threshold::tsLineMinDeltaX), -0.5);
    EXPECT_EQ(loaded->GetThreshold(Threshold::tsFlowMaxDeltaY), 1e-7);
    // The value set was 0.1 + 0.2, which is 0.30000000000000004. It was written as "0.3", so it
    // reads back as 0.3, close to the value set but not equal to it.
    EXPECT_NEAR(loaded->GetThreshold(Threshold::tsBlockMaxSpacing), 0.3, 1e-15);
}

// StateFileUser starts as the root file, so the destructor alone writes every key there: " " for
// unset strings, "TRUE" and the threshold defaults.
TEST_F(SettingsFilesTest, ANewControlWritesEverythingIntoTheRootFileWhenItEnds) {
    { auto control = Control(); }
    EXPECT_EQ(Get(root, "msStateFileUser"), root);
    EXPECT_EQ(Get(root, "msInputFile"), " ");
    EXPECT_EQ(Get(root, "mbIgnoreProtect"), "TRUE");
    EXPECT_EQ(Get(root, "md_tsLineMaxSubscriptFontSizeRatio"), "1.01");
}

// Each case writes a [Properties] section (or no file at all), loads it through LoadSettingsUser
// and checks the fields it cares about.
TEST_F(SettingsFilesTest, KeysAreReadWithTheirRulesAndDefaults) {
    struct Case {
        const char* what;
        std::string lines;  // the [Properties] section's lines
        std::function<void(const Siftx&)> check;
    };
    const std::vector<Case> cases = {
        {"no file: every default", "",
         [](const Siftx& c) {
             EXPECT_EQ(c.InputFile(), " ");
             EXPECT_EQ(c.PasswordUser(), " ");
             EXPECT_EQ(c.PageBreakString(), " ");
             EXPECT_EQ(c.TargetFileType(), 1);
             EXPECT_EQ(c.IgnoreProtect(), "True");
             for (const auto& info : pdftextctl::ThresholdTable())
                 EXPECT_EQ(c.GetThreshold(info.which), info.defaultValue);
         }},
        {"false in lower case is true", "mbIgnoreProtect=false\r\n",
         [](const Siftx& c) { EXPECT_EQ(c.IgnoreProtect(), "True"); }},
        {"FALSE is false", "mbIgnoreProtect=FALSE\r\n", [](const Siftx& c) { EXPECT_EQ(c.IgnoreProtect(), "False"); }},
        {"an empty page break stays empty", "msPageBreakString=\r\n",
         [](const Siftx& c) { EXPECT_EQ(c.PageBreakString(), ""); }},
        {"a clear password is read as it stands", "msPasswordUser=plain pw\r\n",
         [](const Siftx& c) { EXPECT_EQ(c.PasswordUser(), "plain pw"); }},
        {"a threshold that is no number, or none the file could keep, keeps its default",
         "md_tsLineMinDeltaX=abc\r\nmd_tsBlockMaxSpacing=1,234.5\r\nmd_tsFlowMaxDeltaY=1.7976931348623157e308\r\n",
         [](const Siftx& c) {
             // Values that do not parse keep their defaults. The largest double, cut to 15
             // significant digits, becomes 1.79769313486232e308, which is past the double range
             // and could not be read back, so the default 1.0 stays.
             EXPECT_EQ(c.GetThreshold(Threshold::tsLineMinDeltaX), -0.5);
             EXPECT_EQ(c.GetThreshold(Threshold::tsBlockMaxSpacing), 2.0);
             EXPECT_EQ(c.GetThreshold(Threshold::tsFlowMaxDeltaY), 1.0);
         }},
        {"a comma decimal reads under a point locale", "md_tsWordMinSpaceWidth=0,25\r\n",
         [](const Siftx& c) { EXPECT_EQ(c.GetThreshold(Threshold::tsWordMinSpaceWidth), 0.25); }},
        {"pages that are no whole numbers keep their defaults",
         "mlFirstPage=x\r\nmlLastPage=2.5\r\nmlTargetFileType=\r\n",
         [](const Siftx& c) {
             // "x", "2.5" and an empty value are not whole numbers, so pages stay 0 and the type
             // stays 1.
             EXPECT_EQ(c.FirstPage(), 0);
             EXPECT_EQ(c.LastPage(), 0);
             EXPECT_EQ(c.TargetFileType(), 1);
         }},
        {"a long value is cut to 499 characters", "msInputFile=" + std::string(600, 'a') + "\r\n",
         [](const Siftx& c) { EXPECT_EQ(c.InputFile(), std::string(499, 'a')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses one file name; removing it first means the empty case truly has no
        // file.
        const std::string file = folder / "case.INI";
        std::filesystem::remove(file);
        if (!c.lines.empty()) testsupport::WriteFile(file, "[Properties]\r\n" + c.lines);
        auto control = Control();
        control->SetStateFileUser(file);
        // Even with no file this must be true: a missing key reads as its default, and the string
        // defaults such as " " are not empty.
        EXPECT_TRUE(control->LoadSettingsUser());
        c.check(*control);
        control->SetStateFileUser(folder / "elsewhere.INI");  // its end writes elsewhere
    }
}

TEST_F(SettingsFilesTest, AllValuesEmptyGiveDefaultThresholdsAndFalse) {
    std::string lines = "[Properties]\r\n";
    for (const char* key : kKeys) lines += std::string(key) + "=\r\n";
    const std::string file = folder / "empty.INI";
    testsupport::WriteFile(file, lines);
    auto control = Control();
    control->SetStateFileUser(file);
    // Setting 9 first shows the reset: when every value is empty, the thresholds go back to their
    // defaults, 1.0 for this one.
    control->SetThreshold(Threshold::tsFlowMaxDeltaY, 9);
    EXPECT_FALSE(control->LoadSettingsUser());
    EXPECT_EQ(control->GetThreshold(Threshold::tsFlowMaxDeltaY), 1.0);
    EXPECT_EQ(control->IgnoreProtect(), "True");
    // An empty value is read as it stands, not replaced by the " " default.
    EXPECT_EQ(control->InputFile(), "");
    // Redirected so the destructor's save does not rewrite the all-empty file.
    control->SetStateFileUser(folder / "elsewhere.INI");
}

TEST_F(SettingsFilesTest, ThePointerFallsBackToTheRootFileWhenItsFileIsGone) {
    const std::string user = folder / "user.INI";
    struct Case {
        const char* what;
        bool writePointer;
        bool userFileExists;
        std::string expected;
    } cases[] = {
        {"no root file yet", false, false, root},
        {"a pointer to a deleted file", true, false, root},
        {"a pointer to an existing file", true, true, user},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with no root file, no user file and a fresh settings location.
        std::filesystem::remove_all(folder / "config");
        std::filesystem::remove(user);
        foundation::ResetSettingsLocationForTesting();
        if (c.writePointer) testsupport::WriteFile(root, "[Properties]\r\nmsStateFileUser=" + user + "\r\n");
        if (c.userFileExists) testsupport::WriteFile(user, "[Properties]\r\nmsInputFile=/x.pdf\r\n");
        auto control = Control();
        // A bogus StateFileUser proves that ReadProperties replaces it, either from the pointer or
        // with the root file.
        control->SetStateFileUser("/nowhere");
        control->ReadProperties();
        EXPECT_EQ(control->StateFileUser(), c.expected);
        // When the user file is absent, nothing is read from it and InputFile keeps its " "
        // default.
        EXPECT_EQ(control->InputFile(), c.userFileExists ? "/x.pdf" : " ");
    }
}

TEST_F(SettingsFilesTest, SavingFailsWhenTheRootOrTheUserFileCannotBeWritten) {
    auto control = Control();
    // A user settings file in a folder that does not exist: the pointer is written first.
    control->SetStateFileUser(folder / "missing/folder/user.INI");
    // The user file's folder does not exist, so the save fails. The pointer was still written
    // first, as the next check shows.
    EXPECT_FALSE(control->SaveSettingsUser());
    EXPECT_EQ(Get(root, "msStateFileUser"), folder / "missing/folder/user.INI");
    // A root file that cannot be written: nothing else is written either.
    control->SetStateFileUser(folder / "user.INI");
    // The first save created the root file, so it can be made read-only here. A failed pointer
    // write must then stop the user file from being written.
    ASSERT_EQ(::chmod(root.c_str(), 0444), 0);
    EXPECT_FALSE(control->SaveSettingsUser());
    EXPECT_FALSE(std::filesystem::exists(folder / "user.INI"));
    // Write access is restored so the control's destructor can write again.
    ASSERT_EQ(::chmod(root.c_str(), 0644), 0);
}

TEST_F(SettingsFilesTest, NumbersReadUnderEitherSeparator) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0,15", 0.15},  {"0.15", 0.15}, {"-0.5", -0.5}, {"2", 2.0}, {" 1.5 ", 1.5},
        {"1e-07", 1e-7}, {"1,234.5", 0}, {"abc", 0},     {"", 0},    {"1.2.3", 0},
        {"inf", 0},      {"0x10", 0},    {"+1", 1},      {"+-1", 0}, {"++1", 0},
    };
    // Runs the same cases under the C locale and, if one can be built, under German.
    auto check = [&](const char* locale) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(locale) + " \"" + c.text + "\"");
            // Under the C locale the comma is replaced by a point, so "0,15" reads as 0.15.
            // "1,234.5" becomes "1.234.5", which is no number and gives 0.
            EXPECT_EQ(Siftx::StringToDoubleForLocale(c.text), c.value);
            double parsed = 0;
            // No case reads a real zero, so a 0 expectation always marks a text that must fail to
            // parse.
            EXPECT_EQ(Siftx::ParseNumberForLocale(c.text, parsed), c.value != 0);
        }
    };
    check("C");
    // The shortest plain decimal text that reads back as the value, never an exponent.
    struct Written {
        double value;
        const char* text;
    } written[] = {
        {10, "10"},
        {110, "110"},
        {2.0, "2"},
        {0.0, "0"},
        {-0.5, "-0.5"},
        {0.15, "0.15"},
        {1e-7, "1e-07"},
        {-1234.5, "-1234.5"},
        {1e14, "100000000000000"},
        {0.1 + 0.2, "0.3"},
        {1.01, "1.01"},
        {0.0001, "0.0001"},
        {1e15, "1e+15"},
        {123456789012.25, "123456789012.25"},
    };
    // Each written text must also read back to its value. The only exception is 0.1 + 0.2, whose
    // text "0.3" reads back as 0.3.
    for (const Written& w : written) {
        SCOPED_TRACE(w.text);
        EXPECT_EQ(Siftx::DoubleToStringForLocale(w.value), w.text);
        EXPECT_EQ(Siftx::StringToDoubleForLocale(Siftx::DoubleToStringForLocale(w.value)),
                  w.value == 0.1 + 0.2 ? 0.3 : w.value);
    }

    // Only the C locales are installed here: build a German one for this part alone.
    testsupport::TempFolder locales;
    // The locale is compiled into a temporary folder; if that fails, the rest of the test is
    // skipped.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(locales / "de_DE.UTF-8")) {
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    // LOCPATH and LC_ALL make the German locale active, so a comma becomes the decimal separator,
    // as the texts below expect.
    testsupport::ScopedEnv path("LOCPATH", locales.path());
    testsupport::ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    check("de_DE");
    EXPECT_EQ(Siftx::DoubleToStringForLocale(0.15), "0,15");
    EXPECT_EQ(Siftx::DoubleToStringForLocale(-0.5), "-0,5");
    EXPECT_EQ(Siftx::DoubleToStringForLocale(2.0), "2");
    EXPECT_EQ(Siftx::DoubleToStringForLocale(110), "110");
    EXPECT_EQ(Siftx::DoubleToStringForLocale(0.0001), "0,0001");
}

// Large thresholds are written as plain digits, and a form feed in the page break is kept as it
// stands.
TEST_F(SettingsFilesTest, ThresholdsAreWrittenAsPlainDecimalsAndALineEndInThePageBreakFailsTheSave) {
    const std::string user = folder / "user.INI";
    auto control = Control();
    control->SetStateFileUser(user);
    control->SetThreshold(Threshold::tsBlockMaxSpacing, 10);
    control->SetThreshold(Threshold::tsFlowMaxDeltaY, 110);
    control->SetPageBreakString("\f-- page --");
    EXPECT_TRUE(control->SaveSettingsUser());
    EXPECT_EQ(Get(user, "md_tsBlockMaxSpacing"), "10");
    EXPECT_EQ(Get(user, "md_tsFlowMaxDeltaY"), "110");
    EXPECT_EQ(Get(user, "msPageBreakString"), "\f-- page --");
    // An INI line cannot hold a line end: the save says it did not keep the settings.
    for (const char* pageBreak : {"\r\n", "end\npage", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(pageBreak)));
        control->SetPageBreakString(pageBreak);
        EXPECT_FALSE(control->SaveSettingsUser());
        EXPECT_EQ(Get(user, "msPageBreakString"), "\f-- page --");
    }
    // Set back to text without line ends so the destructor's save can write it.
    control->SetPageBreakString("<PB>");
}

}  // namespace
