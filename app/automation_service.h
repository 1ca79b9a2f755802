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
// with the error com.brimwell.Loomfold.Error.Busy, never nested.
#include <QDBusContext>
#include <QObject>
#include <QSet>
#include <QString>

class QDBusServiceWatcher;

namespace app {

inline constexpr const char* kServiceName = "com.brimwell.Loomfold";
inline constexpr const char* kObjectPath = "/com/brimwell/Loomfold";
inline constexpr const char* kInterfaceName = "com.brimwell.Loomfold.clsLoomfold";
inline constexpr const char* kBusyError = "com.brimwell.Loomfold.Error.Busy";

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
    void WatchCaller();
    void EndService();

    QDBusServiceWatcher* watcher_ = nullptr;
    QSet<QString> callers_;
    bool bInCall_ = false;
};

// Registers the class on the session bus and serves it until it is released. The process exit
// code: 0 after a release, 1 when the bus or the service name cannot be had.
int RunAutomationService();

// True when the bus started this process (D-Bus activation), not a person.
bool IsStartedByBus();

}  // namespace app
