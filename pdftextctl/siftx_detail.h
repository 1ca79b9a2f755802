#pragma once
// Private to the control. How its core, which knows no Qt, reaches its two dialogs (the dialogs
// register their openers when the library that holds them is loaded), the thread's root settings
// path, and the member table behind the control's dispatch face.
#include <string>

#include "platform/dispatch/dispatch.h"

namespace pdftextctl {

class Siftx;

namespace detail {

using DialogOpener = void (*)(Siftx& pagyx);

void RegisterDialogOpeners(DialogOpener convertDialog, DialogOpener advancedDialog);

// RootSettingsIni of the calling thread.
std::string& RootSettingsIniSlot();

// The members of _Siftx, bound to one control.
class SiftxDispatchFace {
public:
    explicit SiftxDispatchFace(Siftx& control);
    platform::dispatch::MemberTable table;
};

}  // namespace detail
}  // namespace pdftextctl
