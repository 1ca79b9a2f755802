#include "ui/path_label.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace ui {

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) { setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); }

int PathLabel::Room() const { return std::max(0, contentsRect().width() - 2 * margin()); }

QString PathLabel::ShownText() const { return fontMetrics().elidedText(text(), Qt::ElideMiddle, Room()); }

QSize PathLabel::sizeHint() const { return QSize(fontMetrics().averageCharWidth() * 8, QLabel::sizeHint().height()); }

QSize PathLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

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

void PathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

}  // namespace ui
