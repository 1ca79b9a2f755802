#include "widgets/widget_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

using foundation::BoxAnswer;
using foundation::BoxButtons;
using foundation::BoxIcon;

// Runs answer on the message box once it is shown modally.
void WhenTheBoxShows(const std::function<void(QMessageBox*)>& answer) {
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        answer(box);
    });
}

}  // namespace

class WidgetHostTest : public QObject {
    Q_OBJECT

private slots:
    void boxesShowTheirButtonsAndIconAndAnswerTheOneChosen() {
        ui::WidgetHost host;
        WhenTheBoxShows([](QMessageBox* box) {
            QCOMPARE(box->text(), QStringLiteral("Create it?"));
            QCOMPARE(box->windowTitle(), QStringLiteral("Error"));
            QCOMPARE(box->icon(), QMessageBox::Question);
            QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // A title bar of its own choosing: a close box, never a minimise or maximise box.
            const Qt::WindowFlags flags = box->windowFlags();
            QVERIFY(flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowCloseButtonHint));
            QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
            box->button(QMessageBox::Yes)->click();
        });
        QCOMPARE(host.ShowMessageBox("Create it?", "Error", BoxButtons::YesNoCancel, BoxIcon::Question),
                 BoxAnswer::Yes);

        WhenTheBoxShows([](QMessageBox* box) {
            QCOMPARE(box->icon(), QMessageBox::Critical);
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(host.ShowMessageBox("Failed", "Error", BoxButtons::OkCancel, BoxIcon::Critical), BoxAnswer::Ok);
    }

    // A box without an owner is a window of its own, which a window manager may minimise alone,
    // leaving its modal loop out of sight. With any window shown (the splash, the language window
    // before the frame, none of them active) the box is that window's dialog.
    void boxesBelongToAWindowShownEvenWhenNoneIsActive() {
        QWidget splash;
        splash.setAttribute(Qt::WA_ShowWithoutActivating);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        // The offscreen platform activates every window shown; a desktop need not.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(QApplication::activeWindow() == nullptr);
        ui::WidgetHost host;
        QWidget* owner = nullptr;
        Qt::WindowType type = Qt::Widget;
        WhenTheBoxShows([&](QMessageBox* box) {
            owner = box->parentWidget();
            type = box->windowType();
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(host.ShowMessageBox("Starting", "", BoxButtons::Ok, BoxIcon::None), BoxAnswer::Ok);
        QCOMPARE(owner, &splash);
        QCOMPARE(type, Qt::Dialog);
    }

    // Esc must never read as agreement: Cancel where the box has one, else No or OK.
    void escapeAnswersCancelOrNo() {
        ui::WidgetHost host;
        const struct {
            BoxButtons buttons;
            BoxAnswer answer;
        } cases[] = {
            {BoxButtons::Ok, BoxAnswer::Ok},
            {BoxButtons::OkCancel, BoxAnswer::Cancel},
            {BoxButtons::YesNo, BoxAnswer::No},
            {BoxButtons::YesNoCancel, BoxAnswer::Cancel},
        };
        for (const auto& c : cases) {
            WhenTheBoxShows([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
            QCOMPARE(host.ShowMessageBox("Go on?", "", c.buttons, BoxIcon::None), c.answer);
        }
    }

    void busyPointerCallsPairUp() {
        ui::WidgetHost host;
        host.ShowBusyPointer(true);
        host.ShowBusyPointer(true);
        host.ShowBusyPointer(false);
        QVERIFY(QApplication::overrideCursor() != nullptr);
        host.ShowBusyPointer(false);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // An unpaired "not busy" must not take away a pointer someone else set.
        QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        host.ShowBusyPointer(false);
        QVERIFY(QApplication::overrideCursor() != nullptr);
        QApplication::restoreOverrideCursor();
    }
};

QTEST_MAIN(WidgetHostTest)
#include "widget_host_test.moc"
