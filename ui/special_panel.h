#pragma once
// The Special panel of the item editor (frameSpecializedAction): the special process, the file type,
// input and output with their pickers and launch buttons, and the frames of the processes: append
// (frameConcatenate), search and replace (frameSearchAndReplace with the character pickers and the
// advanced-options button) and launch a program (frameCommandLine). Like the Convert panel it never
// writes the job grid; every edit marks the item changed.
//
// Unlike the Convert panel, its input handler does not hold bIgnoreControlEvents: the controls it
// changes run their own handlers. Paths are opened and programs started through the context's
// hooks, never through a shell. Main thread only; nothing throws.
#include <QWidget>
#include <functional>

#include "jobs/editor_mapping.h"
#include "jobs/type_catalogues.h"
#include "ui/editor_context.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ui {

class SpecialPanel : public QWidget {
    Q_OBJECT

public:
    // Fills the process, file-type, launch and character lists from the catalogues. context must
    // outlive the panel.
    SpecialPanel(EditorContext& context, QWidget* parent = nullptr);

    // The item editor's RefreshConvertOptionsGUI, which the process choice calls.
    std::function<void()> refreshConvertOptionsGUI;

    jobs::SpecialPanelValues Values() const;
    void SetTargetText(const std::string& text);
    // Shows a special row (the caller holds bIgnoreControlEvents): the boxes, the output part by
    // "Save to Input folder", the texts of the search tag, the type and process entries, the files
    // or the launch frame by the process, the wildcard layout, and RefreshFileFolderGUISpecialized.
    void ShowRow(const jobs::LoadedSpecialRow& row);

    // The wildcard layout of RefreshConvertOptionsGUI (as the Convert panel's).
    void RefreshWildcardLayout();
    // The frames of the selected process (RefreshConvertOptionsGUI's last step).
    void ShowFramesOfProcess();
    // Arranges the file and folder controls for the selected process and the input's "*".
    void RefreshFileFolderGUISpecialized();

    // Handlers.
    void cbSpecialProcesses_Click();
    void cbOriginalFileSpecialized_Change();
    void cbSaveToOriginalFolderSpecialized_Click();
    void cbCharacter_Click(QComboBox& picker, QComboBox& text);
    void cmdAdvancedOptionsFenmoor_Click();
    void cmdSelectSourceFileSpecialized_Click();
    void cmdSelectTargetFileSpecialized_Click();
    void cmdSelectSourceFolderSpecialized_Click();
    void cmdSelectTargetFolderSpecialized_Click();
    void cmdCommandLineSelectApplication_Click();
    void cmdLaunchCommandLine_Click();

    QComboBox* cbSpecialProcesses;
    QComboBox* cbFileTypeOriginalSpecialized;
    QWidget* frameSelectFilesForSpecialProcessing;
    QComboBox* cbOriginalFileSpecialized;
    QToolButton* cmdLaunchOriginalSpecialized;
    QPushButton* cmdSelectSourceFolderSpecialized;
    QPushButton* cmdSelectSourceFileSpecialized;
    QCheckBox* cbDoSubfoldersSpecialized;
    QGroupBox* frameTargetFileSpecialized;
    QComboBox* cbTargetFileSpecialized;
    QToolButton* cmdLaunchTargetSpecialized;
    QPushButton* cmdSelectTargetFolderSpecialized;
    QPushButton* cmdSelectTargetFileSpecialized;
    QCheckBox* cbSaveToOriginalFolderSpecialized;
    QWidget* frameSpecializedAdvancedOptions;
    QPushButton* cmdAdvancedOptionsFenmoor;
    QGroupBox* frameSearchAndReplace;
    QComboBox* cbFindString;
    QComboBox* cbReplacementString;
    QComboBox* cbCharacter1;
    QComboBox* cbCharacter2;
    QGroupBox* frameConcatenate;
    QCheckBox* cbAddPageBrake;
    QCheckBox* cbPlacePathAtTopOfEachFile;
    QGroupBox* frameCommandLine;
    QComboBox* cbCommandLine;
    QToolButton* cmdLaunchCommandLine;
    QPushButton* cmdCommandLineSelectApplication;
    QComboBox* cbCommandLineArguments;
    QComboBox* cbCommandLineWindowState;
    QComboBox* cbCommandLineThreadPriority;
    QLineEdit* txtCommandLineWaitTimeInSeconds;

    // lower-case extension -> list position of cbFileTypeOriginalSpecialized.
    jobs::ExtensionPositions clnSP_FileFormatOriginal;

private:
    // The constructor's parts: the input and output frames, the frames of the processes (advanced
    // options, search and replace, append, launch), the panel's grid, the fixed lists, the handlers.
    void BuildFileFrames();
    void BuildProcessFrames();
    void LayOutFrames(QWidget* label3, QWidget* label10);
    void FillLists();
    void ConnectControls();
    void MarkChangedUnlessIgnored();
    // Removes the double quotes of an editable combo's text; True when it had some (the change
    // then ran the combo's handler again with the clean text).
    bool StripQuotes(QComboBox& combo);
    void ShowWildcardControls(bool wildcard);
    void RefreshFileFolderStandard(bool wildcard);
    void RefreshFileFolderConcatenate(bool wildcard);
    std::string FilterForProcess() const;
    std::optional<std::int32_t> LaunchListData(const QComboBox& combo) const;

    EditorContext& context_;
    // The list position of the process shown: the request entry goes back to it.
    int shownProcess_ = 0;
    int sourceFilterIndex_ = 0;
    int targetFilterIndex_ = 0;
    int applicationFilterIndex_ = 0;
};

}  // namespace ui
