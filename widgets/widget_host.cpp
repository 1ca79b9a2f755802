#include "widgets/widget_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include "foundation/translator.h"
#include "widgets/form_helpers.h"
#include "widgets/translate_form.h"

namespace ui {
namespace {

// Room for the window manager's close, maximise and minimise buttons beside a title.
constexpr int kTitleBarButtonsWidth = 140;

QMessageBox::Icon IconOf(foundation::BoxIcon icon) {
    switch (icon) {
        case foundation::BoxIcon::Information: return QMessageBox::Information;
        case foundation::BoxIcon::Exclamation: return QMessageBox::Warning;
        case foundation::BoxIcon::Critical: return QMessageBox::Critical;
        case foundation::BoxIcon::Question: return QMessageBox::Question;
        case foundation::BoxIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ButtonsOf(foundation::BoxButtons buttons) {
    switch (buttons) {
        case foundation::BoxButtons::Ok: return QMessageBox::Ok;
        case foundation::BoxButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
        case foundation::BoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
        case foundation::BoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

}  // namespace

foundation::BoxAnswer WidgetHost::ShowMessageBox(const std::string& text, const std::string& title,
                                                 foundation::BoxButtons buttons, foundation::BoxIcon icon) {
    const QString caption = title.empty() ? QString::fromLatin1(kProgramTitle) : QString::fromStdString(title);
    QMessageBox box(IconOf(icon), caption, QString::fromStdString(text), ButtonsOf(buttons), BoxOwner());
    // Without a title bar of its own choosing a window manager gives the box minimise and maximise
    // boxes, which a message box has no use for.
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    // A box is as wide as its text, and a short text would leave its title cut in the title bar:
    // the box is kept wide enough for the title and the title bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        QFont titleFace = box.font();
        titleFace.setBold(true);
        const int titleWidth = QFontMetrics(titleFace).horizontalAdvance(caption) + kTitleBarButtonsWidth;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // Windows draws a box's buttons in the system's language; here they follow the program's.
    for (QAbstractButton* button : box.buttons())
        button->setText(QString::fromStdString(Translate(EnglishOfQtText(button->text()).toStdString())));
    // A Yes/No box has no Cancel: Esc must still close it, as the "No" it would be on Windows.
    if (buttons == foundation::BoxButtons::YesNo) box.setEscapeButton(QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes: return foundation::BoxAnswer::Yes;
        case QMessageBox::No: return foundation::BoxAnswer::No;
        case QMessageBox::Ok: return foundation::BoxAnswer::Ok;
        default:
            return buttons == foundation::BoxButtons::Ok ? foundation::BoxAnswer::Ok : foundation::BoxAnswer::Cancel;
    }
}

QWidget* WidgetHost::BoxOwner() const {
    // The dialog the user is working in, else the window in front, else the frame: a box is
    // centred on its window, never lost in the middle of the screen.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    if (captionWindow_) return captionWindow_->window();
    return OwnerWindow();
}

void WidgetHost::AttachFrame(QWidget* captionWindow, const std::vector<QLabel*>& panels) {
    captionWindow_ = captionWindow;
    panels_.assign(panels.begin(), panels.end());
}

void WidgetHost::SetStatusPanelText(foundation::StatusPanelIndex panel, const std::string& text) {
    const std::size_t at = static_cast<std::size_t>(panel) - 1;
    if (at < panels_.size() && panels_[at]) panels_[at]->setText(QString::fromStdString(text));
}

std::string WidgetHost::StatusPanelText(int panel) const {
    const std::size_t at = static_cast<std::size_t>(panel) - 1;
    if (at >= panels_.size() || !panels_[at]) return {};
    return panels_[at]->text().toStdString();
}

void WidgetHost::SetStatusPanelEnabled(int panel, bool enabled) {
    const std::size_t at = static_cast<std::size_t>(panel) - 1;
    if (at < panels_.size() && panels_[at]) panels_[at]->setEnabled(enabled);
}

void WidgetHost::SetFrameCaption(const std::string& text) {
    if (captionWindow_) captionWindow_->setWindowTitle(QString::fromStdString(text));
}

void WidgetHost::ShowBusyPointer(bool busy) {
    if (busy) {
        ++busyDepth_;
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else if (busyDepth_ > 0) {
        --busyDepth_;
        QApplication::restoreOverrideCursor();
    }
}

void WidgetHost::LetPendingEventsRun() { QApplication::processEvents(); }

std::string WidgetHost::Translate(const std::string& text) { return foundation::Translate(text); }

}  // namespace ui
