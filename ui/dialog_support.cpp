/*
 * Gives each option dialog its shared frame and keys. SetUpOptionDialog fixes the flags, the
 * modality and the face. CycleTabsWithCtrlTab adds window-wide shortcuts that step the tab widget
 * with wrap-around.
 */
#include "ui/dialog_support.h"

#include <QDialog>
#include <QFont>
#include <QShortcut>
#include <QTabWidget>

namespace ui {

void SetUpOptionDialog(QDialog& dialog, const QString& caption, bool withCloseBox) {
    // CustomizeWindowHint with only the title hint leaves out the minimise and maximise boxes.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (withCloseBox) flags |= Qt::WindowCloseButtonHint;
    dialog.setWindowFlags(flags);
    dialog.setWindowTitle(caption);
    dialog.setModal(true);
    QFont face(QStringLiteral("Tahoma"));
    face.setPointSizeF(9.75);
    dialog.setFont(face);
}

void CycleTabsWithCtrlTab(QDialog& dialog, QTabWidget& tabs) {
    auto step = [&tabs](int by) {
        const int count = tabs.count();
        if (count == 0) return;
        // Adding count before the second modulo keeps a step back from tab 0 in range: with 3
        // tabs, ((0 - 1) % 3 + 3) % 3 = 2.
        tabs.setCurrentIndex(((tabs.currentIndex() + by) % count + count) % count);
    };
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &dialog);
    // Shift with Tab can arrive as Key_Backtab, so both sequences step back.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &dialog);
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), &dialog);
    // WindowShortcut lets the keys work wherever the focus is inside the dialog.
    for (QShortcut* shortcut : {next, previous, previousTab}) shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(next, &QShortcut::activated, &tabs, [step] { step(1); });
    QObject::connect(previous, &QShortcut::activated, &tabs, [step] { step(-1); });
    QObject::connect(previousTab, &QShortcut::activated, &tabs, [step] { step(-1); });
}

}  // namespace ui
