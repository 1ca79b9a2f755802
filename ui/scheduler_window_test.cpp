/*
 * Qt Test suite that drives frmScheduler only through its public controls, callbacks and clock,
 * checking its defaults, its INI section, its input checks, arming and disarming, the job picker
 * and recent list, and what each timer tick does. Before each test, init() makes a fresh temp
 * folder with its own INI path and an existing job file. Every window comes from Open(), which
 * builds it and then calls SetUpScheduler in the same order the main window's load uses. Ticks are
 * delivered by invoking Timer1's timeout directly against a clock replaced through Timing().Now,
 * so no real second passes, and every box shown is read back from the host.
 */
#include "ui/scheduler_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini/ini.h"
#include "testsupport/recording_host.h"
#include "testsupport/test_support.h"

namespace {

// The person at the window: every box recorded and answered OK.
class PersonHost : public testsupport::RecordingHost {
public:
    // Identity translation, so the expected texts below compare against the untranslated message
    // text.
    PersonHost() {
        translate = [](const std::string& text) { return text; };
    }
    // Reporting a person makes cmdStartTimer_Click arm and Form_Unload save; the plain
    // RecordingHost in the no-person test gets neither.
    bool HasPerson() const override { return true; }
};

// Builds a DateValue from calendar fields through SystemTime, so ticks can be placed to the
// second: At(2025,3,3,12,0,2) is two seconds after At(2025,3,3,12,0,0).
foundation::DateValue At(int year, int month, int day, int hour, int minute, int second) {
    foundation::SystemTime st;
    st.wYear = static_cast<std::uint16_t>(year);
    st.wMonth = static_cast<std::uint16_t>(month);
    st.wDay = static_cast<std::uint16_t>(day);
    st.wHour = static_cast<std::uint16_t>(hour);
    st.wMinute = static_cast<std::uint16_t>(minute);
    st.wSecond = static_cast<std::uint16_t>(second);
    return foundation::SystemTimeToDate(st);
}

// "<missing>" as the default tells a key that was never written from one written empty.
std::string Key(const std::string& ini, const char* key) {
    return platform::ini::GetProfileString(ini, ui::kSchedulerSection, key, "<missing>");
}

}  // namespace

// The host is one member shared by every test, so init() clears its records; folder, ini and job
// are remade per test.
class SchedulerWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempFolder> folder;
    std::string ini;
    std::string job;
    PersonHost host;

    // Construction reads the section; SetUpScheduler then fills the job combo from the recent list
    // kept in the same INI.
    std::unique_ptr<ui::frmScheduler> Open(foundation::Host& withHost) {
        auto w = std::make_unique<ui::frmScheduler>(withHost, ini);
        w->SetUpScheduler(ini);
        return w;
    }
    std::unique_ptr<ui::frmScheduler> Open() { return Open(host); }
    // Must run before Open(), since the constructor reads the section only once.
    void Put(const char* key, const char* value) {
        platform::ini::WriteProfileString(ini, ui::kSchedulerSection, key, value);
    }
    // A valid time-based schedule of the job, shown.
    std::unique_ptr<ui::frmScheduler> TimeBased(const char* seconds) {
        // Clicks, not setChecked, so the kind frames switch as they would for a person; hours and
        // minutes stay at their empty defaults, making the seconds text the whole interval.
        auto w = Open();
        w->optTimeBased->click();
        w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
        w->txtSeconds->setText(QString::fromLatin1(seconds));
        w->show();
        return w;
    }

private slots:
    // A new folder per test means the INI does not exist until Put or a save writes it; the job
    // file gets content so the existence check passes.
    void init() {
        folder = std::make_unique<testsupport::TempFolder>();
        ini = *folder / "Lomf_SearchHistory.INI";
        job = *folder / "nightly.ZQW";
        testsupport::WriteFile(job, "job\r\n");
        host.shown.clear();
        host.panels.clear();
    }

    // Defaults with no section: calendar-based, daily every 1 day, run immediately, no restart at
    // load, an empty recent list.
    void withNoSectionTheWindowComesUpCalendarDailyAtMidnight() {
        auto w = Open();
        w->show();
        QVERIFY(w->optCalendarBased->isChecked() && !w->optTimeBased->isChecked());
        QVERIFY(w->optDaily->isChecked() && w->optNumDays->isChecked());
        QVERIFY(w->optImmediately->isChecked() && !w->optSkip->isChecked());
        QVERIFY(!w->chkPersistRunning->isChecked());
        QCOMPARE(w->txtNumDays->text(), QStringLiteral("1"));
        QVERIFY(w->txtNumDays->isEnabled());
        // "12", "00", "AM" joined: the default time of day is midnight.
        QCOMPARE(w->cbHours->currentText() + w->cbMinutes->currentText() + w->cbAmPm->currentText(),
                 QStringLiteral("1200AM"));
        QCOMPARE(w->cbScheduledJobFile->count(), 0);
        QVERIFY(w->fraCalendarBased->isVisible() && !w->fraTimeBased->isVisible());
        QVERIFY(w->fraDaily->isVisible() && !w->fraWeekly->isVisible() && !w->fraMonthly->isVisible());
        QVERIFY(w->cmdStartTimer->isEnabled() && !w->cmdEndTimer->isEnabled());
        QCOMPARE(w->windowTitle(), QStringLiteral("Schedule a Job"));
        QVERIFY(host.shown.empty());
    }

    // Mixed-case "true", "True" and "TRUE" all read as true; with both optWeekly and optMonthly
    // true, monthly ends checked because it is applied later.
    void storedChoicesSelectTheirOptionsAndTheLastTrueWins() {
        Put("optTimeBased", "true");
        Put("optCalendarBased", "FALSE");
        Put("optWeekly", "TRUE");
        Put("optMonthly", "True");
        Put("optWeekdays", "TRUE");
        Put("optSkip", "TRUE");
        Put("chkTue", "1");
        Put("chkPersistRunning", "1");
        Put("cbMinutes", "75");  // no entry of the list: the default stays
        Put("cbHours", "7");
        auto w = Open();
        w->show();
        QVERIFY(w->optTimeBased->isChecked() && w->fraTimeBased->isVisible());
        QVERIFY(w->optMonthly->isChecked() && !w->optWeekly->isChecked() && !w->optDaily->isChecked());
        QVERIFY(w->optWeekdays->isChecked() && !w->txtNumDays->isEnabled());
        QVERIFY(w->optSkip->isChecked() && !w->optImmediately->isChecked());
        // chkWeekdays runs Sunday first, so index 2 is Tuesday and index 1 Monday.
        QVERIFY(w->chkWeekdays[2]->isChecked() && !w->chkWeekdays[1]->isChecked());
        QVERIFY(w->chkPersistRunning->isChecked());
        QCOMPARE(w->cbMinutes->currentText(), QStringLiteral("00"));
        // An hour stored as "7" matches a list entry and is kept, unlike the minutes.
        QCOMPARE(w->cbHours->currentText(), QStringLiteral("7"));
    }

    // With neither kind selected, Begin neither arms nor shows a message, and the window stays
    // unlocked.
    void withBothKindsFalseBeginDoesNothing() {
        Put("optTimeBased", "FALSE");
        Put("optCalendarBased", "FALSE");
        auto w = Open();
        w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
        w->show();
        w->cmdStartTimer->click();
        QVERIFY(!w->IsSchedulerArmed());
        QVERIFY(host.shown.empty());
        QVERIFY(w->cmdStartTimer->isEnabled());
    }

    // One case per time-based error, each starting from a valid window with a single field
    // changed; focus is null where no input is expected to take the focus.
    void invalidInputShowsItsMessageAndArmsNothing() {
        struct Case {
            const char* name;
            std::function<void(ui::frmScheduler&)> set;
            const char* message;
            QWidget* (*focus)(ui::frmScheduler&);
        };
        const auto none = [](ui::frmScheduler&) -> QWidget* { return nullptr; };
        const Case cases[] = {
            {"0, 0, 0 with an empty box", [](ui::frmScheduler& w) { w.txtSeconds->setText(""); },
             "Please enter a time interval", none},
            {"hours not a number", [](ui::frmScheduler& w) { w.txtHours->setText("x"); }, "Invalid time for hours",
             [](ui::frmScheduler& w) -> QWidget* { return w.txtHours; }},
            {"negative minutes", [](ui::frmScheduler& w) { w.txtMinutes->setText("-1"); }, "Invalid time for minutes",
             [](ui::frmScheduler& w) -> QWidget* { return w.txtMinutes; }},
            {"seconds not a number", [](ui::frmScheduler& w) { w.txtSeconds->setText("5s"); },
             "Invalid time for seconds", [](ui::frmScheduler& w) -> QWidget* { return w.txtSeconds; }},
            {"an interval that rounds to 0", [](ui::frmScheduler& w) { w.txtSeconds->setText("0.4"); },
             "Please enter a valid time interval.", none},
            {"an interval beyond 32 bits", [](ui::frmScheduler& w) { w.txtHours->setText("999999"); },
             "Invalid time for hours", [](ui::frmScheduler& w) -> QWidget* { return w.txtHours; }},
            {"no job file", [](ui::frmScheduler& w) { w.cbScheduledJobFile->setEditText(""); },
             "Please enter a job file", [](ui::frmScheduler& w) -> QWidget* { return w.cmdSelectScheduledJobFile; }},
            {"a missing job file",
             [](ui::frmScheduler& w) { w.cbScheduledJobFile->setEditText("/nonexistent/gone.ZQW"); },
             "Job file does not exist", [](ui::frmScheduler& w) -> QWidget* { return w.cmdSelectScheduledJobFile; }},
        };
        // A fresh window per case, so an earlier case's text cannot leak into the next.
        for (const Case& c : cases) {
            host.shown.clear();
            auto w = TimeBased("0");
            // Made active so the widget the error message focuses can be compared with
            // focusWidget().
            QApplication::setActiveWindow(w.get());
            c.set(*w);
            w->cmdStartTimer->click();
            QVERIFY2(!w->IsSchedulerArmed(), c.name);
            // Exactly one box per rejected Begin. Example cases: "0.4" seconds rounds to a zero
            // interval and gets the "valid time interval" text, not the empty-interval one; 999999
            // hours is 3,599,996,400 seconds, above 2,147,483,647, and is reported against hours.
            QCOMPARE(host.Texts(), std::vector<std::string>{c.message});
            // A rejected Begin leaves Begin and the inputs enabled.
            QVERIFY2(w->cmdStartTimer->isEnabled() && w->txtHours->isEnabled(), c.name);
            if (QWidget* wanted = c.focus(*w)) QVERIFY2(w->focusWidget() == wanted, c.name);
        }
    }

    // Days, weeks, day of month and months are checked even when their frame is hidden: 0 days
    // fails on a monthly schedule and 0 weeks on a daily one. Each case starts from the calendar
    // daily default with the job typed in.
    void calendarCountsAreCheckedWhateverTheKind() {
        struct Case {
            const char* name;
            std::function<void(ui::frmScheduler&)> set;
            const char* message;
        };
        const Case cases[] = {
            {"0 days on a monthly schedule",
             [](ui::frmScheduler& w) {
                 w.optMonthly->click();
                 w.txtNumDays->setText("0");
             },
             "Invalid number of days entered."},
            {"days that round to 0", [](ui::frmScheduler& w) { w.txtNumDays->setText(".4"); },
             "Invalid number of days entered."},
            {"0 weeks on a daily schedule", [](ui::frmScheduler& w) { w.txtNumWeeks->setText("0"); },
             "Invalid number of weeks entered."},
            {"day 32", [](ui::frmScheduler& w) { w.txtDayOfMonth->setText("32"); }, "Date must be between 1 and 31"},
            {"13 months", [](ui::frmScheduler& w) { w.txtNumMonths->setText("13"); },
             "Number of months must be between 1 and 12"},
            {"no job file", [](ui::frmScheduler& w) { w.cbScheduledJobFile->setEditText(""); },
             "Please enter a job file"},
            {"a missing job file", [](ui::frmScheduler& w) { w.cbScheduledJobFile->setEditText("/nonexistent/x.ZQW"); },
             "Job file does not exist"},
            {"weekly without a day", [](ui::frmScheduler& w) { w.optWeekly->click(); },
             "Please select day(s) of the week to run the job."},
        };
        for (const Case& c : cases) {
            host.shown.clear();
            auto w = Open();
            w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
            w->show();
            c.set(*w);
            w->cmdStartTimer->click();
            QVERIFY2(!w->IsSchedulerArmed(), c.name);
            QCOMPARE(host.Texts(), std::vector<std::string>{c.message});
        }
    }

    // After "0" days is rejected its box is put back to "1", so a second Begin with nothing else
    // changed arms.
    void aHiddenBadCountIsResetAndTheNextBeginStarts() {
        auto w = Open();
        w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
        w->show();
        w->optMonthly->click();
        w->txtNumDays->setText("0");
        w->cmdStartTimer->click();
        QCOMPARE(host.Texts(), std::vector<std::string>{"Invalid number of days entered."});
        QCOMPARE(w->txtNumDays->text(), QStringLiteral("1"));
        w->cmdStartTimer->click();
        QVERIFY(w->IsSchedulerArmed());
        // Blank counts read as 1 too.
        w->StopScheduler();
        // A blank month count also reads as 1 and is written back into the box as "1".
        w->txtNumMonths->setText(" ");
        w->cmdStartTimer->click();
        QVERIFY(w->IsSchedulerArmed());
        QCOMPARE(w->txtNumMonths->text(), QStringLiteral("1"));
    }

    // Arming disables the job row and every schedule input but leaves the kind options, the
    // restart box, the overrun options, the tabs and "&Done" usable.
    void beginLocksTheInputsAndEndGivesThemBack() {
        auto w = TimeBased("30");
        w->chkPersistRunning->setChecked(true);
        w->cmdStartTimer->click();
        QVERIFY(w->IsSchedulerArmed());
        // blnPersistRun follows the restart box at the moment of arming.
        QVERIFY(w->blnPersistRun);
        QVERIFY(host.shown.empty());
        QVERIFY(!w->cmdStartTimer->isEnabled() && w->cmdEndTimer->isEnabled());
        for (QWidget* locked : std::initializer_list<QWidget*>{
                 w->cbScheduledJobFile, w->cmdSelectScheduledJobFile, w->txtHours, w->txtSeconds, w->cbHours,
                 w->optDaily, w->txtNumDays, w->optWeekdays, w->chkWeekdays[0], w->txtDayOfMonth})
            QVERIFY2(!locked->isEnabled(), qPrintable(locked->objectName()));
        for (QWidget* open : std::initializer_list<QWidget*>{w->optTimeBased, w->optCalendarBased, w->chkPersistRunning,
                                                             w->optSkip, w->TabStrip1, w->cmdDone})
            QVERIFY2(open->isEnabled(), qPrintable(open->objectName()));
        // "&Done" only hides; the schedule keeps running.
        w->cmdDone->click();
        QVERIFY(!w->isVisible() && w->IsSchedulerArmed());
        // "&End" works on the hidden window and unlocks the inputs again.
        w->cmdEndTimer->click();
        QVERIFY(!w->IsSchedulerArmed());
        QVERIFY(w->cmdStartTimer->isEnabled() && !w->cmdEndTimer->isEnabled() && w->txtHours->isEnabled());
    }

    // Clicking the picker button blocks in the file dialog, so the zero-delay single shot runs
    // inside that dialog's event loop and cancels it.
    void aCancelledPickerAsksForAJobFile() {
        auto w = Open();
        w->cbScheduledJobFile->setEditText(QStringLiteral("/kept.ZQW"));
        w->show();
        QTimer::singleShot(0, [] {
            auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(picker != nullptr);
            QCOMPARE(picker->windowTitle(), QStringLiteral("Select .ZQW Job File"));
            picker->reject();
        });
        w->cmdSelectScheduledJobFile->click();
        // A cancelled picker shows one message and leaves the typed job text as it was.
        QCOMPARE(host.Texts(), std::vector<std::string>{"Please select a job file"});
        QCOMPARE(w->cbScheduledJobFile->currentText(), QStringLiteral("/kept.ZQW"));
    }

    // The picked job enters the recent list, count 1; a path typed afterwards is armed and saved
    // in the section but is not added to the list.
    void aPickedJobJoinsTheRecentListButATypedOneDoesNot() {
        const std::string typed = *folder / "typed.ZQW";
        testsupport::WriteFile(typed, "job\r\n");
        {
            auto w = Open();
            w->show();
            const QString wanted = QString::fromStdString(job);
            QTimer::singleShot(0, [wanted] {
                auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                QVERIFY(picker != nullptr);
                picker->selectFile(wanted);
                static_cast<QDialog*>(picker)->accept();
            });
            w->picScheduledJobFile->click();
            QVERIFY(host.shown.empty());
            QCOMPARE(w->cbScheduledJobFile->currentText(), wanted);
            QCOMPARE(w->cbScheduledJobFile->count(), 1);
            w->cbScheduledJobFile->setEditText(QString::fromStdString(typed));
            w->optTimeBased->click();
            w->txtMinutes->setText("5");
            w->cmdStartTimer->click();
            QVERIFY(w->IsSchedulerArmed());
            w->Form_Unload();
        }
        // After unload the list holds the picked job first, and its second entry reads "MRU_DONE".
        QCOMPARE(platform::ini::GetProfileString(ini, "mruScheduleSource", "mruScheduleSource1", ""), job);
        QCOMPARE(platform::ini::GetProfileString(ini, "mruScheduleSource", "mruScheduleSource2", ""),
                 std::string("MRU_DONE"));
        // The section keeps the typed job, while the next Open selects the newest listed job
        // instead.
        QCOMPARE(Key(ini, "cbScheduledJobFile"), typed);
        // The next showing offers the newest listed job again.
        auto w = Open();
        QCOMPARE(w->cbScheduledJobFile->currentText(), QString::fromStdString(job));
    }

    // A weekly schedule on Monday and Thursday every 2 weeks at 9:30 PM, skip overruns, restart at
    // load, is armed and then saved by unload.
    void theSectionIsWrittenInItsOrderAndReadBack() {
        {
            auto w = Open();
            w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
            w->optWeekly->click();
            w->chkWeekdays[1]->setChecked(true);
            w->chkWeekdays[4]->setChecked(true);
            w->txtNumWeeks->setText("2");
            w->cbHours->setCurrentText("9");
            w->cbMinutes->setCurrentText("30");
            w->cbAmPm->setCurrentText("PM");
            w->optSkip->setChecked(true);
            w->chkPersistRunning->setChecked(true);
            w->cmdStartTimer->click();
            QVERIFY(w->IsSchedulerArmed());
            w->Form_Unload();
        }
        const std::vector<std::string> keys = platform::ini::GetProfileSectionKeys(ini, ui::kSchedulerSection);
        const std::vector<std::string> order{"optTimeBased",
                                             "optCalendarBased",
                                             "txtHours",
                                             "txtMinutes",
                                             "txtSeconds",
                                             "optImmediately",
                                             "optSkip",
                                             "optDaily",
                                             "optWeekly",
                                             "optMonthly",
                                             "cbHours",
                                             "cbMinutes",
                                             "cbAmPm",
                                             "optNumDays",
                                             "txtNumDays",
                                             "optWeekdays",
                                             "txtNumWeeks",
                                             "chkSun",
                                             "chkMon",
                                             "chkTue",
                                             "chkWed",
                                             "chkThu",
                                             "chkFri",
                                             "chkSat",
                                             "txtDayOfMonth",
                                             "txtNumMonths",
                                             "cbScheduledJobFile",
                                             "chkPersistRunning",
                                             "dtUserTargetTime",
                                             "dtTargetComplete"};
        // All 30 keys in exactly the window's write order.
        QCOMPARE(keys, order);
        QCOMPARE(Key(ini, "optTimeBased"), std::string("False"));
        QCOMPARE(Key(ini, "optWeekly"), std::string("True"));
        // Check boxes are stored as "1"/"0" while options are stored as "True"/"False": Monday,
        // Tuesday and Thursday give "1", "0" and "1".
        QCOMPARE(Key(ini, "chkMon") + Key(ini, "chkTue") + Key(ini, "chkThu"), std::string("101"));
        QCOMPARE(Key(ini, "cbAmPm"), std::string("PM"));
        QCOMPARE(Key(ini, "chkPersistRunning"), std::string("1"));
        // The chosen time is a time of day; read back through the date reader it is 21:30.
        const foundation::SystemTime chosen =
            foundation::DateToSystemTime(foundation::StringToDate(host, Key(ini, "dtUserTargetTime")));
        // 9:30 PM is hour 21, minute 30, so 21*100+30 gives 2130.
        QCOMPARE(chosen.wHour * 100 + chosen.wMinute, 2130);
        // A new window reads the saved section back into the same choices without any message.
        auto w = Open();
        w->show();
        QVERIFY(w->optWeekly->isChecked() && w->fraWeekly->isVisible());
        QVERIFY(w->chkWeekdays[1]->isChecked() && w->chkWeekdays[4]->isChecked() && !w->chkWeekdays[0]->isChecked());
        QCOMPARE(w->txtNumWeeks->text(), QStringLiteral("2"));
        QVERIFY(w->optSkip->isChecked());
        QVERIFY(host.shown.empty());
    }

    // At unload an invalid schedule (weekly with no day) shows its message once; the section then
    // gains only chkPersistRunning, as "0", and txtHours keeps its stored "7" rather than the "3"
    // typed.
    void anInvalidScheduleAtQuitWritesOnlyTheRestartFlag() {
        Put("txtHours", "7");
        Put("chkPersistRunning", "1");
        {
            auto w = Open();
            w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
            w->optWeekly->click();
            w->chkPersistRunning->setChecked(true);
            w->txtHours->setText("3");
            w->Form_Unload();
        }
        QCOMPARE(host.Texts(), std::vector<std::string>{"Please select day(s) of the week to run the job."});
        QCOMPARE(platform::ini::GetProfileSectionKeys(ini, ui::kSchedulerSection),
                 (std::vector<std::string>{"txtHours", "chkPersistRunning"}));
        QCOMPARE(Key(ini, "chkPersistRunning"), std::string("0"));
        QCOMPARE(Key(ini, "txtHours"), std::string("7"));
    }

    // Day 31 on a monthly schedule: the shorter-month note is shown once, at Begin, and never
    // again on the runs that follow.
    void theMonthlyNoteShowsOnceAtBegin() {
        auto w = Open();
        w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
        w->optMonthly->click();
        w->txtDayOfMonth->setText("31");
        // Feb 10 2025 at 07:00; February 2025 has 28 days, so the first run falls on Feb 28 and
        // the next on Mar 31.
        foundation::DateValue now = At(2025, 2, 10, 7, 0, 0);
        w->Timing().Now = [&now] { return now; };
        int runs = 0;
        w->RunTheJobEvent = [&](const std::string&) { return ++runs, true; };
        w->cmdStartTimer->click();
        const std::string note = "If a month has fewer than 31 days then the job will run on the last day of the month";
        QCOMPARE(host.Texts(), std::vector<std::string>{note});
        for (foundation::DateValue moment : {At(2025, 2, 28, 0, 0, 5), At(2025, 3, 31, 0, 0, 5)}) {
            now = moment;
            // Each tick lands five seconds past midnight of a due day and runs the job once: two
            // runs in all.
            QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
        }
        QCOMPARE(runs, 2);
        QCOMPARE(host.Texts().size(), std::size_t(1));
    }

    // A 2-second interval whose run advances the clock by five seconds and fires three more ticks
    // from inside, the way a run that lets window events through would.
    void aDueTickRunsTheJobOnceAndNeverNests() {
        auto w = TimeBased("2");
        foundation::DateValue now = At(2025, 3, 3, 12, 0, 0);
        w->Timing().Now = [&now] { return now; };
        std::vector<std::string> ran;
        int depth = 0, deepest = 0;
        w->RunTheJobEvent = [&](const std::string& file) {
            deepest = std::max(deepest, ++depth);
            ran.push_back(file);
            // The run lets window events run, the scheduler's timer among them.
            now += 5.0 / 86400;
            for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
            --depth;
            return true;
        };
        std::vector<long> seconds;
        w->DisplayTimeRemainingEvent = [&](long, long, long, long s) { seconds.push_back(s); };
        w->cmdStartTimer->click();
        QVERIFY(w->IsSchedulerArmed());
        // At 12:00:00 the first tick shows 2 seconds remaining and runs nothing.
        QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
        QVERIFY(ran.empty());
        now = At(2025, 3, 3, 12, 0, 2);
        QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
        QCOMPARE(ran, std::vector<std::string>{job});
        // The nested ticks neither start a second run (deepest stays 1) nor show a remaining time:
        // seconds records only 2 and then 0.
        QCOMPARE(deepest, 1);
        QCOMPARE(seconds, (std::vector<long>{2, 0}));
    }

    // A job file removed after arming skips its run: no call to RunTheJobEvent, the schedule stays
    // armed, and the file panel gets one line naming the file.
    void aMissingJobFileSkipsItsRunWithAStatusText() {
        auto w = TimeBased("1");
        foundation::DateValue now = At(2025, 3, 3, 12, 0, 0);
        w->Timing().Now = [&now] { return now; };
        int runs = 0;
        w->RunTheJobEvent = [&](const std::string&) { return ++runs, true; };
        w->cmdStartTimer->click();
        std::filesystem::remove(job);
        now = At(2025, 3, 3, 12, 0, 1);
        QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
        QCOMPARE(runs, 0);
        QVERIFY(w->IsSchedulerArmed());
        QCOMPARE(host.Panel(foundation::StatusPanelCurrentFile),
                 std::vector<std::string>{"Job file does not exist: " + job});
        // A run the main window refuses is reported the same way.
        testsupport::WriteFile(job, "job\r\n");
        // A run that returns false puts a different line, also naming the file, on the same panel.
        w->RunTheJobEvent = [](const std::string&) { return false; };
        now = At(2025, 3, 3, 12, 0, 2);
        QMetaObject::invokeMethod(w->Timer1, "timeout", Qt::DirectConnection);
        QCOMPARE(host.Panel(foundation::StatusPanelCurrentFile).back(), "The scheduled job did not run: " + job);
    }

    // Without a person, Begin with a valid time-based schedule arms nothing, and unload writes
    // nothing: txtSeconds stays "5" although the box shows "0", and no box is shown.
    void withoutAPersonTheScheduleIsNeverArmedNorSaved() {
        testsupport::RecordingHost nobody;
        Put("optTimeBased", "TRUE");
        Put("optCalendarBased", "FALSE");
        Put("txtSeconds", "5");
        Put("chkPersistRunning", "1");
        auto w = Open(nobody);
        w->cbScheduledJobFile->setEditText(QString::fromStdString(job));
        w->cmdStartTimer_Click();
        QVERIFY(!w->IsSchedulerArmed());
        w->txtSeconds->setText("0");
        w->Form_Unload();
        QVERIFY(nobody.shown.empty());
        QCOMPARE(Key(ini, "txtSeconds"), std::string("5"));
        QCOMPARE(Key(ini, "chkPersistRunning"), std::string("1"));
    }

    // Ctrl+Tab steps through the two tabs and wraps from the second back to the first; Escape
    // hides the window as "&Done" does.
    void escAndCtrlTab() {
        auto w = Open();
        w->show();
        QApplication::setActiveWindow(w.get());
        QCOMPARE(w->TabStrip1->currentIndex(), 0);
        QTest::keyClick(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->TabStrip1->currentIndex(), 1);
        QTest::keyClick(w.get(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(w->TabStrip1->currentIndex(), 0);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }
};

// Builds the QApplication and runs every private slot as a test, with init() before each.
QTEST_MAIN(SchedulerWindowTest)
#include "scheduler_window_test.moc"
