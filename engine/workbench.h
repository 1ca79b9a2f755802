#pragma once
// The run state, built once: the main window's settings, the job grid and the log grid, the hosted
// controls (the two word-processing controls, the rasterising step with its imaging control, and
// Quillfast1 when the face hosts one), the engine session over them and the run loop. Every face
// holds one, filled the way that face takes its input, then runs it: the window over its widgets,
// the command line and the automation service over their hidden main window, the scheduler through
// the window, the bench and the tests over a headless face. No face assembles these parts itself.
//
// The face is the one window interface (RunLoopWindow) and must outlive the workbench. One thread:
// the face's. A run started through the loop throws nothing into the face (engine/run_loop.h).
#include <memory>

#include "engine/engine_host.h"
#include "engine/engine_session.h"
#include "engine/pdf_to_image.h"
#include "engine/run_loop.h"
#include "engine/text_control_wrapper.h"
#include "engine/word_control.h"
#include "foundation/main_settings.h"
#include "jobs/job_grid.h"

namespace engine {

class Workbench {
    // Quillfast1 when the workbench owns it; it outlives the session that points at it.
    std::unique_ptr<WordControl> quillfast1_;

public:
    explicit Workbench(RunLoopWindow& window);
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Starts the rasteriser library, unless it runs already; True when it runs. It is the
    // program's, not the workbench's: two workbenches may live side by side (a command line that
    // also shows the window), so only the program's end finishes it (pdf_done), never a
    // workbench's, which would close the other's documents.
    bool StartRasteriser();
    // Empties both grids to their header and placeholder rows.
    void SetUpGrids();
    // A command line (bCommandLineMode) or the automation service (bAutomationMode) drives the run:
    // the session and the controls' error texts follow.
    void SetModes(bool bCommandLineMode, bool bAutomationMode);
    // Hosts word as Quillfast1 (nullptr: a machine without Word), owned by the workbench.
    void HostQuillfast1(std::unique_ptr<WordControl> word);

    RunLoopWindow& window;
    // Code is filling the grids or controls, or a run is going on: change handlers do nothing.
    bool bIgnoreControlEvents = false;
    foundation::MainSettings settings;
    jobs::Grid fgToDo{jobs::GridKind::JobGrid, bIgnoreControlEvents, window};
    jobs::Grid fgLog{jobs::GridKind::LogGrid, bIgnoreControlEvents, window};
    TextControlWrapper textControls{window, settings};
    PdfToImageStep pdfToImage{window};
    EngineSession session{window, settings, fgToDo, fgLog, textControls, pdfToImage};
    RunLoop loop{session};
};

}  // namespace engine
