#pragma once
// The item editor's two panels as plain values, and what passes between them, a conversion item
// and a job row: building an item from a panel, writing a panel into the current row ("&Update"),
// loading a row back into a panel, and the small text rules the panels apply while the user types
// (extension of a path, the code of a list entry, the output proposal, the pickers' filter indexes,
// the character codes of the search texts).
//
// The window reads its widgets into these values and shows them again; nothing here knows a
// widget. A panel with no type (or process, priority or window state) selected, or a launch panel
// whose wait is not a number, makes no item or row: the builders say so in a text naming the control
// (the typed wait by its caption, kWaitTimeCaption) and what it lacks, which the window's update and
// add commands report. Nothing here throws (std::bad_alloc aside).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/main_settings.h"
#include "jobs/conversion_options.h"
#include "jobs/job_grid.h"

namespace jobs {

// The caption beside the launch frame's wait box (txtCommandLineWaitTimeInSeconds).
inline constexpr char kWaitTimeCaption[] = "Time to wait for completion before doing next task";

// The Convert panel (rbActionToDo 0). Type codes are the item data of the selected entries; none
// while the list has no selection.
struct ConvertPanelValues {
    std::string cbOriginalFile;
    std::optional<std::int32_t> cbFileTypeOriginal;
    std::string cbTargetFile;
    std::optional<std::int32_t> cbFileTypeTarget;
    bool cbDoSubfolders = false;
    bool cbSaveToOriginalFolder = false;
};

// The Special panel (rbActionToDo 1), its launch frame included.
struct SpecialPanelValues {
    std::optional<std::int32_t> cbSpecialProcesses;
    std::optional<std::int32_t> cbFileTypeOriginalSpecialized;
    std::string cbOriginalFileSpecialized;
    std::string cbTargetFileSpecialized;
    bool cbDoSubfoldersSpecialized = false;
    bool cbSaveToOriginalFolderSpecialized = false;
    std::string cbFindString;
    std::string cbReplacementString;
    std::string cbCommandLine;
    std::string cbCommandLineArguments;
    std::optional<std::int32_t> cbCommandLineThreadPriority;
    std::optional<std::int32_t> cbCommandLineWindowState;
    std::string txtCommandLineWaitTimeInSeconds;
};

// ---- Panel to item -------------------------------------------------------------------------------

// Fills item (a new one) from the Convert panel and the window's settings (lConversionMethod,
// sImageConversionOptions). With "Save to Input folder" ticked the output becomes the input's folder
// and the output type's mask, written back into panel.cbTargetFile as well. False when the panel
// makes no item: item.sErr then says which control lacks what, and panel and the rest of item stay.
[[nodiscard]] bool GetConversionItemOptionsFromGUI(ConvertPanelValues& panel, const foundation::MainSettings& settings,
                                                   clsConversionOptions& item);

// Fills item (a new one) from the Special panel and the window's search switches. With "Save to
// Input folder" ticked the output becomes the input's folder and the type's mask, written back into
// panel.cbTargetFileSpecialized. A launch item takes only the launch frame. False, with item.sErr,
// as above.
[[nodiscard]] bool GetSpecializedOptionsFromGUI(SpecialPanelValues& panel, const foundation::MainSettings& settings,
                                                clsConversionOptions& item);

// ---- Panel to row --------------------------------------------------------------------------------

// Cells 0 to 10 of a job row; the writers below leave cells 2 (task number) and 10 (pass mark) alone.
using JobRowCells = std::array<std::string, kJobGridColumns>;

// A row built from a panel, or why the panel makes none.
struct PanelRow {
    JobRowCells cells;
    std::string sErr;  // which control lacks what; empty when cells hold the row
};

// The row the Convert panel stands for: image options, R G and " M" (Word), "C", the texts and type
// codes, the input type text (word-processing control only) and the output type text.
PanelRow ConversionRowCells(const ConvertPanelValues& panel, const foundation::MainSettings& settings);

// The row the Special panel stands for: a launch row's "T.. S.. W.." with the wait as typed, else
// R G and the search switches' letters, a search-and-replace row's tag after them.
PanelRow SpecializedRowCells(const SpecialPanelValues& panel, const foundation::MainSettings& settings);

// Writes cells 0, 1, 3, 4, 6, 5, 7, 9 and 8 of row (the order the grid is told of them).
void WriteRowCells(Grid& grid, long row, const JobRowCells& cells);

// ---- Row to panel --------------------------------------------------------------------------------

// What a row says about the window's settings and panel: the panel values, and for a conversion
// row the image options and the method (M: Word), for a special row but a launch row the search
// switches. rowItem is the row read by GetConversionOptionsFromGridRow; a type or process cell that
// did not read as a number gives no selection, so the panel's list keeps its own.
struct LoadedConversionRow {
    ConvertPanelValues panel;
    std::string sImageConversionOptions;
    bool bUserMSWordToConvert = false;
};
struct LoadedSpecialRow {
    SpecialPanelValues panel;
    std::optional<foundation::SearchAndReplaceSwitches> switches;  // none for a launch row
    bool bHasFindReplaceTag = false;                               // the find and replace texts count
};

LoadedConversionRow ConversionRowToPanel(const clsConversionOptions& rowItem);
// lettersCell: cell 1 of the row, where a search-and-replace tag lies beyond the letters.
LoadedSpecialRow SpecializedRowToPanel(const clsConversionOptions& rowItem, std::string_view lettersCell);

// ---- Rules of the panels while the user types -----------------------------------------------------

// Every double quote removed.
std::string WithoutDoubleQuotes(std::string_view text);
// The text after the last ".", trimmed of blanks and in lower case; "" without a ".".
std::string ExtensionOfText(std::string_view text);
// The number between a list entry's leading "[" and its first "]"; none when the entry has none.
std::optional<std::int32_t> TypeCodeOfEntry(std::string_view entryText);

// The output the Convert panel proposes for input and the output type's lower-case extension, or
// none when the output stays: only an input with a "." gets one; a mask with a folder gives the
// folder and "*.<extension>", a mask without a folder none, a single file its own path up to its
// last "." and the extension. "\" counts as a folder separator, as in every path the user types.
std::optional<std::string> ProposeTargetFile(std::string_view input, std::string_view extension);

// The input's folder with the mask "*.<extension>" (mask "*." when the type has no extension),
// what "Save to Input folder" makes of the output.
std::string MaskInFolderOf(std::string_view input, std::string_view wildcardExtension);

// The filter shown first by the Convert panel's input picker for the selected input type code.
int SourceFilterIndexForType(std::optional<std::int32_t> lType);
// The filter shown first by the Special panel's file pickers for the selected file type code.
int SpecializedFilterIndexForType(std::optional<std::int32_t> lType);

// What a character picker appends for code n: the copyright sign, n in decimal, the sign again
// (one character each, as a job file's text holds it).
std::string CharacterCodeGroup(int n);

}  // namespace jobs
