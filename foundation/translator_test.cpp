/*
 * Checks the translator against real files in a temporary folder. Most tests store a language in
 * the settings INI, call Restart (reset plus InitializeTranslator), and then check three things:
 * what Translate returns, the exact bytes of the language file, and the boxes that ScriptedWindows
 * recorded. The fixture installs windows that report a person and points the environment at the
 * temporary folder. It also sets LANG to US English, so a first start asks nothing unless a case
 * changes the locale. Parameterised tables cover file encodings and files that fail to load. Later
 * tests cover choosing a language, locale identifiers, listing language files and the
 * cross-process lock, probed from child processes.
 */
#include "foundation/translator.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ini/ini.h"
#include "platform/lock/lock.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Widens ASCII to UTF-16LE by writing a zero byte after each byte, so "\"A" becomes the four bytes
// 22 00 41 00. A byte of 0x80 or above would come out as a wrong unit, which is why the cases
// write non-ASCII units by hand.
std::string Utf16(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// UTF-16LE byte-order mark, placed before Utf16 content. The Utf16WithoutMarkIsTakenForAnsi case
// shows that a file without it is detected as ANSI.
const std::string kUtf16Mark = "\xFF\xFE";

// Answers the language window as the test says and records every box.
class ScriptedWindows : public TranslatorWindows, public HeadlessHost {
public:
    // Counts each call, so a test can tell whether the translator asked for a language, and
    // returns the scripted answer; an empty Language plays Cancel.
    LanguageChoice ShowLanguageWindow() override {
        ++windowsShown;
        return answer;
    }
    // onBox runs before anything is recorded, so a test can look at process state while the box is
    // still open. Every box the translator shows must offer OK only.
    BoxAnswer ShowMessageBox(const std::string& text, const std::string& title, BoxButtons buttons,
                             BoxIcon icon) override {
        if (onBox) onBox();
        boxes.push_back(text);
        titles.push_back(title);
        icons.push_back(icon);
        EXPECT_EQ(buttons, BoxButtons::Ok) << text;
        return BoxAnswer::Ok;
    }
    // The cases without a person come from SetEnvironment's mode flags, not from this answer.
    bool HasPerson() const override { return true; }

    LanguageChoice answer;
    int windowsShown = 0;
    std::vector<std::string> boxes;
    std::vector<std::string> titles;
    std::vector<BoxIcon> icons;
    std::function<void()> onBox;
};

// Gives each test a fresh translator, a fresh temporary folder and a locale fixed by the
// environment guards below.
class TranslatorTest : public ::testing::Test {
protected:
    // The reset comes first so a dictionary or language left by an earlier test cannot leak into
    // this one.
    void SetUp() override {
        ResetTranslatorForTesting();
        SetEnvironment(false, false);
        SetTranslatorWindows(&windows);
    }
    // The windows are removed before the member they point to is destroyed, as
    // SetTranslatorWindows requires. The empty environment keeps later code from reading or
    // writing the deleted temporary folder.
    void TearDown() override {
        SetTranslatorWindows(nullptr);
        ResetTranslatorForTesting();
        SetTranslatorEnvironment({});
    }

    void SetEnvironment(bool bCommandLineMode, bool bAutomationMode) {
        // The user data folder is passed with a trailing slash; the german path below is built
        // from the same folder with "/Languages" appended.
        SetTranslatorEnvironment({ini, data + "/", bCommandLineMode, bAutomationMode});
    }
    void StoreLanguage(const std::string& name) {
        ASSERT_TRUE(platform::ini::WriteProfileString(ini, "Language", "Language_Code", name));
    }
    std::string StoredLanguage() const {
        return platform::ini::GetProfileString(ini, "Language", "Language_Code", "<none>", 128);
    }
    // A new process of the program: nothing of the last run is remembered but its files.
    void Restart(bool bCallerHoldsGlobalMutex = false) {
        // A reset before initialising means only the INI and the language files carry over, as
        // they would into a new process.
        ResetTranslatorForTesting();
        InitializeTranslator(bCallerHoldsGlobalMutex);
    }

    testsupport::TempFolder folder;
    const std::string ini = folder / "Lomf_SearchHistory.INI";
    const std::string data = folder / "data";
    // The file name as built for "German": the folder, the language, a hyphen and kProductName,
    // then ".txt".
    const std::string german = data + "/Languages/German-'Loomfold'.txt";
    // LC_ALL and LC_MESSAGES are unset because they are read before LANG. That lets LANG alone
    // decide the locale; US English is identifier 1033.
    testsupport::ScopedEnv lcAll{"LC_ALL", std::nullopt};
    testsupport::ScopedEnv lcMessages{"LC_MESSAGES", std::nullopt};
    testsupport::ScopedEnv lang{"LANG", "en_US.UTF-8"};
    ScriptedWindows windows;
};

// ---- Learning texts ---------------------------------------------------------------------------

struct EncodingCase {
    const char* name;
    // Raw bytes on disk; Translate itself always takes and returns UTF-8.
    std::string file;          // the language file as it lies on disk
    std::string appendedFoo;   // what `Translate("Foo")` adds to it
    std::string appendedSize;  // what `Translate("Größe")` adds to it
};

// Makes gtest print the case name rather than the raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class TranslatorEncodingTest : public TranslatorTest, public ::testing::WithParamInterface<EncodingCase> {};

// A missing text is appended once per run and read back as a known text at the next start. The
// appended bytes must match the encoding the file already has.
TEST_P(TranslatorEncodingTest, TranslatesAndAppendsAMissingTextOnceAcrossStarts) {
    const EncodingCase& c = GetParam();
    WriteFile(german, c.file);
    StoreLanguage("German");
    Restart();
    ASSERT_EQ(sLanguageName, "German");
    EXPECT_EQ(Translate("Open"),
              "\xC3\x96"
              "ffnen");

    // The second call finds "Foo" already learned in memory, so the file grows only once.
    EXPECT_EQ(Translate("Foo"), "Foo");
    EXPECT_EQ(Translate("Foo"), "Foo");
    EXPECT_EQ(Translate("Gr\xC3\xB6\xC3\x9F"
                        "e"),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    // Both texts are appended in call order, each quoted and ended with CR LF in the file's
    // encoding.
    const std::string learned = c.file + c.appendedFoo + c.appendedSize;
    EXPECT_EQ(ReadFile(german), learned);

    // After the restart the appended lines load as texts without translation: they come back
    // unchanged and nothing more is written.
    Restart();
    EXPECT_EQ(Translate("Foo"), "Foo");
    EXPECT_EQ(Translate("Gr\xC3\xB6\xC3\x9F"
                        "e"),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    EXPECT_EQ(Translate("Open"),
              "\xC3\x96"
              "ffnen");
    EXPECT_EQ(ReadFile(german), learned) << "texts found at the next start are not appended again";
    EXPECT_TRUE(windows.boxes.empty());
}

// Covers UTF-8, Windows-1252 (not valid UTF-8) and UTF-16 with a mark. It also covers files whose
// last line is unfinished: the append first completes it, adding CR LF after a bare end or only LF
// after a lone CR. In the last UTF-16 case the final unit's low byte equals the line feed's byte,
// yet a full CR LF is still appended, because the end is judged by whole units.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TranslatorEncodingTest,
    ::testing::Values(
        EncodingCase{"Utf8",
                     "\"! German\r\n\"Open\",\"\xC3\x96"
                     "ffnen\"\r\n",
                     "\"Foo\"\r\n",
                     "\"Gr\xC3\xB6\xC3\x9F"
                     "e\"\r\n"},
        EncodingCase{"Windows1252",
                     "\"! German\r\n\"Open\",\"\xD6"
                     "ffnen\"\r\n",
                     "\"Foo\"\r\n",
                     "\"Gr\xF6\xDF"
                     "e\"\r\n"},
        EncodingCase{"Utf16WithMark",
                     kUtf16Mark + Utf16("\"! German\r\n\"Open\",\"") + std::string("\xD6\0", 2) + Utf16("ffnen\"\r\n"),
                     Utf16("\"Foo\"\r\n"), Utf16("\"Gr") + std::string("\xF6\0\xDF\0", 4) + Utf16("e\"\r\n")},
        EncodingCase{"LastLineWithoutLineEnd",
                     "\"Open\",\"\xC3\x96"
                     "ffnen\"",
                     "\r\n\"Foo\"\r\n",
                     "\"Gr\xC3\xB6\xC3\x9F"
                     "e\"\r\n"},
        EncodingCase{"LastLineEndedByCarriageReturn",
                     "\"Open\",\"\xC3\x96"
                     "ffnen\"\r",
                     "\n\"Foo\"\r\n",
                     "\"Gr\xC3\xB6\xC3\x9F"
                     "e\"\r\n"},
        EncodingCase{"Utf16LastLineEndedByCarriageReturn",
                     kUtf16Mark + Utf16("\"Open\",\"") + std::string("\xD6\0", 2) + Utf16("ffnen\"\r"),
                     Utf16("\n\"Foo\"\r\n"), Utf16("\"Gr") + std::string("\xF6\0\xDF\0", 4) + Utf16("e\"\r\n")},
        EncodingCase{"Utf16LastCharacterEndsInTheByteOfLineFeed",
                     kUtf16Mark + Utf16("\"Open\",\"") + std::string("\xD6\0", 2) + Utf16("ffnen\"\r\n\"! ") +
                         std::string("\x0A\x01", 2),
                     Utf16("\r\n\"Foo\"\r\n"), Utf16("\"Gr") + std::string("\xF6\0\xDF\0", 4) + Utf16("e\"\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// English, blank and multi-line texts are returned unchanged and never written, whatever language
// is active.
TEST_F(TranslatorTest, EnglishBlankAndMultiLineTextsAreReturnedUnchangedAndNeverWritten) {
    const std::string file = "\"Open\",\"Oeffnen\"\r\n";
    WriteFile(german, file);

    // No language is set yet, so even a text the German file translates comes back as English.
    EXPECT_EQ(Translate("Open"), "Open") << "before the translator is initialised";

    StoreLanguage("English");
    Restart();
    EXPECT_EQ(sLanguageName, "English");
    EXPECT_EQ(Translate("Open"), "Open");
    EXPECT_EQ(Translate("Foo"), "Foo");

    StoreLanguage("German");
    Restart();
    // Whitespace-only counts as blank. The texts with CR LF or LF alone are not appended either,
    // which the unchanged file below confirms.
    EXPECT_EQ(Translate(""), "");
    EXPECT_EQ(Translate("   "), "   ");
    EXPECT_EQ(Translate("Two\r\nlines"), "Two\r\nlines");
    EXPECT_EQ(Translate("Two\nlines"), "Two\nlines");
    EXPECT_EQ(ReadFile(german), file);
    EXPECT_EQ(StoredLanguage(), "German");
}

// A comment line holding "," adds no mapping, and blank and space-only lines are skipped. The
// first "Open" wins, and lookup is case-sensitive, so "open" keeps its own entry. Inner quotes
// stay part of both texts, and a line ended by LF alone still loads. With a third field, the
// translation comes out as "Dre", as the case pins down.
TEST_F(TranslatorTest, ReadsTheLineRulesOfALanguageFile) {
    WriteFile(german,
              "\"! a comment, \"Open\",\"Wrong\"\r\n"
              "\r\n"
              "   \r\n"
              "\"Open\",\"Oeffnen\"\r\n"
              "\"Open\",\"Second wins not\"\r\n"
              "\"open\",\"klein\"\r\n"
              "\"Untranslated\"\r\n"
              "\"Say \"hi\"\",\"Sag \"hallo\"\"\r\n"
              "\"Three\",\"Drei\",\"ignored\"\r\n"
              "\"Unix line end\",\"LF\"\n"
              "\"****\r\n"
              "\"Hidden\",\"Versteckt\"\r\n");
    StoreLanguage("German");
    Restart();
    ASSERT_EQ(sLanguageName, "German");

    const std::pair<const char*, const char*> cases[] = {
        {"Open", "Oeffnen"},
        {"open", "klein"},
        {"Untranslated", "Untranslated"},
        {"Say \"hi\"", "Sag \"hallo\""},
        {"Three", "Dre"},
        {"Unix line end", "LF"},
        {"Hidden", "Hidden"},
    };
    for (const auto& [english, expected] : cases) EXPECT_EQ(Translate(english), expected) << english;

    // The end marker hides what follows it, so such a text is learned again at every start.
    EXPECT_EQ(ReadFile(german).substr(ReadFile(german).rfind("\"****")),
              "\"****\r\n\"Hidden\",\"Versteckt\"\r\n\"Hidden\"\r\n");
    Restart();
    Translate("Hidden");
    const std::string file = ReadFile(german);
    EXPECT_EQ(file.substr(file.rfind("\"****")), "\"****\r\n\"Hidden\",\"Versteckt\"\r\n\"Hidden\"\r\n\"Hidden\"\r\n");
}

// A hand edit that loses a quote costs that line its first or last character, never the language.
TEST_F(TranslatorTest, ALineWithoutItsQuotesIsReadByPositionAndTheRestStaysTranslated) {
    const std::string file =
        "\"Open\",\"Oeffnen\"\r\n"
        "Close\r\n"
        "\"Save\r\n"
        "\"\r\n"
        "Quit\",\"Beenden\"\r\n"
        "\"Print\",\"Drucken\r\n"
        "\",\"Leer\"\r\n"
        "\"Exit\",\"Ende\"\r\n";
    WriteFile(german, file);
    StoreLanguage("German");
    Restart();
    EXPECT_EQ(sLanguageName, "German");
    EXPECT_TRUE(windows.boxes.empty());
    EXPECT_EQ(StoredLanguage(), "German");

    const std::pair<const char*, const char*> cases[] = {
        {"Open", "Oeffnen"}, {"Exit", "Ende"},  // the lines around the broken ones
        {"los", "los"},      {"Sav", "Sav"},   {"uit", "Beenden"}, {"Print", "Drucke"},
    };
    for (const auto& [english, expected] : cases) EXPECT_EQ(Translate(english), expected) << english;
    // The texts read from the broken lines are known: nothing was learned.
    EXPECT_EQ(ReadFile(german), file);
}

// The stored language matches an existing file whatever its letter case. The append goes to that
// file, and no file with the built spelling is created beside it.
TEST_F(TranslatorTest, FindsTheFileInAnyLetterCaseAndAppendsToThatFile) {
    const std::string other = data + "/Languages/german-'LOOMFOLD'.TXT";
    WriteFile(other, "\"Open\",\"Oeffnen\"\r\n");
    StoreLanguage("German");
    Restart();
    EXPECT_EQ(sLanguageFilePath, other);
    EXPECT_EQ(Translate("Open"), "Oeffnen");
    Translate("Foo");
    EXPECT_EQ(ReadFile(other), "\"Open\",\"Oeffnen\"\r\n\"Foo\"\r\n");
    EXPECT_EQ(testsupport::FolderNames(data + "/Languages"), std::vector<std::string>{"german-'LOOMFOLD'.TXT"});
}

// ---- Failures ---------------------------------------------------------------------------------

TEST_F(TranslatorTest, MissingFileInTheWindowedProgramIsShownAndEnglishIsStored) {
    StoreLanguage("German");
    Restart();
    EXPECT_EQ(sLanguageName, "English");
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0], "Unable to locate Language file: \r\n" + german + "\r\nDefaulting to English");
    EXPECT_EQ(windows.titles[0], "Error");
    EXPECT_EQ(windows.icons[0], BoxIcon::Exclamation);
    EXPECT_EQ(StoredLanguage(), "English");
}

// Both modes without a person are tried. The message becomes a single stderr line with spaces in
// place of CR LF, nothing is shown, and the stored German survives for a later windowed start.
TEST_F(TranslatorTest, MissingFileWithoutAPersonGoesToStderrAndKeepsTheStoredLanguage) {
    for (const auto& [commandLine, automation] : {std::pair(true, false), std::pair(false, true)}) {
        SCOPED_TRACE(commandLine ? "command line" : "automation");
        // Stored again each round so the second mode starts from the same INI.
        StoreLanguage("German");
        SetEnvironment(commandLine, automation);
        ::testing::internal::CaptureStderr();
        Restart();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, "Unable to locate Language file: " + german + " Defaulting to English\n");
        EXPECT_EQ(sLanguageName, "English");
        EXPECT_EQ(windows.windowsShown + windows.boxes.size(), 0u);
        EXPECT_EQ(StoredLanguage(), "German");
    }
}

struct BadFileCase {
    const char* name;
    std::string bytes;
    const char* failure;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

class TranslatorBadFileTest : public TranslatorTest, public ::testing::WithParamInterface<BadFileCase> {};

// Whatever the fault, the language falls back to English, one box names the failure, English is
// stored, and the file is left as it was.
TEST_P(TranslatorBadFileTest, FallsBackToEnglishWithTheFailureShown) {
    const BadFileCase& c = GetParam();
    WriteFile(german, c.bytes);
    StoreLanguage("German");
    Restart();
    EXPECT_EQ(sLanguageName, "English");
    ASSERT_EQ(windows.boxes.size(), 1u);
    EXPECT_EQ(windows.boxes[0], std::string(c.failure) + ": \r\n" + german + "\r\nDefaulting to English");
    EXPECT_EQ(StoredLanguage(), "English");
    // Lines read before the fault must not translate an English program.
    EXPECT_EQ(Translate("Open"), "Open");
    EXPECT_EQ(ReadFile(german), c.bytes);
}

// Files whose first line does not start with a quote (empty, blank first line, unquoted, binary,
// UTF-8 mark) fail detection with "read". Files that pass detection but hold NUL or control bytes,
// an odd UTF-16 length or a lone surrogate fail loading with "process". UTF-16 without a mark
// begins with a quote byte, so it is read as ANSI and then fails on its zero bytes.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, TranslatorBadFileTest,
    ::testing::Values(
        BadFileCase{"Empty", "", "Unable to read Language file"},
        BadFileCase{"FirstLineEmpty", "\r\n\"Open\",\"Oeffnen\"\r\n", "Unable to read Language file"},
        BadFileCase{"FirstLineNotQuoted", "Open,Oeffnen\r\n", "Unable to read Language file"},
        BadFileCase{"Binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "Unable to read Language file"},
        BadFileCase{"Utf8MarkIsNoQuote", "\xEF\xBB\xBF\"Open\",\"Oeffnen\"\r\n", "Unable to read Language file"},
        BadFileCase{"BinaryAfterAQuote", std::string("\"Open\",\"Oeffnen\"\r\n\"\0\x01\x02\"\r\n", 24),
                    "Unable to process Language file"},
        BadFileCase{"Utf16OddLength", kUtf16Mark + Utf16("\"Open\",\"Oeffnen\"\r\n") + "x",
                    "Unable to process Language file"},
        BadFileCase{"Utf16LoneSurrogate",
                    kUtf16Mark + Utf16("\"Open\",\"") + std::string("\x00\xD8", 2) + Utf16("\"\r\n"),
                    "Unable to process Language file"},
        BadFileCase{"Utf16WithoutMarkIsTakenForAnsi", Utf16("\"Open\",\"Oeffnen\"\r\n"),
                    "Unable to process Language file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each name tries to climb out of the Languages folder or into a subfolder, and each is refused
// before any path is built. The box therefore shows the name itself, and the files placed where
// such a path would land stay untouched and unread.
TEST_F(TranslatorTest, StoredNameThatIsNoPlainFileNameIsNeverUsedInAPath) {
    // A file the hostile names would reach if they were used as they stand.
    WriteFile(data + "/German-'Loomfold'.txt", "\"Open\",\"Oeffnen\"\r\n");
    WriteFile(folder / "x-'Loomfold'.txt", "\"Open\",\"Oeffnen\"\r\n");
    for (const std::string name : {"../German", "..", "a/b", "..\\..\\x", "sub\\German"}) {
        SCOPED_TRACE(name);
        windows.boxes.clear();
        StoreLanguage(name);
        Restart();
        EXPECT_EQ(sLanguageName, "English");
        EXPECT_EQ(Translate("Open"), "Open");
        ASSERT_EQ(windows.boxes.size(), 1u);
        EXPECT_EQ(windows.boxes[0], "Unable to locate Language file: \r\n" + name + "\r\nDefaulting to English");
        EXPECT_EQ(StoredLanguage(), "English");
    }
    // A NUL inside the name also yields no path.
    EXPECT_EQ(GetLanguageFilePath(std::string("Ger\0man", 7)), "");
    EXPECT_EQ(ReadFile(data + "/German-'Loomfold'.txt"), "\"Open\",\"Oeffnen\"\r\n");
}

// Needs root so the file can be owned by root while the translator runs as "nobody", who may read
// it but not append to it. RunAsNobody returns the lambda's code, and each distinct number names
// the check that failed.
TEST_F(TranslatorTest, FailingAppendShowsOneBoxPerTextWithoutLearningItsOwnTexts) {
    ASSERT_TRUE(testsupport::RunningAsRoot());
    const std::string file = "\"Unable to add to Language file\",\"Kann nicht anhaengen\"\r\n\"Open\",\"Oeffnen\"\r\n";
    WriteFile(german, file);  // root's file: "nobody" may read it, not append to it
    StoreLanguage("German");
    // Settings are made private; "nobody" stands in for the user here and must read them.
    ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
    folder.OpenToNobody();
    const int result = testsupport::RunAsNobody([&] {
        Restart();
        if (sLanguageName != "German") return 10;
        // "Foo" twice gives one box, because the text is learned in memory even though writing
        // failed. "Bar" and "Error" each give one more, three boxes in all. A fourth would mean
        // the box title had been looked up and learned.
        Translate("Foo");
        Translate("Foo");
        Translate("Bar");
        Translate("Error");  // learned by the boxes? then it would not come back here
        if (windows.boxes.size() != 3) return 20 + static_cast<int>(windows.boxes.size());
        // The box text comes from the file's own translation, which shows box texts pass through
        // Translate.
        if (windows.boxes[0] != "Kann nicht anhaengen" || windows.titles[0] != "Error") return 30;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(german), file);
}

// ---- Choosing a language ----------------------------------------------------------------------

TEST_F(TranslatorTest, ChooseLanguageShowsNothingWithoutAPerson) {
    for (const auto& [commandLine, automation] : {std::pair(true, false), std::pair(false, true)}) {
        SetEnvironment(commandLine, automation);
        sLanguageName = "German";
        windows.answer = {"French", ""};
        EXPECT_FALSE(ChooseLanguage(true));
        EXPECT_EQ(sLanguageName, "English");
    }
    EXPECT_EQ(windows.windowsShown, 0);
    EXPECT_EQ(StoredLanguage(), "<none>");
}

// Covers five answers. Cancel changes nothing. A new language from the menu is stored, but the
// current language stays until the next start, and a notice box says so. At first start the choice
// applies at once. A new font alone is applied and stored at once without a notice. An unchanged
// answer writes nothing.
TEST_F(TranslatorTest, ChooseLanguageStoresTheChoiceAndTellsWhenItTakesEffect) {
    struct Case {
        const char* name;
        LanguageChoice answer;
        bool bShowRestartNotice;
        bool written;
        const char* languageAfter;
        const char* fontAfter;
        const char* storedLanguage;
        const char* storedFont;
        bool notice;
    };
    const Case cases[] = {
        {"cancel", {"", "Arial"}, true, false, "English", "Old", "<none>", "<none>", false},
        {"menu: takes effect next time", {"German", ""}, true, true, "English", "Old", "German", "<none>", true},
        {"first start: applies at once", {"German", "Arial"}, false, true, "German", "Arial", "German", "Arial", false},
        {"same language, new font: at once",
         {"English", "Arial"},
         true,
         true,
         "English",
         "Arial",
         "<none>",
         "Arial",
         false},
        {"same language and font", {"English", "Old"}, true, false, "English", "Old", "<none>", "<none>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ini);
        windows.boxes.clear();
        sLanguageName = "English";
        sLanguageFontName = "Old";
        windows.answer = c.answer;
        EXPECT_EQ(ChooseLanguage(c.bShowRestartNotice), c.written);
        EXPECT_EQ(sLanguageName, c.languageAfter);
        EXPECT_EQ(sLanguageFontName, c.fontAfter);
        EXPECT_EQ(StoredLanguage(), c.storedLanguage);
        EXPECT_EQ(platform::ini::GetProfileString(ini, "Language", "Language_Font", "<none>", 128), c.storedFont);
        if (c.notice) {
            ASSERT_EQ(windows.boxes.size(), 1u);
            EXPECT_EQ(windows.boxes[0], "Your changes will take effect next time you run 'Loomfold'");
            EXPECT_EQ(windows.titles[0], "'Loomfold'");
            EXPECT_EQ(windows.icons[0], BoxIcon::Information);
        } else {
            EXPECT_TRUE(windows.boxes.empty());
        }
    }
}

// Only a locale other than US or British English asks; "C" counts as US English. Every case stores
// its outcome, Cancel included, so later starts do not ask again. Japanese and Chinese locales set
// the CJK flag.
TEST_F(TranslatorTest, FirstStartAsksForALanguageOnlyOnANonEnglishLocale) {
    WriteFile(german, "\"Open\",\"Oeffnen\"\r\n");
    struct Case {
        const char* locale;
        bool bCommandLineMode;
        LanguageChoice answer;
        int windowsShown;
        const char* language;
        bool cjk;
    };
    const Case cases[] = {
        {"en_US.UTF-8", false, {"German", ""}, 0, "English", false},
        {"en_GB.UTF-8", false, {"German", ""}, 0, "English", false},
        {"C", false, {"German", ""}, 0, "English", false},
        {"de_DE.UTF-8", false, {"German", ""}, 1, "German", false},
        {"de_DE.UTF-8", false, {"", ""}, 1, "English", false},
        {"de_DE.UTF-8", true, {"German", ""}, 0, "English", false},
        {"ja_JP.UTF-8", false, {"", ""}, 1, "English", true},
        {"zh_TW.UTF-8", false, {"", ""}, 1, "English", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + (c.bCommandLineMode ? " command line" : ""));
        // Without the INI every case is a first start.
        std::filesystem::remove(ini);
        lang.Set(c.locale);
        SetEnvironment(c.bCommandLineMode, false);
        windows.windowsShown = 0;
        windows.answer = c.answer;
        Restart();
        EXPECT_EQ(windows.windowsShown, c.windowsShown);
        EXPECT_EQ(sLanguageName, c.language);
        EXPECT_EQ(StoredLanguage(), c.language);
        EXPECT_EQ(bCJKLanguage, c.cjk);
        EXPECT_EQ(Translate("Open"), std::string(c.language) == "German" ? "Oeffnen" : "Open");
    }
}

// A command line that opens a job shows the window after the translator started without a person:
// its first start then asks as a start without arguments does, once, and only when nobody chose.
TEST_F(TranslatorTest, ACommandLineThatShowsTheWindowAsksAsAFirstWindowedStartDoes) {
    WriteFile(german, "\"Open\",\"Oeffnen\"\r\n");
    struct Case {
        const char* locale;
        const char* stored;  // before the start; "" for a first start
        LanguageChoice answer;
        int windowsShown;
        const char* language;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "", {"German", ""}, 1, "German"},
        {"de_DE.UTF-8", "", {"", ""}, 1, "English"},
        {"en_US.UTF-8", "", {"German", ""}, 0, "English"},
        {"de_DE.UTF-8", "English", {"German", ""}, 0, "English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " stored \"" + c.stored + "\"");
        std::filesystem::remove(ini);
        if (*c.stored != '\0') StoreLanguage(c.stored);
        lang.Set(c.locale);
        windows.windowsShown = 0;
        windows.answer = c.answer;
        SetEnvironment(true, false);
        Restart();
        // With the environment still in command-line mode, nothing is asked.
        EXPECT_FALSE(AskForLanguageIfNobodyWasAsked()) << "still a command line";
        EXPECT_EQ(windows.windowsShown, 0);
        // /O: the same process goes on as the windowed program.
        SetEnvironment(false, false);
        // True exactly when no language was stored before. For US English that holds even though
        // no window appears.
        EXPECT_EQ(AskForLanguageIfNobodyWasAsked(), *c.stored == '\0');
        EXPECT_FALSE(AskForLanguageIfNobodyWasAsked()) << "asked once";
        EXPECT_EQ(windows.windowsShown, c.windowsShown);
        EXPECT_EQ(sLanguageName, c.language);
        EXPECT_EQ(StoredLanguage(), c.language);
        EXPECT_EQ(Translate("Open"), std::string(c.language) == "German" ? "Oeffnen" : "Open");
    }
}

// The territory changes the identifier (2057, 3079, 3076), a language code alone such as "fr" maps
// too, the encoding suffix is ignored, and an unknown locale gives 0.
TEST_F(TranslatorTest, LocaleIdentifiers) {
    const std::pair<const char*, long> cases[] = {
        {"en_US.UTF-8", 1033}, {"en_GB.UTF-8", 2057}, {"de_DE.UTF-8", 1031}, {"de_AT", 3079},
        {"ja_JP.eucJP", 1041}, {"ko_KR.UTF-8", 1042}, {"zh_CN.UTF-8", 2052}, {"zh_HK.UTF-8", 3076},
        {"fr", 1036},          {"C", 1033},           {"POSIX", 1033},       {"xx_YY.UTF-8", 0},
    };
    for (const auto& [locale, lcid] : cases) {
        lang.Set(locale);
        EXPECT_EQ(GetUserDefaultLCID(), lcid) << locale;
    }
    testsupport::ScopedEnv messages("LC_MESSAGES", "ja_JP.UTF-8");
    // LC_MESSAGES is read before LANG.
    EXPECT_EQ(GetUserDefaultLCID(), 1041) << "LC_MESSAGES comes before LANG";
}

// Files ending in the product suffix count in any letter case, and the name part is returned as
// spelled. notes.txt and a folder named like a language file are left out. The result is sorted
// because the folder order is not fixed.
TEST_F(TranslatorTest, ListsTheLanguagesWhoseFilesLieInTheFolder) {
    WriteFile(german, "\"x\"\r\n");
    WriteFile(data + "/Languages/french-'LOOMFOLD'.TXT", "\"x\"\r\n");
    WriteFile(data + "/Languages/notes.txt", "\"x\"\r\n");
    std::filesystem::create_directories(data + "/Languages/Dutch-'Loomfold'.txt");
    std::vector<std::string> languages = ListLanguageFiles();
    std::sort(languages.begin(), languages.end());
    EXPECT_EQ(languages, (std::vector<std::string>{"German", "french"}));
}

// ---- The cross-process lock ------------------------------------------------------------------

// 0 when another process can take the lock at once, 1 when it is held.
int LockIsFree() {
    // Probes from a child so the probe's descriptor and any lock it takes end with the child.
    // LOCK_NB makes the test answer at once instead of waiting.
    return testsupport::RunInChild([] {
        const int fd = ::open(platform::lock::LockFilePath().c_str(), O_RDWR | O_CLOEXEC);
        return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
    });
}

// With bCallerHoldsGlobalMutex, the lock must be free while the failure box is open and held again
// once InitializeTranslator returns. Each return code names the check that failed.
TEST_F(TranslatorTest, CrossProcessLockIsNotHeldWhileABoxIsShown) {
    StoreLanguage("German");  // no file: the failure box is shown
    // In a child with a lock file of its own, so tests running beside this one cannot take it.
    const int result = testsupport::RunInChild([&] {
        ::setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
        ::alarm(60);  // a lock taken twice would wait for ever: end the child instead
        if (!platform::lock::Acquire() || LockIsFree() != 1) return 10;
        int freeDuringBox = -1;
        // Runs inside ShowMessageBox, while the box counts as open.
        windows.onBox = [&] { freeDuringBox = LockIsFree(); };
        // No German file exists, so this start shows exactly one box.
        Restart(true);
        if (windows.boxes.size() != 1) return 20;
        if (freeDuringBox != 0) return 30;
        if (LockIsFree() != 1) return 40;  // the caller's lock is taken again afterwards
        platform::lock::Release();
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace foundation
