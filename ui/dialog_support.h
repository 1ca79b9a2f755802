#pragma once
// What every option dialog does alike: the fixed dialog frame (no minimise or maximise box, out of
// the task bar, centred on its owner), Ctrl+Tab and Ctrl+Shift+Tab through its tabs with
// wrap-around, and reading and writing std::string texts of its controls.
#include <QString>

#include <string>

class QDialog;
class QTabWidget;

namespace ui {

// Sets the frame, the title and the Tahoma 9.75 face of an option dialog. withCloseBox false
// leaves the title bar without a close box.
void SetUpOptionDialog(QDialog& dialog, const QString& caption, bool withCloseBox = true);

// Ctrl+Tab selects the next tab of tabs, from the last back to the first; Ctrl+Shift+Tab the
// previous one, from the first to the last. Works wherever the focus is inside the dialog.
void CycleTabsWithCtrlTab(QDialog& dialog, QTabWidget& tabs);

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace ui
