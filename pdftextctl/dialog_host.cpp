#include "pdftextctl/dialog_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/shell/shell.h"

namespace pdftextctl {

foundation::BoxAnswer WidgetDialogHost::ShowMessageBox(const std::string& text, const std::string& title,
                                                       foundation::BoxButtons buttons, foundation::BoxIcon icon) {
    using foundation::BoxAnswer;
    using foundation::BoxButtons;
    using foundation::BoxIcon;
    QMessageBox box(owner_);
    box.setText(QString::fromStdString(text));
    box.setWindowTitle(QString::fromStdString(title.empty() ? "Pagesift" : title));
    switch (icon) {
        case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
        case BoxIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case BoxIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
        case BoxIcon::None: break;
    }
    switch (buttons) {
        case BoxButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case BoxButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case BoxButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case BoxButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes: return BoxAnswer::Yes;
        case QMessageBox::No: return BoxAnswer::No;
        case QMessageBox::Cancel: return BoxAnswer::Cancel;
        default: return BoxAnswer::Ok;
    }
}

void WidgetDialogHost::ShowBusyPointer(bool busy) {
    if (busy) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        QApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

void WidgetDialogHost::LetPendingEventsRun() { QCoreApplication::processEvents(); }

std::string WidgetDialogHost::InputPassword(const std::string& prompt, const std::string& title) {
    bool ok = false;
    const QString typed = QInputDialog::getText(owner_, QString::fromStdString(title), QString::fromStdString(prompt),
                                                QLineEdit::Password, QString(), &ok);
    return ok ? typed.toStdString() : std::string();
}

bool WidgetDialogHost::OpenWithDefaultProgram(const std::string& target) {
    return platform::shell::OpenWithDefaultProgram(target);
}

void WidgetDialogHost::Beep() { QApplication::beep(); }

}  // namespace pdftextctl
