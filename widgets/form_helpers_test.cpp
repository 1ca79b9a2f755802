/*
 * Checks the shared window helpers on live widgets. The combo and menu fillers are checked against
 * recent-item lists kept in a fresh temporary folder. The placement is checked against the
 * screen's work area, and the container visibility against same-named and unnamed group boxes.
 * Each slot builds its own widgets and list, so no state passes from one slot to another.
 */
#include "widgets/form_helpers.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QtTest>

#include "testsupport/test_support.h"
#include "widgets/translate_form.h"

namespace {

// A recent-item list backed by a settings file in folder and seeded from defaults; the tests below
// expect the fillers to show "a,b,c" as c, b, a.
foundation::clsMRU ListOf(const testsupport::TempFolder& folder, const std::string& defaults) {
    foundation::clsMRU list;
    list.Setup(5, folder / "settings.INI", "L", defaults);
    return list;
}

// Captions of the visible actions in menu order, so the hidden template drops out just as it does
// for the user.
QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions())
        if (action->isVisible()) texts.append(action->text());
    return texts;
}

}  // namespace

class FormHelpers : public QObject {
    Q_OBJECT

private slots:
    void comboShowsTheNewestFirstWithTheControlEventsIgnored() {
        const testsupport::TempFolder folder;
        QComboBox combo;
        combo.setEditable(true);
        combo.addItem(QStringLiteral("stale"));
        bool bIgnoreControlEvents = false;
        // Records the flag at each text change the fill causes; the checks below want at least one
        // record and none false, so the flag held through every change.
        QList<bool> seenWhileFilling;
        connect(&combo, &QComboBox::currentTextChanged, [&] { seenWhileFilling.append(bIgnoreControlEvents); });

        ui::FillMRUComboBox(combo, ListOf(folder, "a,b,c"), bIgnoreControlEvents);
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(0), QStringLiteral("c"));
        QCOMPARE(combo.itemText(2), QStringLiteral("a"));
        QCOMPARE(combo.currentText(), QStringLiteral("c"));
        QVERIFY(!bIgnoreControlEvents);
        QVERIFY(!seenWhileFilling.isEmpty());
        QVERIFY(!seenWhileFilling.contains(false));

        // Starting from true shows that the flag gets its earlier value back rather than being
        // cleared; the second list has no items and must leave the combo empty with no text.
        bIgnoreControlEvents = true;
        ui::FillMRUComboBox(combo, ListOf(folder, "-1"), bIgnoreControlEvents);
        QCOMPARE(combo.count(), 0);
        QCOMPARE(combo.currentText(), QString());
        QVERIFY2(bIgnoreControlEvents, "the earlier value comes back");
    }

    void menuShowsTheNewestFirstAfterItsTemplateAndReplacesTheLastFill() {
        const testsupport::TempFolder folder;
        QMenu menu;
        menu.addAction(QStringLiteral("&Open"));
        QAction* mnuMRU = menu.addAction(QStringLiteral("template"));
        menu.addAction(QStringLiteral("E&xit"));
        bool bIgnoreControlEvents = false;

        foundation::clsMRU list = ListOf(folder, "a,b,c");
        ui::FillMRUMenu(menu, *mnuMRU, list, bIgnoreControlEvents);
        QCOMPARE(Texts(menu), (QStringList{"&Open", "&1 c", "&2 b", "&3 a", "E&xit"}));
        // Index 2 skips "&Open" and the hidden template at index 1, because the first element
        // follows the template.
        const QAction* first = menu.actions().at(2);
        QCOMPARE(first->data().toString(), QStringLiteral("c"));
        QCOMPARE(first->property("Index").toInt(), 1);
        QVERIFY(ui::IsTaggedTranslateFalse(first));
        QVERIFY(!mnuMRU->isVisible());
        QVERIFY(!bIgnoreControlEvents);

        // A refill with one item must drop the three earlier elements; the "&" in the path is
        // doubled in the caption so it shows as itself, while data() keeps the path as given.
        list.ClearAllItemsInList();
        list.AddUniqueItemToCollection(QStringLiteral("/jobs/R&D.ZQW").toStdString());
        ui::FillMRUMenu(menu, *mnuMRU, list, bIgnoreControlEvents);
        QCOMPARE(Texts(menu), (QStringList{"&Open", "&1 /jobs/R&&D.ZQW", "E&xit"}));
        QCOMPARE(menu.actions().at(2)->data().toString(), QStringLiteral("/jobs/R&D.ZQW"));
    }

    void windowIsCentredInTheWorkArea() {
        QWidget form;
        const QRect area = form.screen()->availableGeometry();
        // One size fits the work area and one is 100 by 51 larger, so its offsets are negative;
        // C++ division rounds toward zero, so a difference of -51 gives -25.
        for (const QSize size : {QSize(301, 201), area.size() + QSize(100, 51)}) {
            form.resize(size);
            ui::PlaceFormInWorkArea(form);
            const QSize frame = form.frameGeometry().size();
            QCOMPARE(form.frameGeometry().topLeft(),
                     area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2));
        }
        QVERIFY2(form.frameGeometry().left() < area.left(), "an oversized window starts left of the work area");
        QCOMPARE(form.size(), area.size() + QSize(100, 51));
    }

    void containerControlsFollowTheContainersName() {
        QWidget form;
        auto* targetA = new QGroupBox(&form);
        auto* targetB = new QGroupBox(&form);
        auto* other = new QGroupBox(&form);
        targetA->setObjectName(QStringLiteral("frameTargetFileSpecialized"));
        targetB->setObjectName(QStringLiteral("frameTargetFileSpecialized"));
        other->setObjectName(QStringLiteral("frameOther"));
        auto* inA = new QLabel(targetA);
        auto* inB = new QLabel(targetB);
        auto* inOther = new QLabel(other);
        auto* dialogStandIn = new QLabel(targetA);
        dialogStandIn->setObjectName(QStringLiteral("CommonDialog1"));
        form.show();

        // Hiding through targetA reaches targetB's label, which shares the name. It does not reach
        // either container, the other-named box, or the control named like the file dialog.
        ui::SetContainerControlsVisible(form, *targetA, false);
        QVERIFY(!inA->isVisible());
        QVERIFY2(!inB->isVisible(), "same-named containers form one array");
        QVERIFY(inOther->isVisible());
        QVERIFY(dialogStandIn->isVisible());
        QVERIFY(targetA->isVisible());

        ui::SetContainerControlsVisible(form, *targetB, true);
        QVERIFY(inA->isVisible());

        auto* unnamed = new QGroupBox(&form);
        auto* inUnnamed = new QLabel(unnamed);
        // A child added after form.show() stays hidden until it is shown itself, so the unnamed
        // box is shown before its label is hidden.
        unnamed->show();
        ui::SetContainerControlsVisible(form, *unnamed, false);
        QVERIFY(!inUnnamed->isVisible());
        QVERIFY2(inOther->isVisible() && inA->isVisible(), "no name matches only its own controls");
    }
};

// Creates the application the widgets need and runs each private slot above as one test.
QTEST_MAIN(FormHelpers)
#include "form_helpers_test.moc"
