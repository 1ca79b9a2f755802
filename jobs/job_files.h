#pragma once
// Job files (".ZQW"): the job grid written line by line, and the grid operations that keep task
// numbers by position (moving and removing rows).
//
// Format: one line per job row, each cell followed by a TAB, each line ended by CR LF, written as
// UTF-8. Written from the job grid: the 11 cells of every task row, then the placeholder line (two
// TABs, "*", eight more TABs). Written from the log grid: 9 cells per failed item (log cells 0 and
// 1, the log row's number, log cells 3 to 8). Reading takes a line's TAB-separated fields as the
// row's cells from cell 0 on, skips a line whose third character is "*", and numbers the loaded
// rows from the first task read. A line ends at CR LF, CR or LF; NUL bytes are dropped; a file
// that is not valid UTF-8 is read as Windows-1252 (characters, the third included, are counted
// after decoding); a UTF-8 byte-order mark at the file's start is dropped; a line is cut after
// kMaxJobLineBytes bytes; opening a file never changes it.
//
// Long files load in chunks: a chunk holds at most 29,999 lines of the file plus a reload row
// (special process 1) that, when run, loads the chunk from the next line on. A grid holding such a
// chunk is only part of its job and is never written back as if it were the whole job.
//
// No call throws; failures come back as results.
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_grid.h"
#include "jobs/job_ui.h"

namespace jobs {

// What became of a job-file load.
enum class JobFileLoad {
    Loaded,   // the file (or its chunk) is in the grid, numbered
    Missing,  // no such file: the grid is untouched
    Paused,   // Pause stopped the loading: the grid holds the rows read so far, numbered
    Failed,   // reading failed (and was reported): the grid holds the rows read so far, unnumbered
};

// Loads the job file into the job grid from task lStartTask on (1 = the whole file), in one reset of
// the grid's model. While it loads, bRunning is set so Pause can stop it; status panel 8 tells the
// progress every 1000 lines, and pending window events run there. A read failure is shown through
// window. Afterwards the placeholder row is current and selected.
JobFileLoad ReadJobFileIntoGrid(const std::string& path, long lStartTask, Grid& grid, JobWindow& window);

// The step of a reload row: loads the next chunk of a long job file. 0 when the chunk is in the grid
// (or Pause stopped the loading); ReloadJobFailed, with sErr saying why, when the reload would not
// move past the grid's current chunk or the file cannot be read: the run must stop then.
inline constexpr long ReloadJobFailed = -1;
long ReloadJobFileIntoGrid(const std::string& path, long lStartTask, Grid& grid, JobWindow& window, std::string& sErr);

// True when the job grid holds only part of its job: a chunk of a long job file (loaded from a later
// task, or holding a reload row).
bool IsPartOfLongJob(const Grid& grid);

enum class JobFileWrite {
    Written,
    RefusedPartOfLongJob,  // the grid is only part of its job: nothing written
    Failed,                // the file could not be written: an earlier file of that name is intact
};

// No cell of a job row can hold a TAB, CR or LF: reading would take each as the end of a cell or of
// the row, so a file name holding one (another user chose it) would add cells and rows of its own,
// a launch among them. A row with such a cell is left out of every job file written, and its input
// is added to leftOut (when given) for the caller to say so; LeftOutOfJobFileText is that text. The
// log's job leaves out a found name with any other control character (ESC, DEL, the C1 controls)
// too: it would read back as itself, but a job file is read by people as well, and such a name
// would steer the terminal that shows it.
bool FitsInJobRow(std::string_view cell);
std::string LeftOutOfJobFileText(const std::string& input);

// Writes the job grid as a job file. The file is replaced whole or not at all (a temporary file
// beside it, renamed over it once every write and the close succeeded).
JobFileWrite WriteJobGridToFile(const std::string& path, const Grid& grid, std::vector<std::string>* leftOut = nullptr);

// Writes the log grid's failed items as a job file (the same replacing as above). Rows that hold no
// item, and reload rows, are left out; an empty log writes an empty file. The paths a run logged
// are read back from the job file as they are only when they hold no "\" (read as a folder
// separator), no %NAME% folder token, no space at either end and only UTF-8 (one line that is
// not makes the whole file read as Windows-1252); a run writes none of these itself, so only a
// found name can bring one, and its row is left out as above: no job file names a path that no
// item named.
JobFileWrite WriteLogGridAsJobFile(const std::string& path, const Grid& grid,
                                   std::vector<std::string>* leftOut = nullptr);

// Moves the current task row to row lNewRow, every cell but the task number (which stays with its
// position), makes it current and selects it. False, and nothing changes, when the grid holds no
// item, lNewRow is not a task row, or the current row is not a task row.
bool MoveGridRow(Grid& grid, long lNewRow);

// Removes task row lJob and numbers the task rows 1, 2, ... again. The header and the placeholder
// are never removed.
void RemoveAllFilesWithJobNumber(Grid& grid, long lJob);

}  // namespace jobs
