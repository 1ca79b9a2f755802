// The job-file reader: job files are mailed around, edited by hand and written by other programs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/host.h"
#include "jobs/conversion_options.h"
#include "jobs/job_files.h"
#include "jobs/job_grid.h"
#include "jobs/job_ui.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The main window as a command-line run has it: nobody to ask, nothing to show.
class QuietWindow : public jobs::WindowlessJobWindow, public foundation::HeadlessHost {
public:
    void SetCaption(const std::string&) override {}
    bool IsCommandLineMode() const override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path =
        fuzz::WriteScratchFile("job.ZQW", std::string_view(reinterpret_cast<const char*>(data), size));
    QuietWindow window;
    bool ignore = false;
    jobs::Grid grid(jobs::GridKind::JobGrid, ignore, window);
    jobs::SetUpToDoGrid(grid);
    FUZZ_CHECK(jobs::ReadJobFileIntoGrid(path, 1, grid, window) == jobs::JobFileLoad::Loaded);
    FUZZ_CHECK(grid.Rows() >= 2);

    // Every row becomes an item the way a run takes it.
    for (long row = 1; row < grid.Rows() - 1; ++row) {
        jobs::clsConversionOptions item;
        FUZZ_CHECK(jobs::GetConversionOptionsFromGridRow(item, row, grid));
    }

    // Saved and opened again, the job keeps its rows.
    const std::string saved = fuzz::ScratchFolder() + "/saved.ZQW";
    if (jobs::WriteJobGridToFile(saved, grid) != jobs::JobFileWrite::Written) {
        FUZZ_CHECK(jobs::IsPartOfLongJob(grid));
        return 0;
    }
    jobs::Grid reread(jobs::GridKind::JobGrid, ignore, window);
    jobs::SetUpToDoGrid(reread);
    FUZZ_CHECK(jobs::ReadJobFileIntoGrid(saved, 1, reread, window) == jobs::JobFileLoad::Loaded);
    FUZZ_CHECK(reread.Rows() == grid.Rows());
    // Cell for cell, but for a first cell that itself begins with U+FEFF: written first in the
    // file, that character reads back as the byte-order mark.
    for (long row = 1; row < grid.Rows(); ++row) {
        for (int col = 0; col < grid.Cols(); ++col) {
            std::string_view cell = grid.TextMatrix(row, col);
            if (row == 1 && col == 0 && cell.starts_with("\xEF\xBB\xBF")) cell.remove_prefix(3);
            FUZZ_CHECK(reread.TextMatrix(row, col) == cell);
        }
    }
    return 0;
}
