/*
 * Prepares option dialogs: it sets the window frame, modality and font, binds Ctrl+Tab keys that
 * cycle a tab widget, and keeps hidden controls' space in their layouts. FixDialogSize measures
 * the dialog with each tab page brought to the front in turn. Before each measurement,
 * ForgetCachedMeasures clears the stale layout caches. Width is taken over all pages first, and
 * height is then measured at that width. Non-editable combo boxes share one proxy style, created
 * on first use, that draws over-long text cut with "...".
 */
#include "widgets/dialog_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QLayout>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QTabBar>
#include <QStyleOptionComboBox>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace ui {

void SetUpOptionDialog(QDialog& dialog, const QString& caption, bool withCloseBox) {
    // With CustomizeWindowHint set, the title bar shows only the buttons listed, so there are no
    // minimise or maximise boxes.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (withCloseBox) flags |= Qt::WindowCloseButtonHint;
    dialog.setWindowFlags(flags);
    dialog.setWindowTitle(caption);
    dialog.setModal(true);
    QFont face(QStringLiteral("Tahoma"));
    face.setPointSizeF(9.75);
    dialog.setFont(face);
}

void CycleTabsWithCtrlTab(QDialog& dialog, QTabWidget& tabs) {
    auto step = [&tabs](int by) {
        const int count = tabs.count();
        if (count == 0) return;
        // C++ % keeps the sign of the dividend, so count is added before the second %. With 3
        // tabs, index 0 and by -1: (-1 % 3 + 3) % 3 = 2, the last tab.
        tabs.setCurrentIndex(((tabs.currentIndex() + by) % count + count) % count);
    };
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &dialog);
    // Shift+Tab can arrive as Key_Backtab, so the previous-tab step is bound to both that key and
    // Shift+Tab.
    auto* previous = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &dialog);
    auto* previousTab = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), &dialog);
    // WindowShortcut fires wherever the focus is in the dialog's window, not only on the tab bar.
    for (QShortcut* shortcut : {next, previous, previousTab}) shortcut->setContext(Qt::WindowShortcut);
    // Using tabs as the context object drops the connection when the tab widget is destroyed,
    // because step holds a reference to it.
    QObject::connect(next, &QShortcut::activated, &tabs, [step] { step(1); });
    QObject::connect(previous, &QShortcut::activated, &tabs, [step] { step(-1); });
    QObject::connect(previousTab, &QShortcut::activated, &tabs, [step] { step(-1); });
}

void KeepPlaceWhenHidden(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}

void KeepPlacesInLayouts(QWidget& container) {
    for (QWidget* control : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Child windows are not placed by this container's layout, so they are left alone.
        if (control->isWindow()) continue;
        KeepPlaceWhenHidden({control});
        // Only containers built of layouts: a list's or a box's own parts place themselves.
        if (control->layout() != nullptr && qobject_cast<QAbstractScrollArea*>(control) == nullptr)
            KeepPlacesInLayouts(*control);
    }
}

void ForgetCachedMeasures(QWidget& top) {
    // updateGeometry marks each widget's size hint as stale, and invalidate drops each layout's
    // cached sizes.
    for (QWidget* widget : top.findChildren<QWidget*>()) widget->updateGeometry();
    for (QLayout* layout : top.findChildren<QLayout*>()) layout->invalidate();
    if (top.layout()) top.layout()->invalidate();
}

namespace {

// The larger of the hint and the minimum is used, because a hint can be smaller than what the
// layout allows.
int WidthWanted(QLayout& layout) { return std::max(layout.totalSizeHint().width(), layout.totalMinimumSize().width()); }

int HeightWanted(QLayout& layout, int width) {
    // Layouts holding word-wrapped labels report height for width, so their height is only known
    // once the width is fixed.
    if (layout.hasHeightForWidth()) {
        return layout.totalHeightForWidth(width);
    }
    return std::max(layout.totalSizeHint().height(), layout.totalMinimumSize().height());
}

// Runs measure with each page of each tab strip in front in turn (one strip at a time), and once
// as the dialog stands; the tabs in front are given back afterwards.
template <typename Measure>
void ForEveryPage(QDialog& dialog, const std::vector<QTabWidget*>& strips, Measure measure) {
    ForgetCachedMeasures(dialog);
    measure();
    for (QTabWidget* strip : strips) {
        const int front = strip->currentIndex();
        for (int page = 0; page < strip->count(); ++page) {
            strip->setCurrentIndex(page);
            ForgetCachedMeasures(dialog);
            measure();
        }
        // The page that was in front is restored before the next strip is measured, so only one
        // strip differs from the dialog at a time.
        strip->setCurrentIndex(front);
    }
    ForgetCachedMeasures(dialog);
}

}  // namespace

void FixDialogSize(QDialog& dialog, int minimumWidth) {
    QLayout* layout = dialog.layout();
    if (layout == nullptr) return;
    const std::vector<QTabWidget*> strips = [&dialog] {
        const QList<QTabWidget*> found = dialog.findChildren<QTabWidget*>();
        return std::vector<QTabWidget*>(found.begin(), found.end());
    }();
    for (QTabWidget* strip : strips) {
        // Every tab readable at once: no scroll arrows, no cut captions.
        strip->setUsesScrollButtons(false);
        strip->tabBar()->setElideMode(Qt::ElideNone);
        strip->tabBar()->setExpanding(false);
    }
    // Polishing first applies the style and fonts, so the measures match what will be shown.
    dialog.ensurePolished();
    int width = minimumWidth;
    // The width is the largest over all pages. For example, with pages wanting 300 and 420 and
    // minimumWidth 350, the width is 420.
    ForEveryPage(dialog, strips, [&] { width = std::max(width, WidthWanted(*layout)); });
    int height = 0;
    // This second pass measures each page's height at the final width found in the first pass.
    ForEveryPage(dialog, strips, [&] { height = std::max(height, HeightWanted(*layout, width)); });
    dialog.setFixedSize(width, height);
}

void SetFrameCaptionFont(QWidget& frame, const QFont& caption) {
    // Every property of the inner face is set on each control, so the frame's face cannot reach
    // them through the parent chain.
    QFont inner = frame.font();
    inner.setFamily(inner.family());
    inner.setPointSizeF(inner.pointSizeF());
    inner.setBold(inner.bold());
    inner.setItalic(inner.italic());
    frame.setFont(caption);
    for (QWidget* control : frame.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Controls that already have their own font (WA_SetFont) keep it.
        if (!control->testAttribute(Qt::WA_SetFont)) control->setFont(inner);
    }
}

namespace {

// Draws a combo box's text cut with "..." where it is wider than the box; the style otherwise
// clips it mid-letter.
class ElidingComboStyle : public QProxyStyle {
public:
    // The proxy is built on a new instance of the application's current style, looked up by its
    // name.
    ElidingComboStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_ComboBoxLabel) {
            if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                QStyleOptionComboBox cut(*box);
                const QRect field = subControlRect(CC_ComboBox, box, SC_ComboBoxEditField, widget);
                // Room is the edit field minus 2, and minus the icon width plus 4 when there is an
                // icon. A 120-pixel field with a 16-pixel icon gives 120 - 2 - 20 = 98.
                const int room = field.width() - 2 - (box->currentIcon.isNull() ? 0 : box->iconSize.width() + 4);
                cut.currentText = box->fontMetrics.elidedText(box->currentText, Qt::ElideRight, std::max(room, 0));
                QProxyStyle::drawControl(element, &cut, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QStyle* ElidingComboStyleInstance() {
    // One for the program, made on first use, after the application object and its style.
    static QPointer<ElidingComboStyle> style;
    // QPointer turns null if the style is deleted, and the style is then made again on the next
    // call.
    if (style.isNull()) {
        style = new ElidingComboStyle;
        // setStyle does not take ownership, so the application object is made its parent.
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

}  // namespace

void KeepComboWidthToLayout(QComboBox& combo, int minimumCharacters) {
    // This policy sizes the box from minimumCharacters rather than from its entries.
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo.setMinimumContentsLength(minimumCharacters);
    if (!combo.isEditable()) combo.setStyle(ElidingComboStyleInstance());
}

}  // namespace ui
