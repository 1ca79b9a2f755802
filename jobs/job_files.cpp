#include "jobs/job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <vector>

#include "foundation/folders.h"
#include "foundation/translator.h"
#include "foundation/utilities.h"
#include "platform/fileio/fileio.h"
#include "platform/text/encoding.h"

namespace jobs {

namespace {

// A line longer than this is cut there; the rest of it up to its line end is skipped. A hostile file
// then cannot make one row eat the memory; items whose row would be longer are refused on entry.
constexpr std::size_t kMaxLineBytes = kMaxJobLineBytes;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr long kStatusEveryLines = 1000;

std::string Slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string ErrnoText(int error) { return platform::fileio::ErrorText(error); }

// Reads a file's lines: a line ends at CR LF, CR or LF (a final line needs no end), NUL bytes are
// dropped, overlong lines are cut at a character boundary.
class LineReader {
public:
    explicit LineReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) error_ = errno;
    }
    ~LineReader() {
        if (fd_ >= 0) ::close(fd_);
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // 0, or the errno of the failed open or read.
    int Error() const { return error_; }

    // The next line into line; false at the end of the file or on a read failure (see Error).
    bool Next(std::string& line) {
        line.clear();
        bool any = false;
        bool cut = false;
        for (;;) {
            if (pos_ == len_ && !Fill()) return any && error_ == 0;
            const char c = buffer_[pos_++];
            any = true;
            if (c == '\n') return true;
            if (c == '\r') {
                if (pos_ < len_ || Fill()) {
                    if (buffer_[pos_] == '\n') ++pos_;
                }
                return error_ == 0;
            }
            if (c == '\0' || cut) continue;
            if (line.size() < kMaxLineBytes) {
                line += c;
            } else {
                // Never leave half a character at the cut.
                while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
                if (!line.empty() && (static_cast<unsigned char>(line.back()) & 0x80) != 0) line.pop_back();
                cut = true;
            }
        }
    }

private:
    bool Fill() {
        if (fd_ < 0 || error_ != 0) return false;
        ssize_t n;
        do {
            n = ::read(fd_, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) error_ = errno;
        pos_ = 0;
        len_ = n > 0 ? static_cast<std::size_t>(n) : 0;
        return len_ > 0;
    }

    int fd_;
    int error_ = 0;
    char buffer_[65536];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
};

// Whether every line of the file is UTF-8; a file that is not is read as Windows-1252 throughout.
bool FileIsUtf8(const std::string& path) {
    LineReader reader(path);
    std::string line;
    while (reader.Next(line)) {
        if (!platform::text::IsValidUtf8(line)) return false;
    }
    return true;
}

std::string ReloadRowText(long n, const std::string& path) {
    const std::string number = std::to_string(n);
    return " \t\t" + number + "\tS1\tReload conversion job start at task " + number + "\t0\t0\t" + path + "\t" + number;
}

void NumberTasks(Grid& grid, long lStartTask) {
    std::vector<std::string> numbers;
    const long count = std::max(0L, grid.Rows() - 2);
    numbers.reserve(static_cast<std::size_t>(count));
    for (long i = 1; i <= count; ++i) numbers.push_back(std::to_string(lStartTask + i - 1));
    grid.SetColumnTexts(1, TaskColumnNumber, numbers);
}

// Replaces path by bytes whole or not at all; a link is followed, so the file it names is the one
// replaced. Flushed to disk before it counts as saved: a job list is the user's own work, and a
// crash just after a save must not leave it empty.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    platform::fileio::ReplaceOptions options;
    options.durable = true;
    return platform::fileio::ReplaceFile(Slashes(path), bytes, options) == 0;
}

// Whether text holds a C0 control, DEL or a C1 control (U+0080 to U+009F, in UTF-8 0xC2 0x80 to
// 0xC2 0x9F). Read back it would be the same name, but a terminal showing the job file would take it
// as a command: a found name with one stays out of the log's job.
bool HoldsControlCharacter(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) return true;
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) return true;
    }
    return false;
}

// Whether a path a run logged reads back from a job file as the same path: not as another (tokens
// expanded, another encoding), shown as itself (no control character), and not as a mask where it names a file that is
// there (a found name holding "*" or "?" would match other files when the row runs again; a row's own mask names none).
bool ReadsBackAsItself(const std::string& path) {
    if (!platform::text::IsValidUtf8(path) || HoldsControlCharacter(path) || foundation::ExpandPathTokens(path) != path)
        return false;
    return path.find_first_of("*?") == std::string::npos || !foundation::IsExistingFile(path);
}

// Adds the line of cells, or the row's input to leftOut when a cell cannot stand in a job row;
// paths lists the cells that must read back as the same path.
void AppendRowLine(std::string& out, const std::vector<std::string>& cells, const std::string& input,
                   std::vector<std::string>* leftOut, std::initializer_list<std::size_t> paths = {}) {
    if (!std::all_of(cells.begin(), cells.end(), [](const std::string& cell) { return FitsInJobRow(cell); }) ||
        !std::all_of(paths.begin(), paths.end(), [&](std::size_t at) { return ReadsBackAsItself(cells[at]); })) {
        if (leftOut != nullptr) leftOut->push_back(input);
        return;
    }
    for (const std::string& cell : cells) {
        out += cell;
        out += '\t';
    }
    out += "\r\n";
}

bool HoldsItem(const Grid& grid, long row) {
    for (int col = 0; col <= TaskColumnOutputType; ++col) {
        if (col != TaskColumnNumber && !grid.TextMatrix(row, col).empty()) return true;
    }
    return false;
}

}  // namespace

JobFileLoad ReadJobFileIntoGrid(const std::string& path, long lStartTask, Grid& grid, JobWindow& window) {
    if (!foundation::IsExistingFile(path)) return JobFileLoad::Missing;
    const std::string file = Slashes(path);

    window.ShowBusyPointer(true);
    const bool wasRunning = window.bRunning();
    window.SetRunning(true);
    window.UpdateMenuToolbar();

    // Rows are gathered apart and shown at the end in one go: a window repainting between two
    // batches of lines never sees a half-built grid.
    std::unique_ptr<Grid> staging = grid.MakeStaging();
    SetUpToDoGrid(*staging);
    staging->SetFirstTask(lStartTask);

    const bool utf8 = FileIsUtf8(file);
    LineReader reader(file);
    window.SetStatusPanelText(StatusPanelCurrentFile, window.Translate("Loading Conversion Job: ") + path);

    bool paused = false;
    std::string line;
    long k = 0;
    while (reader.Error() == 0) {
        if (!window.bRunning()) {
            paused = reader.Next(line);
            break;
        }
        if (!reader.Next(line)) break;
        ++k;
        // A byte-order mark is no part of the first row's options cell.
        if (k == 1 && line.starts_with(kUtf8ByteOrderMark)) line.erase(0, kUtf8ByteOrderMark.size());
        if (k >= lStartTask) {
            // Characters are counted in the decoded line: a legacy byte above 127 is one character.
            const std::string row = utf8 ? line : platform::text::Windows1252ToUtf8(line);
            if (!ReadsAsPlaceholderLine(row)) staging->AddItem(row, staging->Rows() - 1);
            if (staging->Rows() > kMaxJobGridRows) {
                std::string full = foundation::GetAbsolutePath(file);
                staging->AddItem(ReloadRowText(k + 1, full.empty() ? file : full), staging->Rows() - 1);
                break;
            }
        }
        if (k % kStatusEveryLines == 0) {
            window.SetStatusPanelText(StatusPanelCurrentFile,
                                      window.Translate("Loading Conversion Task: ") + std::to_string(k));
            window.LetPendingEventsRun();
        }
    }

    // Pause clears bRunning; a load inside a run must not switch the run back on.
    const bool restoreRunning = wasRunning && !paused;
    const auto finish = [&] {
        window.ShowBusyPointer(false);
        window.SetRunning(restoreRunning);
        window.UpdateMenuToolbar();
    };

    if (reader.Error() != 0) {
        grid.TakeContentFrom(*staging);
        finish();
        window.ShowMessageBox(ErrnoText(reader.Error()), "", BoxButtons::Ok, BoxIcon::None);
        return JobFileLoad::Failed;
    }

    window.SetStatusPanelText(StatusPanelCurrentFile, window.Translate("Completed loading conversion job: ") + path);
    NumberTasks(*staging, lStartTask);
    grid.TakeContentFrom(*staging);
    finish();
    grid.IgnoreControlEvents() = true;
    grid.SetRow(grid.Rows() - 1);
    SelectWholeRow(grid);
    return paused ? JobFileLoad::Paused : JobFileLoad::Loaded;
}

long ReloadJobFileIntoGrid(const std::string& path, long lStartTask, Grid& grid, JobWindow& window, std::string& sErr) {
    // A reload that does not start past the chunk in the grid would load that chunk, and its
    // reload row, again and again.
    JobFileLoad load = JobFileLoad::Missing;
    if (lStartTask > grid.FirstTask()) load = ReadJobFileIntoGrid(path, lStartTask, grid, window);
    if (load == JobFileLoad::Loaded || load == JobFileLoad::Paused) return 0;
    sErr = window.Translate("Unable to reload conversion job") + " " + path + " " + window.Translate("at task") + " " +
           std::to_string(lStartTask);
    return ReloadJobFailed;
}

bool IsPartOfLongJob(const Grid& grid) {
    if (grid.FirstTask() > 1) return true;
    for (long row = 1; row < grid.Rows() - 1; ++row) {
        if (IsReloadAction(grid.TextMatrix(row, TaskColumnAction))) return true;
    }
    return false;
}

bool FitsInJobRow(std::string_view cell) { return cell.find_first_of("\t\r\n") == std::string_view::npos; }

std::string LeftOutOfJobFileText(const std::string& input) {
    return foundation::Translate(
               "Left out of the job file: the item would not read back as itself (a tab, a line break or another "
               "control "
               "character, a \"\\\", a "
               "%NAME% token, a \"*\" or \"?\" in a name that would read as a pattern, a space at an end or bytes that "
               "are not UTF-8)") +
           ": " + input;
}

JobFileWrite WriteJobGridToFile(const std::string& path, const Grid& grid, std::vector<std::string>* leftOut) {
    if (IsPartOfLongJob(grid)) return JobFileWrite::RefusedPartOfLongJob;
    std::string bytes;
    for (long row = 1; row < grid.Rows() - 1; ++row) {
        std::vector<std::string> cells;
        for (int col = 0; col < grid.Cols(); ++col) cells.push_back(grid.TextMatrix(row, col));
        AppendRowLine(bytes, cells, grid.TextMatrix(row, TaskColumnInput), leftOut);
    }
    // The placeholder is written as the placeholder and nothing else, whatever its other cells hold,
    // so that reading skips it.
    bytes += "\t\t*";
    bytes.append(static_cast<std::size_t>(grid.Cols() - TaskColumnNumber), '\t');
    bytes += "\r\n";
    return ReplaceFile(path, bytes) ? JobFileWrite::Written : JobFileWrite::Failed;
}

JobFileWrite WriteLogGridAsJobFile(const std::string& path, const Grid& grid, std::vector<std::string>* leftOut) {
    std::string bytes;
    for (long row = 1; row < grid.Rows(); ++row) {
        if (!HoldsItem(grid, row) || IsReloadAction(grid.TextMatrix(row, TaskColumnAction))) continue;
        std::vector<std::string> cells{grid.TextMatrix(row, TaskColumnOptions), grid.TextMatrix(row, TaskColumnLetters),
                                       std::to_string(row)};
        std::size_t length = cells[0].size() + cells[1].size() + cells[2].size() + 3;
        for (int col = TaskColumnAction; col <= TaskColumnOutputType; ++col) {
            cells.push_back(grid.TextMatrix(row, col));
            length += cells.back().size() + 1;
        }
        if (length > 10)
            AppendRowLine(bytes, cells, grid.TextMatrix(row, TaskColumnInput), leftOut,
                          {TaskColumnInput, TaskColumnOutput});
    }
    return ReplaceFile(path, bytes) ? JobFileWrite::Written : JobFileWrite::Failed;
}

bool MoveGridRow(Grid& grid, long lNewRow) {
    if (grid.Rows() <= 2 || !IsTaskRow(grid, lNewRow) || !IsTaskRow(grid, grid.Row())) return false;
    grid.MoveRowKeepingColumn(grid.Row(), lNewRow, TaskColumnNumber);
    grid.SetRow(lNewRow);
    SelectWholeRow(grid);
    return true;
}

void RemoveAllFilesWithJobNumber(Grid& grid, long lJob) {
    if (!IsTaskRow(grid, lJob)) return;
    grid.RemoveItem(lJob);
    NumberTasks(grid, 1);
}

}  // namespace jobs
