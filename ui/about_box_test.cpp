/*
 * Checks the about box with Qt Test: the labels it fills for a fixed date, that a double click on
 * the logo hands the settings file to the opener only once the file exists, and that Done and
 * Escape hide it. A shell script named xdg-open, put first on PATH, stands for the desktop's
 * opener and writes its argument to a record file. Opened polls for that file, so the tests can
 * see the opener run without a real desktop. initTestCase installs the script and PATH, so it has
 * to run before the other slots.
 */
#include "ui/about_box.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

#include <chrono>
#include <thread>

#include "foundation/os_version.h"
#include "testsupport/test_support.h"

class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    testsupport::TempFolder bin;
    const std::string record = bin.path() + "/opened";
    const std::string ini = bin.path() + "/settings.INI";
    // Set in initTestCase rather than at construction. It keeps the changed PATH for as long as
    // the test object lives.
    std::unique_ptr<testsupport::ScopedEnv> path;

    // What the desktop's opener was given, waiting a little for it; "" when it never ran.
    std::string Opened(int waits) {
        // Polls every 20 ms up to waits times. Opened(25) gives about half a second to show the
        // opener never ran, and Opened(500) waits up to ten seconds for it to run.
        for (int i = 0; i < waits && ::access(record.c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (::access(record.c_str(), F_OK) != 0) return {};
        std::string target = testsupport::ReadFile(record);
        ::unlink(record.c_str());
        return target;
    }

    void DoubleClickLogo(ui::frmAbout& about) {
        QTest::mouseDClick(about.picBrimwellLogo, Qt::LeftButton, {}, QPoint(5, 5));
    }

private slots:
    void initTestCase() {
        // A recording opener first on PATH stands for the desktop's.
        const std::string opener = bin.path() + "/xdg-open";
        // The script writes to a .tmp file and then moves it into place, so access() sees the
        // record only once it is complete. printf '%s' adds no newline, so the record equals the
        // path exactly and can be compared with ini.
        testsupport::WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record + ".tmp\" && mv \"" + record +
                                           ".tmp\" \"" + record + "\"\n");
        ::chmod(opener.c_str(), 0755);
        // bin comes first so the script wins, and the system folders follow so the script can
        // still find sh, printf and mv.
        path = std::make_unique<testsupport::ScopedEnv>("PATH", bin.path() + ":/usr/bin:/bin");
    }

    void showsVersionSystemEnginesAndTheYear() {
        // A fixed date makes the year at the end of the legal notice predictable.
        ui::frmAbout about(ini, nullptr, QDate(2031, 3, 4));
        QVERIFY(about.lblVersion->text().startsWith("14.01   ["));
        QVERIFY(about.lblVersion->text().endsWith("]"));
        QVERIFY(about.lblCopyRightInfo->text().endsWith("2031. All rights reserved."));
        QCOMPARE(about.lblProductName->text(), QString("Loomfold"));
        const foundation::WindowsVersionState os = foundation::GetWindowsVersionState();
        QCOMPARE(about.windowTitle(), QString("About {%1.%2}").arg(os.lMajorVersion).arg(os.lMinorVersion));
        QVERIFY(os.lMajorVersion > 0);
        QVERIFY(about.lblEngines->text().contains(QRegularExpression("^LibreOffice \\d+\\.\\d+.*, MuPDF \\d+\\.\\d+")));
        QCOMPARE(about.cmdMailToProductName->text(), QString(ui::sSupportMailAddress));
    }

    void logoDoubleClickOpensAnExistingSettingsFileOnly() {
        {
            // settings.INI has not been written yet at this point. The inner block destroys this
            // dialog before the file is created.
            ui::frmAbout about(ini, nullptr);
            DoubleClickLogo(about);
            QCOMPARE(Opened(25), std::string());
        }
        testsupport::WriteFile(ini, "[frmMain]\n");
        ui::frmAbout about(ini, nullptr);
        // A plain click does nothing.
        QTest::mouseClick(about.picBrimwellLogo, Qt::LeftButton);
        // Half a second with no record shows that a single click does not open anything.
        QCOMPARE(Opened(25), std::string());
        DoubleClickLogo(about);
        QCOMPARE(Opened(500), ini);
    }

    void doneAndEscapeClose() {
        // way 0 closes the dialog with the Done button and way 1 closes it with Escape, each on a
        // new dialog.
        for (int way = 0; way < 2; ++way) {
            ui::frmAbout about(ini, nullptr);
            about.show();
            QVERIFY(about.isVisible());
            if (way == 0)
                about.cmdDone->click();
            else
                QTest::keyClick(&about, Qt::Key_Escape);
            QVERIFY(!about.isVisible());
        }
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
