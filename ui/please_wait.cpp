/*
 * Builds the splash window: a fixed-size, frameless, stay-on-top black window with white text. It
 * stacks the application's icon, a rule, a bold wrapped header and two detail labels inside one
 * borderless frame, and translates itself once everything exists. The detail labels start empty
 * and stay public, so the owner fills them while work goes on. showEvent places the window just
 * before each show, so it lands centred even when the owner has moved since the window was made.
 */
#include "ui/please_wait.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "widgets/translate_form.h"

namespace ui {
namespace {

// 7530 x 2550 twips at 15 twips per pixel.
constexpr int kWidth = 502;
constexpr int kHeight = 170;
// Logo edge in pixels, taken from the application icon at this size.
constexpr int kLogoSize = 48;

// Every label gets the same face, is centred and carries an object name, so it can be found by
// name later. The caller chooses the size and weight: 18 bold for the header and 9.75 plain for
// the two detail lines.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, double points, bool bold) {
    auto* label = new QLabel(text, parent);  // owned by parent
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(points);
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

// Qt::SplashScreen is the window type that keeps it off the task bar; the other two flags drop the
// title bar and keep it above its owner.
frmPleaseWait::frmPleaseWait(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmPleaseWait"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    // Black window and white text: with autoFillBackground set, the whole window paints black and
    // the labels draw white on it.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto* frame = new QFrame(this);  // the borderless frame that holds everything; owned by the window
    frame->setObjectName(QStringLiteral("fraMain"));
    frame->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* logo = new QLabel(frame);
    logo->setObjectName(QStringLiteral("picLogo"));
    logo->setAlignment(Qt::AlignCenter);
    // If no application icon has been set, the label gets an empty pixmap and the logo row stays
    // blank.
    logo->setPixmap(QApplication::windowIcon().pixmap(kLogoSize, kLogoSize));
    auto* line = new QFrame(frame);
    line->setObjectName(QStringLiteral("linLogo"));
    line->setFrameShape(QFrame::HLine);
    // The rule takes the window's palette so it is drawn in its colours rather than the default
    // ones.
    line->setPalette(colours);

    lblHeader = MakeLabel(frame, "lblHeader", QStringLiteral("Please wait while updating."), 18, true);
    lblHeader->setWordWrap(true);
    // The two detail lines start empty and take no space of their own until text is set.
    lblLine1 = MakeLabel(frame, "lblLine1", QString(), 9.75, false);
    lblLine2 = MakeLabel(frame, "lblLine2", QString(), 9.75, false);

    auto* layout = new QVBoxLayout(frame);
    // The stretches above and below keep the column of widgets centred vertically within the fixed
    // height.
    layout->addStretch();
    layout->addWidget(logo);
    layout->addWidget(line);
    layout->addWidget(lblHeader);
    layout->addWidget(lblLine1);
    layout->addWidget(lblLine2);
    layout->addStretch();

    // Runs last, after every label has its text, so each one is covered.
    TranslateForm(this);
}

void frmPleaseWait::showEvent(QShowEvent* event) {
    // The owner's top-level window is used, not the owner itself, so a child widget passed as
    // owner still centres the splash on its whole window.
    const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QRect around;
    // A hidden owner has no useful geometry, so the screen's available area is used instead; with
    // neither, around stays invalid and the window is not moved.
    if (owner != nullptr && owner->isVisible())
        around = owner->frameGeometry();
    else if (screen() != nullptr)
        around = screen()->availableGeometry();
    // Example: an owner frame at 40,30 sized 900x700 has centre 489,379; this window's rect centre
    // is 250,84, so it moves to 239,295 and the two centres meet.
    if (around.isValid()) move(around.center() - rect().center());
    QWidget::showEvent(event);
}

}  // namespace ui
