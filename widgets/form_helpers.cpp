#include "widgets/form_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QWidget>

#include "widgets/translate_form.h"

namespace ui {
namespace {

// Gives bIgnoreControlEvents back its earlier value on every way out.
class IgnoringControlEvents {
public:
    explicit IgnoringControlEvents(bool& flag) : flag_(flag), earlier_(flag) { flag_ = true; }
    ~IgnoringControlEvents() { flag_ = earlier_; }
    IgnoringControlEvents(const IgnoringControlEvents&) = delete;
    IgnoringControlEvents& operator=(const IgnoringControlEvents&) = delete;

private:
    bool& flag_;
    const bool earlier_;
};

// The list's items, newest first.
QStringList NewestFirst(const foundation::clsMRU& list) {
    QStringList items;
    for (auto item = list.clnMRU().rbegin(); item != list.clnMRU().rend(); ++item)
        items.append(QString::fromStdString(*item));
    return items;
}

}  // namespace

void FillMRUComboBox(QComboBox& combo, const foundation::clsMRU& list, bool& bIgnoreControlEvents) {
    const IgnoringControlEvents ignoring(bIgnoreControlEvents);
    combo.clear();
    combo.addItems(NewestFirst(list));
    if (combo.count() > 0) combo.setCurrentIndex(0);
}

void FillMRUMenu(QMenu& menu, QAction& mnuTemplate, const foundation::clsMRU& list, bool& bIgnoreControlEvents) {
    const IgnoringControlEvents ignoring(bIgnoreControlEvents);
    // Every element of the last fill goes, however long that list was. An element may be the one
    // whose click led here, so it is deleted only once control is back in the event loop.
    for (QAction* element : menu.actions()) {
        if (element->parent() != &mnuTemplate) continue;
        menu.removeAction(element);
        element->deleteLater();
    }
    mnuTemplate.setVisible(false);

    const QList<QAction*> actions = menu.actions();
    const qsizetype at = actions.indexOf(&mnuTemplate);
    QAction* before = at >= 0 ? actions.value(at + 1, nullptr) : nullptr;
    const QStringList items = NewestFirst(list);
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* element = new QAction(&mnuTemplate);  // owned by the template, as element 0 owns its array
        QString shown = items[i];
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        element->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        element->setData(items[i]);
        element->setProperty("Index", static_cast<int>(i + 1));
        element->setProperty(kTagProperty, kTranslateFalse);
        element->setVisible(true);
        menu.insertAction(before, element);
    }
}

void PlaceFormInWorkArea(QWidget& form) {
    const QScreen* screen = form.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize size = form.frameGeometry().size();
    // Whole-number halves truncated toward zero, so an oversized window lands left of and above
    // the work area by the same amount on both sides.
    form.move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

QWidget* OwnerWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<QMainWindow*>(top) != nullptr) return top;
    }
    // Before the frame (the splash, the language window): a box without an owner would be a window
    // of its own, which a window manager may minimise alone, its modal loop then out of sight.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = top->windowType();
        if (top->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop) return top;
    }
    return nullptr;
}

void SetContainerControlsVisible(QWidget& form, const QWidget& container, bool visible) {
    const QString name = container.objectName();
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (control->isWindow() || qobject_cast<QMenu*>(control) || qobject_cast<QFileDialog*>(control) ||
            control->objectName() == QLatin1String("CommonDialog1"))
            continue;
        const QWidget* parent = control->parentWidget();
        if (parent == nullptr) continue;
        const bool inside = name.isEmpty() ? parent == &container : parent->objectName() == name;
        if (inside) control->setVisible(visible);
    }
}

}  // namespace ui
