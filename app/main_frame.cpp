#include "app/main_frame.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/program_state.h"
#include "foundation/translator.h"
#include "platform/ini/ini.h"
#include "ui/please_wait.h"

namespace app {
namespace {

constexpr int kTwipsPerPixel = 15;

int* appArgc = nullptr;
char** appArgv = nullptr;
std::unique_ptr<QApplication> ownApplication;
std::unique_ptr<QMainWindow> frame;

QString Tr(const char* text) { return QString::fromStdString(foundation::Translate(text)); }

}  // namespace

void SetApplicationArguments(int& argc, char** argv) {
    appArgc = &argc;
    appArgv = argv;
}

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

QString SplashVersionLine() { return QStringLiteral("V") + QString::fromStdString(VersionText()); }

FrameGeometry ReadFrameGeometry() {
    FrameGeometry geometry;
    geometry.windowState = static_cast<int>(platform::ini::GetProfileInt(sIniFile, "frmMainMDI", "WindowState", 0));
    if (geometry.windowState != 1 && geometry.windowState != 2) {
        const long left = platform::ini::GetProfileInt(sIniFile, "frmMainMDI", "Left", 150);
        const long top = platform::ini::GetProfileInt(sIniFile, "frmMainMDI", "Top", 150);
        const long width = platform::ini::GetProfileInt(sIniFile, "frmMainMDI", "Width", 13000);
        const long height = platform::ini::GetProfileInt(sIniFile, "frmMainMDI", "Height", 9225);
        geometry.rect = QRect(static_cast<int>(left / kTwipsPerPixel), static_cast<int>(top / kTwipsPerPixel),
                              static_cast<int>(width / kTwipsPerPixel), static_cast<int>(height / kTwipsPerPixel));
    }
    return geometry;
}

void ShowMainWindow() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        if (QCoreApplication::instance() != nullptr || !HasDisplay() || appArgc == nullptr) {
            std::fprintf(stderr, "%s\n",
                         foundation::Translate("No display: the window cannot be shown. Run lomf with switches "
                                               "for a command-line run (lomf /? names the help page).")
                             .c_str());
            return;
        }
        ownApplication = std::make_unique<QApplication>(*appArgc, appArgv);
    }

    ui::frmPleaseWait splash;
    splash.lblHeader->setText(Tr("Loomfold"));
    QFont font = splash.lblHeader->font();
    font.setPointSize(16);
    splash.lblHeader->setFont(font);
    splash.lblLine1->setText(SplashVersionLine());
    splash.lblLine2->setText(QStringLiteral("Brimwell, Inc."));
    splash.show();
    QCoreApplication::processEvents();

    const FrameGeometry geometry = ReadFrameGeometry();
    frame = std::make_unique<QMainWindow>();
    frame->setObjectName(QStringLiteral("frmMainMDI"));
    frame->setWindowTitle(QString::fromStdString(std::string(foundation::kProductName)));
    auto* notice = new QLabel(Tr("The main window of Loomfold comes with a later version. "
                                 "Conversion jobs run from the command line: lomf /? names the help page."),
                              frame.get());
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    frame->setCentralWidget(notice);
    if (geometry.windowState == 2) {
        frame->showMaximized();
    } else if (geometry.windowState == 1) {
        frame->showMinimized();
    } else {
        frame->setGeometry(geometry.rect);
        frame->show();
    }
    splash.hide();
}

bool IsFrameShown() { return frame != nullptr && frame->isVisible(); }

void CloseMainWindow() {
    frame.reset();
    ownApplication.reset();
}

}  // namespace app
