/*
 * Tests MainSettings' reading and saving against a real INI file in a temporary folder, with
 * FakeEditor holding the window's controls as plain values. Each test seeds the file through
 * platform::ini (Store for section "frmMain", WriteProfileString for other sections), then calls
 * ReadIniFile and/or SaveIniFile. It then checks the members, the fake's control values and its
 * event log, or the file's lines as text. The fixture points sDataFolder at the temporary folder,
 * so the default report file name and the sealing key file ("sealing.key", beside the INI) fall
 * inside it.
 */
#include "foundation/main_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings_location.h"
#include "platform/ini/ini.h"
#include "testsupport/test_support.h"

namespace foundation {
namespace {

// Names for the log, in the order of the enumerations.
const char* const kComboNames[] = {"cbFileTypeOriginal", "cbFileTypeTarget",         "cbFileTypeOriginalSpecialized",
                                   "cbSpecialProcesses", "cbCommandLineWindowState", "cbCommandLineThreadPriority"};
// Both arrays must follow their enumeration's order, since Name indexes them by the enumerator's
// value.
const char* const kCheckBoxNames[] = {"cbDoSubfolders", "cbDoSubfoldersSpecialized", "cbAddPageBrake",
                                      "cbPlacePathAtTopOfEachFile"};
// An enumerator added without a matching name here would index past the end of the array.
const char* Name(SettingsCombo combo) { return kComboNames[static_cast<int>(combo)]; }
const char* Name(SettingsCheckBox box) { return kCheckBoxNames[static_cast<int>(box)]; }

// The main window's controls as plain values; every call but a column width is logged in order.
class FakeEditor : public MainSettingsEditor {
public:
    // Every combo starts with nothing selected (-1) and five items. A stored index from -1 to 4 is
    // therefore valid, while 5, 7 or 99 are out of range.
    FakeEditor() {
        for (auto combo : {SettingsCombo::cbFileTypeOriginal, SettingsCombo::cbFileTypeTarget,
                           SettingsCombo::cbFileTypeOriginalSpecialized, SettingsCombo::cbSpecialProcesses,
                           SettingsCombo::cbCommandLineWindowState, SettingsCombo::cbCommandLineThreadPriority})
            combos[combo] = {-1, 5};
    }

    // at() is safe here because the constructor filled all six combos.
    int ListIndex(SettingsCombo combo) const override { return combos.at(combo).first; }
    int ListCount(SettingsCombo combo) const override { return combos.at(combo).second; }
    // The two EXPECTs check the header's promise that only -1 to ListCount - 1 reaches this call.
    // With five items, a stored 7 must be rejected by the read before it gets here.
    void SetListIndex(SettingsCombo combo, int index) override {
        EXPECT_GE(index, -1);
        EXPECT_LT(index, ListCount(combo));
        combos[combo].first = index;
        Log(std::string(Name(combo)) + "=" + std::to_string(index));
    }
    // A box never set reads as unchecked (0).
    int CheckBoxValue(SettingsCheckBox box) const override { return boxes.count(box) ? boxes.at(box) : 0; }
    void SetCheckBoxValue(SettingsCheckBox box, int value) override {
        boxes[box] = value;
        Log(std::string(Name(box)) + "=" + std::to_string(value));
    }
    std::string WaitTimeText() const override { return waitTime; }
    void SetWaitTimeText(const std::string& text) override {
        waitTime = text;
        Log("wait=" + text);
    }
    // at() throws std::out_of_range for a cell never set. This is why every test that saves
    // outside command-line mode reads first, so the read fills the widths.
    long ColumnWidth(SettingsGrid grid, int column) const override { return widths.at({grid, column}); }
    // Width calls are not logged, so the expected sequence in ReadsTheFileInItsStepOrder lists
    // only the other calls.
    void SetColumnWidth(SettingsGrid grid, int column, long twips) override { widths[{grid, column}] = twips; }
    // Copies the items out, so a test can compare them after SaveIniFile has released the list.
    void ShowRecentList(RecentList which, const clsMRU& list) override {
        shown[which] = list.clnMRU();
        Log("list " + std::to_string(static_cast<int>(which)));
    }
    void RefreshConvertOptionsGUI() override { Log("refresh"); }
    // "ignore" and "heed" bracket the restorations made while change handlers are silenced, which
    // makes their order visible in the log.
    void SetIgnoreControlEvents(bool ignore) override { Log(ignore ? "ignore" : "heed"); }
    void EnableBeginConversionJob() override { Log("enable begin"); }
    void MaximizeWindow() override { Log("maximize"); }

    void Log(std::string event) { events.push_back(std::move(event)); }

    std::map<SettingsCombo, std::pair<int, int>> combos;  // index, count
    std::map<SettingsCheckBox, int> boxes;
    // A sentinel that tells "SetWaitTimeText never called" apart from any text the read could set.
    std::string waitTime = "untouched";
    std::map<std::pair<SettingsGrid, int>, long> widths;
    std::map<RecentList, std::vector<std::string>> shown;
    std::vector<std::string> events;
};

// Builds the key of the widths map.
std::pair<SettingsGrid, int> Cell(SettingsGrid grid, int column) { return {grid, column}; }

class MainSettingsStore : public ::testing::Test {
protected:
    // The data folder decides the default sFenmReportFileName, e.g. "<temp>/SearchAndReplace.TSV".
    // TearDown clears it, so no later test sees a folder that has been removed.
    void SetUp() override { sDataFolder = folder_.path(); }
    void TearDown() override { sDataFolder.clear(); }

    // "(missing)" makes an absent key distinct from a stored empty value.
    std::string Stored(const std::string& key, const std::string& section = "frmMain") const {
        return platform::ini::GetProfileString(ini_, section, key, "(missing)");
    }
    void Store(const std::string& key, const std::string& value) {
        ASSERT_TRUE(platform::ini::WriteProfileString(ini_, "frmMain", key, value));
    }
    // The file's lines that hold key=, as they stand.
    std::string Line(const std::string& key) const {
        // Reads the file as raw text rather than through the INI API, so that the exact written
        // form ("TRUE", "False") can be checked.
        std::istringstream in(testsupport::ReadFile(ini_));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + "=", 0) == 0) return line.substr(0, line.find('\r'));
        return "(no line)";
    }

    testsupport::TempFolder folder_;
    // Declared after folder_, so folder_ is already constructed when the path is built from it.
    const std::string ini_ = folder_ / "Lomf_SearchHistory.INI";
    FakeEditor editor_;
};

// With no file, the eight editor lists (all but mruFileOpen) are set up and shown empty. The
// hidden grid columns get width 0, the stored ones their defaults, and the file is never created.
TEST_F(MainSettingsStore, WithoutAFileEverySettingHasItsDefault) {
    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);

    EXPECT_EQ(settings.lConversionMethod, 2);
    EXPECT_EQ(settings.sActionToDo, "C");
    for (auto margin :
         {settings.lQDLPageMarginL, settings.lQDLPageMarginT, settings.lQDLPageMarginR, settings.lQDLPageMarginB})
        EXPECT_EQ(margin, 1440);
    EXPECT_EQ(settings.lQDLPageWidth, 12240);
    EXPECT_EQ(settings.lQDLPageHeight, 15840);
    EXPECT_EQ(settings.sQDLFontName, "Courier New");
    EXPECT_EQ(settings.lQDLFontSize, 1);
    EXPECT_EQ(settings.lQDLFontUnderlineStyle, 1);
    EXPECT_TRUE(settings.bQDLPortrait);
    EXPECT_TRUE(settings.bContinueFileListingOnError);
    EXPECT_TRUE(settings.bOptimizeForSpeed);
    EXPECT_TRUE(settings.bOverrideTopBottomParagraphDistance);
    EXPECT_FALSE(settings.bOverrideFontSettings);
    EXPECT_FALSE(settings.bPersistRunning);
    EXPECT_EQ(settings.glnMeasurement, 1);
    EXPECT_EQ(settings.sImageConversionOptions, "*^0^FALSE^75^100^0^0^0^^");
    EXPECT_EQ(settings.sFenmReportFileName, folder_.path() + "/SearchAndReplace.TSV");
    EXPECT_EQ(settings.sInputFile_Password, "");

    // The editor's controls also get defaults: wait time "-1", window state and thread priority
    // index 1, and cbFileTypeTarget index 0.
    EXPECT_EQ(editor_.waitTime, "-1");
    EXPECT_EQ(editor_.combos[SettingsCombo::cbCommandLineWindowState].first, 1);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbCommandLineThreadPriority].first, 1);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbFileTypeTarget].first, 0);
    EXPECT_EQ(editor_.boxes[SettingsCheckBox::cbAddPageBrake], 0);
    EXPECT_EQ(editor_.widths[Cell(SettingsGrid::fgLog, 7)], 3875);
    EXPECT_EQ(editor_.widths[Cell(SettingsGrid::fgToDo, 3)], 585);
    EXPECT_EQ(editor_.widths[Cell(SettingsGrid::fgToDo, 5)], 0);
    EXPECT_EQ(editor_.widths[Cell(SettingsGrid::fgLog, 4)], 0);
    EXPECT_EQ(editor_.shown.size(), 8u);
    for (const auto& [which, items] : editor_.shown) EXPECT_TRUE(items.empty());
    EXPECT_EQ(settings.Recent(RecentList::mruFileOpen), nullptr) << "the window sets up the recent job files";
    EXPECT_FALSE(std::filesystem::exists(ini_)) << "reading never creates the file";
}

// Runs in a child because chdir changes the whole process's current folder. The empty folder
// proves that an empty path is not taken as a relative file, even for a save holding a password.
// The child's return values 1, 2 and 3 tell which step failed.
TEST_F(MainSettingsStore, WithoutASettingsPathNothingIsWrittenAnywhere) {
    // In a child, so that changing the current folder leaves the other tests alone.
    const int result = testsupport::RunInChild([&] {
        if (::chdir(folder_.path().c_str()) != 0) return 1;
        MainSettings settings;
        settings.ReadIniFile("", false, editor_);
        if (settings.lQDLPageWidth != 12240) return 2;
        settings.sInputFile_Password = "secret";
        settings.SaveIniFile("", false, editor_);
        return std::filesystem::is_empty(folder_.path()) ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

// The log shows lists 0 to 6 shown before the combos and the wait text. cbFileTypeTarget is
// restored inside its own ignore/heed pair, followed by "enable begin". The remaining controls and
// mruTarget (list 7) come in the last silenced block, then "maximize". mruFileOpen (8) is never
// shown.
TEST_F(MainSettingsStore, ReadsTheFileInItsStepOrder) {
    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);
    const std::vector<std::string> expected = {
        "cbAddPageBrake=0",
        "cbPlacePathAtTopOfEachFile=0",
        "list 0",
        "list 1",
        "list 2",
        "list 3",
        "list 4",
        "list 5",
        "list 6",
        "cbSpecialProcesses=0",
        "cbCommandLineWindowState=1",
        "cbCommandLineThreadPriority=1",
        "wait=-1",
        "refresh",
        "ignore",
        "cbFileTypeTarget=0",
        "heed",
        "enable begin",
        "ignore",
        "cbFileTypeOriginal=0",
        "cbDoSubfolders=0",
        "cbDoSubfoldersSpecialized=0",
        "cbFileTypeOriginalSpecialized=0",
        "list 7",
        "heed",
        "maximize",
    };
    EXPECT_EQ(editor_.events, expected);
}

// Command-line mode skips the lists and widths, leaving only flag parsing in play. cbAddPageBrake
// is stored as flag text too, so "tRuE" gives 1 and "TRUE1" gives 0. Each case overwrites the same
// three keys.
TEST_F(MainSettingsStore, AFlagIsTrueExactlyWhenItsUpperCasedTextIsTRUE) {
    const std::pair<const char*, bool> cases[] = {{"TRUE", true}, {"true", true}, {"True", true}, {"tRuE", true},
                                                  {"1", false},   {"yes", false}, {"", false},    {"TRUE1", false}};
    for (const auto& [text, expected] : cases) {
        Store("bSkipProcessedFiles", text);
        Store("bContinueFileListingOnError", text);
        Store("cbAddPageBrake", text);
        MainSettings settings;
        settings.ReadIniFile(ini_, true, editor_);
        EXPECT_EQ(settings.bSkipProcessedFiles, expected) << text;
        EXPECT_EQ(settings.bContinueFileListingOnError, expected) << text;
        EXPECT_EQ(editor_.boxes[SettingsCheckBox::cbAddPageBrake], expected ? 1 : 0) << text;
    }
}

// Sets a value in every kind of field, including a blank- and quote-padded path, a negative margin
// and a grayed check box. It saves, reads into a fresh MainSettings and FakeEditor, and compares.
TEST_F(MainSettingsStore, EverySettingReadsBackAsSavedWithItsExactText) {
    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);
    settings.bSkipProcessedFiles = true;
    settings.bContinueFileListingOnError = false;
    settings.sMoveFileToFolder = "  \"/home/ann/moved files\"  ";
    settings.bUserMSWordToConvert = true;
    settings.glnMeasurement = 2;
    settings.bOverrideFontSettings = settings.bOverridePageSettings = settings.bOverrideParagraphSettings = true;
    settings.bOverridePDFSettings = settings.bOverrideImageSettings = true;
    settings.sQDLFontName = "Liberation Serif";
    settings.lQDLPageMarginL = -7;
    settings.bQDLPortrait = false;
    settings.lQDLLineSpacingT = 240;
    settings.sQDLPDFUserPassword = "user pw";
    settings.sQDLPDFMasterPassword = " master ";
    settings.lDocAccessPermissions = 2052;
    settings.lImageMaxResolution = 300;
    settings.bEmbedImageIntoOutput = true;
    // A 499-character password's sealed text exceeds the 499-character read limit, yet the value
    // must still come back whole.
    settings.sInputFileTemplate_Password_TW = std::string(499, 'p');  // its sealed text is longer
    settings.bFenmMultiLine = true;
    settings.sFenmReportFileName = "/tmp/report.tsv";
    settings.sActionToDo = "S";
    settings.sImageConversionOptions = "1-3^2^TRUE^80^150^0^0^1^";
    editor_.combos[SettingsCombo::cbFileTypeOriginalSpecialized].first = 3;
    editor_.combos[SettingsCombo::cbCommandLineWindowState].first = -1;
    editor_.boxes[SettingsCheckBox::cbDoSubfolders] = 2;
    editor_.boxes[SettingsCheckBox::cbPlacePathAtTopOfEachFile] = 1;
    editor_.waitTime = "30";
    editor_.widths[Cell(SettingsGrid::fgLog, 9)] = 1234;
    settings.Recent(RecentList::mruFindString)->AddUniqueItemToCollection("needle");
    // ReadIniFile never sets up mruFileOpen, so the test sets it up by hand to have it written.
    settings.SetUpRecentList(RecentList::mruFileOpen, ini_).AddUniqueItemToCollection("/home/ann/job.ZQW");
    settings.SaveIniFile(ini_, false, editor_);

    EXPECT_EQ(settings.Recent(RecentList::mruFindString), nullptr) << "saving releases the lists";
    EXPECT_EQ(Line("bQDLPortrait"), "bQDLPortrait=False");
    EXPECT_EQ(Line("bSkipProcessedFiles"), "bSkipProcessedFiles=TRUE");
    EXPECT_EQ(Stored("mruFileOpen1", "mruFileOpen"), "/home/ann/job.ZQW");

    MainSettings again;
    FakeEditor other;
    again.ReadIniFile(ini_, false, other);
    EXPECT_EQ(again.sMoveFileToFolder, settings.sMoveFileToFolder);
    // lConversionMethod is not set directly; it becomes 1 on reading because bUserMSWordToConvert
    // was saved as true.
    EXPECT_EQ(again.lConversionMethod, 1);
    EXPECT_EQ(again.glnMeasurement, 2);
    EXPECT_EQ(again.sQDLFontName, "Liberation Serif");
    EXPECT_EQ(again.lQDLPageMarginL, -7);
    EXPECT_FALSE(again.bQDLPortrait);
    EXPECT_EQ(again.sQDLPDFUserPassword, "user pw");
    EXPECT_EQ(again.sQDLPDFMasterPassword, " master ");
    EXPECT_EQ(again.sInputFileTemplate_Password_TW, std::string(499, 'p'));
    EXPECT_EQ(other.combos[SettingsCombo::cbFileTypeOriginalSpecialized].first, 3);
    EXPECT_EQ(other.combos[SettingsCombo::cbCommandLineWindowState].first, -1);
    EXPECT_EQ(other.boxes[SettingsCheckBox::cbDoSubfolders], 2);
    EXPECT_EQ(other.boxes[SettingsCheckBox::cbPlacePathAtTopOfEachFile], 1);
    EXPECT_EQ(other.waitTime, "30");
    EXPECT_EQ(other.widths[Cell(SettingsGrid::fgLog, 9)], 1234);
    EXPECT_EQ(other.shown[RecentList::mruFindString], std::vector<std::string>{"needle"});

    // Saving what was read changes nothing but the fresh seal of each password.
    const auto withoutPasswords = [this] {
        // Lines naming a password are dropped, since every save seals them afresh with new text.
        // Every other line must match exactly.
        std::istringstream in(testsupport::ReadFile(ini_));
        std::string kept;
        for (std::string line; std::getline(in, line);)
            if (line.find("Password") == std::string::npos) kept += line + "\n";
        return kept;
    };
    const std::string first = withoutPasswords();
    // As after the first read, mruFileOpen is unset until set up here.
    again.SetUpRecentList(RecentList::mruFileOpen, ini_);
    again.SaveIniFile(ini_, false, other);
    EXPECT_EQ(withoutPasswords(), first);
}

// Saves the font group switched on, then switched off with other values. The second save must
// leave the font lines unchanged, and reading them back restores the first values.
TEST_F(MainSettingsStore, AGroupSwitchedOffKeepsItsStoredValues) {
    const auto saveFont = [this](bool on, const char* face, int bold) {
        MainSettings settings;
        settings.ReadIniFile(ini_, false, editor_);
        settings.bOverrideFontSettings = on;
        settings.sQDLFontName = face;
        settings.lQDLFontBold = bold;
        settings.SaveIniFile(ini_, false, editor_);
    };
    saveFont(true, "Liberation Mono", 1);
    const std::string fontLines = Line("sQDLFontName") + Line("lQDLFontBold");
    saveFont(false, "Arial", 0);
    EXPECT_EQ(Line("bOverrideFontSettings"), "bOverrideFontSettings=FALSE");
    EXPECT_EQ(Line("sQDLFontName") + Line("lQDLFontBold"), fontLines);
    // The page group's switch was never on, so none of its values has a line.
    EXPECT_EQ(Line("lQDLPageWidth"), "(no line)") << "a group never switched on writes no values";

    MainSettings on;
    on.ReadIniFile(ini_, false, editor_);
    EXPECT_EQ(on.sQDLFontName, "Liberation Mono") << "the stored values come back with the switch";
    EXPECT_EQ(on.lQDLFontBold, 1);
}

// Seeds a width, a list item and a flag, then checks that the read uses the flag but leaves
// widths, lists and the window alone. It also checks that the save leaves the file byte for byte
// as it was, despite a changed flag and a new password.
TEST_F(MainSettingsStore, ACommandLineRunLeavesTheFileAndTheWindowAlone) {
    Store("fgLog.ColWidth(2)", "999");
    platform::ini::WriteProfileString(ini_, "mruSource", "mruSource1", "/in/a.doc");
    Store("bSkipProcessedFiles", "TRUE");
    const std::string before = testsupport::ReadFile(ini_);

    MainSettings settings;
    settings.ReadIniFile(ini_, true, editor_);
    EXPECT_TRUE(settings.bSkipProcessedFiles);
    EXPECT_TRUE(editor_.widths.empty());
    EXPECT_TRUE(editor_.shown.empty());
    EXPECT_EQ(settings.Recent(RecentList::mruSource), nullptr);
    EXPECT_EQ(std::count(editor_.events.begin(), editor_.events.end(), "maximize"), 0);

    settings.bSkipProcessedFiles = false;
    settings.sQDLPDFUserPassword = "secret";
    settings.SaveIniFile(ini_, true, editor_);
    EXPECT_EQ(testsupport::ReadFile(ini_), before);
}

// A stored value of 600 characters reads back as its first 499.
TEST_F(MainSettingsStore, LongValuesComeBackCutTo499Characters) {
    Store("sMoveFileToFolder", std::string(600, 'm'));
    MainSettings settings;
    settings.ReadIniFile(ini_, true, editor_);
    EXPECT_EQ(settings.sMoveFileToFolder, std::string(499, 'm'));
}

TEST_F(MainSettingsStore, AClearPasswordIsReadAndSealedAtTheNextSave) {
    // Runs with the PDF switch on and then off. With the switch off, the clear PDF password must
    // still be sealed by the save, as the header's exception for clear passwords states.
    for (const bool pdfSwitch : {true, false}) {
        SCOPED_TRACE(pdfSwitch);
        Store("bOverridePDFSettings", pdfSwitch ? "TRUE" : "FALSE");
        Store("sQDLPDFUserPassword", "secret");
        Store("sInputFile_Password", "word secret");
        MainSettings settings;
        settings.ReadIniFile(ini_, false, editor_);
        EXPECT_EQ(settings.sQDLPDFUserPassword, "secret");
        EXPECT_EQ(settings.sInputFile_Password, "word secret");

        settings.SaveIniFile(ini_, false, editor_);
        // Searching for "secret" also covers "word secret", so neither password remains in clear
        // anywhere in the file.
        EXPECT_EQ(testsupport::ReadFile(ini_).find("secret"), std::string::npos);
        MainSettings again;
        again.ReadIniFile(ini_, false, editor_);
        EXPECT_EQ(again.sQDLPDFUserPassword, "secret");
        EXPECT_EQ(again.sInputFile_Password, "word secret");
    }
}

TEST_F(MainSettingsStore, SealedPasswordsWhoseKeyIsGoneReadAsEmptyWithOneLineOnStderr) {
    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);
    settings.sInputFile_Password = "a";
    settings.sInputFile_Password_TW = "b";
    settings.SaveIniFile(ini_, false, editor_);
    ASSERT_NE(Stored("sInputFile_Password"), "a");

    // First the key file is only removed (an empty entry writes nothing), then it is replaced with
    // text that is not a usable key. Both passwords must read as empty, with a single stderr line
    // that names sInputFile_Password_TW and does not quote the old value.
    for (const char* keyFile : {"", "not a key"}) {
        std::filesystem::remove(folder_ / "sealing.key");
        if (*keyFile) testsupport::WriteFile(folder_ / "sealing.key", keyFile);
        MainSettings lost;
        ::testing::internal::CaptureStderr();
        lost.ReadIniFile(ini_, false, editor_);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(lost.sInputFile_Password, "");
        EXPECT_EQ(lost.sInputFile_Password_TW, "");
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find("sInputFile_Password_TW"), std::string::npos);
        EXPECT_EQ(errors.find("\"a\""), std::string::npos);
    }
}

// Number fields holding text ("wide", "12pt") fall back to their defaults. "99999" is over the
// int16 limit of 32767, so glnMeasurement stays 1. The wait time "soon" gives "-1", and the
// out-of-range indexes 7 and -2 give defaults 1 and 0. The width -5 gives the column's default of
// 675.
TEST_F(MainSettingsStore, BadValuesFallBackToTheDefaultOrLeaveTheControlAsItWas) {
    Store("lQDLPageWidth", "wide");
    Store("lQDLFontSize", "12pt");
    Store("glnMeasurement", "99999");
    Store("chkPersistRunning", "x");
    Store("txtCommandLineWaitTimeInSeconds", "soon");
    Store("cbCommandLineWindowState.ListIndex", "7");
    Store("cbSpecialProcesses.ListIndex", "-2");
    Store("fgToDo.ColWidth(6)", "-5");
    Store("cbFileTypeTarget.ListIndex", "5");
    Store("cbFileTypeOriginal.ListIndex", "first");
    Store("cbDoSubfolders", "3");
    Store("cbFileTypeOriginalSpecialized.ListIndex", "99");
    // frmMain's "chkPersistRunning" of "x" is ignored; only frmScheduler's value counts, and its
    // non-zero -1 makes bPersistRunning true.
    platform::ini::WriteProfileString(ini_, "frmScheduler", "chkPersistRunning", "-1");
    // These prior control states must survive the bad values for cbFileTypeTarget (5, equal to the
    // count), cbFileTypeOriginal ("first") and cbDoSubfolders (3). The oversized 99 for
    // cbFileTypeOriginalSpecialized instead selects item 0.
    editor_.combos[SettingsCombo::cbFileTypeTarget].first = 4;
    editor_.combos[SettingsCombo::cbFileTypeOriginal].first = 2;
    editor_.boxes[SettingsCheckBox::cbDoSubfolders] = 1;

    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);
    EXPECT_EQ(settings.lQDLPageWidth, 12240);
    EXPECT_EQ(settings.lQDLFontSize, 1);
    EXPECT_EQ(settings.glnMeasurement, 1);
    EXPECT_TRUE(settings.bPersistRunning) << "the scheduler's own section counts";
    EXPECT_EQ(editor_.waitTime, "-1");
    EXPECT_EQ(editor_.combos[SettingsCombo::cbCommandLineWindowState].first, 1);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbSpecialProcesses].first, 0);
    EXPECT_EQ(editor_.widths[Cell(SettingsGrid::fgToDo, 6)], 675);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbFileTypeTarget].first, 4);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbFileTypeOriginal].first, 2);
    EXPECT_EQ(editor_.boxes[SettingsCheckBox::cbDoSubfolders], 1);
    EXPECT_EQ(editor_.combos[SettingsCombo::cbFileTypeOriginalSpecialized].first, 0);
}

// The second read discards the in-memory "/in/b.doc" and reloads only "/in/a.doc".
TEST_F(MainSettingsStore, ASecondReadReplacesTheListsAndSavingWritesOnlyChangedOnes) {
    platform::ini::WriteProfileString(ini_, "mruSource", "mruSource1", "/in/a.doc");
    MainSettings settings;
    settings.ReadIniFile(ini_, false, editor_);
    EXPECT_EQ(editor_.shown[RecentList::mruSource], std::vector<std::string>{"/in/a.doc"});
    settings.Recent(RecentList::mruSource)->AddUniqueItemToCollection("/in/b.doc");

    settings.ReadIniFile(ini_, false, editor_);
    EXPECT_EQ(settings.Recent(RecentList::mruSource)->Count(), 1) << "a fresh list from the file";
    settings.Recent(RecentList::mruTarget)->AddUniqueItemToCollection("/out/x.jpg");
    settings.SaveIniFile(ini_, false, editor_);
    // Only the changed mruTarget is written, ending with an "MRU_DONE" entry after its last item.
    // mruSource, unchanged since the second read, gets no second entry. mruFindString, never
    // filled, gets no section at all.
    EXPECT_EQ(Stored("mruTarget1", "mruTarget"), "/out/x.jpg");
    EXPECT_EQ(Stored("mruTarget2", "mruTarget"), "MRU_DONE");
    EXPECT_EQ(Stored("mruSource2", "mruSource"), "(missing)");
    EXPECT_EQ(Stored("mruFindString1", "mruFindString"), "(missing)");
}

}  // namespace
}  // namespace foundation
