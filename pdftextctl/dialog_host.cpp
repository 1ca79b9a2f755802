/*
 * Adapts the widget host to the control's dialogs. Message boxes get a default title when none is
 * given. The password prompt is a Qt input dialog that masks what is typed, and opening a target
 * and the beep pass straight to the shell and the application.
 */
#include "pdftextctl/dialog_host.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>

#include "platform/shell/shell.h"

namespace pdftextctl {

foundation::BoxAnswer WidgetDialogHost::ShowMessageBox(const std::string& text, const std::string& title,
                                                       foundation::BoxButtons buttons, foundation::BoxIcon icon) {
    return ui::WidgetHost::ShowMessageBox(text, title.empty() ? "Pagesift" : title, buttons, icon);
}

std::string WidgetDialogHost::InputPassword(const std::string& prompt, const std::string& title) {
    bool ok = false;
    // owner_ may be null, and Qt then shows the prompt as a window of its own.
    const QString typed = QInputDialog::getText(owner_, QString::fromStdString(title), QString::fromStdString(prompt),
                                                QLineEdit::Password, QString(), &ok);
    // A cancelled prompt and an accepted empty entry both give "".
    return ok ? typed.toStdString() : std::string();
}

bool WidgetDialogHost::OpenWithDefaultProgram(const std::string& target) {
    return platform::shell::OpenWithDefaultProgram(target);
}

void WidgetDialogHost::Beep() { QApplication::beep(); }

}  // namespace pdftextctl
