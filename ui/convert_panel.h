#pragma once
// The Convert panel of the item editor: input file or mask with its type, output file or folder
// pattern with its type, "Do Subfolders", "Save to Input folder", the pickers, the launch buttons
// and the image-options button. It never writes the job grid: every edit marks the item changed
// (EditorContext::MarkChanged); the one exception is the image-options button, which asks the row
// editor to store the item at once (the conversionJobUpdate hook).
//
// While the user types an input, the panel recognises its type from the extension and proposes an
// output beside it; both run on every keystroke and touch neither the file system nor the grid.
//
// Controls carry the names the rest of the program knows them by (objectName), so the window, the
// translator and tests find them. Every handler does nothing while bIgnoreControlEvents is set,
// except the buttons. Main thread only; nothing throws.
#include <QWidget>
#include <functional>

#include "jobs/editor_mapping.h"
#include "jobs/type_catalogues.h"
#include "ui/editor_context.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace ui {

class ConvertPanel : public QWidget {
    Q_OBJECT

public:
    // Fills the two type lists from the catalogues (translated by context's window). context must
    // outlive the panel.
    ConvertPanel(EditorContext& context, QWidget* parent = nullptr);

    // "&Update" for the image-options button: stores the edited item in the current row; True when
    // written. The row editor sets it.
    std::function<bool()> conversionJobUpdate;

    // The panel as values, and shown from values (with bIgnoreControlEvents held by the caller:
    // the loader of a conversion row). Show selects the matching type entries (an entry that
    // matches nothing keeps the selection), ticks the boxes, shows the output part when "Save to
    // Input folder" is off, and lays the panel out for the input's "*".
    jobs::ConvertPanelValues Values() const;
    void ShowRow(const jobs::ConvertPanelValues& values);
    void SetTargetText(const std::string& text);

    // The wildcard layout of RefreshConvertOptionsGUI: with a "*" in the input "Save to Input
    // folder" and "Do Subfolders" show and the output file button hides; without, the first is
    // unticked and both hide, the button shows. The output part keeps its state.
    void RefreshWildcardLayout();

    // Handlers, public so that the window's menus and the job grid's double click call them.
    void cmdAdvancedOptions_Click();
    void cmdSelectSourceFile_Click();
    void cmdSelectSourceFolder_Click();
    void cmdSelectTargetFile_Click();
    void cmdSelectTargetFolder_Click();
    void cmdLaunchOriginal_Click();
    void cmdLaunchTarget_Click();

    QComboBox* cbOriginalFile;
    QComboBox* cbTargetFile;
    QComboBox* cbFileTypeOriginal;
    QComboBox* cbFileTypeTarget;
    QCheckBox* cbDoSubfolders;
    QCheckBox* cbSaveToOriginalFolder;
    QWidget* frameTargetFile;
    QPushButton* cmdSelectSourceFile;
    QPushButton* cmdSelectSourceFolder;
    QPushButton* cmdSelectTargetFile;
    QPushButton* cmdSelectTargetFolder;
    QPushButton* cmdAdvancedOptions;
    QToolButton* cmdLaunchOriginal;
    QToolButton* cmdLaunchTarget;
    QLabel* lblFileTypeOriginal;

    // lower-case extension -> list position of the two type lists.
    jobs::ExtensionPositions clnVq_FileFormatInput;
    jobs::ExtensionPositions clnVq_FileFormatOutput;

private:
    // The constructor's parts: the input and the output frame, new and not yet laid out, the type
    // lists, and the handlers.
    QGroupBox* BuildInputFrame();
    QGroupBox* BuildOutputFrame();
    void FillLists();
    void ConnectControls();
    void cbOriginalFile_Change();
    void cbTargetFile_Change();
    void MarkChangedUnlessIgnored();
    void ShowWildcardControls(bool wildcard);

    EditorContext& context_;
    int sourceFilterIndex_ = 0;
    int targetFilterIndex_ = 0;
};

}  // namespace ui
