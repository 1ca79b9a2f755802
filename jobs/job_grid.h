#pragma once
// The job grid (fgToDo) and the log grid (fgLog) as models: rows of text cells with a fixed header
// row, a current cell with its selection, per-column alignment and width (twips), and the few cell
// formats the grids use. The windows show a Grid through a table-model adapter that listens as a
// GridObserver; command-line and automation runs use the same models with no window.
//
// Job grid rows (ConversionTaskRow, 11 cells): 0 image options, 1 option letters (or launch
// parameters), 2 task number, 3 action, 4 input, 5 input type code, 6 input type text, 7 output,
// 8 output type code, 9 output type text, 10 pass mark ("+", "-" or empty; the window shows a
// picture for "+" and "-" in place of the text). The last row is the placeholder ("*" in cell 2).
// Log grid rows (ConversionLogRow, 12 cells): cells 0 to 10 as above, 11 the message; the log grid
// always ends in one empty row.
//
// Row indexes outside the grid are ignored by the setters and read as "" by TextMatrix. Nothing
// here throws (std::bad_alloc aside).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/host.h"
#include "jobs/cell_numbers.h"
#include "jobs/conversion_options.h"
#include "jobs/type_catalogues.h"

namespace jobs {

// Columns of ConversionTaskRow and ConversionLogRow.
enum ConversionTaskColumns : int {
    TaskColumnOptions = 0,
    TaskColumnLetters = 1,
    TaskColumnNumber = 2,
    TaskColumnAction = 3,
    TaskColumnInput = 4,
    TaskColumnInputType = 5,
    TaskColumnInputTypeText = 6,
    TaskColumnOutput = 7,
    TaskColumnOutputType = 8,
    TaskColumnOutputTypeText = 9,
    TaskColumnPass = 10,
    LogColumnMessage = 11,
};

inline constexpr int kJobGridColumns = 11;
inline constexpr int kLogGridColumns = 12;
// A job grid never holds more rows than this while a long job file is loaded in chunks.
inline constexpr long kMaxJobGridRows = 30000;
// A job-file line holds at most this many bytes before its line end: reading cuts a longer one, so no
// row may be longer.
inline constexpr std::size_t kMaxJobLineBytes = std::size_t{1} << 20;

enum class GridKind { JobGrid, LogGrid };

struct CellFormat {
    bool bCentred = false;
    bool bBold = false;
    int lPointSize = 0;  // 0: the grid's own size
    bool operator==(const CellFormat&) const = default;
};

// Told about every change of a Grid, in the order a table-model adapter needs: Begin* before the
// rows change, End* after.
class GridObserver {
public:
    virtual ~GridObserver() = default;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void BeginInsertRows(long first, long last) = 0;
    virtual void EndInsertRows() = 0;
    virtual void BeginRemoveRows(long first, long last) = 0;
    virtual void EndRemoveRows() = 0;
    // Texts or formats of the cells in rows first..last, columns firstCol..lastCol changed.
    virtual void CellsChanged(long first, long last, int firstCol, int lastCol) = 0;
    // Row, Col, RowSel or ColSel changed.
    virtual void CurrentCellChanged() = 0;
    // Column widths or alignments changed.
    virtual void ColumnsChanged() = 0;
};

class Grid {
public:
    // A grid of the kind's columns and 2 empty rows, the columns at their default widths (hidden
    // columns 0). bIgnoreControlEvents is the program's flag that the operations below set and
    // clear; host is the window the grid lies on, whose translator words the header. Both must
    // outlive the grid.
    Grid(GridKind kind, bool& bIgnoreControlEvents, foundation::Host& host);
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    GridKind Kind() const { return kind_; }
    // "fgToDo" or "fgLog": the name the window's settings know the grid by.
    const char* Name() const;

    long Rows() const { return static_cast<long>(rows_.size()); }
    // Drops rows from the end or adds empty ones; at least the header row stays. The current cell
    // moves up when its row goes.
    void SetRows(long rows);
    int Cols() const { return cols_; }

    const std::string& TextMatrix(long row, int col) const;
    void SetTextMatrix(long row, int col, std::string text);
    // Inserts a row at index (0 < index <= Rows) whose cells are text's TAB-separated fields from
    // column 0 on; fields beyond the columns are ignored. The current row keeps its index.
    void AddItem(std::string_view text, long index);
    // Removes row index (>= 1); the current row keeps its index as far as the grid still reaches.
    void RemoveItem(long index);
    // Moves row `from` to row `to`, shifting the rows between; the cells of column keepColumn stay
    // where they were.
    void MoveRowKeepingColumn(long from, long to, int keepColumn);
    // Sets column col of rows first..last to the texts of values (first + i gets values[i]).
    void SetColumnTexts(long first, int col, const std::vector<std::string>& values);

    // The current cell and the selection's far corner. Setting Row or Col collapses the selection
    // to the current cell.
    long Row() const { return row_; }
    int Col() const { return col_; }
    long RowSel() const { return rowSel_; }
    int ColSel() const { return colSel_; }
    void SetRow(long row);
    void SetCol(int col);
    void SetRowSel(long row);
    void SetColSel(int col);

    // Formats of single cells and the alignment of a column's data cells.
    CellFormat GetCellFormat(long row, int col) const;
    // Applies format to the selected cells (rows Row..RowSel, columns Col..ColSel).
    void FormatSelectedCells(const std::function<void(CellFormat&)>& change);
    bool IsColumnCentred(int col) const;
    void SetColumnCentred(int col, bool centred);
    long ColWidth(int col) const;
    void SetColWidth(int col, long twips);

    // What the grid's content came from: 1 for a job built or loaded whole, the first loaded task
    // for a chunk of a long job file. Set by the job-file loader, back to 1 by SetUpToDoGrid.
    long FirstTask() const { return lFirstTask_; }
    void SetFirstTask(long task) { lFirstTask_ = task; }

    // Whether the interface language is Chinese, Japanese or Korean (header cells are then not bold).
    bool bCJKLanguage = false;
    // The host the grid lies on; its translator words the header cells.
    foundation::Host& HostWindow() const { return host_; }

    // The program's flag that makes the window's grid and editor handlers do nothing.
    bool& IgnoreControlEvents() const { return bIgnoreControlEvents_; }

    // Not owned; nullptr removes it.
    void SetObserver(GridObserver* observer) { observer_ = observer; }

    // While one lives, the grid's changes reach the observer as one reset at its end.
    class ResetScope {
    public:
        explicit ResetScope(Grid& grid);
        ~ResetScope();
        ResetScope(const ResetScope&) = delete;
        ResetScope& operator=(const ResetScope&) = delete;

    private:
        Grid& grid_;
    };

    // A grid of the same kind, columns, language and history, holding only an empty header row:
    // a place to build content that then replaces this grid's rows at once.
    std::unique_ptr<Grid> MakeStaging() const;
    // Takes source's rows, formats, current cell and FirstTask in one reset.
    void TakeContentFrom(Grid& source);

    // Whether SetUpToDoGrid has run on this grid before (the placeholder gets its formats the
    // first time otherwise than later).
    bool bSetUpBefore = false;

private:
    struct GridRow {
        std::vector<std::string> cells;
        std::vector<CellFormat> formats;  // empty: every cell unformatted
    };
    GridRow EmptyRow() const;
    bool ValidRow(long row) const { return row >= 0 && row < Rows(); }
    void ClampCurrent();
    void NotifyCells(long first, long last, int firstCol, int lastCol);
    void NotifyCurrent();

    GridKind kind_;
    int cols_;
    bool& bIgnoreControlEvents_;
    foundation::Host& host_;
    std::vector<GridRow> rows_;
    std::vector<bool> centred_;
    std::vector<long> widths_;
    long row_ = 1;
    int col_ = 0;
    long rowSel_ = 1;
    int colSel_ = 0;
    long lFirstTask_ = 1;
    GridObserver* observer_ = nullptr;
    int resetDepth_ = 0;
};

// ---- Column widths --------------------------------------------------------------------------------

// A column whose width is kept in the settings: its key ("fgToDo.ColWidth(2)") and default twips.
struct StoredColumnWidth {
    int col;
    std::string key;
    long lDefault;
};
// The stored columns of a kind of grid, in column order.
std::vector<StoredColumnWidth> StoredColumnWidths(GridKind kind);

// Sets the hidden columns to 0 and every stored column to read(key, default).
void ApplyStoredColumnWidths(Grid& grid, const std::function<long(const std::string& key, long lDefault)>& read);
// Hands every stored column's current width to write(key, twips).
void SaveStoredColumnWidths(const Grid& grid, const std::function<void(const std::string& key, long twips)>& write);

// Sizes the stretching columns for a grid gridWidth twips wide: the job grid's input and output
// columns get half of the rest minus 195 each, the log grid's message column the rest minus 390;
// the rest is gridWidth less the visible fixed-width columns. Rounded to whole twips, halves to even.
void LayOutStretchingColumns(Grid& grid, long gridWidth);

// ---- Rows and items ---------------------------------------------------------------------------------

// True when cell 2 of row 1 holds something (a task number or the placeholder's "*").
bool IsJobGridSetUp(const Grid& grid);
// True when row is an item row of the job grid (neither the header nor the placeholder).
bool IsTaskRow(const Grid& grid, long row);
// True when a job-file line reads as the placeholder: its third character is "*".
bool ReadsAsPlaceholderLine(std::string_view line);
// True when an action text names the reload of a long job's next chunk (special process 1).
bool IsReloadAction(std::string_view sActionToDo);

// TaskOptionLetters of an item: R G M X D W B L Z J for the options that are on, in that order.
std::string BuildOptionLetters(const clsConversionOptions& item);
// "T<priority> S<window state> W<wait seconds>".
std::string LaunchParameterText(std::int32_t lPriority, std::int32_t lWindowState, std::int32_t lWaitTime);
// Ten blanks, "Find{{", find, "}}", "Replace{{", replace, "}}".
std::string FindReplaceTag(std::string_view find, std::string_view replace);

// Fills item from task row `row` and makes that row current. Row 0, the placeholder and rows
// outside the grid are refused: item and grid stay as they were, false. Otherwise the item starts
// afresh in every field a row carries (so nothing of an earlier row lingers) and takes the row's
// cells; a cell that does not convert leaves its field at the creation value; true.
bool GetConversionOptionsFromGridRow(clsConversionOptions& item, long row, Grid& grid);

enum class AddItemResult {
    Added,
    // A text of the item holds a TAB, CR or LF, which would shift cells or split the row.
    RefusedCellText,
    // The row would begin like the placeholder line ("*" as its third character) and vanish when
    // its job file is read back.
    RefusedPlaceholderLike,
    // The row would be longer than a job-file line may be, and would not read back whole.
    RefusedRowTooLong,
};
// Appends item as a task row above the placeholder (setting the grid up first when it is not) and
// makes it current: a conversion row when sActionToDo contains "C", else a special-process row.
// A refused item leaves the grid unchanged.
AddItemResult AddItemToGrid(const clsConversionOptions& item, Grid& grid);
// The two writers AddItemToGrid dispatches to.
AddItemResult AddConversionItemToGrid(const clsConversionOptions& item, Grid& grid);
AddItemResult AddSpecializedItemToGrid(const clsConversionOptions& item, Grid& grid);

// Empties the job grid to its header row and the placeholder row, both formatted; FirstTask 1.
void SetUpToDoGrid(Grid& grid);
// Empties the log grid to its header row and one empty row.
void SetUpLogGrid(Grid& grid);
// Selects every column of the current row (clears bIgnoreControlEvents, also when the caller had
// set it).
void SelectWholeRow(Grid& grid);

}  // namespace jobs
