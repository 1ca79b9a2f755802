/*
 * Reads and writes the main window's settings in an INI file, driven by tables that pair each key
 * with a MainSettings member and its stored form. Store wraps one read or write pass. It turns
 * profile strings into bools, 32-bit numbers, text or passwords, seals and unseals passwords with
 * a key kept beside the settings file, and reports the keys of failed passwords when it is
 * destroyed. ReadIniFile fills members and sets controls through MainSettingsEditor in a fixed
 * order, ignoring control events around the later combos. SaveIniFile writes the values back and
 * releases the recent lists, and it does nothing at all in command-line mode.
 */
#include "foundation/main_settings.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "foundation/settings_location.h"
#include "foundation/utilities.h"
#include "foundation/utilities_detail.h"
#include "platform/ini/ini.h"
#include "platform/protect/protect.h"

namespace foundation {
namespace {

// The section of every Store call that names no other; only the scheduler flag is read from a
// different section.
constexpr const char* kSection = "frmMain";
// The profile functions' read buffer: a value comes back with at most 499 characters.
constexpr std::size_t kValueBuffer = 500;
// A sealed password is longer than the password itself; its stored text is read whole.
constexpr std::size_t kSealedValueBuffer = 4096;

// The member's type decides how a value is parsed on reading. Form only chooses the spelling of a
// written boolean and whether a string is sealed.
enum class Form {
    Flag,          // "TRUE"/"FALSE"
    PortraitFlag,  // "True"/"False"
    Number,
    Text,
    Password,
};

using Member = std::variant<bool MainSettings::*, std::int32_t MainSettings::*, std::string MainSettings::*>;

// One table row: the INI key, its form and a pointer to the member it fills. The variant's
// alternative must match the form: Flag and PortraitFlag hold a bool member, Number an int32 and
// Text and Password a string.
struct Setting {
    const char* key;
    Form form;
    Member member;
};

// These helpers tie each form to its member type, so a row cannot pair Number with a string.
// PortraitFlag has no helper and is spelt out in kPageGroup.
constexpr Setting Flag(const char* key, bool MainSettings::*member) { return {key, Form::Flag, member}; }
constexpr Setting Number(const char* key, std::int32_t MainSettings::*member) { return {key, Form::Number, member}; }
constexpr Setting Text(const char* key, std::string MainSettings::*member) { return {key, Form::Text, member}; }
constexpr Setting Password(const char* key, std::string MainSettings::*member) { return {key, Form::Password, member}; }

using M = MainSettings;

// A document-formatting override: its switch, then its values in stored order.
const Setting kFontGroup[] = {
    Flag("bOverrideFontSettings", &M::bOverrideFontSettings),
    Number("lQDLBaseLine", &M::lQDLBaseLine),
    Number("lQDLFontBold", &M::lQDLFontBold),
    Number("lQDLFontItalic", &M::lQDLFontItalic),
    Number("lQDLFontSize", &M::lQDLFontSize),
    Number("lQDLFontStrikethru", &M::lQDLFontStrikethru),
    Number("lQDLFontUnderline", &M::lQDLFontUnderline),
    Number("lQDLFontUnderlineStyle", &M::lQDLFontUnderlineStyle),
    Number("lQDLForeColor", &M::lQDLForeColor),
    Number("lQDLTextBkColor", &M::lQDLTextBkColor),
    Text("sQDLFontName", &M::sQDLFontName),
};
const Setting kPageGroup[] = {
    Flag("bOverridePageSettings", &M::bOverridePageSettings),
    Number("lQDLPageMarginL", &M::lQDLPageMarginL),
    Number("lQDLPageMarginT", &M::lQDLPageMarginT),
    Number("lQDLPageMarginR", &M::lQDLPageMarginR),
    Number("lQDLPageMarginB", &M::lQDLPageMarginB),
    Number("lQDLPageWidth", &M::lQDLPageWidth),
    Number("lQDLPageHeight", &M::lQDLPageHeight),
    Number("lQDLStyleSheetOption", &M::lQDLStyleSheetOption),
    Text("sQDLStyleSheetFile", &M::sQDLStyleSheetFile),
    {"bQDLPortrait", Form::PortraitFlag, &M::bQDLPortrait},
};
const Setting kParagraphGroup[] = {
    Flag("bOverrideParagraphSettings", &M::bOverrideParagraphSettings),
    Number("lQDLAlignment", &M::lQDLAlignment),
    Number("lQDLFrameDistance", &M::lQDLFrameDistance),
    Number("lQDLFrameLineWidth", &M::lQDLFrameLineWidth),
    Number("lQDLFrameStyle", &M::lQDLFrameStyle),
    Number("lQDLIndentB", &M::lQDLIndentB),
    Number("lQDLIndentFL", &M::lQDLIndentFL),
    Number("lQDLIndentL", &M::lQDLIndentL),
    Number("lQDLIndentR", &M::lQDLIndentR),
    Number("lQDLIndentT", &M::lQDLIndentT),
    Number("lQDLLineSpacing", &M::lQDLLineSpacing),
    Number("lQDLLineSpacingT", &M::lQDLLineSpacingT),
};
// The two PDF passwords are sealed when written. While the group is off they keep their stored
// values, but any found in clear text are sealed on save.
const Setting kPdfGroup[] = {
    Flag("bOverridePDFSettings", &M::bOverridePDFSettings),
    Password("sQDLPDFUserPassword", &M::sQDLPDFUserPassword),
    Password("sQDLPDFMasterPassword", &M::sQDLPDFMasterPassword),
    Number("lDocAccessPermissions", &M::lDocAccessPermissions),
};
const Setting kImageGroup[] = {
    Flag("bOverrideImageSettings", &M::bOverrideImageSettings),
    Number("lImageComparessionQuality", &M::lImageComparessionQuality),
    Number("lImageMaxResolution", &M::lImageMaxResolution),
};
// SaveIniFile takes each group's first row as its switch and writes the remaining rows only while
// the switch is on, so every group must begin with a bool Flag.
const std::span<const Setting> kOverrideGroups[] = {kFontGroup, kPageGroup, kParagraphGroup, kPdfGroup, kImageGroup};

// Written on every save, whatever switch is set, so these keys always hold sealed text or nothing.
const Setting kWordPasswords[] = {
    Password("sInputFile_Password", &M::sInputFile_Password),
    Password("sInputFile_Password_TW", &M::sInputFile_Password_TW),
    Password("sInputFileTemplate_Password", &M::sInputFileTemplate_Password),
    Password("sInputFileTemplate_Password_TW", &M::sInputFileTemplate_Password_TW),
};
const Setting kMismatchFlags[] = {
    Flag("bConv_DontShowFileMismatchAgain", &M::bConv_DontShowFileMismatchAgain),
    Flag("bSP_DontShowFileMismatchAgain", &M::bSP_DontShowFileMismatchAgain),
    Flag("bWPD_DontShowFileMismatchAgain", &M::bWPD_DontShowFileMismatchAgain),
};
// The first two stored keys carry a Fenm prefix that their member names lack; the key is what the
// file holds.
const Setting kSearchAndReplaceFlags[] = {
    Flag("bFenmCaseSensitive", &M::bCaseSensitive),
    Flag("bFenmUseRegularExpression", &M::bUseRegularExpression),
    Flag("bFenmWholeWordOnly", &M::bFenmWholeWordOnly),
    Flag("bFenmBeginningOfLine", &M::bFenmBeginningOfLine),
    Flag("bFenmEndOfLine", &M::bFenmEndOfLine),
    Flag("bFenmMultiLine", &M::bFenmMultiLine),
    Flag("bFenmGenerateReportWhenDone", &M::bFenmGenerateReportWhenDone),
};
// Settings read or written one at a time by ReadIniFile and SaveIniFile, rather than as part of a
// group.
const Setting kSkipProcessedFiles = Flag("bSkipProcessedFiles", &M::bSkipProcessedFiles);
const Setting kRetainInputFileTimeStamp = Flag("bRetainInputFileTimeStamp", &M::bRetainInputFileTimeStamp);
const Setting kMoveOriginal = Flag("bMoveOriginalFileAfterProcessing", &M::bMoveOriginalFileAfterProcessing);
const Setting kMoveFileToFolder = Text("sMoveFileToFolder", &M::sMoveFileToFolder);
const Setting kDeleteOriginal = Flag("bDeleteOriginalFileAfterProcessing", &M::bDeleteOriginalFileAfterProcessing);
const Setting kContinueListing = Flag("bContinueFileListingOnError", &M::bContinueFileListingOnError);
const Setting kUserMSWord = Flag("bUserMSWordToConvert", &M::bUserMSWordToConvert);
const Setting kOptimizeForSpeed = Flag("bOptimizeForSpeed", &M::bOptimizeForSpeed);
const Setting kEmbedImage = Flag("bEmbedImageIntoOutput", &M::bEmbedImageIntoOutput);
const Setting kTopBottomDistance = Flag("bOverrideTopBottomParagraphDistance", &M::bOverrideTopBottomParagraphDistance);
const Setting kActionToDo = Text("sActionToDO", &M::sActionToDo);
const Setting kImageConversionOptions = Text("sImageConversionOptions", &M::sImageConversionOptions);
const Setting kReportFileName = Text("sFenmReportFileName", &M::sFenmReportFileName);
// Stored as a number but held in a 16-bit member, so it is range-checked by hand instead of going
// through a Setting.
constexpr const char* kMeasurementKey = "glnMeasurement";

// Key name and item count of one recent list. kLists is indexed by RecentList, so its rows must
// follow that enum's order.
struct ListShape {
    const char* name;
    long items;
};
// In the order of RecentList.
constexpr ListShape kLists[kRecentListCount] = {
    {"mruSourceSpecialized", 10},
    {"mruTargetSpecialized", 10},
    {"mruSource", 10},
    {"mruCommandLine", 5},
    {"mruCommandLineArguments", 5},
    {"mruFindString", 5},
    {"mruReplaceString", 5},
    {"mruTarget", 10},
    {"mruFileOpen", 5},
};

// The log grid first, as the widths are read.
constexpr SettingsGrid kGridReadOrder[] = {SettingsGrid::fgLog, SettingsGrid::fgToDo};

// Every combo's key ends in .ListIndex. The final return runs only for a value outside the enum
// and gives an empty key.
const char* ComboKey(SettingsCombo combo) {
    switch (combo) {
        case SettingsCombo::cbFileTypeOriginal: return "cbFileTypeOriginal.ListIndex";
        case SettingsCombo::cbFileTypeTarget: return "cbFileTypeTarget.ListIndex";
        case SettingsCombo::cbFileTypeOriginalSpecialized: return "cbFileTypeOriginalSpecialized.ListIndex";
        case SettingsCombo::cbSpecialProcesses: return "cbSpecialProcesses.ListIndex";
        case SettingsCombo::cbCommandLineWindowState: return "cbCommandLineWindowState.ListIndex";
        case SettingsCombo::cbCommandLineThreadPriority: return "cbCommandLineThreadPriority.ListIndex";
    }
    return "";
}

// The final return, like ComboKey's, is reached only for a value outside the enum.
const char* CheckBoxKey(SettingsCheckBox box) {
    switch (box) {
        case SettingsCheckBox::cbDoSubfolders: return "cbDoSubfolders";
        case SettingsCheckBox::cbDoSubfoldersSpecialized: return "cbDoSubfoldersSpecialized";
        case SettingsCheckBox::cbAddPageBrake: return "cbAddPageBrake";
        case SettingsCheckBox::cbPlacePathAtTopOfEachFile: return "cbPlacePathAtTopOfEachFile";
    }
    return "";
}

constexpr const char* kWaitTimeKey = "txtCommandLineWaitTimeInSeconds";
// A missing or non-numeric wait time reads as -1.
constexpr int kWaitTimeDefault = -1;

// A whole number: optional blanks, an optional sign and decimal digits that fit 32 bits.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
    // Blanks are trimmed and a leading '+' is dropped by hand, because from_chars accepts only
    // '-'. For example, " +42 " gives 42, while "42x" and "3000000000" give nothing.
    text = platform::text::TrimSpaces(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, overflow and trailing characters all fail, so only a complete number that fits
    // 32 bits is returned.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The spelling every Flag is written with; reading accepts any letter case.
const char* FlagText(bool value) { return value ? "TRUE" : "FALSE"; }

// Any other text, including "1" or "yes", reads as false.
bool IsTrueText(std::string_view text) { return detail::EqualsAsciiNoCase(text, "TRUE"); }

// One pass of reading or writing the file, with what it needs to know besides the members.
class Store {
public:
    // Keeps references to the file name and the settings, so it must not outlive them. The key
    // folder is worked out once per pass.
    Store(const std::string& iniFile, MainSettings& values)
        : ini_(iniFile), values_(values), keyFolder_(KeyFolder(iniFile)) {}

    // Prints at most one line for each kind of failure, listing the keys gathered by Note. Nothing
    // is printed when every password opened and sealed.
    ~Store() {
        // One line, naming the keys only: the values are secrets.
        if (!unopened_.empty())
            std::fprintf(stderr, "Stored passwords could not be opened and read as empty: %s%s\n", unopened_.c_str(),
                         Why().c_str());
        if (!unsealed_.empty())
            std::fprintf(stderr, "Passwords could not be sealed and were stored empty: %s%s\n", unsealed_.c_str(),
                         Why().c_str());
    }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // NULs are stripped from what the profile returns, and a value comes back with at most 499
    // characters.
    std::string Raw(std::string_view key, std::string_view defaultValue, std::string_view section = kSection) const {
        return StripNulls(platform::ini::GetProfileString(ini_, section, key, defaultValue, kValueBuffer));
    }
    bool Has(std::string_view key, std::string_view section = kSection) const {
        // No stored value can hold a line break, so this default marks a missing key.
        return Raw(key, "\n", section) != "\n";
    }
    // missingValue when the key is missing; nothing when the stored text is no whole number.
    std::optional<std::int32_t> StoredNumber(std::string_view key, std::int32_t missingValue,
                                             std::string_view section = kSection) const {
        // A missing key yields missingValue, but a present empty or bad value yields nothing, so
        // callers can tell the two apart.
        if (!Has(key, section)) return missingValue;
        return ParseWholeNumber(Raw(key, "", section));
    }

    // Dispatches on the member's type. Booleans, numbers and plain text fall back to the member
    // initialisers of a default MainSettings, while passwords go through ReadPassword.
    void Read(const Setting& setting) {
        // Built once and shared by every pass, so each read default is the member's initial value.
        static const MainSettings defaults;
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(values_.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    // A key that is present but not TRUE reads false rather than the default: a
                    // stored "yes" gives false even where the default is true.
                    values_.*member = Has(setting.key) ? IsTrueText(Raw(setting.key, "")) : defaults.*member;
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    // A missing key and a bad number both give the default.
                    values_.*member = StoredNumber(setting.key, defaults.*member).value_or(defaults.*member);
                } else if (setting.form == Form::Password) {
                    // Text and Password members are both strings, so if constexpr cannot separate
                    // them and the form is checked at run time.
                    values_.*member = ReadPassword(setting.key);
                } else {
                    values_.*member = Raw(setting.key, defaults.*member);
                }
            },
            setting.member);
    }

    // The reverse of Read. Flags are written TRUE/FALSE, except the portrait flag's True/False,
    // numbers in decimal, and passwords sealed.
    void Write(const Setting& setting) {
        std::visit(
            [&](auto member) {
                const auto& value = values_.*member;
                using T = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<T, bool>) {
                    Put(setting.key, setting.form == Form::PortraitFlag ? (value ? "True" : "False") : FlagText(value));
                } else if constexpr (std::is_same_v<T, std::int32_t>) {
                    Put(setting.key, std::to_string(value));
                } else if (setting.form == Form::Password) {
                    WritePassword(setting.key, value);
                } else {
                    Put(setting.key, value);
                }
            },
            setting.member);
    }

    void Put(std::string_view key, std::string_view value, std::string_view section = kSection) {
        platform::ini::WriteProfileString(ini_, section, key, value);
    }

    // A password of a group switched off keeps its stored value, but not in clear.
    void SealStoredPassword(const Setting& setting) {
        // Read with the larger buffer, since sealed text can exceed 499 characters. An empty or
        // already sealed value is left as it is.
        const std::string stored = platform::ini::GetProfileString(ini_, kSection, setting.key, "", kSealedValueBuffer);
        // A password in clear text is read again through Raw and written back sealed under the
        // same key.
        if (!stored.empty() && !platform::protect::IsSealed(stored)) WritePassword(setting.key, Raw(setting.key, ""));
    }

private:
    // The key lies beside the settings file; without a settings file there is nowhere to keep one.
    static std::string KeyFolder(const std::string& iniFile) {
        if (iniFile.empty()) return {};
        const std::string folder = std::filesystem::path(detail::ToSlashes(iniFile)).parent_path().string();
        // A bare file name has an empty parent path, which becomes ".".
        return folder.empty() ? "." : folder;
    }

    std::string ReadPassword(const char* key) {
        const std::string stored =
            StripNulls(platform::ini::GetProfileString(ini_, kSection, key, "", kSealedValueBuffer));
        // Text that is not sealed is taken as a clear password and read again through the normal
        // buffer.
        if (!platform::protect::IsSealed(stored)) return Raw(key, "");
        if (auto clear = platform::protect::Unseal(stored, keyFolder_)) return *clear;
        // A sealed value that will not open is recorded by key and read as empty; the sealed text
        // is never handed to the member.
        Note(unopened_, key);
        return {};
    }

    void WritePassword(const char* key, const std::string& clear) {
        std::string sealed;
        // An empty password is stored empty without being sealed.
        if (!clear.empty()) {
            sealed = platform::protect::Seal(clear, keyFolder_);
            // A failed seal stores empty text rather than the password. It is reported only when
            // there is a settings file.
            if (sealed.empty() && !ini_.empty()) Note(unsealed_, key);
        }
        Put(key, sealed);
    }

    std::string Why() const {
        const std::string problem = platform::protect::KeyProblem(keyFolder_);
        // The key problem text is escaped, so a path inside it cannot break the single report
        // line.
        return problem.empty() ? "" : " (" + EscapeControlCharacters(problem) + ")";
    }

    // Builds the comma-separated list of keys that the destructor prints.
    static void Note(std::string& list, const char* key) {
        if (!list.empty()) list += ", ";
        list += key;
    }

    const std::string& ini_;
    MainSettings& values_;
    const std::string keyFolder_;
    std::string unopened_;
    std::string unsealed_;
};

// Selects the stored index when the combo holds it; false when the value is bad.
bool ApplyListIndex(MainSettingsEditor& editor, SettingsCombo combo, std::optional<std::int32_t> index) {
    // Accepts -1 up to ListCount() - 1. A missing number or anything outside that range is refused
    // without touching the combo.
    if (!index || *index < -1 || *index >= editor.ListCount(combo)) return false;
    editor.SetListIndex(combo, *index);
    return true;
}

bool ApplyCheckBoxValue(MainSettingsEditor& editor, SettingsCheckBox box, std::optional<std::int32_t> value) {
    // Only 0, 1 and 2 are accepted.
    if (!value || *value < 0 || *value > 2) return false;
    editor.SetCheckBoxValue(box, *value);
    return true;
}

}  // namespace

// Replaces any list already set up for which. The new list is given its item count, sIniFile, its
// key name and "-1".
clsMRU& MainSettings::SetUpRecentList(RecentList which, const std::string& sIniFile) {
    const ListShape& shape = kLists[static_cast<std::size_t>(which)];
    auto list = std::make_unique<clsMRU>();
    list->Setup(shape.items, sIniFile, shape.name, "-1");
    lists_[static_cast<std::size_t>(which)] = std::move(list);
    return *lists_[static_cast<std::size_t>(which)];
}

// Null until SetUpRecentList has run for which, and again after SaveIniFile releases it.
clsMRU* MainSettings::Recent(RecentList which) const { return lists_[static_cast<std::size_t>(which)].get(); }

void MainSettings::ReadIniFile(const std::string& sIniFile, bool bCommandLineMode, MainSettingsEditor& editor) {
    Store store(sIniFile, *this);
    // Creates a recent list and hands it to the editor. It is used only outside command-line mode.
    const auto setUpAndShow = [&](RecentList which) { editor.ShowRecentList(which, SetUpRecentList(which, sIniFile)); };
    // Controls read before the end of the read fall back to their default when the stored value
    // is bad (an index the combo does not hold, a text that is no number).
    const auto readListIndex = [&](SettingsCombo combo, int defaultIndex) {
        // Tries the stored index first, then the default. For example, a stored 7 in a three-item
        // window-state combo is refused, and index 1 is applied instead.
        if (!ApplyListIndex(editor, combo, store.StoredNumber(ComboKey(combo), defaultIndex)))
            ApplyListIndex(editor, combo, defaultIndex);
    };
    const auto readCheckBoxFlag = [&](SettingsCheckBox box) {
        // These two check boxes are stored as TRUE/FALSE text and shown as 1 or 0; a missing key
        // reads FALSE.
        editor.SetCheckBoxValue(box, IsTrueText(store.Raw(CheckBoxKey(box), "FALSE")) ? 1 : 0);
    };

    for (const Setting* setting :
         {&kSkipProcessedFiles, &kRetainInputFileTimeStamp, &kMoveOriginal, &kMoveFileToFolder, &kContinueListing})
        store.Read(*setting);
    readCheckBoxFlag(SettingsCheckBox::cbAddPageBrake);
    readCheckBoxFlag(SettingsCheckBox::cbPlacePathAtTopOfEachFile);

    // Read from the scheduler's section. Any nonzero whole number turns it on; a missing or bad
    // value leaves it off.
    bPersistRunning = store.StoredNumber("chkPersistRunning", 0, "frmScheduler").value_or(0) != 0;

    for (const Setting& setting : kMismatchFlags) store.Read(setting);
    const std::int16_t defaultMeasurement = MainSettings().glnMeasurement;
    const std::optional<std::int32_t> measurement = store.StoredNumber(kMeasurementKey, defaultMeasurement);
    // A value outside 16 bits, or one that is not a number, falls back to the default: 40000 gives
    // the default.
    glnMeasurement = measurement && *measurement >= INT16_MIN && *measurement <= INT16_MAX
                         ? static_cast<std::int16_t>(*measurement)
                         : defaultMeasurement;

    // Every member of every group is read whatever its switch says; the switch matters only on
    // save.
    for (const auto& group : kOverrideGroups)
        for (const Setting& setting : group) store.Read(setting);
    store.Read(kEmbedImage);
    store.Read(kTopBottomDistance);

    store.Read(kDeleteOriginal);
    store.Read(kOptimizeForSpeed);
    for (const Setting& setting : kWordPasswords) store.Read(setting);

    // Grids and recent lists belong to the window, so command-line mode skips them.
    if (!bCommandLineMode) {
        for (SettingsGrid which : kGridReadOrder) {
            const StoredGridLayout& grid = StoredGridColumns(which);
            // Hidden columns are set to width 0 on every read; only the stored columns take widths
            // from the file.
            for (int column : grid.hidden) editor.SetColumnWidth(grid.grid, column, 0);
            for (const StoredGridColumn& stored : grid.stored) {
                const std::optional<std::int32_t> width =
                    store.StoredNumber(ColumnWidthKey(grid.grid, stored.column), stored.defaultWidth);
                // A negative or non-numeric width takes the column's default.
                editor.SetColumnWidth(grid.grid, stored.column, width && *width >= 0 ? *width : stored.defaultWidth);
            }
        }
        for (RecentList which : {RecentList::mruSourceSpecialized, RecentList::mruTargetSpecialized,
                                 RecentList::mruSource, RecentList::mruCommandLine, RecentList::mruCommandLineArguments,
                                 RecentList::mruFindString, RecentList::mruReplaceString})
            setUpAndShow(which);
    }

    store.Read(kUserMSWord);
    // Derived rather than stored: 1 when the flag is on, otherwise 2.
    lConversionMethod = bUserMSWordToConvert ? 1 : 2;
    store.Read(kActionToDo);

    readListIndex(SettingsCombo::cbSpecialProcesses, 0);
    readListIndex(SettingsCombo::cbCommandLineWindowState, 1);
    readListIndex(SettingsCombo::cbCommandLineThreadPriority, 1);
    // The parsed number is shown, not the stored text, so " 30" shows as "30" and text that is no
    // number shows as "-1".
    editor.SetWaitTimeText(
        std::to_string(store.StoredNumber(kWaitTimeKey, kWaitTimeDefault).value_or(kWaitTimeDefault)));

    store.Read(kImageConversionOptions);
    // Runs after the image options are read, so the refreshed view reflects the stored value.
    editor.RefreshConvertOptionsGUI();

    // From here on a bad stored value leaves its control as it was.
    editor.SetIgnoreControlEvents(true);
    // A bad stored target index leaves the combo as it was, with no fallback to a default.
    ApplyListIndex(editor, SettingsCombo::cbFileTypeTarget,
                   store.StoredNumber(ComboKey(SettingsCombo::cbFileTypeTarget), 0));
    editor.SetIgnoreControlEvents(false);

    editor.EnableBeginConversionJob();

    editor.SetIgnoreControlEvents(true);
    ApplyListIndex(editor, SettingsCombo::cbFileTypeOriginal,
                   store.StoredNumber(ComboKey(SettingsCombo::cbFileTypeOriginal), 0));
    for (SettingsCheckBox box : {SettingsCheckBox::cbDoSubfolders, SettingsCheckBox::cbDoSubfoldersSpecialized})
        ApplyCheckBoxValue(editor, box, store.StoredNumber(CheckBoxKey(box), 0));
    for (const Setting& setting : kSearchAndReplaceFlags) store.Read(setting);
    // A missing report name defaults to SearchAndReplace.TSV in sDataFolder, while a present empty
    // value stays empty.
    sFenmReportFileName = store.Raw(kReportFileName.key, sDataFolder + "/SearchAndReplace.TSV");

    const SettingsCombo specialized = SettingsCombo::cbFileTypeOriginalSpecialized;
    const std::optional<std::int32_t> specializedIndex = store.StoredNumber(ComboKey(specialized), 0);
    // An index at or past the end is reset to 0, and a missing key already gives 0. A bad text or
    // an index below -1 leaves the combo unchanged.
    if (specializedIndex && *specializedIndex >= editor.ListCount(specialized))
        ApplyListIndex(editor, specialized, 0);
    else
        ApplyListIndex(editor, specialized, specializedIndex);

    // mruTarget is the last list set up, still with control events ignored.
    if (!bCommandLineMode) setUpAndShow(RecentList::mruTarget);

    editor.SetIgnoreControlEvents(false);
    if (!bCommandLineMode) editor.MaximizeWindow();
}

void MainSettings::SaveIniFile(const std::string& sIniFile, bool bCommandLineMode, const MainSettingsEditor& editor) {
    // Returns before anything is written, so a command-line run never changes the file and its
    // recent lists are not released here.
    if (bCommandLineMode) return;
    Store store(sIniFile, *this);
    const auto release = [&](RecentList which) {
        // ShutDown runs before the list is dropped, and a list never set up is skipped. Recent
        // returns null for the list afterwards.
        auto& list = lists_[static_cast<std::size_t>(which)];
        if (!list) return;
        list->ShutDown();
        list.reset();
    };
    const auto writeListIndex = [&](SettingsCombo combo) {
        store.Put(ComboKey(combo), std::to_string(editor.ListIndex(combo)));
    };

    for (const Setting* setting : {&kSkipProcessedFiles, &kRetainInputFileTimeStamp, &kContinueListing})
        store.Write(*setting);

    // Only stored columns are written; hidden columns have no key.
    for (SettingsGrid which : kGridReadOrder)
        for (const StoredGridColumn& stored : StoredGridColumns(which).stored)
            store.Put(ColumnWidthKey(which, stored.column), std::to_string(editor.ColumnWidth(which, stored.column)));

    release(RecentList::mruSource);
    writeListIndex(SettingsCombo::cbFileTypeOriginal);
    release(RecentList::mruTarget);

    for (SettingsCombo combo : {SettingsCombo::cbFileTypeTarget, SettingsCombo::cbFileTypeOriginalSpecialized,
                                SettingsCombo::cbSpecialProcesses, SettingsCombo::cbCommandLineWindowState,
                                SettingsCombo::cbCommandLineThreadPriority})
        writeListIndex(combo);
    // Saved exactly as the editor's text, without checks. On the next read anything that is not a
    // whole number becomes -1.
    store.Put(kWaitTimeKey, editor.WaitTimeText());

    for (RecentList which : {RecentList::mruSourceSpecialized, RecentList::mruTargetSpecialized,
                             RecentList::mruCommandLine, RecentList::mruCommandLineArguments,
                             RecentList::mruReplaceString, RecentList::mruFindString, RecentList::mruFileOpen})
        release(which);

    for (SettingsCheckBox box : {SettingsCheckBox::cbDoSubfolders, SettingsCheckBox::cbDoSubfoldersSpecialized})
        store.Put(CheckBoxKey(box), std::to_string(editor.CheckBoxValue(box)));
    for (const Setting& setting : kSearchAndReplaceFlags) store.Write(setting);
    for (const Setting* setting : {&kReportFileName, &kActionToDo, &kUserMSWord}) store.Write(*setting);
    store.Put(kMeasurementKey, std::to_string(glnMeasurement));

    // Each group's switch is written first. While it is off, the group's other keys keep what the
    // file held, except clear-text passwords, which are sealed.
    for (const auto& group : kOverrideGroups) {
        const Setting& groupSwitch = group.front();
        store.Write(groupSwitch);
        // std::get cannot fail here, because every group's first row is a Flag holding a bool
        // member.
        const bool on = this->*std::get<bool MainSettings::*>(groupSwitch.member);
        for (const Setting& setting : group.subspan(1)) {
            if (on)
                store.Write(setting);
            else if (setting.form == Form::Password)
                store.SealStoredPassword(setting);
        }
    }

    for (const Setting* setting :
         {&kEmbedImage, &kDeleteOriginal, &kMoveOriginal, &kMoveFileToFolder, &kOptimizeForSpeed})
        store.Write(*setting);
    for (const Setting& setting : kWordPasswords) store.Write(setting);
    for (const Setting& setting : kMismatchFlags) store.Write(setting);
    for (SettingsCheckBox box : {SettingsCheckBox::cbAddPageBrake, SettingsCheckBox::cbPlacePathAtTopOfEachFile})
        store.Put(CheckBoxKey(box), FlagText(editor.CheckBoxValue(box) == 1));
    store.Write(kImageConversionOptions);
}

// Each layout gives the grid, its key prefix, the columns always hidden and the stored columns
// with their default widths. Any grid other than fgToDo gets the log layout.
const StoredGridLayout& StoredGridColumns(SettingsGrid grid) {
    static const StoredGridLayout toDo{
        SettingsGrid::fgToDo, "fgToDo", {0, 1, 5, 8}, {{2, 450}, {3, 585}, {6, 675}, {9, 690}, {10, 690}}};
    static const StoredGridLayout log{
        SettingsGrid::fgLog, "fgLog", {0, 1, 4, 5, 6, 8}, {{2, 450}, {3, 615}, {7, 3875}, {9, 555}, {10, 615}}};
    return grid == SettingsGrid::fgToDo ? toDo : log;
}

// For example, fgLog column 7 gives "fgLog.ColWidth(7)".
std::string ColumnWidthKey(SettingsGrid grid, int column) {
    return std::string(StoredGridColumns(grid).name) + ".ColWidth(" + std::to_string(column) + ")";
}

}  // namespace foundation
