#include "engine/workbench.h"

#include <utility>

#include "jobs/job_grid.h"
#include "platform/pdfraster/pdfraster.h"

namespace engine {

Workbench::Workbench(RunLoopWindow& face) : window(face) {}

bool Workbench::StartRasteriser() { return platform::pdfraster::pdf_init() == 0; }

void Workbench::SetUpGrids() {
    jobs::SetUpToDoGrid(fgToDo);
    jobs::SetUpLogGrid(fgLog);
}

void Workbench::SetModes(bool bCommandLineMode, bool bAutomationMode) {
    session.bCommandLineMode = bCommandLineMode;
    session.bAutomationMode = bAutomationMode;
    // A load error's text reaches a log file on a command line: its path goes on lines of its own.
    textControls.bCommandLineMode = bCommandLineMode;
}

void Workbench::HostQuillfast1(std::unique_ptr<WordControl> word) {
    quillfast1_ = std::move(word);
    session.Quillfast1 = quillfast1_.get();
}

}  // namespace engine
