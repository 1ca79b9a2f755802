#pragma once
// Answers the message boxes a window raises while a Qt test drives it, and records each one. A box
// runs its own event loop, so the watcher looks for it from a timer of the test's loop instead of
// waiting on it. For tests only.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

namespace testsupport {

class BoxWatcher {
public:
    // answer: the button each box is answered with, its first button where it has no such one;
    // NoButton: every box is closed as Escape closes it.
    explicit BoxWatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton) : answer_(answer) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            texts.push_back(box->text().toStdString());
            titles.push_back(box->windowTitle());
            owners.push_back(box->parentWidget());
            centres.push_back(box->geometry().center());
            if (answer_ == QMessageBox::NoButton) {
                box->reject();
                return;
            }
            QAbstractButton* button = box->button(answer_);
            if (!button) button = box->buttons().first();
            button->click();
        });
        timer_.start();
    }
    std::vector<std::string> texts;
    std::vector<QString> titles;
    std::vector<QWidget*> owners;
    std::vector<QPoint> centres;

private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};

}  // namespace testsupport
