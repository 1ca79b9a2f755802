#pragma once
// What the item editor's panels share with each other and with the main window: the job window (its
// host: boxes, translator, run flag), the settings that mirror the edited item, the program-wide
// bIgnoreControlEvents, bCurrentActionItemDirty, the pickers, and the window's hooks (command state,
// opening a path, starting a program, the two option dialogs).
//
// The main window owns one EditorContext and hands it to ItemEditor, which hands it to both
// panels. A hook left empty does nothing (a dialog hook that is empty: the button does nothing).
// Main thread only; nothing here throws.
#include <QComboBox>
#include <functional>
#include <string>

#include "foundation/main_settings.h"
#include "jobs/job_ui.h"
#include "jobs/type_catalogues.h"
#include "widgets/named.h"

class QLayout;
class QToolButton;
class QWidget;

namespace ui {

// The Open dialog and the folder browser as the panels call them; the window passes
// DialogEditorPickers, tests a script.
class EditorPickers {
public:
    virtual ~EditorPickers() = default;
    // As ui::PickFileInFolder: "" on cancel; filterIndex receives the filter chosen on success.
    virtual std::string PickFileInFolder(QWidget* owner, const std::string& title, const std::string& filter,
                                         int& filterIndex, const std::string& path) = 0;
    // As ui::PickFolder: the folder without a trailing "/" (the root stays "/"), "" on cancel.
    virtual std::string PickFolder(QWidget* owner, const std::string& startPath) = 0;
};

// The real dialogs of widgets/pickers.h.
class DialogEditorPickers : public EditorPickers {
public:
    std::string PickFileInFolder(QWidget* owner, const std::string& title, const std::string& filter, int& filterIndex,
                                 const std::string& path) override;
    std::string PickFolder(QWidget* owner, const std::string& startPath) override;
};

struct EditorContext {
    EditorContext(jobs::JobWindow& window, foundation::MainSettings& settings, bool& bIgnoreControlEvents,
                  bool& bCurrentActionItemDirty, EditorPickers& pickers)
        : window(window),
          settings(settings),
          bIgnoreControlEvents(bIgnoreControlEvents),
          bCurrentActionItemDirty(bCurrentActionItemDirty),
          pickers(pickers) {}

    // The never-again notice, and the host under it.
    jobs::JobWindow& window;
    // sActionToDo, lConversionMethod, bUserMSWordToConvert, sImageConversionOptions, the search
    // switches, and the editor's recent-item lists (Recent).
    foundation::MainSettings& settings;
    bool& bIgnoreControlEvents;
    // The window's flag: the panels hold changes not yet stored in a row.
    bool& bCurrentActionItemDirty;
    EditorPickers& pickers;

    // The window's UpdateMenuToolbar.
    std::function<void()> updateMenuToolbar;
    // Opens a file, folder or address with the desktop's default program, never through a shell;
    // the default is platform::shell::OpenWithDefaultProgram.
    std::function<bool(const std::string& target)> openWithDefaultProgram;
    // Starts program with the parameter text as its arguments (split as a command line is, quotes
    // respected), never through a shell; the default starts it detached.
    std::function<bool(const std::string& program, const std::string& parameters)> launchProgram;
    // frmConversionOptions: shown modally with sDataTransfer, which it changes on OK.
    std::function<void(std::string& sDataTransfer)> showImageOptions;
    // frmFenmoorAdvancedOptions: shown modally over the settings' search switches; True when it
    // changed something (its bDirty).
    std::function<bool()> showSearchAndReplaceOptions;
    // The address the Special panel's request entry writes to; the about box's mail button writes
    // to the same one.
    std::string sSupportMailAddress = "support@brimwell.example";

    // The hooks, or their defaults when empty.
    void Open(const std::string& target);
    void LaunchProgram(const std::string& program, const std::string& parameters);

    // Sets bCurrentActionItemDirty and refreshes the command state.
    void MarkChanged();
    std::string Translate(const std::string& text) { return window.Translate(text); }
    // The launch buttons beside a path box: the file with its default program, else its folder,
    // else the box "File/Folder does not exist:" (tokens expanded in what is opened and shown).
    void OpenPathOrItsFolder(const std::string& boxText);
};

// A combo box as the type catalogues fill it.
class ComboCatalogueTarget : public jobs::CatalogueListTarget {
public:
    explicit ComboCatalogueTarget(QComboBox& combo) : combo_(combo) {}
    void Clear() override { combo_.clear(); }
    void AddItem(const std::string& text) override { combo_.addItem(QString::fromStdString(text)); }
    void SetItemData(int position, std::int32_t data) override { combo_.setItemData(position, data); }
    void SetListIndex(int position) override { combo_.setCurrentIndex(position); }

private:
    QComboBox& combo_;
};

// The panels' editable combos: a combo that also says when its list drops down (the panels count
// opening a recent list as an edit).
class EditorCombo : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override {
        emit droppedDown();
        QComboBox::showPopup();
    }

signals:
    void droppedDown();
};

// Small helpers over the panels' combos.
std::string TextOf(const QComboBox& combo);
void SetTextOf(QComboBox& combo, const std::string& text);
// The item data of the selected entry; none without a selection or data.
std::optional<std::int32_t> SelectedData(const QComboBox& combo);
// Selects the first entry whose item data equals data; with none, the selection stays.
void SelectByData(QComboBox& combo, std::optional<std::int32_t> data);

// Building blocks of the panels: an editable path combo that keeps its text untranslated; the small
// button that opens a path with its default program.
EditorCombo* PathCombo(QWidget* parent, const char* name);
QToolButton* LaunchButton(QWidget* parent, const char* name);
// The narrow margins and spacing of the editor's frames: the editor shares the page with the job
// grid, and every pixel it saves is a row more of the grid.
void TightenFrameLayout(QLayout& layout);
// folder "/" mask; a folder picked at the root gives no "//".
std::string FolderWithMask(const std::string& folder, const std::string& mask);

}  // namespace ui
