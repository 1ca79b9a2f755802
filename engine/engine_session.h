#pragma once
// The main window's state as the steps of a run see it: the host, the settings, the two grids, the
// hidden controls and the run's clock. The face that runs the engine (window, command line,
// automation service, tests) owns one and hands it to every step by reference; steps read and write
// these members instead of reaching a window. One thread: the one that owns the host. The threads
// that render a mask row's documents ahead touch none of it: they work on copies made as the row
// begins (the formatting settings, beforeRendering) and on offices and controls of their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/engine_host.h"
#include "engine/fenmoor_class.h"
#include "engine/pdf_to_image.h"
#include "engine/text_control_wrapper.h"
#include "engine/word_control.h"
#include "foundation/main_settings.h"
#include "jobs/job_grid.h"

namespace engine {

class OfficePool;
class RenderAhead;

struct EngineSession {
    RunLoopWindow& host;
    foundation::MainSettings& settings;
    jobs::Grid& fgToDo;                // the job grid
    jobs::Grid& fgLog;                 // the log grid
    TextControlWrapper& textControls;  // TXTextControl1 and TXTextControlOutput
    PdfToImageStep& pdfToImage;        // the rasterising step and its imaging control

    // TickCount() when the run began; panel 11 shows the seconds since.
    std::int64_t lTotalTimeStart = 0;
    // A command line or the automation service drives the program: no boxes, no recent lists.
    bool bCommandLineMode = false;
    // The automation service drives the program (error texts keep their line breaks, no final
    // progress display).
    bool bAutomationMode = false;

    // The hosted Word control; nullptr answers as a machine without Word.
    WordControl* Quillfast1 = nullptr;

    // The input file in progress (set by the row steps).
    std::string sCurrentFile{};
    // Position in a row's file list at which a paused row step goes on (0: none), the row and
    // input it belongs to, so that it never decides where another row's files start, and the
    // row's result over the files before it. A row with one recorded has not passed yet.
    long lResumeFileIndex = 0;
    long lResumeRow = 0;
    std::string sResumeInput{};
    std::int32_t lResumeResult = 0;

    // The Word control to call: the hosted one, or one that answers as an uninstalled Word.
    WordControl& Word() {
        static UninstalledWord noWord;
        return Quillfast1 ? *Quillfast1 : noWord;
    }

    // The offices that render a mask row's documents ahead, kept warm across rows and runs: made
    // at the first row that renders ahead (engine/render_ahead.h).
    std::shared_ptr<OfficePool> officePool{};
    // The rendering ahead of the mask row in progress; nullptr outside one.
    RenderAhead* renderAhead = nullptr;
    // Called right before an office is given a document to render, on the thread that renders it,
    // with the input file and that office. Tests stop an office here to make a document hang.
    std::function<void(const std::string& input, platform::office::Office& office)> beforeRendering{};

    // The append's two check boxes, "Add a Page Break" and "Add the file name and path at top of each
    // file appended": 0 off, 1 on, read when an append runs. The window keeps them in step with its
    // controls; the hidden window of command-line and automation runs with the stored settings.
    std::int32_t cbAddPageBrake = 0;
    std::int32_t cbPlacePathAtTopOfEachFile = 0;
    // Why the special process in progress could not write its output, as the system or the office
    // said it ("" when nothing more is known): told after the failure's own text.
    std::string sSpecialProcessCause{};
    // What a special process that succeeded has to say about its file ("" for nothing): a line of
    // the run's log that is no failure. Taken (and cleared) by the row steps.
    std::string sSpecialProcessNote{};
    // Keeps value for box when it is one of those two; any other box is left to its owner.
    void SetAppendCheckBox(foundation::SettingsCheckBox box, int value) {
        switch (box) {
            case foundation::SettingsCheckBox::cbAddPageBrake: cbAddPageBrake = value; break;
            case foundation::SettingsCheckBox::cbPlacePathAtTopOfEachFile: cbPlacePathAtTopOfEachFile = value; break;
            default: break;
        }
    }
    // The value kept for box; 0 for any other box.
    int AppendCheckBoxValue(foundation::SettingsCheckBox box) const {
        switch (box) {
            case foundation::SettingsCheckBox::cbAddPageBrake: return cbAddPageBrake;
            case foundation::SettingsCheckBox::cbPlacePathAtTopOfEachFile: return cbPlacePathAtTopOfEachFile;
            default: return 0;
        }
    }
    // The window's one search-and-replace object; its switches keep their values between runs.
    clsFenmoor cFenmoor{};
};

}  // namespace engine
