#pragma once
// Test stand-ins for the main window's side of the job grid and job commands: they record what
// the commands show, answer questions from a script, and count what a grid reports. For tests only.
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

// The main window as the job commands, the job-file loader and item validation see it. Boxes are
// recorded in shown and questions answered from answers, panel texts recorded in panels, and
// onPendingEvents plays the user (a click on Pause clears bRunning): see testsupport::RecordingHost.
// Never-again notices are answered from noticeAnswers, pickers from pickerChoices; what the window
// was asked is counted.
class FakeWindow : public JobWindow, public testsupport::RecordingHost {
public:
    std::string caption = "unchanged";
    bool bCommandLineMode = false;
    int pauses = 0;
    int menuUpdates = 0;
    int recentMenuFills = 0;
    int enterCells = 0;
    int dirtyClears = 0;
    std::vector<ShownNotice> notices;
    // Answers of the never-again notices, in order; a notice beyond the script fails the test.
    std::deque<PromptWithDisableOptionAnswer> noticeAnswers;
    std::vector<PickerCall> pickerCalls;
    std::deque<std::string> pickerChoices;  // "" cancels; none left cancels too

    void SetCaption(const std::string& text) override { caption = text; }
    void ClearStatusPanelPicture(StatusPanelIndex) override {}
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
    std::string PickFile(const std::string& title, const std::string& filter, int&) override {
        return NextChoice({title, filter, ""});
    }
    std::string PickFileInFolder(const std::string& title, const std::string& filter, int&,
                                 const std::string& path) override {
        return NextChoice({title, filter, path});
    }

private:
    std::string NextChoice(PickerCall call) {
        pickerCalls.push_back(std::move(call));
        if (pickerChoices.empty()) return "";
        std::string choice = pickerChoices.front();
        pickerChoices.pop_front();
        return choice;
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
