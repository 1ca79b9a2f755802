#pragma once
// The engine's host for tests: testsupport::RecordingHost (boxes, panels, pending-events runs,
// scripted answers) with the caption and the beeps recorded too, and the main window as the run
// loop sees it scripted: what it answers is a field a test sets, what it was asked is counted.
// Starts with the run flag set, as the engine's steps run inside a run. For tests only.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "testsupport/recording_host.h"

namespace testsupport {

class RecordingEngineHost : public engine::HeadlessEngineHost, public RecordingHost {
public:
    RecordingEngineHost() { SetRunning(true); }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void Beep() override { ++beeps; }
    bool HasPerson() const override { return person; }
    std::vector<std::string> captions;
    int beeps = 0;
    bool person = false;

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
};

}  // namespace testsupport
