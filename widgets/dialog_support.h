#pragma once
// What every option dialog does alike: the fixed dialog frame (no minimise or maximise box, out of
// the task bar, centred on its owner), Ctrl+Tab and Ctrl+Shift+Tab through its tabs with
// wrap-around, a size fixed at its fullest content, frame captions in a face of their own, and
// reading and writing std::string texts of its controls.
#include <QString>

#include <initializer_list>
#include <string>

class QComboBox;
class QDialog;
class QFont;
class QTabWidget;
class QWidget;

namespace ui {

// Sets the frame, the title and the Tahoma 9.75 face of an option dialog. withCloseBox false
// leaves the title bar without a close box.
void SetUpOptionDialog(QDialog& dialog, const QString& caption, bool withCloseBox = true);

// Ctrl+Tab selects the next tab of tabs, from the last back to the first; Ctrl+Shift+Tab the
// previous one, from the first to the last. Works wherever the focus is inside the dialog.
void CycleTabsWithCtrlTab(QDialog& dialog, QTabWidget& tabs);

// Controls that a box or a choice shows and hides keep their place while hidden, so that showing
// them moves nothing and grows nothing.
void KeepPlaceWhenHidden(std::initializer_list<QWidget*> widgets);

// KeepPlaceWhenHidden for every control that a layout of container places, and for the controls
// inside those of them that hold a layout of their own (frames, panels), all the way down.
void KeepPlacesInLayouts(QWidget& container);

// Fixes the dialog at the size its layout asks for with everything it can reveal (the revealed
// controls keep their place, KeepPlaceWhenHidden) and every tab's page: at least minimumWidth
// wide, wide enough for all of its tab strips' tabs side by side, and tall enough for its
// word-wrapped labels at that width. Call once the controls are built and translated; the dialog
// then never resizes itself, and the user cannot resize it (a fixed dialog border).
void FixDialogSize(QDialog& dialog, int minimumWidth = 0);

// Layouts cache their measures until the event loop has run: a window measured before it is
// shown (or a dialog page after page) has the caches of top and everything in it thrown away first.
void ForgetCachedMeasures(QWidget& top);

// Gives a frame (a group box) its own caption face while the controls inside it keep the face
// they would have had without it. Call once the frame's controls are its children.
void SetFrameCaptionFont(QWidget& frame, const QFont& caption);

// A combo box whose width the window's layout decides: its entries (long catalogue texts, long
// recent paths) never widen it or its window; a text wider than the box is cut with "...".
// minimumCharacters: how many characters the box shows at the least.
void KeepComboWidthToLayout(QComboBox& combo, int minimumCharacters = 12);

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace ui
