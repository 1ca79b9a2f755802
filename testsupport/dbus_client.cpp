// The tests' client of the automation service: calls it on the session bus and prints what came
// back, one "key=value" line each, so a test can read it. For tests only.
//
//   lomf_dbus_client call <command text>...   DoCommandLine for each, then leaves the bus
//   lomf_dbus_client each <command text>...   DoCommandLine for each from a connection of its own,
//                                             which leaves the bus before the next call
//   lomf_dbus_client release <command text>... DoCommandLine for each, then Release
//   lomf_dbus_client ping                      starts the service with a Peer.Ping only, then leaves
//   lomf_dbus_client endbus                    the same, then ends the session bus itself
// Prints for each call result=, command= and onerror= (for each OnError seen: "<code>|<text>"),
// then pid= (the service's process); then waits until that process has ended and prints ended=1
// (ended=0 when it is still there after a minute).
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char* kService = "com.brimwell.Loomfold";
const char* kPath = "/com/brimwell/Loomfold";
const char* kInterface = "com.brimwell.Loomfold.clsLoomfold";

class ErrorListener : public QObject {
    Q_OBJECT
public:
    QStringList seen;
public Q_SLOTS:
    void OnError(int lErr, const QString& sErr) { seen << QString::number(lErr) + "|" + sErr; }
};

// True once pid has ended: gone, or a zombie its new parent has not collected yet (when the bus
// that started it ended first, nobody may).
bool Ended(uint pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    if (argc < 3 && mode != "ping" && mode != "endbus") return 2;
    QDBusConnection watcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher");
    uint pid = 0;
    if (mode == "each") {
        // Prints result=, command= or error= for each call, and nothing after them.
        for (int i = 2; i < argc; ++i) {
            {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "each");
                QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "DoCommandLine");
                call << QString::fromLocal8Bit(argv[i]);
                const QDBusMessage reply = bus.call(call, QDBus::Block, 600000);
                if (reply.type() != QDBusMessage::ReplyMessage) {
                    std::printf("error=%s|%s\n", reply.errorName().toUtf8().constData(),
                                reply.errorMessage().toUtf8().constData());
                } else {
                    std::printf("result=%d\n", reply.arguments().value(0).toInt());
                    std::printf("command=%s\n", reply.arguments().value(1).toString().toUtf8().constData());
                }
                std::fflush(stdout);
            }
            QDBusConnection::disconnectFromBus("each");
        }
        return 0;
    }
    {
        // A connection of its own, closed below while the watcher connection looks on.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
        ErrorListener listener;
        bus.connect(kService, kPath, kInterface, "OnError", &listener, SLOT(OnError(int, QString)));

        for (int i = 2; i < argc; ++i) {
            listener.seen.clear();
            QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "DoCommandLine");
            call << QString::fromLocal8Bit(argv[i]);
            const QDBusMessage reply = bus.call(call, QDBus::Block, 600000);
            application.processEvents();
            if (reply.type() != QDBusMessage::ReplyMessage) {
                std::printf("error=%s\n", reply.errorMessage().toUtf8().constData());
                return 1;
            }
            std::printf("result=%d\n", reply.arguments().value(0).toInt());
            std::printf("command=%s\n", reply.arguments().value(1).toString().toUtf8().constData());
            for (const QString& event : listener.seen) std::printf("onerror=%s\n", event.toUtf8().constData());
        }

        if (mode == "ping" || mode == "endbus") {
            // Activation without a call of the class: the service gets no caller to watch.
            const QDBusMessage ping =
                bus.call(QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Peer", "Ping"));
            if (ping.type() != QDBusMessage::ReplyMessage) {
                std::printf("error=%s\n", ping.errorMessage().toUtf8().constData());
                return 1;
            }
        }

        const QDBusReply<uint> servicePid = watcher.interface()->servicePid(kService);
        pid = servicePid.value();
        std::printf("pid=%u\n", pid);
        std::fflush(stdout);

        if (mode == "release") {
            QDBusMessage release = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Release");
            bus.call(release);
        }
    }
    // The last reference is gone: this closes the client's connection, so it leaves the bus.
    QDBusConnection::disconnectFromBus("client");
    if (mode == "endbus") {
        const QDBusReply<uint> busPid = watcher.interface()->servicePid("org.freedesktop.DBus");
        if (!busPid.isValid() || busPid.value() == 0) {
            std::printf("error=no bus pid\n");
            return 1;
        }
        ::kill(static_cast<pid_t>(busPid.value()), SIGTERM);
    }
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = Ended(pid);
        if (!ended) ::usleep(100000);
    }
    std::printf("ended=%d\n", ended ? 1 : 0);
    return 0;
}

#include "dbus_client.moc"
