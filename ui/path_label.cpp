/*
 * Draws a QLabel's text cut in the middle to fit the width it is given, while text() stays whole;
 * the tool tip shows the whole text only when the drawn text is cut.
 */
#include "ui/path_label.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace ui {

// An Ignored horizontal policy lets the layout set any width, so a long path never widens the
// label or its window.
PathLabel::PathLabel(QWidget* parent) : QLabel(parent) { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

// Width free for text: the contents rectangle less the margin on both sides, never below 0.
int PathLabel::Room() const { return std::max(0, contentsRect().width() - 2 * margin()); }

QString PathLabel::ShownText() const {
    const QFontMetrics metrics = fontMetrics();
    const int room = Room();
    const QString whole = text();
    // A reason followed by the path it is about ("...not saved: /home/ann/jobs/sched.ZQW"): the
    // reason is what the user must read, so the path gives way first, in its middle.
    if (const qsizetype split = whole.indexOf(QStringLiteral(": /")); split > 0) {
        // split + 2 keeps ": " in the reason: for "Not saved: /a/b", split is 9 and the reason is
        // "Not saved: ".
        const QString reason = whole.left(split + 2);
        const int rest = room - metrics.horizontalAdvance(reason);
        // Only when the reason leaves some room and the whole text is too wide; otherwise the
        // whole text, reason included, is cut in its middle.
        if (rest > 0 && metrics.horizontalAdvance(whole) > room)
            return reason + metrics.elidedText(whole.mid(split + 2), Qt::ElideMiddle, rest);
    }
    return metrics.elidedText(whole, Qt::ElideMiddle, room);
}

QSize PathLabel::sizeHint() const { return QSize(fontMetrics().averageCharWidth() * 8, QLabel::sizeHint().height()); }

QSize PathLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

// The tip shows the whole text only when it is drawn cut; the event is taken either way, so QLabel
// shows no tip of its own.
bool PathLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (ShownText() != text()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}

// Paints ShownText in place of QLabel's own painting, which would draw the uncut text; the margin
// comes off each side, as in Room.
void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace ui
