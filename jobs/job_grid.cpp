/*
 * Keeps the job list and the run log as in-memory tables (Grid) that report changes to an
 * observer, and turns conversion options into the tab-separated text of a job row and back. Row 0
 * holds the headers. In the job grid the last row is a placeholder marked "*" in the number
 * column, task rows lie between the two, and new tasks go in just above the placeholder. Each
 * change notifies the observer unless a ResetScope is open; the observer then gets one reset
 * instead. A bulk load builds a grid with MakeStaging, fills it and moves it in with
 * TakeContentFrom. Option letters, launch parameters and a find/replace tag share one cell and are
 * read back by character position.
 */
#include "jobs/job_grid.h"

#include "foundation/main_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace jobs {

namespace {

// Width of a stretching column until the window first lays the grid out.
constexpr long kUnlaidColumnWidth = 1500;
// A tag reads Find{{text}}Replace{{text}}. The middle marker includes the closing braces of the
// find text, so the find text ends at the first }}Replace{{ after Find{{.
constexpr std::string_view kFindOpen = "Find{{";
constexpr std::string_view kReplaceOpen = "}}Replace{{";
constexpr std::string_view kTagClose = "}}";
// Option letters are read only among a cell's first characters, so that the letters of a find or
// replacement text further on never count.
constexpr long kLastLetterPosition = 9;

// TextMatrix returns this by reference for any cell outside the grid, so callers always get a
// valid string.
const std::string kEmpty;

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// 1-based position of the character that starts at byte index (cells are UTF-8).
long CharacterPosition(std::string_view text, std::size_t index) {
    // Counts lead bytes (those not of the form 10xxxxxx) up to and including index. For "aé b",
    // the 'b' at byte 4 is character 4, because the second byte of é is skipped.
    long position = 0;
    for (std::size_t i = 0; i <= index && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++position;
    }
    return position;
}

// Only the first occurrence of the letter is tested. With "RG" followed by a find tag, 'G' is at
// position 2 and reads as on. A letter met first inside the tag lies beyond position 9 and reads
// as off.
bool LetterOn(std::string_view cell, char letter) {
    const std::size_t at = cell.find(letter);
    return at != std::string_view::npos && CharacterPosition(cell, at) <= kLastLetterPosition;
}

std::string Without(std::string_view text, std::string_view drop) {
    std::string kept;
    for (char c : text) {
        if (drop.find(c) == std::string_view::npos) kept += c;
    }
    return kept;
}

// Puts a TAB between cells but none after the last, which is the layout AddItem splits again.
std::string JoinCells(std::initializer_list<std::string_view> cells) {
    std::string text;
    bool first = true;
    for (std::string_view cell : cells) {
        if (!first) text += '\t';
        text.append(cell);
        first = false;
    }
    return text;
}

// Everything a job row carries is taken afresh; what the command line or the run put into the item
// (log files, report name, the result) stays.
void StartFromCreationValues(clsConversionOptions& item) {
    // A default-built item supplies every field a row holds. The listed fields are moved over and
    // the old item is replaced whole, so nothing from an earlier row carries into the next.
    clsConversionOptions fresh;
    fresh.sCurrentBatchJobFile = std::move(item.sCurrentBatchJobFile);
    fresh.bVerbose = item.bVerbose;
    fresh.bOpenButDoNotRun = item.bOpenButDoNotRun;
    fresh.bPostErrorLevel = item.bPostErrorLevel;
    fresh.sFenmReportFileName = std::move(item.sFenmReportFileName);
    fresh.sIniFileOverride = std::move(item.sIniFileOverride);
    fresh.sLogFile = std::move(item.sLogFile);
    fresh.sLogAsConversionJobFile = std::move(item.sLogAsConversionJobFile);
    fresh.sCLBatchJobFile = std::move(item.sCLBatchJobFile);
    fresh.sErr = std::move(item.sErr);
    fresh.lErr = item.lErr;
    item = std::move(fresh);
}

void ReadLaunchParameters(std::string_view cell, clsConversionOptions& item) {
    // For "T5 S1 W0" the letters are dropped, leaving "5 1 0". The three numbers fill priority,
    // window state and wait time in that order.
    const std::string numbers = Without(cell, "TSW");
    std::int32_t* targets[] = {&item.lCommandLineThreadPriority, &item.lCommandLineWindowState,
                               &item.lCommandLineWaitTime};
    std::size_t start = 0;
    for (std::int32_t* target : targets) {
        // Fewer than three numbers end the loop once start passes the end of the text, so "5"
        // alone sets only the priority.
        if (start > numbers.size()) break;
        const std::size_t blank = numbers.find(' ', start);
        const std::size_t end = blank == std::string::npos ? numbers.size() : blank;
        // A piece that ReadLong does not accept leaves its field as it was.
        if (auto value = ReadLong(std::string_view(numbers).substr(start, end - start))) *target = *value;
        start = end + 1;
    }
}

void ReadFindReplaceTag(std::string_view cell, clsConversionOptions& item) {
    const std::size_t find = cell.find(kFindOpen);
    // A Find{{ within the first nine characters is ignored. FindReplaceTag puts ten spaces in
    // front of the tag, so a tag it wrote always starts past that point.
    if (find == std::string_view::npos || CharacterPosition(cell, find) <= kLastLetterPosition) return;
    const std::string_view rest = cell.substr(find + kFindOpen.size());
    const std::size_t replace = rest.find(kReplaceOpen);
    // Without the middle marker nothing is set. Without the closing }} the find text is still
    // taken, but the replacement stays as it was.
    if (replace == std::string_view::npos) return;
    item.sFindString = std::string(rest.substr(0, replace));
    const std::string_view after = rest.substr(replace + kReplaceOpen.size());
    const std::size_t close = after.find(kTagClose);
    if (close != std::string_view::npos) item.sReplaceString = std::string(after.substr(0, close));
}

AddItemResult CheckItemText(const clsConversionOptions& item, std::string_view optionsCell,
                            std::string_view lettersCell) {
    if (!ItemFitsInJobRow(item)) return AddItemResult::RefusedCellText;
    // The options and letters are joined as they would open a saved row, followed by a task
    // number. If the third character of that text is '*', the line would read as the placeholder,
    // whose saved line starts "\t\t*". For example, options "ab*" is refused.
    if (ReadsAsPlaceholderLine(JoinCells({optionsCell, lettersCell, "1"})))
        return AddItemResult::RefusedPlaceholderLike;
    return AddItemResult::Added;
}

// Inserts a task row above the placeholder, numbered by its position, and makes it current.
AddItemResult InsertTaskRow(Grid& grid, std::string_view options, std::string_view letters, std::string_view action,
                            const clsConversionOptions& item, std::string_view inputText, std::string_view outputText) {
    // Builds the ten cells in column order, with the given text as the task number in the third
    // cell.
    const auto row = [&](std::string_view number) {
        return JoinCells({options, letters, number, action, item.sOriginalFile, std::to_string(item.lOriginalFileType),
                          inputText, item.sTargetFile, std::to_string(item.lTargetFileType), outputText});
    };
    // Saved, the row is its eleven cells each followed by a TAB (the pass cell empty): two TABs more
    // than the joined text. Its task number changes as rows are added, moved or loaded from a later
    // task: room is left for the longest one.
    constexpr std::size_t kLongestTaskNumber = 20;
    // A joined text of 400 bytes is checked as 422 against kMaxJobLineBytes: two more TABs, plus
    // room for the longest task number.
    if (row("").size() + 2 + kLongestTaskNumber > kMaxJobLineBytes) return AddItemResult::RefusedRowTooLong;
    // A grid without its placeholder is set up first, so there is a last row to insert above.
    if (!IsJobGridSetUp(grid)) SetUpToDoGrid(grid);
    // Rows()-1 is the placeholder's index, and the new row takes it. With only header and
    // placeholder (2 rows), the task is numbered 1 and inserted at 1, and the placeholder moves to
    // row 2.
    const std::string text = row(std::to_string(grid.Rows() - 1));
    // The shared flag is held true around the insert and selection, and set false afterwards
    // whatever it was before.
    grid.IgnoreControlEvents() = true;
    grid.AddItem(text, grid.Rows() - 1);
    // After the insert, Rows()-2 is the new task row.
    grid.SetRow(grid.Rows() - 2);
    SelectWholeRow(grid);
    grid.IgnoreControlEvents() = false;
    return AddItemResult::Added;
}

}  // namespace

// ---- Grid -------------------------------------------------------------------------------------------

Grid::Grid(GridKind kind, bool& bIgnoreControlEvents, foundation::Host& host)
    : kind_(kind),
      cols_(kind == GridKind::JobGrid ? kJobGridColumns : kLogGridColumns),
      bIgnoreControlEvents_(bIgnoreControlEvents),
      host_(host),
      centred_(static_cast<std::size_t>(cols_), false),
      widths_(static_cast<std::size_t>(cols_), 0) {
    // Row 0 is the header and row 1 the first row below it. SetRows never goes below one row.
    rows_.push_back(EmptyRow());
    rows_.push_back(EmptyRow());
    if (kind == GridKind::JobGrid) {
        // Stretching columns get a provisional width until LayOutStretchingColumns is given the
        // real grid width.
        widths_[TaskColumnInput] = widths_[TaskColumnOutput] = kUnlaidColumnWidth;
    } else {
        widths_[LogColumnMessage] = kUnlaidColumnWidth;
    }
    // Stored columns start at their settings defaults, until ApplyStoredColumnWidths reads saved
    // values.
    for (const StoredColumnWidth& stored : StoredColumnWidths(kind)) widths_[stored.col] = stored.lDefault;
}

const char* Grid::Name() const { return kind_ == GridKind::JobGrid ? "fgToDo" : "fgLog"; }

// Cells are sized to the column count. Formats stay empty until a cell of the row is formatted,
// and GetCellFormat reads an empty list as all default.
Grid::GridRow Grid::EmptyRow() const { return GridRow{std::vector<std::string>(static_cast<std::size_t>(cols_)), {}}; }

void Grid::SetRows(long rows) {
    // The header row always remains.
    rows = std::max(1L, rows);
    const long old = Rows();
    if (rows == old) return;
    if (rows < old) {
        // While a ResetScope is open the observer hears no row notices, because it gets one reset
        // at the end.
        if (observer_ && resetDepth_ == 0) observer_->BeginRemoveRows(rows, old - 1);
        rows_.resize(static_cast<std::size_t>(rows));
        // Shrinking can leave the current row or selection end past the last row, so both are
        // pulled back to it.
        ClampCurrent();
        if (observer_ && resetDepth_ == 0) observer_->EndRemoveRows();
    } else {
        if (observer_ && resetDepth_ == 0) observer_->BeginInsertRows(old, rows - 1);
        while (Rows() < rows) rows_.push_back(EmptyRow());
        if (observer_ && resetDepth_ == 0) observer_->EndInsertRows();
    }
    NotifyCurrent();
}

const std::string& Grid::TextMatrix(long row, int col) const {
    if (!ValidRow(row) || col < 0 || col >= cols_) return kEmpty;
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)];
}

void Grid::SetTextMatrix(long row, int col, std::string text) {
    if (!ValidRow(row) || col < 0 || col >= cols_) return;
    rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)] = std::move(text);
    NotifyCells(row, row, col, col);
}

void Grid::AddItem(std::string_view text, long index) {
    // index may equal Rows() to append a row. Index 0 is refused, so the header stays first.
    if (index < 1 || index > Rows()) return;
    GridRow row = EmptyRow();
    std::size_t start = 0;
    // Splits on TAB, each piece filling the next column. Pieces past the last column are dropped
    // and missing ones leave cells empty, so "a\t\tb" gives a, an empty cell, then b.
    for (std::size_t col = 0; col < row.cells.size() && start <= text.size(); ++col) {
        const std::size_t tab = text.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? text.size() : tab;
        row.cells[col] = std::string(text.substr(start, end - start));
        start = end + 1;
    }
    // The current row number is not adjusted here; callers such as InsertTaskRow set it
    // afterwards.
    if (observer_ && resetDepth_ == 0) observer_->BeginInsertRows(index, index);
    rows_.insert(rows_.begin() + index, std::move(row));
    if (observer_ && resetDepth_ == 0) observer_->EndInsertRows();
}

void Grid::RemoveItem(long index) {
    // Any row from 1 to the last can go, but never the header.
    if (index < 1 || index >= Rows()) return;
    if (observer_ && resetDepth_ == 0) observer_->BeginRemoveRows(index, index);
    rows_.erase(rows_.begin() + index);
    ClampCurrent();
    if (observer_ && resetDepth_ == 0) observer_->EndRemoveRows();
    NotifyCurrent();
}

void Grid::MoveRowKeepingColumn(long from, long to, int keepColumn) {
    // Row 0 never moves, and a move onto itself does nothing.
    if (from < 1 || to < 1 || !ValidRow(from) || !ValidRow(to) || from == to) return;
    const long low = std::min(from, to);
    const long high = std::max(from, to);
    const auto first = rows_.begin() + low;
    const auto last = rows_.begin() + high + 1;
    std::vector<std::string> kept;
    // The kept column's values are taken out by position before the rows move.
    if (keepColumn >= 0 && keepColumn < cols_) {
        for (auto it = first; it != last; ++it) kept.push_back(std::move(it->cells[keepColumn]));
    }
    // Moving down rotates the span left by one, and moving up rotates it right. The kept values
    // then go back in their old places. Rows A,B,C at 1-3, numbered 1,2,3, moved from 1 to 3
    // become B,C,A, still numbered 1,2,3.
    if (from < to) {
        std::rotate(first, first + 1, last);
    } else {
        std::rotate(first, last - 1, last);
    }
    if (!kept.empty()) {
        auto value = kept.begin();
        for (auto it = first; it != last; ++it) it->cells[keepColumn] = std::move(*value++);
    }
    // The current cell and selection keep their numbers.
    NotifyCells(low, high, 0, cols_ - 1);
}

void Grid::SetColumnTexts(long first, int col, const std::vector<std::string>& values) {
    if (values.empty() || col < 0 || col >= cols_ || first < 0) return;
    long row = first;
    for (const std::string& value : values) {
        // Writing stops at the grid's last row, and the remaining values are dropped. Only the
        // rows written are notified.
        if (!ValidRow(row)) break;
        rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(col)] = value;
        ++row;
    }
    if (row > first) NotifyCells(first, row - 1, col, col);
}

void Grid::SetRow(long row) {
    if (!ValidRow(row)) return;
    // Setting the row collapses the selection to a single cell. SetRow and SetCol must therefore
    // come before SetRowSel and SetColSel, or the extension is lost.
    row_ = rowSel_ = row;
    colSel_ = col_;
    NotifyCurrent();
}

void Grid::SetCol(int col) {
    if (col < 0 || col >= cols_) return;
    col_ = colSel_ = col;
    rowSel_ = row_;
    NotifyCurrent();
}

void Grid::SetRowSel(long row) {
    if (!ValidRow(row)) return;
    rowSel_ = row;
    NotifyCurrent();
}

void Grid::SetColSel(int col) {
    if (col < 0 || col >= cols_) return;
    colSel_ = col;
    NotifyCurrent();
}

CellFormat Grid::GetCellFormat(long row, int col) const {
    if (!ValidRow(row) || col < 0 || col >= cols_) return {};
    const GridRow& r = rows_[static_cast<std::size_t>(row)];
    return r.formats.empty() ? CellFormat{} : r.formats[static_cast<std::size_t>(col)];
}

void Grid::FormatSelectedCells(const std::function<void(CellFormat&)>& change) {
    // The rectangle runs from the current cell to the selection end, in either direction.
    const long firstRow = std::min(row_, rowSel_);
    const long lastRow = std::max(row_, rowSel_);
    const int firstCol = std::min(col_, colSel_);
    const int lastCol = std::max(col_, colSel_);
    for (long row = firstRow; row <= lastRow && ValidRow(row); ++row) {
        GridRow& r = rows_[static_cast<std::size_t>(row)];
        // A row's format list is allocated on first use, with one entry per column.
        if (r.formats.empty()) r.formats.resize(static_cast<std::size_t>(cols_));
        for (int col = firstCol; col <= lastCol; ++col) change(r.formats[static_cast<std::size_t>(col)]);
    }
    NotifyCells(firstRow, lastRow, firstCol, lastCol);
}

bool Grid::IsColumnCentred(int col) const { return col >= 0 && col < cols_ && centred_[static_cast<std::size_t>(col)]; }

void Grid::SetColumnCentred(int col, bool centred) {
    if (col < 0 || col >= cols_) return;
    centred_[static_cast<std::size_t>(col)] = centred;
    if (observer_ && resetDepth_ == 0) observer_->ColumnsChanged();
}

long Grid::ColWidth(int col) const { return col >= 0 && col < cols_ ? widths_[static_cast<std::size_t>(col)] : 0; }

void Grid::SetColWidth(int col, long twips) {
    if (col < 0 || col >= cols_) return;
    widths_[static_cast<std::size_t>(col)] = std::max(0L, twips);
    if (observer_ && resetDepth_ == 0) observer_->ColumnsChanged();
}

// The staging grid shares the ignore flag and host and copies layout and widths, because
// TakeContentFrom does not take widths.
std::unique_ptr<Grid> Grid::MakeStaging() const {
    auto staging = std::make_unique<Grid>(kind_, bIgnoreControlEvents_, host_);
    staging->bCJKLanguage = bCJKLanguage;
    staging->bSetUpBefore = bSetUpBefore;
    staging->centred_ = centred_;
    staging->widths_ = widths_;
    // The constructor's two rows are replaced by a copy of this grid's header row.
    staging->rows_.assign(1, rows_.front());
    staging->ClampCurrent();
    return staging;
}

void Grid::TakeContentFrom(Grid& source) {
    // The observer sees one BeginReset/EndReset pair for the whole swap instead of notices per
    // row.
    ResetScope reset(*this);
    rows_ = std::move(source.rows_);
    // The source is left with a single empty row, not with its header.
    source.rows_.assign(1, EmptyRow());
    centred_ = source.centred_;
    row_ = source.row_;
    col_ = source.col_;
    rowSel_ = source.rowSel_;
    colSel_ = source.colSel_;
    lFirstTask_ = source.lFirstTask_;
    bSetUpBefore = source.bSetUpBefore;
    source.ClampCurrent();
}

Grid::ResetScope::ResetScope(Grid& grid) : grid_(grid) {
    // Only the outermost scope tells the observer. Nested scopes just count, and every other
    // notice is held back while the count is above zero.
    if (grid_.resetDepth_++ == 0 && grid_.observer_) grid_.observer_->BeginReset();
}

Grid::ResetScope::~ResetScope() {
    if (--grid_.resetDepth_ == 0 && grid_.observer_) grid_.observer_->EndReset();
}

// Only rows are clamped, because the column count never changes.
void Grid::ClampCurrent() {
    const long last = Rows() - 1;
    row_ = std::min(row_, last);
    rowSel_ = std::min(rowSel_, last);
}

void Grid::NotifyCells(long first, long last, int firstCol, int lastCol) {
    if (observer_ && resetDepth_ == 0) observer_->CellsChanged(first, last, firstCol, lastCol);
}

void Grid::NotifyCurrent() {
    if (observer_ && resetDepth_ == 0) observer_->CurrentCellChanged();
}

// ---- Column widths ----------------------------------------------------------------------------------

namespace {
// The settings store keeps the one table of which columns are hidden and which widths are stored.
const foundation::StoredGridLayout& GridLayoutOf(GridKind kind) {
    return foundation::StoredGridColumns(kind == GridKind::JobGrid ? foundation::SettingsGrid::fgToDo
                                                                   : foundation::SettingsGrid::fgLog);
}
}  // namespace

std::vector<StoredColumnWidth> StoredColumnWidths(GridKind kind) {
    const foundation::StoredGridLayout& layout = GridLayoutOf(kind);
    std::vector<StoredColumnWidth> widths;
    for (const foundation::StoredGridColumn& stored : layout.stored) {
        // Each stored column is paired with its settings key and default width.
        widths.push_back({stored.column, foundation::ColumnWidthKey(layout.grid, stored.column), stored.defaultWidth});
    }
    return widths;
}

void ApplyStoredColumnWidths(Grid& grid, const std::function<long(const std::string& key, long lDefault)>& read) {
    // Hidden columns are set to zero before the stored widths are read.
    for (int col : GridLayoutOf(grid.Kind()).hidden) grid.SetColWidth(col, 0);
    for (const StoredColumnWidth& stored : StoredColumnWidths(grid.Kind())) {
        // read gets the key and the default, and SetColWidth clamps its answer at zero.
        grid.SetColWidth(stored.col, read(stored.key, stored.lDefault));
    }
}

void SaveStoredColumnWidths(const Grid& grid, const std::function<void(const std::string& key, long twips)>& write) {
    for (const StoredColumnWidth& stored : StoredColumnWidths(grid.Kind()))
        write(stored.key, grid.ColWidth(stored.col));
}

void LayOutStretchingColumns(Grid& grid, long gridWidth) {
    long rest = gridWidth;
    // Whatever the stored columns leave of the grid width goes to the stretching columns.
    for (const StoredColumnWidth& stored : StoredColumnWidths(grid.Kind())) rest -= grid.ColWidth(stored.col);
    if (grid.Kind() == GridKind::JobGrid) {
        // Each file column gets half of the rest less 195, rounded. A 12000-wide grid with 4000 in
        // stored columns leaves 8000, so each gets 3805. A negative result becomes 0 in
        // SetColWidth.
        const long half = static_cast<long>(std::nearbyint(static_cast<double>(rest) / 2.0 - 195.0));
        grid.SetColWidth(TaskColumnInput, half);
        grid.SetColWidth(TaskColumnOutput, half);
    } else {
        // The log's message column takes the whole rest less 390.
        grid.SetColWidth(LogColumnMessage, rest - 390);
    }
}

// ---- Rows and items ---------------------------------------------------------------------------------

bool IsJobGridSetUp(const Grid& grid) { return grid.Rows() >= 2 && !grid.TextMatrix(1, TaskColumnNumber).empty(); }

// Excludes header row 0 and the last row, so a grid of 2 rows has no task rows.
bool IsTaskRow(const Grid& grid, long row) { return row >= 1 && row < grid.Rows() - 1; }

// Counts UTF-8 characters as CharacterPosition does and looks only at the third. A placeholder
// line has two empty cells before "*", so its third character is '*'.
bool ReadsAsPlaceholderLine(std::string_view line) {
    long position = 0;
    for (char c : line) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        if (++position == 3) return c == '*';
    }
    return false;
}

bool IsReloadAction(std::string_view sActionToDo) {
    // An action containing C is a conversion and never a reload. For "S" plus digits, the digits
    // are compared with SpecialProcessReloadJobFile.
    if (Contains(sActionToDo, 'C') || !Contains(sActionToDo, 'S')) return false;
    const auto process = ReadLong(Without(sActionToDo, "S"));
    return process && *process == SpecialProcessReloadJobFile;
}

std::string BuildOptionLetters(const clsConversionOptions& item) {
    std::string letters;
    // Letters are written in this fixed order. Reading tests each letter on its own by first
    // occurrence, so their order does not matter there.
    if (item.bDoSubFolders) letters += 'R';
    if (item.bSaveInOriginalFolder) letters += 'G';
    if (item.lConversionMethod == ConversionMethodWord) letters += 'M';
    if (item.bUseRegularExpression) letters += 'X';
    if (item.bCaseSensitive) letters += 'D';
    if (item.bFenmWholeWordOnly) letters += 'W';
    if (item.bFenmBeginningOfLine) letters += 'B';
    if (item.bFenmEndOfLine) letters += 'L';
    if (item.bFenmMultiLine) letters += 'Z';
    if (item.bFenmGenerateReportWhenDone) letters += 'J';
    return letters;
}

std::string LaunchParameterText(std::int32_t lPriority, std::int32_t lWindowState, std::int32_t lWaitTime) {
    // Gives, for example, "T5 S1 W0", which ReadLaunchParameters reads back.
    return "T" + std::to_string(lPriority) + " S" + std::to_string(lWindowState) + " W" + std::to_string(lWaitTime);
}

std::string FindReplaceTag(std::string_view find, std::string_view replace) {
    // The ten leading spaces keep the tag beyond kLastLetterPosition whatever letters come before
    // it. After "RX", the F of Find is character 13.
    std::string tag(10, ' ');
    tag.append(kFindOpen).append(find).append(kTagClose);
    // "}}" followed by "Replace{{" forms kReplaceOpen, which is what the reader looks for.
    tag.append("Replace{{").append(replace).append(kTagClose);
    return tag;
}

bool GetConversionOptionsFromGridRow(clsConversionOptions& item, long row, Grid& grid) {
    // Only task rows qualify. On false, the item and the grid are left untouched.
    if (row <= 0 || row >= grid.Rows() - 1) return false;
    grid.IgnoreControlEvents() = true;
    // The grid's current row moves to the row being read, while the shared flag is raised.
    grid.SetRow(row);
    StartFromCreationValues(item);
    const auto cell = [&](int col) -> const std::string& { return grid.TextMatrix(row, col); };

    item.sExtraParams = cell(TaskColumnOptions);
    const std::string& letters = cell(TaskColumnLetters);
    item.bSaveInOriginalFolder = LetterOn(letters, 'G');
    item.bDoSubFolders = LetterOn(letters, 'R');
    item.bCaseSensitive = LetterOn(letters, 'D');
    item.bFenmWholeWordOnly = LetterOn(letters, 'W');
    item.bFenmBeginningOfLine = LetterOn(letters, 'B');
    item.bFenmEndOfLine = LetterOn(letters, 'L');
    item.bFenmMultiLine = LetterOn(letters, 'Z');
    item.bFenmGenerateReportWhenDone = LetterOn(letters, 'J');
    item.bUseRegularExpression = LetterOn(letters, 'X');

    item.sActionToDo = cell(TaskColumnAction);
    // The method letter M is read only for conversions. Other actions keep the default method.
    if (Contains(item.sActionToDo, 'C')) {
        item.lConversionMethod = LetterOn(letters, 'M') ? ConversionMethodWord : ConversionMethodTextControl;
    }
    item.sOriginalFile = cell(TaskColumnInput);
    // A type cell that ReadLong rejects leaves the default type.
    if (auto type = ReadLong(cell(TaskColumnInputType))) item.lOriginalFileType = *type;
    item.sTargetFile = cell(TaskColumnOutput);
    if (auto type = ReadLong(cell(TaskColumnOutputType))) item.lTargetFileType = *type;

    if (Contains(item.sActionToDo, 'S')) {
        // The digits after S choose the special process. Launch parameters and find/replace text
        // are both read from the letters cell.
        if (auto process = ReadLong(Without(item.sActionToDo, "S"))) item.lSpecialProcess = *process;
        if (item.lSpecialProcess == SpecialProcessLaunchProgram) {
            ReadLaunchParameters(letters, item);
        } else if (item.lSpecialProcess == SpecialProcessSearchAndReplace) {
            ReadFindReplaceTag(letters, item);
        }
    }
    // Cleared on exit regardless of its earlier value.
    grid.IgnoreControlEvents() = false;
    return true;
}

AddItemResult AddItemToGrid(const clsConversionOptions& item, Grid& grid) {
    return Contains(item.sActionToDo, 'C') ? AddConversionItemToGrid(item, grid) : AddSpecializedItemToGrid(item, grid);
}

AddItemResult AddConversionItemToGrid(const clsConversionOptions& item, Grid& grid) {
    const std::string letters = BuildOptionLetters(item);
    // CheckItemText's refusal is passed up unchanged; only Added goes on to insert the row.
    if (AddItemResult refused = CheckItemText(item, item.sExtraParams, letters); refused != AddItemResult::Added) {
        return refused;
    }
    // Input type text is shown only for the TextControl method; otherwise that cell stays empty.
    const std::string inputText = item.lConversionMethod == ConversionMethodTextControl
                                      ? GetExtensionForTXFormat(item.lOriginalFileType, false)
                                      : std::string();
    const std::string outputText = GetExtensionForFileType(item.lTargetFileType, false, ExtensionTableImage);
    return InsertTaskRow(grid, item.sExtraParams, letters, "C", item, inputText, outputText);
}

AddItemResult AddSpecializedItemToGrid(const clsConversionOptions& item, Grid& grid) {
    std::string letters;
    // A launch row's letters cell holds only the launch parameters, so option letters are not
    // stored for it.
    if (item.lSpecialProcess == SpecialProcessLaunchProgram) {
        letters = LaunchParameterText(item.lCommandLineThreadPriority, item.lCommandLineWindowState,
                                      item.lCommandLineWaitTime);
    } else {
        letters = BuildOptionLetters(item);
        if (item.lSpecialProcess == SpecialProcessSearchAndReplace) {
            letters += FindReplaceTag(item.sFindString, item.sReplaceString);
        }
    }
    // Specialized rows keep the options cell empty.
    if (AddItemResult refused = CheckItemText(item, "", letters); refused != AddItemResult::Added) return refused;
    const std::string inputText = GetExtensionForFileType(item.lOriginalFileType, false, item.lConversionMethod);
    const std::string outputText = GetExtensionForFileType(item.lTargetFileType, false, item.lConversionMethod);
    // The action cell is S followed by the process number, which IsReloadAction and
    // GetConversionOptionsFromGridRow read back.
    return InsertTaskRow(grid, "", letters, "S" + std::to_string(item.lSpecialProcess), item, inputText, outputText);
}

void SetUpToDoGrid(Grid& grid) {
    // The whole rebuild reaches the observer as one reset.
    Grid::ResetScope reset(grid);
    bool& ignore = grid.IgnoreControlEvents();
    ignore = true;
    // Cuts the grid down to the header, which also pulls the current row back to 0.
    grid.SetRows(1);
    for (int col : {TaskColumnNumber, TaskColumnAction, TaskColumnInputTypeText, TaskColumnOutputTypeText}) {
        grid.SetColumnCentred(col, true);
    }
    foundation::Host& host = grid.HostWindow();
    // Eleven headers in column order. The unnamed columns hold options, letters and the two type
    // numbers.
    const std::string headers[kJobGridColumns] = {"",
                                                  "",
                                                  "#",
                                                  host.Translate("Do"),
                                                  host.Translate("Input File(s)"),
                                                  "",
                                                  host.Translate("Type"),
                                                  host.Translate("Output File(s)"),
                                                  "",
                                                  host.Translate("Type"),
                                                  host.Translate("Pass")};
    for (int col = 0; col < kJobGridColumns; ++col) grid.SetTextMatrix(0, col, headers[col]);

    // The header row is centred, and then made bold unless bCJKLanguage is set.
    SelectWholeRow(grid);
    grid.FormatSelectedCells([](CellFormat& f) { f.bCentred = true; });
    grid.SetRow(0);
    SelectWholeRow(grid);
    if (!grid.bCJKLanguage) grid.FormatSelectedCells([](CellFormat& f) { f.bBold = true; });

    const bool bold = !grid.bCJKLanguage;
    // On first setup, a placeholder row with "*" is added. Its cells from column 0 through the
    // number column are centred, and bold unless CJK.
    if (!grid.bSetUpBefore) {
        grid.SetRows(2);
        grid.SetTextMatrix(1, TaskColumnAction, "");
        grid.SetTextMatrix(1, TaskColumnNumber, "*");
        grid.SetRow(1);
        grid.SetCol(0);
        grid.SetColSel(TaskColumnNumber);
        grid.FormatSelectedCells([bold](CellFormat& f) {
            f.bCentred = true;
            if (bold) f.bBold = true;
        });
        grid.bSetUpBefore = true;
    } else {
        // Later setups drop row 1 and add a fresh one, so the old placeholder's formats go. Only
        // its letters cell is formatted, also at 12 points, because SetCol collapses the selection
        // to that cell.
        grid.SetRows(1);
        grid.SetRows(2);
        grid.SetTextMatrix(1, TaskColumnNumber, "*");
        grid.SetRow(1);
        grid.SetCol(TaskColumnLetters);
        grid.FormatSelectedCells([bold](CellFormat& f) {
            f.bCentred = true;
            if (bold) f.bBold = true;
            f.lPointSize = 12;
        });
    }
    SelectWholeRow(grid);
    // The first task number is reset to 1.
    grid.SetFirstTask(1);
    ignore = false;
}

void SetUpLogGrid(Grid& grid) {
    Grid::ResetScope reset(grid);
    bool& ignore = grid.IgnoreControlEvents();
    ignore = true;
    grid.SetRows(1);
    grid.SetRows(2);
    for (int col : {TaskColumnNumber, TaskColumnAction, TaskColumnInputTypeText, TaskColumnOutputTypeText}) {
        grid.SetColumnCentred(col, true);
    }
    const std::string headers[] = {"#", "Do", "", "", "", "Output File", "", "Type", "Pass", "Status"};
    // Headers start at column 2, the ten texts filling columns 2 onward. Empty ones are not passed
    // to Translate.
    for (int col = 2; col < kLogGridColumns; ++col) {
        const std::string& header = headers[col - 2];
        grid.SetTextMatrix(0, col, header.empty() ? header : grid.HostWindow().Translate(header));
    }
    SelectWholeRow(grid);
    grid.SetRow(0);
    grid.FormatSelectedCells([](CellFormat& f) { f.bCentred = true; });
    grid.SetRow(1);
    SelectWholeRow(grid);
    ignore = false;
}

void SelectWholeRow(Grid& grid) {
    // The order matters: SetCol collapses the selection to column 0 before SetColSel stretches it
    // to the last column. The shared flag is left false on return.
    grid.IgnoreControlEvents() = true;
    grid.SetCol(0);
    grid.SetColSel(grid.Cols() - 1);
    grid.IgnoreControlEvents() = false;
}

}  // namespace jobs
