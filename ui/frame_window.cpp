#include "ui/frame_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include "platform/ini/ini.h"
#include "widgets/dialog_support.h"
#include "ui/grid_table_model.h"
#include "ui/path_label.h"
#include "widgets/translate_form.h"

namespace ui {
namespace {

constexpr char kSection[] = "frmMainMDI";
constexpr long kDefaultLeft = 150;
constexpr long kDefaultTop = 150;
constexpr long kDefaultWidth = 13000;
constexpr long kDefaultHeight = 9225;

enum class PanelSizing { Contents, Fixed, Spring };
struct PanelDesign {
    const char* text;
    long width;
    long minimum;
    PanelSizing sizing;
};
// Panels 1 to 11 (twips).
constexpr PanelDesign kPanels[11] = {
    {"", 120, 50, PanelSizing::Contents},
    {"#", 405, 400, PanelSizing::Contents},
    {"", 495, 500, PanelSizing::Contents},
    {"", 120, 100, PanelSizing::Contents},
    {" Progress:", 1005, 50, PanelSizing::Contents},
    {"", 1395, 1400, PanelSizing::Contents},
    {"", 100, 100, PanelSizing::Fixed},
    {"", 6210, 1440, PanelSizing::Spring},
    {"", 100, 100, PanelSizing::Fixed},
    {"Total Time (Sec):", 1650, 1400, PanelSizing::Contents},
    {"", 705, 700, PanelSizing::Contents},
};

// Where a frame asked for at wanted (the top-left corner of its decorations, the size of its inside,
// as QWidget::move and resize take them) stands whole within available.
QRect KeepFrameOnScreen(const QRect& wanted, const QRect& available, const QMargins& frame, const QSize& minimum) {
    // A frame as large as the work area or larger is cut to it, never below the frame's minimum;
    // then it is moved in whole, its decorations too, from the right and bottom edges first so
    // that a frame larger than the area still shows its caption and left edge.
    const int width =
        std::max(std::min(wanted.width(), available.width() - frame.left() - frame.right()), minimum.width());
    const int height =
        std::max(std::min(wanted.height(), available.height() - frame.top() - frame.bottom()), minimum.height());
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    const int x = std::max(std::min(wanted.x(), available.x() + available.width() - outerWidth), available.x());
    const int y = std::max(std::min(wanted.y(), available.y() + available.height() - outerHeight), available.y());
    return QRect(x, y, width, height);
}

}  // namespace

FrameWindow::FrameWindow(const FrameOptions& options, bool bLoadNow) : options_(options) {
    setObjectName("frmMainMDI");
    setWindowTitle(kProgramTitle);
    main_ = new frmMain(
        {options_.sIniFile, options_.bCommandLineMode, options_.editorPickers, options_.createQuillfast1}, this);
    setCentralWidget(main_);
    // What the main window shows later never grows the frame (its layout would otherwise set the
    // frame's minimum size): the frame's minimum is set once, when it is first shown.
    main_->setMinimumSize(1, 1);
    // The main window's menu bar takes the frame's place while it is shown.
    setMenuBar(main_->menuBar);
    BuildStatusBar();
    std::vector<QLabel*> panels(sbMain.begin(), sbMain.end());
    main_->AttachFrame(this, panels);
    main_->AttachProgressPicture(sbMainPicture);
    connect(main_, &frmMain::exitRequested, this, &QWidget::close);
    // A close asked for during a run waits for the run to return.
    connect(main_, &frmMain::runEnded, this, [this] {
        if (closing_ && !closed_) QTimer::singleShot(0, this, &QWidget::close);
    });
    if (bLoadNow) Load();
}

FrameWindow::~FrameWindow() = default;

void FrameWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("sbMain");
    bar->setSizeGripEnabled(true);
    bar->setFixedHeight(TwipsToPixels(315) + 4);
    for (int i = 0; i < 11; ++i) {
        const PanelDesign& design = kPanels[i];
        // The current file's panel cuts a long path in the middle, so the file name shows.
        QLabel* panel = i == 7 ? new PathLabel(bar) : new QLabel(bar);
        panel->setText(design.text);
        panel->setObjectName(QString("sbMainPanel%1").arg(i + 1));
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        int stretch = 0;
        switch (design.sizing) {
            case PanelSizing::Fixed: panel->setFixedWidth(TwipsToPixels(design.width)); break;
            case PanelSizing::Spring:
                panel->setMinimumWidth(TwipsToPixels(design.minimum));
                panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                stretch = 1;
                break;
            case PanelSizing::Contents:
                panel->setMinimumWidth(TwipsToPixels(std::max(design.width, design.minimum)));
                break;
        }
        if (i == 5) {
            sbMainPicture = new QLabel(bar);
            sbMainPicture->setObjectName("sbMainPicture");
            bar->addWidget(sbMainPicture);
        }
        bar->addWidget(panel, stretch);
        sbMain[static_cast<std::size_t>(i)] = panel;
    }
}

void FrameWindow::Load() {
    if (loaded_) return;
    loaded_ = true;
    TranslateForm(this);
    main_->Load();
}

void FrameWindow::KeepRowsWhole() {
    // The main window's minimum is kept off the frame, so that nothing it shows later can grow the
    // frame; the frame's own minimum is taken once, shown, from what its layout needs: below it the
    // layout would crush the toolbar and the editor's rows into each other. (Measured before the
    // first show, the tab strip and the frames' captions are not counted yet.)
    const QSize kept = main_->minimumSize();
    main_->setMinimumSize(0, 0);
    ensurePolished();
    ForgetCachedMeasures(*this);
    // The editor scrolls; measured whole, it gives the size that shows everything at once.
    QScrollArea& page = *main_->editorScroll;
    // With room for its scroll bar: an editor cut short must not lose width to it as well.
    page.setMinimumSize(page.widget()->minimumSizeHint() + QSize(page.verticalScrollBar()->sizeHint().width(), 0));
    // The total counts the menu bar too, which the layout's own minimum leaves out.
    const QSize needed = layout()->totalMinimumSize();
    page.setMinimumSize(0, 0);
    main_->setMinimumSize(kept);
    // Never more than the work area holds with the caption and border (a small screen at a large
    // scale): there the editor scrolls.
    QSize room = needed;
    if (const QScreen* on = screen()) {
        const QMargins frame = FrameMargins();
        room = on->availableGeometry().size().shrunkBy(frame);
    }
    setMinimumSize(needed.boundedTo(room));
}

QRect FrameWindow::StoredGeometry() const {
    const std::string& ini = options_.sIniFile;
    return QRect(static_cast<int>(platform::ini::GetProfileInt(ini, kSection, "Left", kDefaultLeft)),
                 static_cast<int>(platform::ini::GetProfileInt(ini, kSection, "Top", kDefaultTop)),
                 static_cast<int>(platform::ini::GetProfileInt(ini, kSection, "Width", kDefaultWidth)),
                 static_cast<int>(platform::ini::GetProfileInt(ini, kSection, "Height", kDefaultHeight)));
}

void FrameWindow::ShowFromSettings() {
    Load();
    twipsRead_ = StoredGeometry();
    // A stored size too small to hold anything still gives a window that can be grabbed.
    pixelsApplied_ =
        QRect(TwipsToPixels(twipsRead_.x()), TwipsToPixels(twipsRead_.y()),
              std::max(TwipsToPixels(twipsRead_.width()), 120), std::max(TwipsToPixels(twipsRead_.height()), 80));
    // A frame saved on a larger screen, at a smaller scale or on a screen no longer attached comes
    // back whole on the screen it is shown on. What is moved or cut is saved as it then stands.
    PlaceOnScreen(pixelsApplied_);
    const long state = platform::ini::GetProfileInt(options_.sIniFile, kSection, "WindowState", 0);
    switch (state) {
        case 1: showMinimized(); break;
        case 2: showMaximized(); break;
        default: show(); break;
    }
    KeepRowsWhole();
    // Shown, the frame has its minimum and may know its decorations' real size.
    if (state != 1 && state != 2) PlaceOnScreen(QRect(pos(), size()));
}

void FrameWindow::PlaceOnScreen(const QRect& wanted) {
    QScreen* on = QGuiApplication::screenAt(wanted.center());
    if (on == nullptr) on = screen();
    const QRect placed =
        on != nullptr ? KeepFrameOnScreen(wanted, on->availableGeometry(), FrameMargins(), minimumSize()) : wanted;
    move(placed.topLeft());
    resize(placed.size());
}

QMargins FrameWindow::FrameMargins() const {
    // The window manager draws the caption and border, and tells their size only once the frame
    // has been shown, if at once at all: until then the style's caption height and frame width
    // stand in for them.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (!known.isNull()) return known;
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    return QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border, border, border);
}

void FrameWindow::SaveIniFile() {
    if (options_.bCommandLineMode) return;
    const std::string& ini = options_.sIniFile;
    const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    platform::ini::WriteProfileString(ini, kSection, "WindowState", std::to_string(state));
    if (state != 0) return;
    const QRect now(x(), y(), width(), height());
    const bool shownFromSettings = !pixelsApplied_.isNull();
    auto value = [shownFromSettings](int pixels, int applied, int read) {
        const long twips = shownFromSettings && pixels == applied ? static_cast<long>(read) : PixelsToTwips(pixels);
        return std::to_string(twips);
    };
    platform::ini::WriteProfileString(ini, kSection, "Left", value(now.x(), pixelsApplied_.x(), twipsRead_.x()));
    platform::ini::WriteProfileString(ini, kSection, "Top", value(now.y(), pixelsApplied_.y(), twipsRead_.y()));
    platform::ini::WriteProfileString(ini, kSection, "Width",
                                      value(now.width(), pixelsApplied_.width(), twipsRead_.width()));
    platform::ini::WriteProfileString(ini, kSection, "Height",
                                      value(now.height(), pixelsApplied_.height(), twipsRead_.height()));
}

void FrameWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (main_->workbench.loop.bRunInProgress()) {
        // The run stops at its next poll and its step cleans up after itself; the close follows
        // once the run has returned.
        closing_ = true;
        main_->ConversionJobPause();
        event->ignore();
        // A run started elsewhere than Begin (the scheduler's) says nothing when it returns: look
        // again shortly.
        QTimer::singleShot(100, this, &QWidget::close);
        return;
    }
    // The main window's questions come first: a close the user cancels there writes nothing.
    closing_ = false;
    if (!main_->QueryUnload()) {
        event->ignore();
        return;
    }
    closing_ = true;
    SaveIniFile();
    main_->Unload();
    closed_ = true;
    event->accept();
}

}  // namespace ui
