#include "app/automation_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QTimer>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program_state.h"
#include "app/start_up.h"
#include "foundation/help_file.h"
#include "foundation/settings_location.h"
#include "foundation/translator.h"

namespace app {
namespace {

// How often the service looks whether its bus connection is still there: Qt tells nobody when the
// bus goes away.
constexpr int kConnectionCheckMilliseconds = 500;

// Gives up the service name; the bus then starts a new service for the next call. Nothing when the
// name is not ours or the bus is gone.
void ReleaseServiceName() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) bus.unregisterService(QString::fromLatin1(kServiceName));
}

int IdleSeconds() {
    const char* text = std::getenv("LOOMFOLD_AUTOMATION_IDLE_SECONDS");
    if (text == nullptr) return kIdleSeconds;
    const std::string_view digits(text);
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return kIdleSeconds;
    const int seconds = std::atoi(text);
    return seconds > 0 ? seconds : kIdleSeconds;
}

}  // namespace

clsLoomfold::clsLoomfold(QObject* parent) : QObject(parent) {
    bAutomationMode = true;
    sIniFile = foundation::GetSettingsIniPath(foundation::SettingsProductMainProgram);
    sUserDataFolder = DefaultUserDataFolder();
    ForgoRefusedSettingsFolder();
    PublishTranslatorEnvironment();
    foundation::InitializeTranslator();
    foundation::InitHelpFile();
    EndWhenIdleOrCut();
}

void clsLoomfold::EndWhenIdleOrCut() {
    // A client that activates the service and never calls DoCommandLine (an introspection, a ping,
    // a call with a wrong signature) gives us no caller to watch: without a limit the process
    // would stay for ever.
    idle_ = new QTimer(this);
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, [this] {
        if (callers_.isEmpty() && !bInCall_) EndService();
    });
    idle_->start(IdleSeconds() * 1000);
    // A connection the bus closed never comes back, and no caller could reach us any more.
    connectionCheck_ = new QTimer(this);
    connect(connectionCheck_, &QTimer::timeout, this, [this] {
        if (!QDBusConnection::sessionBus().isConnected()) EndService();
    });
    connectionCheck_->start(kConnectionCheckMilliseconds);
}

bool clsLoomfold::RefusedAsAnotherUsers() {
    if (!calledFromDBus()) return false;
    const QDBusReply<uint> sender = connection().interface()->serviceUid(message().service());
    if (sender.isValid() && sender.value() == ::getuid()) return false;
    const std::string text = foundation::Translate(
                                 "Refused: the call comes from another user; this service runs conversions for its own "
                                 "user only") +
                             (sender.isValid() ? " (" + std::to_string(sender.value()) + ")" : std::string());
    Q_EMIT OnError(CommandLineBadArguments, QString::fromStdString(text));
    sendErrorReply(QString::fromLatin1(kAccessDeniedError), QString::fromStdString(text));
    return true;
}

int clsLoomfold::DoCommandLine(const QString& sCommand, QString& sCommandOut) {
    if (RefusedAsAnotherUsers()) return 0;
    // From now on the caller's presence decides how long we stay.
    idle_->stop();
    WatchCaller();
    if (bInCall_) {
        sendErrorReply(QString::fromLatin1(kBusyError),
                       QString::fromStdString(foundation::Translate("A conversion job is running already.")));
        return 0;
    }
    bInCall_ = true;
    std::string text = sCommand.toStdString();
    const std::int32_t result = RunCommandLine(text);
    bInCall_ = false;
    sCommandOut = QString::fromStdString(text);
    if (result == CommandLineRunFailed) {
        Q_EMIT OnError(result, QString::fromStdString(sLastCommandLineError));
    } else if (result == CommandLineBadArguments) {
        // Which switch, as the command line's log says it; the caller has no log to look into.
        std::string why = kInvalidArgumentsEvent;
        if (!sLastCommandLineError.empty()) why += ": " + sLastCommandLineError;
        Q_EMIT OnError(result, QString::fromStdString(why));
    }
    return result;
}

void clsLoomfold::Release() {
    if (!RefusedAsAnotherUsers()) EndService();
}

void clsLoomfold::WatchCaller() {
    if (!calledFromDBus()) return;
    const QString caller = message().service();
    if (caller.isEmpty() || callers_.contains(caller)) return;
    callers_.insert(caller);
    if (watcher_ == nullptr) {
        watcher_ = new QDBusServiceWatcher(this);
        watcher_->setConnection(connection());
        watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString&) { EndService(); });
    }
    watcher_->addWatchedService(caller);
    // The caller may have left before the watch began.
    const auto registered = connection().interface()->isServiceRegistered(caller);
    if (registered.isValid() && !registered.value()) EndService();
}

void clsLoomfold::EndService() {
    // The name goes at once: the process still has its offices to stop, and a call sent meanwhile
    // must start a new service rather than reach one that no longer serves its object.
    ReleaseServiceName();
    // After the reply of the call in progress has gone out.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool IsStartedByBus() {
    const char* address = std::getenv("DBUS_STARTER_ADDRESS");
    return address != nullptr && *address != '\0';
}

int RunAutomationService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "lomf: no session bus: %s\n", bus.lastError().message().toLocal8Bit().constData());
        return 1;
    }
    clsLoomfold service;
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
        std::fprintf(stderr, "lomf: cannot register %s\n", kObjectPath);
        return 1;
    }
    if (!bus.registerService(QString::fromLatin1(kServiceName))) {
        std::fprintf(stderr, "lomf: cannot own %s: %s\n", kServiceName,
                     bus.lastError().message().toLocal8Bit().constData());
        return 1;
    }
    const int code = QCoreApplication::exec();
    // The object stays until the name is gone, so no call ever reaches the name without it.
    ReleaseServiceName();
    return code;
}

}  // namespace app
