#pragma once
// Private to the control. How its core, which knows no Qt, reaches its two dialogs (the dialogs
// register their openers when the library that holds them is loaded), and the thread's root
// settings path.
#include <string>

namespace pdftextctl {

class Siftx;

namespace detail {

using DialogOpener = void (*)(Siftx& pagyx);

void RegisterDialogOpeners(DialogOpener convertDialog, DialogOpener advancedDialog);

// RootSettingsIni of the calling thread.
std::string& RootSettingsIniSlot();

}  // namespace detail
}  // namespace pdftextctl
