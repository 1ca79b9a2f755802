// The wrapper's texts, codes and unit conversions where no office is needed: the control decides
// that a file is missing or does not fit its format before it asks the office anything.
#include "engine/text_control_wrapper.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/engine_host.h"
#include "testsupport/test_support.h"

namespace tc = platform::textcontrol;

namespace {

// ScaleWidth is 9000 so a parked control's Left can be told apart from the 0 the tests set.
class TextControlWrapperTest : public ::testing::Test {
protected:
    TextControlWrapperTest() : wrapper(host, settings) { wrapper.ScaleWidth = 9000; }
    testsupport::RecordingEngineHost host;
    foundation::MainSettings settings;
    engine::TextControlWrapper wrapper;
    testsupport::TempFolder folder;
};

// 1440 twips make an inch and 567 a centimetre: 1000 / 567 = 1.7637 gives "1.76", and 14400000
// twips give "10000.00" with no grouping.
TEST(TwipsToUnitText, TwoDecimalsInInchesOrCentimetres) {
    struct Case {
        float twips;
        std::int16_t unit;
        const char* text;
    };
    // Units 0 and 3 are neither inches nor centimetres, so they give "".
    const Case cases[] = {
        {1440, 1, "1.00"},
        {567, 2, "1.00"},
        {720, 1, "0.50"},
        {1000, 2, "1.76"},
        {0, 1, "0.00"},
        {-720, 1, "-0.50"},
        {14400000, 1, "10000.00"},
        // 0.005 inch lies a hair below 7.2 in single precision; the added half-thousandth rounds it up.
        {7.2f, 1, "0.01"},
        {1440, 0, ""},
        {1440, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.twips) + " unit " + std::to_string(c.unit));
        EXPECT_EQ(engine::TwipsToUnitText(c.twips, c.unit), c.text);
    }
}

// In centimetres: 2.5 × 567 = 1417.5 rounds to the even 1418, 1.5 × 567 = 850.5 to 850, and 0.5 ×
// 567 = 283.5 to 284.
TEST(UnitTextToTwips, NumberInTheUnitRoundedHalfToEvenElseZero) {
    struct Case {
        const char* text;
        std::int16_t unit;
        std::int32_t twips;
    };
    // "99999999" inches are about 1.44e11 twips, outside 32 bits, so 0; "1,5" is no number while
    // the locale's separator is a dot.
    const Case cases[] = {
        {"1", 1, 1440},  {"1.00", 2, 567}, {"0.5", 1, 720}, {" 2.5 ", 2, 1418}, {"-1", 1, -1440}, {"+.5", 1, 720},
        {"3.", 2, 1701}, {"1.5", 2, 850},  // 850.5: the half goes to the even neighbour
        {"0.5", 2, 284},                   // 283.5
        {"", 1, 0},      {"  ", 1, 0},     {"abc", 1, 0},   {"1.2.3", 1, 0},    {"1,5", 1, 0},    {"1e3", 1, 0},
        {"inf", 1, 0},   {"-", 1, 0},      {".", 1, 0},     {"99999999", 1, 0}, {"1", 0, 0},      {"1", 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" unit " + std::to_string(c.unit));
        EXPECT_EQ(engine::UnitTextToTwips(c.text, c.unit), c.twips);
    }
}

TEST(UnitText, FollowsTheUserLocaleDecimalSeparator) {
    // Only the C locales are installed here: build a German one for this test alone.
    testsupport::TempFolder locales;
    // The locale is built in a temporary folder, and LOCPATH below makes the C library look it up
    // there.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !std::filesystem::exists(locales / "de_DE.UTF-8")) {
        GTEST_SKIP() << "localedef cannot build de_DE here";
    }
    // ScopedEnv puts both variables back when the test ends, so other tests keep the C locale.
    testsupport::ScopedEnv path("LOCPATH", locales.path());
    testsupport::ScopedEnv all("LC_ALL", std::string("de_DE.UTF-8"));
    EXPECT_EQ(engine::TwipsToUnitText(1440, 1), "1,00");
    EXPECT_EQ(engine::TwipsToUnitText(1000, 2), "1,76");
    EXPECT_EQ(engine::UnitTextToTwips("1,5", 2), 850);
    // Under a comma locale the dot is no longer a decimal separator, so "1.5" is no number and
    // gives 0.
    EXPECT_EQ(engine::UnitTextToTwips("1.5", 2), 0);
}

TEST(TXTextControl1_Error, StoresNumberAndTextWithTXWrittenZQWAndCancelsTheBox) {
    bool cancel = false;
    // Only uppercase TX is replaced: "tx" stays, and in "TTXX" only the inner pair matches, giving
    // "TZQWX".
    engine::TXTextControl1_Error(29004, "TX failed: TXT and tx and TTXX", cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(engine::lLastTXError, 29004);
    EXPECT_EQ(engine::sLastTXError, "ZQW failed: ZQWT and tx and TZQWX");
}

// A file the file layer refuses (another user's link in a folder everyone may write, a file of the
// kernel's own) reads as that refusal: no sharing violation or file type is to blame.
TEST_F(TextControlWrapperTest, AFileTheFileLayerRefusesGivesItsRefusalAsTheLoadErrorText) {
    struct Case {
        std::string path;
        const char* refusal;
    };
    // /proc/self/environ exists in every process, so this case always runs.
    std::vector<Case> cases = {{"/proc/self/environ", "refused: a file of the kernel's own"}};
    // The link case needs root, because giving a link to another user with lchown requires it.
    if (const passwd* nobody = ::getpwnam("nobody"); testsupport::RunningAsRoot() && nobody != nullptr) {
        const std::string shared = folder / "tmp";
        // The mode is set by chmod after mkdir because mkdir's mode is cut by the umask; 01777
        // makes the folder writable by all with the sticky bit.
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        testsupport::WriteFile(folder / "ours.txt", "our words");
        std::filesystem::create_symlink(folder / "ours.txt", shared + "/theirs.txt");
        // lchown changes the link's owner, not that of the file it points to.
        ASSERT_EQ(::lchown((shared + "/theirs.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        cases.push_back({shared + "/theirs.txt", "refused: a link another user may have left"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::int32_t format = 1;
        std::string text;
        EXPECT_EQ(wrapper.LoadDocumentIntoTextControl(c.path, format, wrapper.TXTextControl1(), text), -1234);
        // starts_with, because the control's text may go on after the refusal.
        EXPECT_TRUE(text.starts_with("Could not open the file: Cannot open " + c.path + ": " + c.refusal)) << text;
        EXPECT_EQ(text.find("sharing violation"), std::string::npos) << text;
    }
}

TEST_F(TextControlWrapperTest, MissingInputGivesTheLoadErrorTextWithTheModesSeparator) {
    const std::string missing = folder / "missing.docx";
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine);
        wrapper.bCommandLineMode = commandLine;
        auto& control = wrapper.TXTextControl1();
        // Hidden and at 0 beforehand, so the checks show what the retry's parking changed.
        control.Visible = false;
        control.Left = 0;
        std::int32_t format = 13;
        std::string text;
        EXPECT_EQ(wrapper.LoadDocumentIntoTextControl(missing, format, control, text), -1234);
        EXPECT_EQ(engine::lLastTXError, -1234);
        EXPECT_EQ(text,
                  std::string("File Load Error. Could be sharing violation or Invalid File Type specified for the "
                              "Original File:") +
                      (commandLine ? "\n\n" : "  ") + missing);
        // No swap for format 13; only DOC (9) and RTF (5) are swapped.
        EXPECT_EQ(format, 13);
        // The retry parked the control; its visibility is as before.
        EXPECT_EQ(control.Left, 9000);
        EXPECT_FALSE(control.Visible);
        // The control keeps the size and the image-loading attribute that the retry gave it.
        EXPECT_EQ(control.Width, 26000000);
        EXPECT_EQ(control.Height, 260000000);
        EXPECT_EQ(control.LoadSaveAttribute(tc::txLoadImages), 1);
    }
}

TEST_F(TextControlWrapperTest, DocThatIsNeitherDocNorRtfIsTriedOnceAsRtfThenFailsWith321) {
    struct Case {
        const char* name;
        std::int32_t format;
        std::int32_t formatAfter;
    };
    // 9 is retried as 5 and 5 as 9, and both failures keep the format last tried; 13 is tried once
    // and stays.
    const Case cases[] = {{"plain.doc", 9, 5}, {"plain.rtf", 5, 9}, {"plain.docx", 13, 13}};
    for (const bool commandLine : {false, true}) {
        wrapper.bCommandLineMode = commandLine;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (commandLine ? " command line" : " window"));
            const std::string path = folder / c.name;
            // Plain text fits none of the three formats, whatever the file's extension.
            testsupport::WriteFile(path, "nothing but plain text");
            std::int32_t format = c.format;
            std::string text;
            EXPECT_EQ(wrapper.LoadDocumentIntoTextControl(path, format, wrapper.TXTextControl1(), text), 321);
            EXPECT_EQ(format, c.formatAfter);
            EXPECT_EQ(text, std::string("Invalid File Type or password specified for the Input File:") +
                                (commandLine ? "\n\n" : "  ") + path);
        }
    }
}

TEST_F(TextControlWrapperTest, OutputControlFailuresAreSeenToo) {
    const std::string path = folder / "plain.doc";
    testsupport::WriteFile(path, "nothing but plain text");
    std::int32_t format = 9;
    std::string text;
    // Without the output control's handler this failure would go unseen and the load would pass as
    // a success.
    EXPECT_EQ(wrapper.LoadDocumentIntoTextControl(path, format, wrapper.TXTextControlOutput(), text), 321);
}

TEST_F(TextControlWrapperTest, FormatsTheWrapperDoesNotSaveGiveMinusOneAndWriteNothing) {
    auto& control = wrapper.TXTextControl1();
    // 0 and 15 lie outside the known formats and fail like the unsaved ones.
    for (const std::int32_t format : {2, 3, 7, 8, 0, 15}) {
        SCOPED_TRACE(format);
        control.Visible = false;
        control.Left = 0;
        // Set to 1 to show that FontSettings comes back unchanged even though no save took place.
        control.FontSettings = 1;
        const std::string target = folder / ("out" + std::to_string(format));
        std::string text;
        EXPECT_EQ(wrapper.SaveDocumentFromTextControl(target, format, control, text), -1);
        EXPECT_EQ(text, "Plinthcore.FileSave: Error: -1 Unknown File Type");
        EXPECT_EQ(engine::lLastTXError, -1);
        EXPECT_EQ(engine::sLastTXError, "Unknown File Type");
        EXPECT_FALSE(std::filesystem::exists(target));
        // Hidden again afterwards, but left at its parked edge.
        EXPECT_FALSE(control.Visible);
        // Parking moved the control to ScaleWidth, and only its visibility is restored.
        EXPECT_EQ(control.Left, 9000);
        EXPECT_EQ(control.FontSettings, 1);
    }
    // A visible control stays where it is.
    control.Visible = true;
    // A control that is already visible is not parked, so Left keeps this value.
    control.Left = 5;
    std::string text;
    EXPECT_EQ(wrapper.SaveDocumentFromTextControl(folder / "x", 2, control, text), -1);
    EXPECT_TRUE(control.Visible);
    EXPECT_EQ(control.Left, 5);
}

TEST_F(TextControlWrapperTest, UnwritableTargetGivesTheEventTextOnlyWhenItMentionsACertificateOrATime) {
    // The control's text names the folder it cannot write in: a path below a regular file.
    struct Case {
        const char* blocker;
        bool ownText;
    };
    // The blockers' names put the two words into the control's text, in upper and mixed case.
    const Case cases[] = {{"plain.txt", false}, {"CERTIFICATES.txt", true}, {"Timetable.txt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocker);
        testsupport::WriteFile(folder / c.blocker, "a file, not a folder");
        std::string text;
        const std::int32_t result =
            wrapper.SaveDocumentFromTextControl(folder / c.blocker + "/out.pdf", 12, wrapper.TXTextControl1(), text);
        EXPECT_EQ(result, tc::kCannotWriteFile);
        EXPECT_EQ(engine::lLastTXError, tc::kCannotWriteFile);
        // Otherwise the number, and the event's text as its cause.
        ASSERT_FALSE(engine::sLastTXError.empty());
        EXPECT_EQ(text, c.ownText ? engine::sLastTXError : "Plinthcore.FileSave: Error: 29011 " + engine::sLastTXError);
    }
}

}  // namespace
