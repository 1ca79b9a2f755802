#pragma once
// The item editor's controls as the settings store reads and writes them: the six lists' selected
// entries, the four check boxes, the launch wait, the eight editor recent lists, and the editor's
// refresh. The main window hands this to MainSettings::ReadIniFile and SaveIniFile for the
// editor's part (MainWindowEditor::SettingsControls); the grids' column widths, the Begin command
// and the window's size stay the window's, and are no-ops here.
//
// Main thread only; nothing throws.
#include "foundation/main_settings.h"
#include "ui/item_editor.h"

namespace ui {

class EditorSettingsControls : public foundation::MainSettingsEditor {
public:
    explicit EditorSettingsControls(ItemEditor& editor) : editor_(editor) {}

    int ListIndex(foundation::SettingsCombo combo) const override;
    int ListCount(foundation::SettingsCombo combo) const override;
    void SetListIndex(foundation::SettingsCombo combo, int index) override;
    // 0 unticked, 1 ticked, 2 greyed (a box shown in its third state).
    int CheckBoxValue(foundation::SettingsCheckBox box) const override;
    void SetCheckBoxValue(foundation::SettingsCheckBox box, int value) override;
    std::string WaitTimeText() const override;
    void SetWaitTimeText(const std::string& text) override;
    // The list shown in its combo, newest first; the recent job files are not the editor's.
    void ShowRecentList(foundation::RecentList which, const foundation::clsMRU& list) override;
    void RefreshConvertOptionsGUI() override { editor_.RefreshConvertOptionsGUI(); }
    void SetIgnoreControlEvents(bool ignore) override { editor_.Context().bIgnoreControlEvents = ignore; }

    // The window's own.
    long ColumnWidth(foundation::SettingsGrid, int) const override { return 0; }
    void SetColumnWidth(foundation::SettingsGrid, int, long) override {}
    void EnableBeginConversionJob() override {}
    void MaximizeWindow() override {}

private:
    QComboBox& Combo(foundation::SettingsCombo combo) const;
    QCheckBox& CheckBox(foundation::SettingsCheckBox box) const;

    ItemEditor& editor_;
};

}  // namespace ui
