#pragma once
// Test stand-ins for the main window's side of the job grid and job commands: they record what
// the commands show, answer questions from a script, and count what a grid reports. The prompter
// and the window are each a host of their own here (the program has one under both); the window's
// boxes fail the test, so every box is seen to go through the prompter. For tests only.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/host.h"
#include "jobs/job_grid.h"
#include "jobs/job_ui.h"
#include "testsupport/recording_host.h"

namespace jobs::testing {

using testsupport::ShownBox;

struct ShownNotice {
    std::string caption;
    std::string notice;
};

// Boxes are recorded in shown and questions answered from answers (see testsupport::RecordingHost).
class FakePrompter : public JobPrompter, public testsupport::RecordingHost {
public:
    std::vector<ShownNotice> notices;
    // Answers of the never-again notices, in order; a notice beyond the script fails the test.
    std::deque<PromptWithDisableOptionAnswer> noticeAnswers;

    PromptWithDisableOptionAnswer PromptWithDisableOption(const std::string& caption,
                                                          const std::string& notice) override {
        notices.push_back({caption, notice});
        if (noticeAnswers.empty()) {
            ADD_FAILURE() << "unexpected notice: " << notice;
            return {};
        }
        const PromptWithDisableOptionAnswer answer = noticeAnswers.front();
        noticeAnswers.pop_front();
        return answer;
    }
};

// The editor boxes as plain texts; every box counts as visible. focused lists the boxes that got
// the focus, in order.
class FakeEditorBoxes : public JobEditorBoxes {
public:
    std::map<EditorBox, std::string> texts;
    std::vector<EditorBox> focused;

    std::string EditorBoxText(EditorBox box) const override {
        const auto found = texts.find(box);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetEditorBoxText(EditorBox box, const std::string& text) override { texts[box] = text; }
    void FocusEditorBox(EditorBox box) override { focused.push_back(box); }
};

struct PickerCall {
    std::string title;
    std::string filter;
    std::string startPath;  // "" for PickFile
};

class FakePicker : public JobFilePicker {
public:
    std::vector<PickerCall> calls;
    std::deque<std::string> choices;  // "" cancels

    std::string PickFile(const std::string& title, const std::string& filter, int&) override {
        return Next({title, filter, ""});
    }
    std::string PickFileInFolder(const std::string& title, const std::string& filter, int&,
                                 const std::string& path) override {
        return Next({title, filter, path});
    }

private:
    std::string Next(PickerCall call) {
        calls.push_back(std::move(call));
        if (choices.empty()) return "";
        std::string choice = choices.front();
        choices.pop_front();
        return choice;
    }
};

// The window and its host's run flag and pending window events, where onPendingEvents plays the
// user (a click on Pause clears bRunning).
class FakeWindow : public JobWindow, public foundation::HeadlessHost {
public:
    std::string caption = "unchanged";
    std::vector<std::pair<int, std::string>> statusTexts;
    bool bCommandLineMode = false;
    bool busy = false;
    int pauses = 0;
    int menuUpdates = 0;
    int recentMenuFills = 0;
    int enterCells = 0;
    int dirtyClears = 0;
    int pendingEventRuns = 0;
    std::function<void(FakeWindow&)> onPendingEvents;

    void SetCaption(const std::string& text) override { caption = text; }
    void SetStatusPanelText(StatusPanelIndex panel, const std::string& text) override {
        statusTexts.emplace_back(panel, text);
    }
    void ClearStatusPanelPicture(StatusPanelIndex) override {}
    void ShowBusyPointer(bool on) override { busy = on; }
    void UpdateMenuToolbar() override { ++menuUpdates; }
    void FillRecentJobMenu() override { ++recentMenuFills; }
    void ConversionJobPause() override {
        ++pauses;
        SetRunning(false);
    }
    bool IsCommandLineMode() const override { return bCommandLineMode; }
    void FocusJobGrid() override {}
    void SelectFirstEditorTab() override {}
    void EnterJobGridCell() override { ++enterCells; }
    void ClearCurrentActionItemDirty() override { ++dirtyClears; }
    void UpdateMRUs() override {}

    BoxAnswer ShowMessageBox(const std::string& text, const std::string&, BoxButtons buttons, BoxIcon) override {
        ADD_FAILURE() << "a job command used the window's box, not the prompter's: " << text;
        return UnattendedAnswer(buttons);
    }
    void LetPendingEventsRun() override {
        ++pendingEventRuns;
        if (onPendingEvents) onPendingEvents(*this);
    }
};

// The editor hands out the item it holds; validation answers with the scripted code.
class FakeEditor : public JobItemEditor {
public:
    clsConversionOptions item;
    long lValidationResult = 0;
    bool bLetInvalidItemPass = false;
    int reports = 0;

    void GetConversionOptionsFromGUI(clsConversionOptions& out) override { out = item; }
    long ValidateConversionOptions(clsConversionOptions& out) override { return out.lErr = lValidationResult; }
    bool ReportValidationErrorGUI(clsConversionOptions&) override {
        ++reports;
        return bLetInvalidItemPass;
    }
};

// Counts what a grid tells its table-model adapter.
class CountingObserver : public GridObserver {
public:
    int resets = 0, inserts = 0, removes = 0, cellChanges = 0, currentChanges = 0, columnChanges = 0;
    void BeginReset() override { ++resets; }
    void EndReset() override {}
    void BeginInsertRows(long, long) override { ++inserts; }
    void EndInsertRows() override {}
    void BeginRemoveRows(long, long) override { ++removes; }
    void EndRemoveRows() override {}
    void CellsChanged(long, long, int, int) override { ++cellChanges; }
    void CurrentCellChanged() override { ++currentChanges; }
    void ColumnsChanged() override { ++columnChanges; }
};

}  // namespace jobs::testing
