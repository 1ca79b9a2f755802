/*
 * Checks that the splash is its own window: frameless, of the splash-screen type, sized 502 by 170
 * and painted black. It also checks the header's text, wrapping, weight and size and the detail
 * lines' size and centring. Finally it checks that, once shown over a visible owner, the splash's
 * centre matches the owner's.
 */
#include "ui/please_wait.h"

#include <QLabel>
#include <QtTest>

class PleaseWait : public QObject {
    Q_OBJECT

private slots:
    void isABorderlessBlackSplashCentredOnItsOwner() {
        QWidget owner;
        owner.setGeometry(40, 30, 900, 700);
        owner.show();
        // The owner must be on screen before the splash shows, because showEvent centres on a
        // visible owner only and uses the screen otherwise.
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        ui::frmPleaseWait splash(&owner);
        QVERIFY(splash.isWindow());
        QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(splash.windowType(), Qt::SplashScreen);  // kept out of the task bar
        QCOMPARE(splash.size(), QSize(502, 170));
        QCOMPARE(splash.palette().color(QPalette::Window), QColor(Qt::black));

        QCOMPARE(splash.lblHeader->text(), QStringLiteral("Please wait while updating."));
        QVERIFY(splash.lblHeader->wordWrap());
        QVERIFY(splash.lblHeader->font().bold());
        QCOMPARE(splash.lblHeader->font().pointSizeF(), 18.0);
        QCOMPARE(splash.lblLine1->font().pointSizeF(), 9.75);
        QVERIFY(splash.lblLine2->alignment().testFlag(Qt::AlignHCenter));

        // A detail line given text must be visible once the splash shows, as the owner sets them
        // while it is up.
        splash.lblLine1->setText(QStringLiteral("Copying sample folders"));
        splash.show();
        // The owner is at 40,30 sized 900x700, so both centres must come out at 489,379.
        QCOMPARE(splash.frameGeometry().center(), owner.frameGeometry().center());
        QVERIFY(splash.lblLine1->isVisible());
    }
};

QTEST_MAIN(PleaseWait)
#include "please_wait_test.moc"
