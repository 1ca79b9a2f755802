#pragma once
// The automation service: the class clsLoomfold served on the D-Bus session bus (never the system
// bus) by a `lomf` that the bus starts on demand with "-Embedding". Its one method runs a command
// text through the same runner as the command line; failures are also raised as the signal OnError
// before the reply goes out.
//
//   service   com.brimwell.Loomfold
//   object    /com/brimwell/Loomfold
//   interface com.brimwell.Loomfold.clsLoomfold
//     DoCommandLine(in s sCommand, out i result, out s sCommand)
//     Release()
//     signal OnError(i lErr, s sErr)
//
// The class is initialised once, when the service starts (settings INI, user data folder,
// translator, help; automation mode on). Settings a call changes with /I, /Z or /W stay for later
// calls of the same process. Release, or any caller leaving the bus, ends the process with 0 and
// nothing saved. Calls are served one at a time: one arriving while a run is going on is refused
// with the error com.brimwell.Loomfold.Error.Busy, never nested. A call whose sender the bus names
// as another unix user (a session bus may let others connect) is refused with the error
// org.freedesktop.DBus.Error.AccessDenied and its text, also raised as OnError: the service runs
// with our rights, and a command text chooses what is read, written and launched.
//
// The process never outlives its use: it ends with 0 when its bus connection closes (the session
// bus ended), and when no caller has called DoCommandLine for kIdleSeconds since the start (a
// client that only activated it, introspected it, pinged it or called with a wrong signature).
// Once a caller has called, the process lives as long as that caller stays on the bus. A process
// that ends gives up the service name at once, before it stops its offices: a call sent meanwhile
// starts a new service, and while the name is owned the object answers.
#include <QDBusContext>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusServiceWatcher;
class QTimer;

namespace app {

inline constexpr const char* kServiceName = "com.brimwell.Loomfold";
inline constexpr const char* kObjectPath = "/com/brimwell/Loomfold";
inline constexpr const char* kInterfaceName = "com.brimwell.Loomfold.clsLoomfold";
inline constexpr const char* kBusyError = "com.brimwell.Loomfold.Error.Busy";
inline constexpr const char* kAccessDeniedError = "org.freedesktop.DBus.Error.AccessDenied";
// How long a service nobody has called waits before it ends; LOOMFOLD_AUTOMATION_IDLE_SECONDS (a
// whole number of seconds, 1 or more) puts another time in its place, for tests.
inline constexpr int kIdleSeconds = 30;

class clsLoomfold : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.brimwell.Loomfold.clsLoomfold")

public:
    // Runs the class initialisation.
    explicit clsLoomfold(QObject* parent = nullptr);

public Q_SLOTS:
    int DoCommandLine(const QString& sCommand, QString& sCommandOut);
    void Release();

Q_SIGNALS:
    void OnError(int lErr, const QString& sErr);

private:
    // True, after refusing the call with its error and text, when the bus names its sender as
    // another unix user than ours, or cannot say who sent it.
    bool RefusedAsAnotherUsers();
    void WatchCaller();
    void EndService();
    void EndWhenIdleOrCut();

    QDBusServiceWatcher* watcher_ = nullptr;
    QTimer* idle_ = nullptr;
    QTimer* connectionCheck_ = nullptr;
    QSet<QString> callers_;
    bool bInCall_ = false;
};

// Registers the class on the session bus and serves it until it is released, its callers have gone,
// it was idle too long or the bus went away. The process exit code: 0 then, 1 when the bus or the
// service name cannot be had.
int RunAutomationService();

// True when the bus started this process (D-Bus activation), not a person.
bool IsStartedByBus();

}  // namespace app
