/*
 * Maps between the job editor's Convert and Special panels, conversion items and job-row cells, in
 * both directions. Panel-to-item functions first ask what the panel lacks; if anything is missing
 * they store the reason in item.sErr and return false, otherwise they fill the item. When "save to
 * original folder" is ticked they rewrite the panel's target box to a mask before reading it,
 * which is why they take the panel by reference. Panel-to-row functions return cells or a lack
 * message, and WriteRowCells puts cells into the grid. Row-to-panel functions reverse the mapping,
 * and the last helpers serve the panels while the user types.
 */
#include "jobs/editor_mapping.h"

#include <utility>

#include "foundation/translator.h"
#include "jobs/cell_numbers.h"
#include "jobs/file_type_codes.h"
#include "jobs/type_catalogues.h"
#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"

namespace jobs {

namespace {

// U+00A9 as UTF-8; CharacterCodeGroup puts it on both sides of a number.
constexpr const char kCopyrightSign[] = "\u00A9";

// An owned copy with the blanks removed by TrimSpaces at both ends.
std::string Trimmed(std::string_view text) { return std::string(platform::text::TrimSpaces(text)); }

// Names the control that has no selection, for example "cbFileTypeTarget: no entry is selected".
std::string NothingSelected(const char* control) { return std::string(control) + ": no entry is selected"; }

// FileTypeNotSet becomes an empty optional, so a loaded panel shows no selected type rather than
// that code.
std::optional<std::int32_t> SetTypeOrNone(std::int32_t type) {
    if (type == FileTypeNotSet) return std::nullopt;
    return type;
}

// Either slash counts, so typed Windows-style paths and converted ones split the same way; npos
// when there is none.
std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// What the launch frame lacks to make an item or row: a selected priority and window state and a
// wait that reads as a number; "" when it has them all.
std::string LaunchFrameLack(const SpecialPanelValues& panel) {
    if (!panel.cbCommandLineThreadPriority) return NothingSelected("cbCommandLineThreadPriority");
    if (!panel.cbCommandLineWindowState) return NothingSelected("cbCommandLineWindowState");
    // ReadLong accepts any finite number within 32 bits after rounding, so "2.5" passes here and
    // is stored as 2; empty text, "abc" or an out-of-range number is refused.
    if (!ReadLong(panel.txtCommandLineWaitTimeInSeconds)) {
        // Named by the caption the user reads beside the box: this one is typed, so a person meets it.
        return foundation::Translate(kWaitTimeCaption) + ": \"" + panel.txtCommandLineWaitTimeInSeconds + "\" " +
               foundation::Translate("is not a number");
    }
    return {};
}

// What the Convert panel lacks to make an item or row, in the order its boxes are read.
std::string ConvertPanelLack(const ConvertPanelValues& panel) {
    // With "save to original folder" ticked, the target type is needed to build the mask, so its
    // lack is reported before the input type's: with both unselected, the message names
    // cbFileTypeTarget.
    if (panel.cbSaveToOriginalFolder && !panel.cbFileTypeTarget) return NothingSelected("cbFileTypeTarget");
    if (!panel.cbFileTypeOriginal) return NothingSelected("cbFileTypeOriginal");
    if (!panel.cbFileTypeTarget) return NothingSelected("cbFileTypeTarget");
    return {};
}

// What the Special panel lacks to make an item or row: a process, then the launch frame or a type.
std::string SpecialPanelLack(const SpecialPanelValues& panel) {
    if (!panel.cbSpecialProcesses) return NothingSelected("cbSpecialProcesses");
    // A launch item needs only the launch frame; its file type box is never checked.
    if (*panel.cbSpecialProcesses == SpecialProcessLaunchProgram) return LaunchFrameLack(panel);
    if (!panel.cbFileTypeOriginalSpecialized) return NothingSelected("cbFileTypeOriginalSpecialized");
    return {};
}

// One letter per set switch in the fixed order D X W B L Z J: case-sensitive with regular
// expressions gives "DX". The report file name is not encoded.
std::string SwitchLetters(const foundation::SearchAndReplaceSwitches& s) {
    std::string letters;
    if (s.bCaseSensitive) letters += 'D';
    if (s.bUseRegularExpression) letters += 'X';
    if (s.bFenmWholeWordOnly) letters += 'W';
    if (s.bFenmBeginningOfLine) letters += 'B';
    if (s.bFenmEndOfLine) letters += 'L';
    if (s.bFenmMultiLine) letters += 'Z';
    if (s.bFenmGenerateReportWhenDone) letters += 'J';
    return letters;
}

}  // namespace

// ---- Panel to item -------------------------------------------------------------------------------

bool GetConversionItemOptionsFromGUI(ConvertPanelValues& panel, const foundation::MainSettings& settings,
                                     clsConversionOptions& item) {
    // The check runs before any write, so on failure only item.sErr changes and the panel keeps
    // what the user typed.
    if (std::string lack = ConvertPanelLack(panel); !lack.empty()) {
        item.sErr = std::move(lack);
        return false;
    }
    item.sActionToDo = "C";
    if (panel.cbSaveToOriginalFolder) {
        panel.cbTargetFile = MaskInFolderOf(
            panel.cbOriginalFile, GetExtensionForFileType(*panel.cbFileTypeTarget, true, ExtensionTableImage));
    }
    // The conversion method and, below, the image options come from the settings, not from the
    // panel.
    item.lConversionMethod = settings.lConversionMethod;
    item.lOriginalFileType = *panel.cbFileTypeOriginal;
    item.sOriginalFile = Trimmed(panel.cbOriginalFile);
    item.lTargetFileType = *panel.cbFileTypeTarget;
    item.sTargetFile = Trimmed(panel.cbTargetFile);
    item.bDoSubFolders = panel.cbDoSubfolders;
    item.bSaveInOriginalFolder = panel.cbSaveToOriginalFolder;
    item.sExtraParams = settings.sImageConversionOptions;
    return true;
}

bool GetSpecializedOptionsFromGUI(SpecialPanelValues& panel, const foundation::MainSettings& settings,
                                  clsConversionOptions& item) {
    if (std::string lack = SpecialPanelLack(panel); !lack.empty()) {
        item.sErr = std::move(lack);
        return false;
    }
    item.lConversionMethod = ConversionMethodSpecialProcess;
    item.lSpecialProcess = *panel.cbSpecialProcesses;
    // The action is "S" followed by the process number, for example "S60" for launching a program.
    item.sActionToDo = "S" + std::to_string(item.lSpecialProcess);
    if (item.lSpecialProcess == SpecialProcessLaunchProgram) {
        // For a launch the program and its arguments are stored untrimmed in the input and output
        // fields, and no file type is set.
        item.sOriginalFile = panel.cbCommandLine;
        item.sTargetFile = panel.cbCommandLineArguments;
        item.lCommandLineThreadPriority = *panel.cbCommandLineThreadPriority;
        item.lCommandLineWindowState = *panel.cbCommandLineWindowState;
        // SpecialPanelLack has already refused a wait that ReadLong cannot read, so it holds a
        // value here.
        item.lCommandLineWaitTime = *ReadLong(panel.txtCommandLineWaitTimeInSeconds);
        return true;
    }
    const std::int32_t type = *panel.cbFileTypeOriginalSpecialized;
    // A special item's files are of the special-process types, whatever the window last converted
    // with, so the mask takes that table's extension.
    if (panel.cbSaveToOriginalFolderSpecialized) {
        panel.cbTargetFileSpecialized = MaskInFolderOf(
            panel.cbOriginalFileSpecialized, GetExtensionForFileType(type, true, ExtensionTableSpecialProcess));
    }
    // A special item's input and output share one type.
    item.lTargetFileType = item.lOriginalFileType = type;
    item.sOriginalFile = Trimmed(panel.cbOriginalFileSpecialized);
    item.sTargetFile = Trimmed(panel.cbTargetFileSpecialized);
    item.bDoSubFolders = panel.cbDoSubfoldersSpecialized;
    item.bSaveInOriginalFolder = panel.cbSaveToOriginalFolderSpecialized;
    if (item.lSpecialProcess == SpecialProcessSearchAndReplace) {
        item.sFindString = panel.cbFindString;
        item.sReplaceString = panel.cbReplacementString;
        // Only the SearchAndReplaceSwitches part of the item is assigned from the settings; items
        // for other processes keep their own switches.
        static_cast<foundation::SearchAndReplaceSwitches&>(item) = settings;
    }
    return true;
}

// ---- Panel to row --------------------------------------------------------------------------------

PanelRow ConversionRowCells(const ConvertPanelValues& panel, const foundation::MainSettings& settings) {
    // Only the two type boxes are checked here, and the panel is read but not rewritten; a lack
    // gives empty cells with the message.
    if (!panel.cbFileTypeOriginal) return {{}, NothingSelected("cbFileTypeOriginal")};
    if (!panel.cbFileTypeTarget) return {{}, NothingSelected("cbFileTypeTarget")};
    const std::int32_t input = *panel.cbFileTypeOriginal;
    const std::int32_t output = *panel.cbFileTypeTarget;
    PanelRow row;
    JobRowCells& cells = row.cells;
    cells[TaskColumnOptions] = settings.sImageConversionOptions;
    // Letters "R" for subfolders and "G" for the original folder, then " M" with a blank when Word
    // converts: subfolders with Word gives "R M".
    if (panel.cbDoSubfolders) cells[TaskColumnLetters] += 'R';
    if (panel.cbSaveToOriginalFolder) cells[TaskColumnLetters] += 'G';
    if (settings.lConversionMethod == ConversionMethodWord) cells[TaskColumnLetters] += " M";
    cells[TaskColumnAction] = "C";
    cells[TaskColumnInput] = Trimmed(panel.cbOriginalFile);
    cells[TaskColumnInputType] = std::to_string(input);
    // The input type text is filled only for the word-processing control method; otherwise that
    // cell stays empty.
    if (settings.lConversionMethod == ConversionMethodTextControl) {
        cells[TaskColumnInputTypeText] = GetExtensionForTXFormat(input, false);
    }
    cells[TaskColumnOutput] = Trimmed(panel.cbTargetFile);
    cells[TaskColumnOutputType] = std::to_string(output);
    cells[TaskColumnOutputTypeText] = GetExtensionForFileType(output, false, ExtensionTableImage);
    return row;
}

PanelRow SpecializedRowCells(const SpecialPanelValues& panel, const foundation::MainSettings& settings) {
    // The same checks as the panel-to-item path, in the same order.
    if (std::string lack = SpecialPanelLack(panel); !lack.empty()) return {{}, std::move(lack)};
    const std::int32_t process = *panel.cbSpecialProcesses;
    PanelRow row;
    JobRowCells& cells = row.cells;
    cells[TaskColumnAction] = "S" + std::to_string(process);
    if (process == SpecialProcessLaunchProgram) {
        const std::int32_t priority = *panel.cbCommandLineThreadPriority;
        const std::int32_t state = *panel.cbCommandLineWindowState;
        // Blanks around the wait would split the launch fields when the row is read back.
        cells[TaskColumnLetters] = "T" + std::to_string(priority) + " S" + std::to_string(state) + " W" +
                                   Trimmed(panel.txtCommandLineWaitTimeInSeconds);
        cells[TaskColumnInput] = panel.cbCommandLine;
        cells[TaskColumnOutput] = panel.cbCommandLineArguments;
        // A launch row has no file types, so both type cells hold "0" and the type text cells stay
        // empty.
        cells[TaskColumnInputType] = cells[TaskColumnOutputType] = "0";
        return row;
    }
    const std::int32_t type = *panel.cbFileTypeOriginalSpecialized;
    std::string& letters = cells[TaskColumnLetters];
    if (panel.cbDoSubfoldersSpecialized) letters += 'R';
    if (panel.cbSaveToOriginalFolderSpecialized) letters += 'G';
    // Every process except launch carries the switch letters, not only search and replace;
    // subfolders with case sensitivity gives "RD", and search and replace then appends the find
    // and replacement tag.
    letters += SwitchLetters(settings);
    if (process == SpecialProcessSearchAndReplace)
        letters += FindReplaceTag(panel.cbFindString, panel.cbReplacementString);
    cells[TaskColumnInput] = Trimmed(panel.cbOriginalFileSpecialized);
    cells[TaskColumnOutput] = Trimmed(panel.cbTargetFileSpecialized);
    cells[TaskColumnInputType] = cells[TaskColumnOutputType] = std::to_string(type);
    // The type text comes from the special-process extension table, the same for input and output.
    cells[TaskColumnInputTypeText] = cells[TaskColumnOutputTypeText] = GetExtensionForSpecialProcessType(type, false);
    return row;
}

void WriteRowCells(Grid& grid, long row, const JobRowCells& cells) {
    // Writes the nine task columns of one grid row in this order; cells is indexed by the column
    // number itself.
    for (int col : {TaskColumnOptions, TaskColumnLetters, TaskColumnAction, TaskColumnInput, TaskColumnInputTypeText,
                    TaskColumnInputType, TaskColumnOutput, TaskColumnOutputTypeText, TaskColumnOutputType}) {
        grid.SetTextMatrix(row, col, cells[static_cast<std::size_t>(col)]);
    }
}

// ---- Row to panel --------------------------------------------------------------------------------

LoadedConversionRow ConversionRowToPanel(const clsConversionOptions& rowItem) {
    LoadedConversionRow loaded;
    // Image options and the Word choice go to the loaded result beside the panel, mirroring how
    // panel-to-item reads them from the settings.
    loaded.sImageConversionOptions = rowItem.sExtraParams;
    loaded.bUserMSWordToConvert = rowItem.lConversionMethod == ConversionMethodWord;
    loaded.panel.cbDoSubfolders = rowItem.bDoSubFolders;
    loaded.panel.cbSaveToOriginalFolder = rowItem.bSaveInOriginalFolder;
    loaded.panel.cbOriginalFile = rowItem.sOriginalFile;
    loaded.panel.cbFileTypeOriginal = SetTypeOrNone(rowItem.lOriginalFileType);
    loaded.panel.cbTargetFile = rowItem.sTargetFile;
    loaded.panel.cbFileTypeTarget = SetTypeOrNone(rowItem.lTargetFileType);
    return loaded;
}

LoadedSpecialRow SpecializedRowToPanel(const clsConversionOptions& rowItem, std::string_view lettersCell) {
    LoadedSpecialRow loaded;
    SpecialPanelValues& panel = loaded.panel;
    const bool launch = rowItem.lSpecialProcess == SpecialProcessLaunchProgram;
    // Process 0 means a conversion item, so the process box is left without a selection.
    if (rowItem.lSpecialProcess != SpecialProcessNone) panel.cbSpecialProcesses = rowItem.lSpecialProcess;
    panel.cbFileTypeOriginalSpecialized = SetTypeOrNone(rowItem.lOriginalFileType);
    panel.cbDoSubfoldersSpecialized = rowItem.bDoSubFolders;
    panel.cbSaveToOriginalFolderSpecialized = rowItem.bSaveInOriginalFolder;
    if (launch) {
        panel.cbCommandLine = rowItem.sOriginalFile;
        panel.cbCommandLineArguments = rowItem.sTargetFile;
        panel.cbCommandLineThreadPriority = rowItem.lCommandLineThreadPriority;
        panel.cbCommandLineWindowState = rowItem.lCommandLineWindowState;
        // The wait is written back as decimal text, so an unlimited wait shows "-1".
        panel.txtCommandLineWaitTimeInSeconds = std::to_string(rowItem.lCommandLineWaitTime);
    } else {
        panel.cbOriginalFileSpecialized = rowItem.sOriginalFile;
        panel.cbTargetFileSpecialized = rowItem.sTargetFile;
        // Switches load only for non-launch items, with the report file name cleared so a loaded
        // row does not carry one.
        foundation::SearchAndReplaceSwitches switches = rowItem;
        switches.sFenmReportFileName.clear();
        loaded.switches = switches;
    }
    const std::size_t tag = lettersCell.find("Find{{");
    // The find and replacement texts load only when "Find{{" appears in the letters cell at index
    // 9 or later; otherwise both boxes stay unset.
    loaded.bHasFindReplaceTag = tag != std::string_view::npos && tag >= 9;
    if (loaded.bHasFindReplaceTag) {
        panel.cbFindString = rowItem.sFindString;
        panel.cbReplacementString = rowItem.sReplaceString;
    }
    return loaded;
}

// ---- Rules of the panels while the user types -----------------------------------------------------

std::string WithoutDoubleQuotes(std::string_view text) {
    // Copies the text with every double quote removed.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text)
        if (c != '"') kept += c;
    return kept;
}

std::string ExtensionOfText(std::string_view text) {
    // Everything after the last dot, trimmed and in lower case: "Report. PDF " gives "pdf"; a text
    // without a dot gives "".
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return {};
    return platform::text::AsciiLower(platform::text::TrimSpaces(text.substr(dot + 1)));
}

std::optional<std::int32_t> TypeCodeOfEntry(std::string_view entryText) {
    // An entry such as "[12] Word" gives 12. It needs a leading "[" and a later "]", and the text
    // between is read by ReadLong, so "[ 7 ]" gives 7 and "[]" gives none.
    if (entryText.empty() || entryText.front() != '[') return std::nullopt;
    const std::size_t close = entryText.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return ReadLong(entryText.substr(1, close - 1));
}

std::optional<std::string> ProposeTargetFile(std::string_view input, std::string_view extension) {
    // An input without a dot gets no proposal. A mask input keeps its folder and takes the new
    // extension: "C:\in\*.doc" with "pdf" gives "C:\in\*.pdf". A mask without a folder gets none.
    if (input.find('.') == std::string_view::npos) return std::nullopt;
    if (input.find('*') != std::string_view::npos) {
        const std::size_t separator = LastSeparator(input);
        if (separator == std::string_view::npos) return std::nullopt;
        return std::string(input.substr(0, separator + 1)) + "*." + std::string(extension);
    }
    // A single file keeps its name up to and including the last dot, trimmed: " a/report.doc" with
    // "pdf" gives "a/report.pdf".
    const std::string_view upToDot = platform::text::TrimSpaces(input.substr(0, input.rfind('.') + 1));
    return std::string(upToDot) + std::string(extension);
}

std::string MaskInFolderOf(std::string_view input, std::string_view wildcardExtension) {
    const std::string_view trimmed = platform::text::TrimSpaces(input);
    const std::size_t separator = LastSeparator(trimmed);
    // An input without a folder keeps its outputs beside it: the mask alone, never the root.
    if (separator == std::string_view::npos) return std::string(wildcardExtension);
    std::string_view folder = trimmed.substr(0, separator);
    return std::string(folder) + "/" + std::string(wildcardExtension);
}

int SourceFilterIndexForType(std::optional<std::int32_t> lType) {
    // An empty type is looked up as 0, and any type not listed falls to index 1.
    switch (lType.value_or(0)) {
        case FileTypeDocx: return 2;
        case FileTypeDoc: return 3;
        case FileTypePdf: return 4;
        case FileTypeRtf: return 5;
        case FileTypeText:
        // Plain and Unicode text share the same filter entry.
        case FileTypeUnicodeText: return 6;
        case FileTypeHtml: return 7;
        default: return 1;
    }
}

// This list has no PDF entry, so RTF, text and HTML sit one index lower than in
// SourceFilterIndexForType, and the other text kinds share the text entry.
int SpecializedFilterIndexForType(std::optional<std::int32_t> lType) {
    switch (lType.value_or(0)) {
        case FileTypeDocx: return 2;
        case FileTypeDoc: return 3;
        case FileTypeRtf: return 4;
        case FileTypeText:
        case FileTypeTextOther:
        case FileTypeUnicodeText:
        case FileTypeUnicodeTextOther: return 5;
        case FileTypeHtml: return 6;
        default: return 1;
    }
}

std::string CharacterCodeGroup(int n) { return kCopyrightSign + std::to_string(n) + kCopyrightSign; }

}  // namespace jobs
