#pragma once
// The main window's working settings: job options, document-formatting overrides, PDF security,
// image settings, the Word passwords, the search-and-replace switches, the state of several editor
// controls, the grids' column widths and the editor's recent-item lists, kept in section "frmMain"
// of the settings INI (and one section per list).
//
// The values live in MainSettings; the option dialogs change its members by name and the file is
// written only when the main window unloads. The editor's controls are reached through
// MainSettingsEditor, which a part of the main window implements.
//
// Stored forms: a flag is written "TRUE"/"FALSE" and reads True exactly when its text, upper-cased,
// is "TRUE"; numbers are decimal text; texts keep their exact text (blanks, quotes); every value
// comes back with at most 499 characters. Passwords are stored sealed for the current user (the key
// file lies in the INI's folder); a stored password in clear is read as it is and sealed at the
// next save.
//
// Bad values never stop a read: a number field holding text, a list index outside its combo, or a
// sealed password that no longer opens gives the setting's default (a password then reads as
// empty, reported by one line on stderr); for the controls restored at the end of the read
// (ReadIniFile says which) a bad value leaves the control as it was. No call throws.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/mru.h"
#include "foundation/search_and_replace_switches.h"

namespace foundation {

// The grids whose column widths are stored.
enum class SettingsGrid { fgToDo, fgLog };

// How a grid's columns are kept: those always hidden (width 0) and those whose widths are stored
// under "<grid>.ColWidth(<column>)", with their default twips, in column order.
struct StoredGridColumn {
    int column;
    long defaultWidth;
};
struct StoredGridLayout {
    SettingsGrid grid;
    const char* name;  // "fgToDo", "fgLog"
    std::vector<int> hidden;
    std::vector<StoredGridColumn> stored;
};
const StoredGridLayout& StoredGridColumns(SettingsGrid grid);
std::string ColumnWidthKey(SettingsGrid grid, int column);

// The combo boxes whose selected index (-1 nothing selected) is stored.
enum class SettingsCombo {
    cbFileTypeOriginal,
    cbFileTypeTarget,
    cbFileTypeOriginalSpecialized,
    cbSpecialProcesses,
    cbCommandLineWindowState,
    cbCommandLineThreadPriority,
};

// The check boxes whose value (0 unchecked, 1 checked, 2 grayed) is stored.
enum class SettingsCheckBox { cbDoSubfolders, cbDoSubfoldersSpecialized, cbAddPageBrake, cbPlacePathAtTopOfEachFile };

// The editor's recent-item lists (each stored in the section of its name) and the recent job files.
enum class RecentList {
    mruSourceSpecialized,     // 10 items, cbOriginalFileSpecialized
    mruTargetSpecialized,     // 10 items, cbTargetFileSpecialized
    mruSource,                // 10 items, cbOriginalFile
    mruCommandLine,           // 5 items, cbCommandLine
    mruCommandLineArguments,  // 5 items, cbCommandLineArguments
    mruFindString,            // 5 items, cbFindString
    mruReplaceString,         // 5 items, cbReplacementString
    mruTarget,                // 10 items, cbTargetFile
    mruFileOpen,              // 5 items, the File menu's recent job files
};
inline constexpr std::size_t kRecentListCount = 9;

// The main window's controls as the settings store reads and writes them.
class MainSettingsEditor {
public:
    virtual ~MainSettingsEditor() = default;

    virtual int ListIndex(SettingsCombo combo) const = 0;
    virtual int ListCount(SettingsCombo combo) const = 0;
    // Called only with an index from -1 to ListCount - 1.
    virtual void SetListIndex(SettingsCombo combo, int index) = 0;

    virtual int CheckBoxValue(SettingsCheckBox box) const = 0;
    // Called only with 0, 1 or 2.
    virtual void SetCheckBoxValue(SettingsCheckBox box, int value) = 0;

    // The text of txtCommandLineWaitTimeInSeconds.
    virtual std::string WaitTimeText() const = 0;
    virtual void SetWaitTimeText(const std::string& text) = 0;

    // Widths in twips.
    virtual long ColumnWidth(SettingsGrid grid, int column) const = 0;
    virtual void SetColumnWidth(SettingsGrid grid, int column, long twips) = 0;

    // Loads the list into its combo box, newest first (FillMRUComboBox).
    virtual void ShowRecentList(RecentList which, const clsMRU& list) = 0;

    // The window's refresh of the editor controls for the current input, action and process.
    virtual void RefreshConvertOptionsGUI() = 0;
    // Sets the program's bIgnoreControlEvents, which silences the controls' change handlers.
    virtual void SetIgnoreControlEvents(bool ignore) = 0;
    // Enables the menu item mnuBeginConversionJob and the toolbar button "keyConvert".
    virtual void EnableBeginConversionJob() = 0;
    virtual void MaximizeWindow() = 0;
};

// Search and replace (the base): every switch off; sFenmReportFileName empty until read, the read's
// default being the data folder's "SearchAndReplace.TSV".
class MainSettings : public SearchAndReplaceSwitches {
public:
    // Job options.
    bool bSkipProcessedFiles = false;
    bool bRetainInputFileTimeStamp = false;
    bool bMoveOriginalFileAfterProcessing = false;
    std::string sMoveFileToFolder;
    bool bDeleteOriginalFileAfterProcessing = false;
    bool bContinueFileListingOnError = true;
    bool bUserMSWordToConvert = false;
    bool bOptimizeForSpeed = true;
    bool bConv_DontShowFileMismatchAgain = false;
    bool bSP_DontShowFileMismatchAgain = false;
    bool bWPD_DontShowFileMismatchAgain = false;
    // Unit of lengths in the formatting dialogs: 1 inch, 2 centimetre.
    std::int16_t glnMeasurement = 1;
    // 1 Microsoft Word, 2 the word-processing control; follows bUserMSWordToConvert when read.
    std::int32_t lConversionMethod = 2;

    // Font override.
    bool bOverrideFontSettings = false;
    std::int32_t lQDLBaseLine = 1;
    std::int32_t lQDLFontBold = 0;
    std::int32_t lQDLFontItalic = 0;
    std::int32_t lQDLFontSize = 1;
    std::int32_t lQDLFontStrikethru = 0;
    std::int32_t lQDLFontUnderline = 0;
    std::int32_t lQDLFontUnderlineStyle = 1;
    std::int32_t lQDLForeColor = 1;
    std::int32_t lQDLTextBkColor = 0;
    std::string sQDLFontName = "Courier New";

    // Page override (lengths in twips).
    bool bOverridePageSettings = false;
    std::int32_t lQDLPageMarginL = 1440;
    std::int32_t lQDLPageMarginT = 1440;
    std::int32_t lQDLPageMarginR = 1440;
    std::int32_t lQDLPageMarginB = 1440;
    std::int32_t lQDLPageWidth = 12240;
    std::int32_t lQDLPageHeight = 15840;
    std::int32_t lQDLStyleSheetOption = 0;
    std::string sQDLStyleSheetFile;
    bool bQDLPortrait = true;

    // Paragraph override.
    bool bOverrideParagraphSettings = false;
    std::int32_t lQDLAlignment = 0;
    std::int32_t lQDLFrameDistance = 0;
    std::int32_t lQDLFrameLineWidth = 0;
    std::int32_t lQDLFrameStyle = 0;
    std::int32_t lQDLIndentB = 0;
    std::int32_t lQDLIndentFL = 0;
    std::int32_t lQDLIndentL = 0;
    std::int32_t lQDLIndentR = 0;
    std::int32_t lQDLIndentT = 0;
    std::int32_t lQDLLineSpacing = 0;
    std::int32_t lQDLLineSpacingT = 0;

    // PDF security override.
    bool bOverridePDFSettings = false;
    std::string sQDLPDFUserPassword;
    std::string sQDLPDFMasterPassword;
    std::int32_t lDocAccessPermissions = 0;

    // Image override.
    bool bOverrideImageSettings = false;
    std::int32_t lImageComparessionQuality = 0;
    std::int32_t lImageMaxResolution = 0;
    bool bEmbedImageIntoOutput = false;
    // Read, never written: only a hand edit of the file changes it.
    bool bOverrideTopBottomParagraphDistance = true;

    // Passwords handed to the Word control.
    std::string sInputFile_Password;
    std::string sInputFile_Password_TW;
    std::string sInputFileTemplate_Password;
    std::string sInputFileTemplate_Password_TW;

    // Editor state ("C" conversion panel, "S" special-process panel) and the edited item's
    // image-options record.
    std::string sActionToDo = "C";
    std::string sImageConversionOptions = "*^0^FALSE^75^100^0^0^0^^";

    // "chkPersistRunning" of section "frmScheduler" is not 0: the window's load starts the
    // scheduler's timer. Read, never written here.
    bool bPersistRunning = false;

    // Reads every setting from sIniFile into the members and, through editor, the controls; a
    // missing file, section or key gives the default, and reading never creates the file. With
    // bCommandLineMode the column widths and the recent-item lists are left alone (the lists stay
    // unset) and the window is not maximised. Otherwise the eight editor lists are set up afresh
    // and shown, replacing any earlier ones; the recent job files are the window's own
    // (SetUpRecentList). The controls restored last (cbFileTypeTarget, cbFileTypeOriginal, the two
    // "Do Subfolders" boxes, cbFileTypeOriginalSpecialized) keep their state when their stored
    // value is bad, and an index of cbFileTypeOriginalSpecialized beyond its items selects item 0.
    void ReadIniFile(const std::string& sIniFile, bool bCommandLineMode, MainSettingsEditor& editor);

    // Writes every setting and writes and releases every list that is set up. Nothing at all with
    // bCommandLineMode. A group override's values are written only while its switch is on; a
    // group switched off keeps its stored values, except that a password still stored there in
    // clear is sealed. A failed write is not reported.
    void SaveIniFile(const std::string& sIniFile, bool bCommandLineMode, const MainSettingsEditor& editor);

    // Creates the list afresh (its size, its name, no defaults) from sIniFile, replacing any earlier one.
    clsMRU& SetUpRecentList(RecentList which, const std::string& sIniFile);

    // The list, or nullptr while it is not set up (command-line mode, or after SaveIniFile).
    clsMRU* Recent(RecentList which) const;

private:
    std::array<std::unique_ptr<clsMRU>, kRecentListCount> lists_;
};

}  // namespace foundation
