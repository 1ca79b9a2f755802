#pragma once
// Helpers the windows share: showing a recent-item list in a combo box or a menu, centring a window
// in the desktop's work area, and showing or hiding the controls inside one container.
//
// bIgnoreControlEvents is the program's flag that silences the controls' change handlers; the
// fillers set it while they work and give it back its earlier value. No call throws.
#include "foundation/mru.h"

class QAction;
class QComboBox;
class QMenu;
class QWidget;

namespace ui {

// Clears the combo box and adds the items newest first; with at least one item selects the first
// (the newest), which becomes an editable combo's text.
void FillMRUComboBox(QComboBox& combo, const foundation::clsMRU& list, bool& bIgnoreControlEvents);

// Shows the list in menu as the elements of a menu array whose element 0 is mnuTemplate (an action
// of menu, kept hidden): removes the elements of the last fill, then adds one visible element per
// item right after the template, newest first, captioned "&<position> <item>" (an "&" in the item
// shows as itself), tagged "TranslateFalse", with the item as its data() and its position (1 the
// newest) as its "Index" property. The elements are the template's children; menu's triggered
// signal tells which one was chosen.
void FillMRUMenu(QMenu& menu, QAction& mnuTemplate, const foundation::clsMRU& list, bool& bIgnoreControlEvents);

// Moves the window (its size unchanged) so that its frame stands centred in the work area of its
// screen (the screen less the panels); a window larger than the work area gets a negative offset.
void PlaceFormInWorkArea(QWidget& form);

// The window a new dialog or box belongs to, so that it is centred on it: the modal dialog open,
// else the active window, else the first visible main window (with no window manager nothing is
// active), else any window shown (a splash, the language window); nullptr when the program shows
// no window.
QWidget* OwnerWindow();

// Shows or hides every control of the form whose container (parent widget) has the container's
// name, so that same-named containers are all affected; a container without a name affects its own
// controls only. Windows, menus, file dialogs and the control named "CommonDialog1" are skipped.
void SetContainerControlsVisible(QWidget& form, const QWidget& container, bool visible);

}  // namespace ui
