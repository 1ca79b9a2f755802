#pragma once
// frmScheduler, "Schedule a Job": the user picks a saved job file and arms a time-based or
// calendar-based schedule that runs it again and again inside the windowed program. The window's
// one-second timer Timer1 drives the scheduler's clock (jobs/scheduler_timing.h); Timer1 is active
// exactly while a schedule is armed. The settings live in section "frmScheduler" of the settings
// INI, the recent job files in the list "mruScheduleSource" of the same file.
//
// How the main window connects it (it owns the one instance, made hidden at its own load):
//   - RunTheJobEvent -> engine::RunLoop::frmSched_RunTheJobEvent: opens, rewinds and runs the job
//     before it returns; False when the job did not run. A job file that is missing when its run
//     falls due, a run ReasonToSkipRun gives a reason against, or a run that returns False, is
//     skipped: the status bar's file panel and stderr get a line, and the schedule goes on.
//   - DisplayTimeRemainingEvent -> engine::RunLoop::frmSched_DisplayTimeRemainingEvent (caption).
//   - ScheduleEndedEvent ("&End") -> engine::RunLoop::RestoreCaptionUnlessScheduled.
//   - IsSchedulerArmed() answers engine::RunLoopWindow::IsSchedulerArmed (bSchedularEnabled);
//     RunLoopWindow::StopScheduler (the pause) calls DisableTimer1() and ResetSchedulerForm().
//   - its load: SetUpScheduler(sIniFile); when bPersistRunning, SetUpScheduler again and
//     cmdStartTimer_Click(). "Schedule a Conversion Job": SetUpScheduler, exec(), then
//     UpdateMenuToolbar and, with nothing armed, the caption back. Its unload: Form_Unload().
//
// Armed only in the windowed program: with a host that has no person (command line, automation
// service) cmdStartTimer_Click does nothing and Form_Unload saves nothing.
//
// Every message is an OK box with no icon and the program's title, its text translated. Main
// thread only; no call throws.
#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "foundation/host.h"
#include "foundation/mru.h"
#include "jobs/scheduler_timing.h"

class QCheckBox;
class QComboBox;
class QFont;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace ui {

// The validation results of the scheduler window; 0 is valid.
enum SchedulerInputErrorCodes : int {
    SchedulerInputValid = 0,
    InvalidHours = 1,
    InvalidMinutes = 2,
    InvalidSeconds = 3,
    NoTimeInterval = 4,
    InvalidTimeInterval = 5,
    NoJobFileEntered = 6,
    JobFileMissing = 7,
    InvalidNumberOfDays = 108,
    InvalidNumberOfWeeks = 109,
    NoCalendarJobFileEntered = 110,
    NoCalendarJobFileSelected = 111,
    CalendarJobFileMissing = 112,
    NoWeekdayChecked = 113,
    InvalidDayOfMonth = 114,
    InvalidNumberOfMonths = 115,
};

// The INI section and the keys the window writes, in their write order.
inline constexpr const char* kSchedulerSection = "frmScheduler";
extern const std::array<const char*, 30> kSchedulerIniWriteOrder;

// The number formed by the text's leading characters, "." as the decimal point, blanks skipped,
// letters after the number ignored; 0 when the text does not begin with a number.
double PlainValue(const std::string& text);

class frmScheduler : public QDialog {
    Q_OBJECT

public:
    // Loads the window hidden: reads section "frmScheduler" of sIniFile and translates the window.
    frmScheduler(foundation::Host& host, std::string sIniFile, QWidget* parent = nullptr);
    ~frmScheduler() override;

    // Makes a new recent-job list from G_IniFilePath, replacing any earlier one, and fills the job
    // combo box from it, newest first, the newest selected.
    void SetUpScheduler(const std::string& G_IniFilePath);
    // "&Begin": arms the schedule from the window's choices, or shows why it cannot.
    void cmdStartTimer_Click();
    // "&End": disarms, resets the window and raises ScheduleEndedEvent.
    void StopScheduler();
    // Enables "&Begin" and every input, disables "&End"; leaves the timer alone.
    void ResetSchedulerForm();
    // The main window's pause switches the timer off itself (then calls ResetSchedulerForm).
    void DisableTimer1();
    // Timer1 is active: a schedule is armed.
    bool IsSchedulerArmed() const;
    // The window's unload: writes the recent list when changed, then the section.
    void Form_Unload();

    // Set at every arming: " Automatically restart the timer on program load" was checked.
    bool blnPersistRun = false;

    std::function<bool(const std::string& strTimerFile)> RunTheJobEvent;
    // Why a run falling due must not replace the job shown now ("" when it may): a translated text
    // the skipped run's line begins with. Asked before RunTheJobEvent.
    std::function<std::string()> ReasonToSkipRun;
    std::function<void(long lngDays, long lngHours, long lngMinutes, long lngSeconds)> DisplayTimeRemainingEvent;
    // "&End" has disarmed the schedule.
    std::function<void()> ScheduleEndedEvent;

    // The clock; tests give their own.
    jobs::SchedulerTiming& Timing() { return timing_; }

    QLabel* Label1;
    QLabel* Label2;
    QComboBox* cbScheduledJobFile;
    QToolButton* picScheduledJobFile;
    QPushButton* cmdSelectScheduledJobFile;
    QTabWidget* TabStrip1;
    QWidget* fraSetup;
    QWidget* fraOptions;
    QRadioButton* optCalendarBased;
    QRadioButton* optTimeBased;
    QGroupBox* fraTimeBased;
    QLineEdit* txtHours;
    QLineEdit* txtMinutes;
    QLineEdit* txtSeconds;
    QWidget* fraCalendarBased;
    QComboBox* cbHours;
    QComboBox* cbMinutes;
    QComboBox* cbAmPm;
    QRadioButton* optDaily;
    QRadioButton* optWeekly;
    QRadioButton* optMonthly;
    QWidget* fraDaily;
    QWidget* fraWeekly;
    QWidget* fraMonthly;
    QRadioButton* optNumDays;
    QRadioButton* optWeekdays;
    QLineEdit* txtNumDays;
    QLineEdit* txtNumWeeks;
    std::array<QCheckBox*, 7> chkWeekdays;  // chkSun ... chkSat
    QLineEdit* txtDayOfMonth;
    QLineEdit* txtNumMonths;
    QCheckBox* chkPersistRunning;
    QRadioButton* optImmediately;
    QRadioButton* optSkip;
    QPushButton* cmdStartTimer;
    QPushButton* cmdEndTimer;
    QPushButton* cmdDone;
    QTimer* Timer1;

public slots:
    void reject() override;  // Esc: as "&Done"

private:
    // The window's controls: the job file row and the pages, the buttons and the timer; the pages
    // and frames are built one function each, in the order they are made.
    void BuildControls();
    void BuildSetupPage(const QFont& frameFace);
    void BuildTimeBasedFrame(const QFont& frameFace);
    void BuildCalendarFrame(const QFont& frameFace);
    void BuildCalendarKindFrames();
    void BuildOptionsPage(const QFont& frameFace);
    void ConnectControls();
    void Form_Load();
    void ReadIniFileScheduler();
    void SaveIniFileScheduler();
    void CollectDataFromFrmScheduler();
    void GetCalendarTimerDataFromGUI();
    void StartRelativeTimer();
    void StartCalendarTimer();
    void StartTimer();
    int ValidateSchedulerInput();
    int ValidateTimeBasedInput();
    int ValidateCalendarBasedInput();
    bool AnyWeekdayChecked();
    void ReportSchedulerInputError(int code);
    void LockSchedulerForm();
    void SetInputsEnabled(bool enabled);
    void PickScheduledJobFile();
    void ShowKindFrames();
    void ShowCalendarKindFrame();
    void SelectOption(QButtonGroup* group, QRadioButton* option);
    void ClearGroup(QButtonGroup* group);
    bool RaiseRunTheJob(const std::string& strTimerFile);
    void ReportSkippedRun(const std::string& text);
    std::string ComboText() const;
    void ShowMessage(const std::string& text);

    foundation::Host& host_;
    std::string sIniFile_;
    std::unique_ptr<foundation::clsMRU> clsScheduleMRU;
    jobs::SchedulerTiming timing_;
    // The tick in hand skipped its run (ReportSkippedRun).
    bool runSkipped_ = false;
    jobs::CalendarSchedule schedule_;
    std::string strScheduledJobFile;
    std::string strDayOfMonth;
    bool bIgnoreControlEvents_ = false;
    QButtonGroup* kindGroup_;
    QButtonGroup* calendarGroup_;
    QButtonGroup* dailyGroup_;
    QButtonGroup* overrunGroup_;
};

}  // namespace ui
