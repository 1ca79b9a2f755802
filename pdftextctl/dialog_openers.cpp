// Hands the control's core its two dialogs when the library that holds them is loaded.
#include <QApplication>
#include <QThread>

#include "pdftextctl/advanced_dialog.h"
#include "pdftextctl/convert_dialog.h"
#include "pdftextctl/dialog_host.h"
#include "pdftextctl/siftx_detail.h"

namespace pdftextctl {
namespace {

// A host program without a QApplication has no windows to show the dialogs on, and a thread other
// than the application's own may build no widget: Qt's widgets belong to that one thread.
bool CanShowWindows() {
    QCoreApplication* application = QApplication::instance();
    return qobject_cast<QApplication*>(application) != nullptr && QThread::currentThread() == application->thread();
}

void ShowConvertDialog(Siftx& pagyx) {
    if (!CanShowWindows()) return;
    WidgetDialogHost host(QApplication::activeWindow());
    frmConvertPDFDialog dialog(pagyx, host, QApplication::activeWindow());
    host.SetOwner(&dialog);
    dialog.exec();
}

void ShowAdvancedDialog(Siftx& pagyx) {
    if (!CanShowWindows()) return;
    WidgetDialogHost host(QApplication::activeWindow());
    frmConvertPDFAdvancedDialog dialog(pagyx, host, QApplication::activeWindow());
    host.SetOwner(&dialog);
    dialog.exec();
}

const bool registered = (detail::RegisterDialogOpeners(&ShowConvertDialog, &ShowAdvancedDialog), true);

}  // namespace
}  // namespace pdftextctl
