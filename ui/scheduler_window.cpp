/*
 * Lets a person pick a saved job file and either a time-based interval or a daily, weekly or
 * monthly calendar schedule, then arms a timing object that Timer1 ticks once a second. The
 * constructor builds both tab pages, wires the controls and loads the last settings from the
 * scheduler section of the settings file. Form_Unload stops the timers and writes the settings
 * back, but only for a process with a person and only when they pass validation. Begin collects
 * the form into schedule_, validates it, locks the inputs and starts timing_; End stops both and
 * unlocks. When a tick calls for a run, RaiseRunTheJob checks the file and an optional skip hook
 * before RunTheJobEvent, and reports any skipped run.
 */
#include "ui/scheduler_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "engine/text_control_wrapper.h"
#include "foundation/utilities.h"
#include "foundation/utilities_dates.h"
#include "platform/ini/ini.h"
#include "platform/text/ascii_case.h"
#include "platform/text/trim.h"
#include "widgets/dialog_support.h"
#include "widgets/form_helpers.h"
#include "widgets/named.h"
#include "widgets/pickers.h"
#include "widgets/translate_form.h"

namespace ui {

// The thirty keys in exactly the order SaveIniFileScheduler writes them, from optTimeBased down to
// dtTargetComplete; this list and the put calls there move in step.
const std::array<const char*, 30> kSchedulerIniWriteOrder{"optTimeBased",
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

namespace {

// Index 0 is Sunday. The same index picks the check box in chkWeekdays and the flag in
// schedule_.blnWeekdayChecked, in loading, saving and collecting alike.
constexpr std::array<const char*, 7> kWeekdayKeys{"chkSun", "chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat"};
constexpr std::array<const char*, 7> kWeekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr const char* kDefaultDate = "1/1/2000 12:00:00 AM";
// From day 29 on, some month is shorter than the chosen day, so a monthly Begin shows the last-day
// note; for example, day 30 names 30 in the note.
constexpr int kMonthlyNoteFromDay = 29;

// A right-aligned box capped at 60 pixels. A maxLength of 0 leaves Qt's default limit in place;
// the calendar counts pass 2, which allows values up to 99.
QLineEdit* NumberBox(const char* name, const char* text, int maxLength, bool keepText) {
    auto* box = Named(new QLineEdit(QString::fromLatin1(text)), name);
    box->setAlignment(Qt::AlignRight);
    if (maxLength > 0) box->setMaxLength(maxLength);
    if (keepText) box->setProperty(kTagProperty, kTranslateFalse);
    box->setMaximumWidth(60);
    return box;
}

QFrame* Rule() {
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// Only the letters true, in any ASCII case and with nothing around them, count: " true" or "1"
// read as false. It pairs with BoolText, which writes True and False.
bool IsTrueText(const std::string& text) { return platform::text::AsciiLower(text) == "true"; }

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Numeric in the user's number format; value receives it.
bool IsNumeric(const std::string& text, double& value) { return engine::ReadUserNumber(text, value); }

void FocusAndSelect(QLineEdit* box) {
    box->setFocus();
    box->selectAll();
}

}  // namespace

// A lenient reader that takes the number at the start of the text. It skips whitespace anywhere,
// allows a sign at the front or right after the exponent, allows one point before any exponent,
// and accepts e, E, d or D as the exponent after at least one digit. It stops at the first other
// character. Examples: "3.5kg" gives 3.5, "1 5" gives 15, "1d3" gives 1000, "0,5" gives 0, and
// "abc" or "-" give 0. The decimal separator is always a point, whatever the user's format.
double PlainValue(const std::string& text) {
    std::string number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if ((c == '+' || c == '-') && (number.empty() || number.back() == 'e')) {
            number += c;
        } else if (c == '.' && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !exponent) {
            number += 'e';
            exponent = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    // strtod stops at a dangling exponent or sign by itself.
    const double value = std::strtod(number.c_str(), nullptr);
    return value;
}

// ---- Building and loading -----------------------------------------------------------------------------

frmScheduler::frmScheduler(foundation::Host& host, std::string sIniFile, QWidget* parent)
    : QDialog(parent), host_(host), sIniFile_(std::move(sIniFile)) {
    setObjectName(QStringLiteral("frmScheduler"));
    SetUpOptionDialog(*this, QStringLiteral("Schedule a Job"), false);
    BuildControls();
    // Runs raised by timing_ go through RaiseRunTheJob, so the file and skip checks apply before
    // the outside handler is reached.
    timing_.RunTheJobEvent = [this](const std::string& file) { return RaiseRunTheJob(file); };
    timing_.DisplayTimeRemainingEvent = [this](long d, long h, long m, long s) {
        // The remaining-time display is forwarded only when the owner has set a handler; otherwise
        // it is dropped.
        if (DisplayTimeRemainingEvent) DisplayTimeRemainingEvent(d, h, m, s);
    };
    // Runs after the callbacks and all controls exist, because loading selects options and sets
    // frames that the controls must already hold.
    Form_Load();
    // At least its design width (6810 twips); fixed, as its border is.
    FixDialogSize(*this, 454);
}

frmScheduler::~frmScheduler() = default;

void frmScheduler::BuildControls() {
    Label1 = Named(new QLabel(QStringLiteral(
                       "Here you may schedule a 'Conversion Job' to execute periodically.  First select a previously "
                       "saved job file (*.ZQW), then specify the time period.  Click 'Begin' and the job will run "
                       "continuously at the desired interval. ")),
                   "Label1");
    Label1->setWordWrap(true);
    Label2 = Named(new QLabel(QStringLiteral("Select an existing job (*.ZQW) file to run:")), "Label2");
    cbScheduledJobFile = Named(new QComboBox, "cbScheduledJobFile");
    cbScheduledJobFile->setEditable(true);
    // NoInsert keeps typed paths out of the list; the list entries come only from the MRU.
    cbScheduledJobFile->setInsertPolicy(QComboBox::NoInsert);
    cbScheduledJobFile->setProperty(kTagProperty, kTranslateFalse);
    cbScheduledJobFile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Long recent job paths must not widen the window.
    KeepComboWidthToLayout(*cbScheduledJobFile);
    picScheduledJobFile = Named(new QToolButton, "picScheduledJobFile");
    picScheduledJobFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    picScheduledJobFile->setAutoRaise(true);
    cmdSelectScheduledJobFile = Named(new QPushButton(QStringLiteral("File..")), "cmdSelectScheduledJobFile");
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cbScheduledJobFile);
    fileRow->addWidget(picScheduledJobFile);
    fileRow->addWidget(cmdSelectScheduledJobFile);

    QFont frameFace(QStringLiteral("Tahoma"));
    frameFace.setPointSizeF(8.25);

    BuildSetupPage(frameFace);
    BuildOptionsPage(frameFace);

    TabStrip1 = Named(new QTabWidget, "TabStrip1");
    TabStrip1->addTab(fraSetup, QStringLiteral("Set Up"));
    TabStrip1->addTab(fraOptions, QStringLiteral("Options"));

    cmdStartTimer = Named(new QPushButton(QStringLiteral("&Begin")), "cmdStartTimer");
    cmdEndTimer = Named(new QPushButton(QStringLiteral("&End")), "cmdEndTimer");
    cmdDone = Named(new QPushButton(QStringLiteral("&Done")), "cmdDone");
    // With auto-default off, pressing Enter in a text box triggers none of these buttons.
    for (QPushButton* b : {cmdStartTimer, cmdEndTimer, cmdDone, cmdSelectScheduledJobFile}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdStartTimer);
    buttons->addWidget(cmdEndTimer);
    buttons->addWidget(cmdDone);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Rule());
    layout->addWidget(Label2);
    layout->addLayout(fileRow);
    layout->addWidget(Rule());
    // The tab strip takes any extra height, while the file row and the button row keep their own.
    layout->addWidget(TabStrip1, 1);
    layout->addLayout(buttons);

    Timer1 = Named(new QTimer(this), "Timer1");
    // One-second ticks; StartTimer starts it with the same period.
    Timer1->setInterval(1000);

    ConnectControls();
}

void frmScheduler::BuildSetupPage(const QFont& frameFace) {
    // Set Up: the kind options above the two kind frames, which share one place.
    fraSetup = Named(new QWidget, "fraSetup");
    optCalendarBased = Named(new QRadioButton(QStringLiteral("Calendar Based")), "optCalendarBased");
    optTimeBased = Named(new QRadioButton(QStringLiteral("Time Based")), "optTimeBased");
    // Each option set gets its own QButtonGroup, because ClearGroup and the settings reader work
    // group by group.
    kindGroup_ = new QButtonGroup(this);
    kindGroup_->addButton(optCalendarBased);
    kindGroup_->addButton(optTimeBased);

    BuildTimeBasedFrame(frameFace);
    BuildCalendarFrame(frameFace);

    auto* setupLayout = new QVBoxLayout(fraSetup);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(optCalendarBased);
    kindRow->addWidget(optTimeBased);
    kindRow->addStretch();
    setupLayout->addLayout(kindRow);
    auto* kindPlace = new QGridLayout;
    kindPlace->addWidget(fraTimeBased, 0, 0, Qt::AlignTop);
    // Both frames sit in the same cell, so showing one and hiding the other swaps them in place.
    kindPlace->addWidget(fraCalendarBased, 0, 0, Qt::AlignTop);
    setupLayout->addLayout(kindPlace);
    setupLayout->addStretch();
}

void frmScheduler::BuildTimeBasedFrame(const QFont& frameFace) {
    fraTimeBased =
        Named(new QGroupBox(QStringLiteral("Specify the time interval for running the job:")), "fraTimeBased");
    fraTimeBased->setFont(frameFace);
    txtHours = NumberBox("txtHours", "0", 0, true);
    txtMinutes = NumberBox("txtMinutes", "0", 0, true);
    txtSeconds = NumberBox("txtSeconds", "0", 0, true);
    auto* intervalGrid = new QGridLayout(fraTimeBased);
    intervalGrid->addWidget(new QLabel(QStringLiteral("Hours")), 0, 0);
    intervalGrid->addWidget(new QLabel(QStringLiteral("Minutes")), 0, 1);
    intervalGrid->addWidget(new QLabel(QStringLiteral("Seconds")), 0, 2);
    intervalGrid->addWidget(txtHours, 1, 0);
    intervalGrid->addWidget(txtMinutes, 1, 1);
    intervalGrid->addWidget(txtSeconds, 1, 2);
}

void frmScheduler::BuildCalendarFrame(const QFont& frameFace) {
    fraCalendarBased = Named(new QWidget, "fraCalendarBased");
    fraCalendarBased->setFont(frameFace);
    cbHours = Named(new QComboBox, "cbHours");
    // Hours 1 to 12 sit at indexes 0 to 11; StartCalendarTimer turns the index into a 24-hour
    // value.
    for (int h = 1; h <= 12; ++h) cbHours->addItem(QString::number(h));
    cbMinutes = Named(new QComboBox, "cbMinutes");
    // Minutes are two-digit text from "00" to "59", so a minute's index equals its value.
    for (int m = 0; m <= 59; ++m) cbMinutes->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    cbAmPm = Named(new QComboBox, "cbAmPm");
    // AM is index 0 and PM is index 1; StartCalendarTimer adds 12 for index 1.
    cbAmPm->addItems({QStringLiteral("AM"), QStringLiteral("PM")});
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Start Time:")));
    timeRow->addWidget(cbHours);
    timeRow->addWidget(cbMinutes);
    timeRow->addWidget(cbAmPm);
    timeRow->addStretch();
    optDaily = Named(new QRadioButton(QStringLiteral(" Daily")), "optDaily");
    optWeekly = Named(new QRadioButton(QStringLiteral(" Weekly")), "optWeekly");
    optMonthly = Named(new QRadioButton(QStringLiteral(" Monthly")), "optMonthly");
    calendarGroup_ = new QButtonGroup(this);
    for (QRadioButton* o : {optDaily, optWeekly, optMonthly}) calendarGroup_->addButton(o);
    auto* kindStrip = new QVBoxLayout;
    kindStrip->addWidget(optDaily);
    kindStrip->addWidget(optWeekly);
    kindStrip->addWidget(optMonthly);
    kindStrip->addStretch();

    BuildCalendarKindFrames();

    // The daily, weekly and monthly frames share one place, as the time and calendar frames do:
    // switching between them moves nothing and never resizes the window.
    auto* kindFrames = new QGridLayout;
    for (QWidget* frame : {fraDaily, fraWeekly, fraMonthly}) kindFrames->addWidget(frame, 0, 0, Qt::AlignTop);
    KeepPlaceWhenHidden({fraDaily, fraWeekly, fraMonthly, fraTimeBased, fraCalendarBased});
    auto* calendarBody = new QHBoxLayout;
    calendarBody->addLayout(kindStrip);
    calendarBody->addLayout(kindFrames, 1);
    auto* calendarLayout = new QVBoxLayout(fraCalendarBased);
    calendarLayout->setContentsMargins(0, 0, 0, 0);
    calendarLayout->addLayout(timeRow);
    calendarLayout->addWidget(Rule());
    calendarLayout->addLayout(calendarBody);
}

void frmScheduler::BuildCalendarKindFrames() {
    fraDaily = Named(new QWidget, "fraDaily");
    optNumDays = Named(new QRadioButton(QStringLiteral("Every")), "optNumDays");
    txtNumDays = NumberBox("txtNumDays", "1", 2, false);
    optWeekdays = Named(new QRadioButton(QStringLiteral("Every weekday")), "optWeekdays");
    dailyGroup_ = new QButtonGroup(this);
    dailyGroup_->addButton(optNumDays);
    dailyGroup_->addButton(optWeekdays);
    auto* dailyLayout = new QGridLayout(fraDaily);
    dailyLayout->addWidget(optNumDays, 0, 0);
    dailyLayout->addWidget(txtNumDays, 0, 1);
    dailyLayout->addWidget(new QLabel(QStringLiteral("day(s)")), 0, 2);
    dailyLayout->addWidget(optWeekdays, 1, 0, 1, 3);
    dailyLayout->setColumnStretch(3, 1);

    fraWeekly = Named(new QWidget, "fraWeekly");
    txtNumWeeks = NumberBox("txtNumWeeks", "1", 2, false);
    auto* weeklyLayout = new QGridLayout(fraWeekly);
    auto* weeksRow = new QHBoxLayout;
    weeksRow->addWidget(new QLabel(QStringLiteral("Run the job every ")));
    weeksRow->addWidget(txtNumWeeks);
    weeksRow->addWidget(new QLabel(QStringLiteral("week(s) on:")));
    weeksRow->addStretch();
    weeklyLayout->addLayout(weeksRow, 0, 0, 1, 2);
    for (int i = 0; i < 7; ++i) {
        chkWeekdays[i] = Named(new QCheckBox(QString::fromLatin1(kWeekdayNames[i])), kWeekdayKeys[i]);
        // Two columns below the weeks row: Sunday and Monday on grid row 1, Tuesday and Wednesday
        // on row 2, and so on, with Saturday alone in column 0 of row 4.
        weeklyLayout->addWidget(chkWeekdays[i], 1 + i / 2, i % 2);
    }

    fraMonthly = Named(new QWidget, "fraMonthly");
    txtDayOfMonth = NumberBox("txtDayOfMonth", "1", 2, true);
    txtNumMonths = NumberBox("txtNumMonths", "1", 2, true);
    auto* monthlyLayout = new QVBoxLayout(fraMonthly);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(new QLabel(QStringLiteral("Day ")));
    monthRow->addWidget(txtDayOfMonth);
    monthRow->addWidget(new QLabel(QStringLiteral("of every ")));
    monthRow->addWidget(txtNumMonths);
    monthRow->addWidget(new QLabel(QStringLiteral("month(s)")));
    monthRow->addStretch();
    monthlyLayout->addLayout(monthRow);
    auto* note = new QLabel(
        QStringLiteral("Note:  Enter 31 to run on the last day of each month.  The maximum number of months is 12."));
    note->setWordWrap(true);
    monthlyLayout->addWidget(note);
    monthlyLayout->addStretch();
}

void frmScheduler::BuildOptionsPage(const QFont& frameFace) {
    // Options: the restart flag and the overrun policy.
    fraOptions = Named(new QWidget, "fraOptions");
    fraOptions->setFont(frameFace);
    chkPersistRunning =
        Named(new QCheckBox(QStringLiteral(" Automatically restart the timer on program load")), "chkPersistRunning");
    auto* timeBasedHeading = new QLabel(QStringLiteral("Time Based:"));
    QFont bold = frameFace;
    bold.setBold(true);
    timeBasedHeading->setFont(bold);
    auto* overrunText = new QLabel(QStringLiteral(
        "If the time period to run a job exceeds the interval you specified, how would you like the next job to be "
        "run:"));
    overrunText->setWordWrap(true);
    optImmediately = Named(new QRadioButton(QStringLiteral("Immediately after the current job finishes (continuous)")),
                           "optImmediately");
    optSkip = Named(new QRadioButton(QStringLiteral("Skip this run and set the timer for the next one")), "optSkip");
    overrunGroup_ = new QButtonGroup(this);
    overrunGroup_->addButton(optImmediately);
    overrunGroup_->addButton(optSkip);
    auto* optionsLayout = new QVBoxLayout(fraOptions);
    optionsLayout->addWidget(chkPersistRunning);
    optionsLayout->addWidget(Rule());
    optionsLayout->addWidget(timeBasedHeading);
    optionsLayout->addWidget(overrunText);
    optionsLayout->addWidget(optImmediately);
    optionsLayout->addWidget(optSkip);
    optionsLayout->addStretch();
}

void frmScheduler::ConnectControls() {
    // Clicked, not toggled, is connected below, so a setChecked call made in code does not run
    // these handlers; SelectOption repeats their work for that case.
    CycleTabsWithCtrlTab(*this, *TabStrip1);
    connect(optCalendarBased, &QRadioButton::clicked, this, [this] { ShowKindFrames(); });
    connect(optTimeBased, &QRadioButton::clicked, this, [this] { ShowKindFrames(); });
    for (QRadioButton* o : {optDaily, optWeekly, optMonthly})
        connect(o, &QRadioButton::clicked, this, [this] { ShowCalendarKindFrame(); });
    // Weekday mode makes the day count meaningless, so its box is greyed; Every N days makes it
    // editable again.
    connect(optNumDays, &QRadioButton::clicked, this, [this] { txtNumDays->setEnabled(true); });
    connect(optWeekdays, &QRadioButton::clicked, this, [this] { txtNumDays->setEnabled(false); });
    connect(cmdSelectScheduledJobFile, &QPushButton::clicked, this, [this] { PickScheduledJobFile(); });
    connect(picScheduledJobFile, &QToolButton::clicked, this, [this] { PickScheduledJobFile(); });
    connect(cmdStartTimer, &QPushButton::clicked, this, [this] { cmdStartTimer_Click(); });
    connect(cmdEndTimer, &QPushButton::clicked, this, [this] { StopScheduler(); });
    // Done only hides the window; an armed schedule keeps ticking.
    connect(cmdDone, &QPushButton::clicked, this, [this] { hide(); });
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Cleared before each tick; ReportSkippedRun sets it if the tick's run is refused.
        runSkipped_ = false;
        timing_.Tick();
        // The tick said the job runs before it knew the run would be skipped.
        if (runSkipped_) timing_.ShowTimeRemaining();
    });
}

void frmScheduler::Form_Load() {
    // The built-in defaults go in first, and the settings read after them may override them.
    cmdStartTimer->setEnabled(true);
    cmdEndTimer->setEnabled(false);
    txtNumDays->setEnabled(true);
    optCalendarBased->setChecked(true);
    optDaily->setChecked(true);
    optNumDays->setChecked(true);
    optImmediately->setChecked(true);
    // Reading selects options through SelectOption, so the frames already follow the stored kind;
    // the calls below settle the final state.
    ReadIniFileScheduler();
    ShowKindFrames();
    if (optDaily->isChecked()) ShowCalendarKindFrame();
    timing_.blnFirstWeeklyTarget = true;
    // Translation comes last, after every text has been loaded.
    TranslateForm(this);
}

void frmScheduler::ShowKindFrames() {
    // Both kind options cleared (both keys stored False) show the calendar frame, as designed.
    fraTimeBased->setVisible(optTimeBased->isChecked());
    fraCalendarBased->setVisible(!optTimeBased->isChecked());
}

void frmScheduler::ShowCalendarKindFrame() {
    // Only the checked kind's frame shows; with none checked, all three are hidden.
    fraDaily->setVisible(optDaily->isChecked());
    fraWeekly->setVisible(optWeekly->isChecked());
    fraMonthly->setVisible(optMonthly->isChecked());
}

void frmScheduler::ClearGroup(QButtonGroup* group) {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is switched
    // off while clearing and back on afterwards.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons()) b->setChecked(false);
    group->setExclusive(true);
}

void frmScheduler::SelectOption(QButtonGroup*, QRadioButton* option) {
    option->setChecked(true);
    // Selecting from a stored value runs the option's click handler, so the frames follow it.
    if (option == optTimeBased || option == optCalendarBased) ShowKindFrames();
    if (option == optDaily || option == optWeekly || option == optMonthly) ShowCalendarKindFrame();
    if (option == optNumDays) txtNumDays->setEnabled(true);
    if (option == optWeekdays) txtNumDays->setEnabled(false);
}

void frmScheduler::ReadIniFileScheduler() {
    const auto get = [this](const char* key, const char* fallback) {
        // Every value comes from the scheduler section of this window's settings file with
        // embedded nulls removed; a missing key gives the fallback.
        return foundation::StripNulls(platform::ini::GetProfileString(sIniFile_, kSchedulerSection, key, fallback));
    };
    // Options of one group are read in order and a later True wins; a group with no True keeps
    // none selected.
    const auto readGroup = [&](QButtonGroup* group, std::initializer_list<std::pair<QRadioButton*, const char*>> keys,
                               std::initializer_list<const char*> defaults) {
        // Fallbacks pair with keys by position. For example, a file that holds optTimeBased=True
        // but no optCalendarBased key selects time, then the calendar fallback TRUE selects
        // calendar, and calendar wins because it comes later.
        ClearGroup(group);
        auto fallback = defaults.begin();
        for (const auto& [option, key] : keys) {
            if (IsTrueText(get(key, *fallback++))) SelectOption(group, option);
        }
    };
    readGroup(kindGroup_, {{optTimeBased, "optTimeBased"}, {optCalendarBased, "optCalendarBased"}}, {"FALSE", "TRUE"});
    txtHours->setText(Q(get("txtHours", "0")));
    txtMinutes->setText(Q(get("txtMinutes", "0")));
    txtSeconds->setText(Q(get("txtSeconds", "0")));
    readGroup(calendarGroup_, {{optDaily, "optDaily"}, {optWeekly, "optWeekly"}, {optMonthly, "optMonthly"}},
              {"TRUE", "FALSE", "FALSE"});
    // The calendar kind is copied into schedule_ at load, before any Begin collects it again.
    schedule_.blnDaily = optDaily->isChecked();
    schedule_.blnWeekly = optWeekly->isChecked();
    schedule_.blnMonthly = optMonthly->isChecked();
    // A stored list value that is no entry of its list leaves the list at its default entry.
    const auto readList = [&](QComboBox* list, const char* key, const char* fallback) {
        // For example, a stored minute of "5" is not an entry (the list holds "05"), so the list
        // falls back to "00" at index 0.
        int index = list->findText(Q(get(key, fallback)));
        if (index < 0) index = list->findText(QString::fromLatin1(fallback));
        list->setCurrentIndex(index);
    };
    // The defaults are 12, 00 and AM, which make midnight.
    readList(cbHours, "cbHours", "12");
    readList(cbMinutes, "cbMinutes", "00");
    readList(cbAmPm, "cbAmPm", "AM");
    readGroup(dailyGroup_, {{optNumDays, "optNumDays"}, {optWeekdays, "optWeekdays"}}, {"TRUE", "FALSE"});
    txtNumDays->setText(Q(get("txtNumDays", "1")));
    txtNumWeeks->setText(Q(get("txtNumWeeks", "1")));
    for (int i = 0; i < 7; ++i) {
        // 1 checked, 2 the greyed state (which counts as checked); anything else unchecked.
        const long value = platform::ini::GetProfileInt(sIniFile_, kSchedulerSection, kWeekdayKeys[i], 0);
        // For example, a stored 3, a stored -1 or a missing key all leave the day unticked.
        chkWeekdays[i]->setChecked(value == 1 || value == 2);
    }
    txtDayOfMonth->setText(Q(get("txtDayOfMonth", "1")));
    txtNumMonths->setText(Q(get("txtNumMonths", "1")));
    const long persist = platform::ini::GetProfileInt(sIniFile_, kSchedulerSection, "chkPersistRunning", 0);
    // The same rule as the weekdays: 1 or 2 restarts the timer on load.
    chkPersistRunning->setChecked(persist == 1 || persist == 2);
    readGroup(overrunGroup_, {{optImmediately, "optImmediately"}, {optSkip, "optSkip"}}, {"TRUE", "FALSE"});
    // Both times are parsed through the host's date reading; a missing key gives the fixed default
    // text.
    timing_.dtUserTargetTime = foundation::StringToDate(host_, get("dtUserTargetTime", kDefaultDate));
    timing_.dtTargetComplete = foundation::StringToDate(host_, get("dtTargetComplete", kDefaultDate));
}

void frmScheduler::SaveIniFileScheduler() {
    const auto put = [this](const char* key, const std::string& value) {
        platform::ini::WriteProfileString(sIniFile_, kSchedulerSection, key, value);
    };
    // A schedule that fails its own test must not come back at the next load.
    if (ValidateSchedulerInput() != SchedulerInputValid) {
        put("chkPersistRunning", "0");
        return;
    }
    // True and False are written here and read back through IsTrueText.
    put("optTimeBased", BoolText(optTimeBased->isChecked()));
    put("optCalendarBased", BoolText(optCalendarBased->isChecked()));
    put("txtHours", S(txtHours->text()));
    put("txtMinutes", S(txtMinutes->text()));
    put("txtSeconds", S(txtSeconds->text()));
    put("optImmediately", BoolText(optImmediately->isChecked()));
    put("optSkip", BoolText(optSkip->isChecked()));
    put("optDaily", BoolText(optDaily->isChecked()));
    put("optWeekly", BoolText(optWeekly->isChecked()));
    put("optMonthly", BoolText(optMonthly->isChecked()));
    put("cbHours", S(cbHours->currentText()));
    put("cbMinutes", S(cbMinutes->currentText()));
    put("cbAmPm", S(cbAmPm->currentText()));
    put("optNumDays", BoolText(optNumDays->isChecked()));
    put("txtNumDays", S(txtNumDays->text()));
    put("optWeekdays", BoolText(optWeekdays->isChecked()));
    put("txtNumWeeks", S(txtNumWeeks->text()));
    // 1 and 0 are written here and read back through GetProfileInt.
    for (int i = 0; i < 7; ++i) put(kWeekdayKeys[i], chkWeekdays[i]->isChecked() ? "1" : "0");
    put("txtDayOfMonth", S(txtDayOfMonth->text()));
    put("txtNumMonths", S(txtNumMonths->text()));
    put("cbScheduledJobFile", ComboText());
    put("chkPersistRunning", chkPersistRunning->isChecked() ? "1" : "0");
    // Dates go out in the regional format, which StringToDate reads at the next load.
    put("dtUserTargetTime", foundation::FormatRegionalDate(timing_.dtUserTargetTime));
    put("dtTargetComplete", foundation::FormatRegionalDate(timing_.dtTargetComplete));
}

void frmScheduler::SetUpScheduler(const std::string& G_IniFilePath) {
    clsScheduleMRU = std::make_unique<foundation::clsMRU>();
    // The MRU keeps up to 20 entries under the mruScheduleSource key of the given settings file.
    clsScheduleMRU->Setup(20, G_IniFilePath, "mruScheduleSource", "-1");
    FillMRUComboBox(*cbScheduledJobFile, *clsScheduleMRU, bIgnoreControlEvents_);
}

void frmScheduler::Form_Unload() {
    // Both timers stop first, so no tick can run while the settings are written.
    Timer1->stop();
    timing_.Stop();
    // A process without a person never armed a schedule and keeps no scheduler settings.
    if (!host_.HasPerson()) return;
    // The MRU is shut down before the form settings are saved.
    if (clsScheduleMRU) clsScheduleMRU->ShutDown();
    SaveIniFileScheduler();
}

// Esc and the close box hide the window, as Done does, instead of closing it; the schedule keeps
// running.
void frmScheduler::reject() { hide(); }

std::string frmScheduler::ComboText() const { return S(cbScheduledJobFile->currentText()); }

void frmScheduler::ShowMessage(const std::string& text) {
    // The text is translated here, so callers pass the untranslated message; the box has no
    // caption or icon and an Ok button.
    host_.ShowMessageBox(host_.Translate(text), "", foundation::BoxButtons::Ok, foundation::BoxIcon::None);
}

// ---- Picking a job file ---------------------------------------------------------------------------------

void frmScheduler::PickScheduledJobFile() {
    int filterIndex = 1;
    strScheduledJobFile =
        PickFile(this, host_.Translate("Select .ZQW Job File"), "ZQW Job File (*.zqw)|*.zqw", filterIndex);
    // An empty result, from a dialog closed without a file, still gets a message and leaves the
    // combo as it was.
    if (strScheduledJobFile.empty()) {
        ShowMessage("Please select a job file");
        return;
    }
    // A missing file is refused before it reaches the combo or the MRU, but strScheduledJobFile
    // already holds it.
    if (!foundation::IsExistingFile(strScheduledJobFile)) {
        ShowMessage("Job file does not exist");
        return;
    }
    cbScheduledJobFile->setEditText(Q(strScheduledJobFile));
    if (clsScheduleMRU) {
        // The pick joins the MRU without duplicates, then the list is refilled from the MRU.
        clsScheduleMRU->AddUniqueItemToCollection(strScheduledJobFile);
        FillMRUComboBox(*cbScheduledJobFile, *clsScheduleMRU, bIgnoreControlEvents_);
    }
}

// ---- Begin and End -----------------------------------------------------------------------------------------

void frmScheduler::CollectDataFromFrmScheduler() {
    schedule_.blnDaily = optDaily->isChecked();
    schedule_.blnEveryNDays = optNumDays->isChecked();
    schedule_.blnEveryWeekday = optWeekdays->isChecked();
    schedule_.blnWeekly = optWeekly->isChecked();
    schedule_.blnMonthly = optMonthly->isChecked();
    // The day of the month is kept as raw text and is turned into a number only at
    // StartCalendarTimer.
    strDayOfMonth = S(txtDayOfMonth->text());
    for (int i = 0; i < 7; ++i) schedule_.blnWeekdayChecked[i] = chkWeekdays[i]->isChecked();
}

void frmScheduler::GetCalendarTimerDataFromGUI() {
    strScheduledJobFile = ComboText();
    CollectDataFromFrmScheduler();
}

void frmScheduler::cmdStartTimer_Click() {
    // Only a person's program keeps a schedule: the command line and the automation service
    // neither arm one nor show its boxes.
    if (!host_.HasPerson() || IsSchedulerArmed()) return;
    CollectDataFromFrmScheduler();
    if (optTimeBased->isChecked()) {
        StartRelativeTimer();
    } else if (optCalendarBased->isChecked()) {
        StartCalendarTimer();
    }
}

void frmScheduler::StartRelativeTimer() {
    // Taken from the combo first, so validation checks that the file in the box exists.
    strScheduledJobFile = ComboText();
    const int code = ValidateSchedulerInput();
    if (code != SchedulerInputValid) {
        ReportSchedulerInputError(code);
        return;
    }
    // The inputs are locked before the timer starts; StartTimer unlocks them again if timing_ does
    // not arm.
    LockSchedulerForm();
    if (clsScheduleMRU) clsScheduleMRU->WriteCollectionToIniFile();
    StartTimer();
}

void frmScheduler::StartCalendarTimer() {
    GetCalendarTimerDataFromGUI();
    const int code = ValidateSchedulerInput();
    if (code != SchedulerInputValid) {
        ReportSchedulerInputError(code);
        return;
    }
    double value = 0;
    // Validation has refused every count that does not round to 1 or more.
    IsNumeric(S(txtNumDays->text()), value);
    // value_or(1) only covers the case validation has already refused.
    schedule_.intNumDays = jobs::CountFromReal(value).value_or(1);
    IsNumeric(S(txtNumWeeks->text()), value);
    schedule_.intNumWeeks = jobs::CountFromReal(value).value_or(1);
    // Validation checks the month count with PlainValue alone, so text the user-number reader
    // refuses can reach this point; PlainValue reads it instead. For example, "3x" gives 3.
    if (!IsNumeric(S(txtNumMonths->text()), value)) value = PlainValue(S(txtNumMonths->text()));
    schedule_.intNumMonths = jobs::CountFromReal(value).value_or(1);
    // Rounded to the nearest integer in the current rounding mode: "31" gives 31, "1.5" gives 2,
    // and "2.5" gives 2 under the default round-to-even.
    schedule_.dayOfMonth = static_cast<int>(std::nearbyint(PlainValue(strDayOfMonth)));
    // Example: index 11 ("12") with AM gives (11+1)%12 = 0, which is midnight; index 0 ("1") with
    // PM gives 1+12 = 13.
    schedule_.hour = (cbHours->currentIndex() + 1) % 12 + (cbAmPm->currentIndex() == 1 ? 12 : 0);
    schedule_.minute = cbMinutes->currentIndex();
    if (schedule_.blnMonthly && schedule_.dayOfMonth >= kMonthlyNoteFromDay) {
        // The day goes between two texts of their own: a text holding it would be a new one for
        // every day, never translated and each appended to the language file.
        host_.ShowMessageBox(host_.Translate("If a month has fewer than") + " " + S(txtDayOfMonth->text()) + " " +
                                 host_.Translate("days then the job will run on the last day of the month"),
                             "", foundation::BoxButtons::Ok, foundation::BoxIcon::None);
    }
    LockSchedulerForm();
    if (clsScheduleMRU) clsScheduleMRU->WriteCollectionToIniFile();
    StartTimer();
}

void frmScheduler::StartTimer() {
    // The restart choice is captured when the schedule starts; later ticks of the box do not
    // change it.
    blnPersistRun = chkPersistRunning->isChecked();
    if (optTimeBased->isChecked()) {
        // Example: 1 hour, 30 minutes and 0 seconds gives 5400 seconds. Validation has already
        // refused an interval that cannot be held, so value_or(0) is not reached after a passing
        // check.
        const double seconds = PlainValue(S(txtHours->text())) * 3600 + PlainValue(S(txtMinutes->text())) * 60 +
                               PlainValue(S(txtSeconds->text()));
        timing_.StartTimeBased(strScheduledJobFile, jobs::IntervalSecondsFromReal(seconds).value_or(0),
                               optImmediately->isChecked());
    } else {
        timing_.StartCalendar(strScheduledJobFile, schedule_);
    }
    if (timing_.IsArmed()) {
        Timer1->start(1000);
    } else {
        ResetSchedulerForm();
    }
}

void frmScheduler::StopScheduler() {
    DisableTimer1();
    // Focus moves to Done before the reset disables End, so focus is not left on a disabled
    // button.
    if (isVisible()) cmdDone->setFocus();
    ResetSchedulerForm();
    // The owner hears of every stop made through End or through this call.
    if (ScheduleEndedEvent) ScheduleEndedEvent();
}

void frmScheduler::DisableTimer1() {
    Timer1->stop();
    timing_.Stop();
}

bool frmScheduler::IsSchedulerArmed() const { return Timer1->isActive(); }

void frmScheduler::SetInputsEnabled(bool enabled) {
    // true is the idle state, with Begin on and End off; false is the armed state. The kind
    // options and everything on the Options page stay enabled in both.
    cmdEndTimer->setEnabled(!enabled);
    cmdStartTimer->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdSelectScheduledJobFile, picScheduledJobFile,
                                                      cbScheduledJobFile, txtHours, txtMinutes, txtSeconds, optDaily,
                                                      optWeekly, optMonthly, cbHours, cbMinutes, cbAmPm, txtDayOfMonth,
                                                      txtNumMonths, txtNumWeeks, txtNumDays, optNumDays, optWeekdays})
        w->setEnabled(enabled);
    for (QCheckBox* box : chkWeekdays) box->setEnabled(enabled);
}

void frmScheduler::LockSchedulerForm() { SetInputsEnabled(false); }

void frmScheduler::ResetSchedulerForm() { SetInputsEnabled(true); }

// ---- Validation ------------------------------------------------------------------------------------------------

int frmScheduler::ValidateSchedulerInput() {
    if (optTimeBased->isChecked()) return ValidateTimeBasedInput();
    if (optCalendarBased->isChecked()) return ValidateCalendarBasedInput();
    // With neither kind checked there is nothing to check, so the input counts as valid.
    return SchedulerInputValid;
}

int frmScheduler::ValidateTimeBasedInput() {
    for (QLineEdit* box : {txtHours, txtMinutes, txtSeconds})
        if (box->text().isEmpty() || box->text() == QStringLiteral(" ")) box->setText(QStringLiteral("0"));
    const std::string hours = S(txtHours->text());
    const std::string minutes = S(txtMinutes->text());
    const std::string seconds = S(txtSeconds->text());
    double h = 0, m = 0, s = 0;
    int code = SchedulerInputValid;
    // The first failure wins, checked in order hours, minutes, seconds. A value must pass the
    // user-format reader and must not read negative to PlainValue.
    if (!IsNumeric(hours, h) || PlainValue(hours) < 0) {
        code = InvalidHours;
    } else if (!IsNumeric(minutes, m) || PlainValue(minutes) < 0) {
        code = InvalidMinutes;
    } else if (!IsNumeric(seconds, s) || PlainValue(seconds) < 0) {
        code = InvalidSeconds;
    } else if (h == 0 && m == 0 && s == 0) {
        code = NoTimeInterval;
    } else if (PlainValue(hours) <= 0 && PlainValue(minutes) <= 0 && PlainValue(seconds) <= 0) {
        code = InvalidTimeInterval;
    } else {
        // An interval that rounds to no whole second would fire on every tick; one beyond 32 bits
        // cannot be kept.
        const double total = PlainValue(hours) * 3600 + PlainValue(minutes) * 60 + PlainValue(seconds);
        // Example: 0.4 seconds in total gives InvalidTimeInterval; 2000000 hours, which is 7.2e9
        // seconds, is too large and gives InvalidHours.
        if (!jobs::IntervalSecondsFromReal(total)) code = total < 1 ? InvalidTimeInterval : InvalidHours;
    }
    // With no file remembered, only an empty combo is refused and the combo text is taken as the
    // file; once a file is remembered, the combo's file must exist.
    if (strScheduledJobFile.empty()) {
        if (ComboText().empty()) return NoJobFileEntered;
        strScheduledJobFile = ComboText();
        return code;
    }
    if (!foundation::IsExistingFile(ComboText())) return JobFileMissing;
    return code;
}

int frmScheduler::ValidateCalendarBasedInput() {
    for (QLineEdit* box : {txtNumDays, txtNumWeeks, txtDayOfMonth, txtNumMonths})
        if (platform::text::TrimSpaces(S(box->text())).empty()) box->setText(QStringLiteral("1"));
    int code = SchedulerInputValid;
    // With no file remembered, the combo text is taken and the counts, day and months go
    // unchecked; only the weekday rule below still applies.
    if (strScheduledJobFile.empty()) {
        if (ComboText().empty()) return NoCalendarJobFileEntered;
        strScheduledJobFile = ComboText();
    } else {
        // A count passes only when it also rounds to a count the schedule can step by.
        const auto countOk = [](const std::string& text) {
            double value = 0;
            // For example, "0.4" is above 0 but rounds to a count of 0, so it is refused.
            return IsNumeric(text, value) && PlainValue(text) > 0 && jobs::CountFromReal(value).has_value();
        };
        const double day = PlainValue(S(txtDayOfMonth->text()));
        const double months = PlainValue(S(txtNumMonths->text()));
        if (ComboText().empty()) {
            code = NoCalendarJobFileSelected;
        } else if (!foundation::IsExistingFile(ComboText())) {
            code = CalendarJobFileMissing;
        } else if (!countOk(S(txtNumDays->text()))) {
            code = InvalidNumberOfDays;
        } else if (!countOk(S(txtNumWeeks->text()))) {
            code = InvalidNumberOfWeeks;
        } else if (day < 1 || day > 31) {
            code = InvalidDayOfMonth;
        } else if (months < 1 || months > 12) {
            code = InvalidNumberOfMonths;
        }
    }
    // AnyWeekdayChecked shows its own message, and ReportSchedulerInputError shows nothing more
    // for this code.
    if (code == SchedulerInputValid && optWeekly->isChecked() && !AnyWeekdayChecked()) code = NoWeekdayChecked;
    return code;
}

bool frmScheduler::AnyWeekdayChecked() {
    for (QCheckBox* box : chkWeekdays)
        if (box->isChecked()) return true;
    // A side effect of the check: the message appears whenever no day is ticked, including during
    // the save at unload.
    ShowMessage("Please select day(s) of the week to run the job.");
    return false;
}

void frmScheduler::ReportSchedulerInputError(int code) {
    const char* message = nullptr;
    switch (code) {
        case InvalidHours: message = "Invalid time for hours"; break;
        case InvalidMinutes: message = "Invalid time for minutes"; break;
        case InvalidSeconds: message = "Invalid time for seconds"; break;
        case NoTimeInterval: message = "Please enter a time interval"; break;
        case InvalidTimeInterval: message = "Please enter a valid time interval."; break;
        case NoJobFileEntered:
        case NoCalendarJobFileEntered: message = "Please enter a job file"; break;
        case NoCalendarJobFileSelected: message = "Please select a job file"; break;
        case JobFileMissing:
        case CalendarJobFileMissing: message = "Job file does not exist"; break;
        case InvalidNumberOfDays: message = "Invalid number of days entered."; break;
        case InvalidNumberOfWeeks: message = "Invalid number of weeks entered."; break;
        case InvalidDayOfMonth: message = "Date must be between 1 and 31"; break;
        case InvalidNumberOfMonths: message = "Number of months must be between 1 and 12"; break;
        // Valid input and codes without text here get no message and no focus change.
        default: return;  // 113 showed its own message
    }
    ShowMessage(message);
    // While the window is hidden (the automatic start at load) nothing follows the message.
    if (!isVisible()) return;
    // A box on a hidden frame cannot take focus, so it is left alone.
    const auto focusIfShown = [](QLineEdit* box) {
        if (box->isVisible()) FocusAndSelect(box);
    };
    switch (code) {
        case InvalidHours: focusIfShown(txtHours); break;
        case InvalidMinutes: focusIfShown(txtMinutes); break;
        case InvalidSeconds: focusIfShown(txtSeconds); break;
        case NoJobFileEntered:
        case JobFileMissing:
        case NoCalendarJobFileEntered:
        case NoCalendarJobFileSelected:
        case CalendarJobFileMissing:
            // The file codes focus the File.. button and select the combo's text, ready to be
            // picked or typed over.
            cmdSelectScheduledJobFile->setFocus();
            if (cbScheduledJobFile->lineEdit()) cbScheduledJobFile->lineEdit()->selectAll();
            break;
        case InvalidNumberOfDays:
            if (txtNumDays->isVisible()) {
                FocusAndSelect(txtNumDays);
            } else {
                // The day count is checked under every calendar kind, so a bad value in a hidden
                // daily frame would fail every Begin while nothing can reach it; it is reset to 1
                // so the next Begin can pass.
                txtNumDays->setText(QStringLiteral("1"));
            }
            break;
        case InvalidNumberOfWeeks:
            if (txtNumWeeks->isVisible()) {
                FocusAndSelect(txtNumWeeks);
            } else {
                txtNumWeeks->setText(QStringLiteral("1"));
            }
            break;
        case InvalidDayOfMonth: focusIfShown(txtDayOfMonth); break;
        case InvalidNumberOfMonths: focusIfShown(txtNumMonths); break;
        default: break;
    }
}

// ---- The run a tick raises ----------------------------------------------------------------------------

bool frmScheduler::RaiseRunTheJob(const std::string& strTimerFile) {
    // Running whatever job happens to be loaded instead would be a wrong job.
    if (!foundation::IsExistingFile(strTimerFile)) {
        ReportSkippedRun(host_.Translate("Job file does not exist") + ": " + strTimerFile);
        return false;
    }
    // The skip hook is optional; an unset hook or an empty reason lets the run go on.
    if (const std::string reason = ReasonToSkipRun ? ReasonToSkipRun() : std::string(); !reason.empty()) {
        ReportSkippedRun(reason + ": " + strTimerFile);
        return false;
    }
    // With no run handler set, the run counts as not run and is reported as skipped.
    const bool ran = RunTheJobEvent && RunTheJobEvent(strTimerFile);
    if (!ran) ReportSkippedRun(host_.Translate("The scheduled job did not run") + ": " + strTimerFile);
    return ran;
}

void frmScheduler::ReportSkippedRun(const std::string& text) {
    // Read by the Timer1 handler after Tick, to show the remaining time again.
    runSkipped_ = true;
    host_.SetStatusPanelText(foundation::StatusPanelCurrentFile, text);
    // Control characters are escaped so a file name cannot break the error line.
    std::cerr << "Loomfold scheduler: " << foundation::EscapeControlCharacters(text) << '\n';
}

}  // namespace ui
