/*
 * Implements the EditorContext hooks with their fallbacks, plus the combo and layout helpers the
 * item editor's panels share. Each hook that is set replaces its built-in default.
 * OpenPathOrItsFolder runs through Open, so a replaced opener also serves the launch buttons. The
 * helpers read and write combo text and integer item data, build the path combos and launch
 * buttons, and join a folder and a mask.
 */
#include "ui/editor_context.h"

#include <QLayout>
#include <QProcess>
#include <QStyle>
#include <QToolButton>

#include "foundation/folders.h"
#include "foundation/utilities.h"
#include "platform/shell/shell.h"
#include "widgets/pickers.h"
#include "widgets/translate_form.h"

namespace ui {

std::string DialogEditorPickers::PickFileInFolder(QWidget* owner, const std::string& title, const std::string& filter,
                                                  int& filterIndex, const std::string& path) {
    // Qualified with ui:: to reach the free picker functions instead of calling this member again.
    return ui::PickFileInFolder(owner, title, filter, filterIndex, path);
}

std::string DialogEditorPickers::PickFolder(QWidget* owner, const std::string& startPath) {
    return ui::PickFolder(owner, startPath);
}

void EditorContext::MarkChanged() {
    bCurrentActionItemDirty = true;
    // The dirty flag is set before the refresh, so the command state it recomputes already sees
    // the change.
    if (updateMenuToolbar) updateMenuToolbar();
}

// A failure of the opener or the program is not reported: the desktop shows its own.
void EditorContext::Open(const std::string& target) {
    if (openWithDefaultProgram) {
        openWithDefaultProgram(target);
    } else {
        platform::shell::OpenWithDefaultProgram(target);
    }
}

void EditorContext::LaunchProgram(const std::string& program, const std::string& parameters) {
    if (launchProgram) {
        launchProgram(program, parameters);
    } else {
        // splitCommand respects quotes, so an argument with spaces in quotes stays one argument;
        // the program is started detached and its result is not checked.
        QProcess::startDetached(QString::fromStdString(program),
                                QProcess::splitCommand(QString::fromStdString(parameters)));
    }
}

void EditorContext::OpenPathOrItsFolder(const std::string& boxText) {
    // Tokens are expanded before any test, so the existence checks and the error box all use the
    // expanded path.
    const std::string path = foundation::ExpandPathTokens(boxText);
    const auto open = [this](const std::string& target) { Open(target); };
    if (foundation::IsExistingFile(path)) {
        open(path);
        return;
    }
    // A mask such as /in/*.doc opens its folder.
    const std::string folder = foundation::GetFolderOfPath(path);
    // An empty folder part, as with a bare file name, skips straight to the error box.
    if (!folder.empty() && foundation::FolderExists(folder)) {
        open(folder);
        return;
    }
    window.ShowMessageBox(Translate("File/Folder does not exist:") + "\r\n\r\n" + path, Translate("Error"),
                          foundation::BoxButtons::Ok, foundation::BoxIcon::Information);
}

std::string TextOf(const QComboBox& combo) { return combo.currentText().toStdString(); }

void SetTextOf(QComboBox& combo, const std::string& text) {
    const QString value = QString::fromStdString(text);
    if (combo.isEditable()) {
        combo.setEditText(value);
    } else {
        combo.setCurrentText(value);
    }
}

// Returns nothing when nothing is selected, when the entry has no data, or when the data does not
// convert to an integer.
std::optional<std::int32_t> SelectedData(const QComboBox& combo) {
    const int index = combo.currentIndex();
    if (index < 0) return std::nullopt;
    const QVariant data = combo.itemData(index);
    if (!data.isValid()) return std::nullopt;
    bool ok = false;
    const int value = data.toInt(&ok);
    if (!ok) return std::nullopt;
    return value;
}

void SelectByData(QComboBox& combo, std::optional<std::int32_t> data) {
    if (!data) return;
    for (int i = 0; i < combo.count(); ++i) {
        const QVariant item = combo.itemData(i);
        // The first entry whose data matches wins; when no entry matches, the selection stays as
        // it was.
        if (item.isValid() && item.toInt() == *data) {
            combo.setCurrentIndex(i);
            return;
        }
    }
}

EditorCombo* PathCombo(QWidget* parent, const char* name) {
    auto* combo = Named(new EditorCombo(parent), name);
    combo->setEditable(true);
    // NoInsert keeps a typed path out of the drop-down list; the recent lists are filled
    // elsewhere.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setProperty(kTagProperty, kTranslateFalse);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

QToolButton* LaunchButton(QWidget* parent, const char* name) {
    auto* button = Named(new QToolButton(parent), name);
    // The icon comes from the parent's style, so parent must not be null.
    button->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    button->setToolTip(QStringLiteral("Open selected File in default application"));
    return button;
}

void TightenFrameLayout(QLayout& layout) {
    layout.setContentsMargins(6, 2, 6, 4);
    layout.setSpacing(4);
}

std::string FolderWithMask(const std::string& folder, const std::string& mask) {
    if (!folder.empty() && folder.back() == '/') return folder + mask;
    return folder + "/" + mask;
}

}  // namespace ui
