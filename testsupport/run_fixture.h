#pragma once
// A whole run's surroundings for engine tests: a scripted face (testsupport::RecordingEngineHost:
// panels and captions recorded, boxes answered from a script, a hook where pending window events
// run, which is where a person presses "Pause", and the main window's menus, pictures, timer and
// editor scripted), the two grids, the real word-processing controls and rasterising step, the
// session and the run loop over them. For tests only.
#include <cstdint>
#include <string>

#include "engine/engine_session.h"
#include "engine/run_loop.h"
#include "engine/workbench.h"
#include "foundation/main_settings.h"
#include "jobs/job_grid.h"
#include "testsupport/engine_host.h"

namespace testsupport {

// Everything a run needs: the run state the main window holds (engine::Workbench) over the
// scripted face, with the rasteriser started and both grids set up.
struct RunFixture {
    RunFixture() {
        // The run flag is the run loop's to set here: a fixture starts before its run.
        host.SetRunning(false);
        workbench.StartRasteriser();
        workbench.SetUpGrids();
    }

    // Appends item as a job row; its row number.
    long AddRow(const jobs::clsConversionOptions& item) {
        jobs::AddItemToGrid(item, workbench.fgToDo);
        return workbench.fgToDo.Rows() - 2;
    }
    // The pass marks of all item rows, in order ("+-+").
    std::string Marks() const {
        std::string marks;
        for (long row = 1; row <= workbench.fgToDo.Rows() - 2; ++row) {
            const std::string& mark = workbench.fgToDo.TextMatrix(row, jobs::TaskColumnPass);
            marks += mark.empty() ? "." : mark;
        }
        return marks;
    }
    // Log rows (the header and the empty last row left out).
    long LogRows() const { return workbench.fgLog.Rows() - 2; }
    std::string LogCell(long logRow, int col) const { return workbench.fgLog.TextMatrix(logRow, col); }

    // The face: the main window and its host in one.
    RecordingEngineHost host;
    engine::Workbench workbench{host};
};

// A conversion item from input (file or mask) of type inputType to target (file or pattern) of
// image type targetType.
inline jobs::clsConversionOptions ConversionItem(const std::string& input, std::int32_t inputType,
                                                 const std::string& target, std::int32_t targetType) {
    jobs::clsConversionOptions item;
    item.sActionToDo = "C";
    item.sOriginalFile = input;
    item.lOriginalFileType = inputType;
    item.sTargetFile = target;
    item.lTargetFileType = targetType;
    return item;
}

}  // namespace testsupport
