/*
 * Connects the settings store's MainSettingsEditor interface to the item editor's widgets. Combo
 * and CheckBox turn each settings enumerator into the matching widget on the convert or special
 * panel. The public overrides read or write through them, so the store never names a widget. Check
 * states travel as 0, 1 or 2. Recent lists go to their combos through FillMRUComboBox, passing the
 * program-wide bIgnoreControlEvents flag.
 */
#include "ui/editor_settings_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "widgets/form_helpers.h"

namespace ui {

QComboBox& EditorSettingsControls::Combo(foundation::SettingsCombo combo) const {
    using foundation::SettingsCombo;
    // Each enumerator has a case. The return after the switch is reached only by a value outside
    // the enum, and then falls back to the original-type combo.
    switch (combo) {
        case SettingsCombo::cbFileTypeOriginal: return *editor_.convertPanel->cbFileTypeOriginal;
        case SettingsCombo::cbFileTypeTarget: return *editor_.convertPanel->cbFileTypeTarget;
        case SettingsCombo::cbFileTypeOriginalSpecialized: return *editor_.specialPanel->cbFileTypeOriginalSpecialized;
        case SettingsCombo::cbSpecialProcesses: return *editor_.specialPanel->cbSpecialProcesses;
        case SettingsCombo::cbCommandLineWindowState: return *editor_.specialPanel->cbCommandLineWindowState;
        case SettingsCombo::cbCommandLineThreadPriority: return *editor_.specialPanel->cbCommandLineThreadPriority;
    }
    return *editor_.convertPanel->cbFileTypeOriginal;
}

QCheckBox& EditorSettingsControls::CheckBox(foundation::SettingsCheckBox box) const {
    using foundation::SettingsCheckBox;
    // As in Combo, a value outside the enum falls back to the convert panel's subfolder box.
    switch (box) {
        case SettingsCheckBox::cbDoSubfolders: return *editor_.convertPanel->cbDoSubfolders;
        case SettingsCheckBox::cbDoSubfoldersSpecialized: return *editor_.specialPanel->cbDoSubfoldersSpecialized;
        case SettingsCheckBox::cbAddPageBrake: return *editor_.specialPanel->cbAddPageBrake;
        case SettingsCheckBox::cbPlacePathAtTopOfEachFile: return *editor_.specialPanel->cbPlacePathAtTopOfEachFile;
    }
    return *editor_.convertPanel->cbDoSubfolders;
}

int EditorSettingsControls::ListIndex(foundation::SettingsCombo combo) const { return Combo(combo).currentIndex(); }

int EditorSettingsControls::ListCount(foundation::SettingsCombo combo) const { return Combo(combo).count(); }

void EditorSettingsControls::SetListIndex(foundation::SettingsCombo combo, int index) {
    // The index goes to the combo as given; no range check is done here.
    Combo(combo).setCurrentIndex(index);
}

int EditorSettingsControls::CheckBoxValue(foundation::SettingsCheckBox box) const {
    // Any state other than checked or partially checked reads as 0.
    switch (CheckBox(box).checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

void EditorSettingsControls::SetCheckBoxValue(foundation::SettingsCheckBox box, int value) {
    QCheckBox& check = CheckBox(box);
    // The third state needs tristate on before it can be set. Tristate is switched on only here,
    // never off, so a box once greyed stays three-state.
    if (value == 2) check.setTristate(true);
    // Values other than 1 and 2, negatives included, untick the box.
    check.setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

std::string EditorSettingsControls::WaitTimeText() const {
    // The text is returned as typed; whether it reads as a number is left to the caller.
    return editor_.specialPanel->txtCommandLineWaitTimeInSeconds->text().toStdString();
}

void EditorSettingsControls::SetWaitTimeText(const std::string& text) {
    editor_.specialPanel->txtCommandLineWaitTimeInSeconds->setText(QString::fromStdString(text));
}

void EditorSettingsControls::ShowRecentList(foundation::RecentList which, const foundation::clsMRU& list) {
    using foundation::RecentList;
    QComboBox* combo = nullptr;
    switch (which) {
        case RecentList::mruSource: combo = editor_.convertPanel->cbOriginalFile; break;
        case RecentList::mruTarget: combo = editor_.convertPanel->cbTargetFile; break;
        case RecentList::mruSourceSpecialized: combo = editor_.specialPanel->cbOriginalFileSpecialized; break;
        case RecentList::mruTargetSpecialized: combo = editor_.specialPanel->cbTargetFileSpecialized; break;
        case RecentList::mruCommandLine: combo = editor_.specialPanel->cbCommandLine; break;
        case RecentList::mruCommandLineArguments: combo = editor_.specialPanel->cbCommandLineArguments; break;
        case RecentList::mruFindString: combo = editor_.specialPanel->cbFindString; break;
        case RecentList::mruReplaceString: combo = editor_.specialPanel->cbReplacementString; break;
        // The recent job files have no combo in the editor, so combo stays null and nothing is
        // filled.
        case RecentList::mruFileOpen: break;
    }
    // The program-wide bIgnoreControlEvents is handed to FillMRUComboBox along with the combo and
    // the list.
    if (combo != nullptr) FillMRUComboBox(*combo, list, editor_.Context().bIgnoreControlEvents);
}

}  // namespace ui
