#pragma once
// A whole run's surroundings for engine tests: a scripted face (panels and captions recorded,
// boxes answered from a script, a hook where pending window events run, which is where a person
// presses "Pause", and the main window's menus, pictures, timer and editor scripted), the two grids, the real
// word-processing controls and rasterising step, the session and the run loop over them. For tests only.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_session.h"
#include "engine/run_loop.h"
#include "engine/workbench.h"
#include "foundation/main_settings.h"
#include "jobs/job_grid.h"

namespace testsupport {

class ScriptedHost : public engine::HeadlessEngineHost {
public:
    foundation::BoxAnswer ShowMessageBox(const std::string& text, const std::string& title,
                                         foundation::BoxButtons buttons, foundation::BoxIcon) override {
        boxes.push_back({title, text});
        if (answers.empty()) return UnattendedAnswer(buttons);
        const foundation::BoxAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void SetStatusPanelText(engine::StatusPanelIndex panel, const std::string& text) override {
        panels[panel] = text;
        history[panel].push_back(text);
    }
    void LetPendingEventsRun() override {
        ++pendingEventRuns;
        if (onPendingEvents) onPendingEvents();
    }
    void SetCaption(const std::string& text) override { caption = text; }
    bool HasPerson() const override { return person; }

    // ---- the main window as the run loop sees it ----
    void UpdateMenuToolbar() override { ++menuUpdates; }
    bool bPauseEnabled() const override { return pauseEnabled; }
    bool bMainWindowVisible() const override { return visible; }
    void SetProgressPicture(int image) override { picture = image; }
    void SetProgressPanelEnabled(bool enabled) override { panelEnabled = enabled; }
    void SetTimer1Enabled(bool enabled) override { timerEnabled = enabled; }
    bool bFrameMinimised() const override { return minimised; }
    void FlashTaskbarButton() override { ++flashes; }
    bool IsSchedulerArmed() const override { return schedulerArmed; }
    void StopScheduler() override {
        schedulerArmed = false;
        ++schedulerStops;
    }
    bool bCurrentActionItemDirty() const override { return dirty; }
    void ClearCurrentActionItemDirty() override { dirty = false; }
    bool ConversionJobUpdate() override {
        ++updates;
        return updateResult;
    }
    bool AddFileToConvertGUI() override { return addFile ? addFile() : false; }
    bool OpenJobFileUnattended(const std::string& path) override { return openJob ? openJob(path) : false; }

    // ---- what the scripted window was asked and answers ----
    bool pauseEnabled = true;
    bool visible = false;
    int picture = 0;
    bool panelEnabled = true;
    bool timerEnabled = false;
    bool minimised = false;
    int flashes = 0;
    bool schedulerArmed = false;
    int schedulerStops = 0;
    bool dirty = false;
    int updates = 0;
    bool updateResult = true;
    int menuUpdates = 0;
    std::function<bool()> addFile;
    std::function<bool(const std::string&)> openJob;

    // The latest text of a panel.
    std::string Panel(engine::StatusPanelIndex panel) const {
        const auto found = panels.find(panel);
        return found == panels.end() ? "" : found->second;
    }

    bool person = false;
    std::deque<foundation::BoxAnswer> answers;
    std::vector<std::pair<std::string, std::string>> boxes;  // title, text
    std::map<int, std::string> panels;
    std::map<int, std::vector<std::string>> history;
    std::string caption;
    int pendingEventRuns = 0;
    std::function<void()> onPendingEvents;
};

// Everything a run needs: the run state the main window holds (engine::Workbench) over the
// scripted face, with the rasteriser started and both grids set up.
struct RunFixture {
    RunFixture() {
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
    ScriptedHost host;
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
