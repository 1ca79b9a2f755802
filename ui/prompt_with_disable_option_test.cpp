/*
 * Drives the modal prompt from a zero-delay timer armed just before the call, because exec blocks
 * until the prompt closes. Each check clicks the box some number of times and then presses
 * Continue, Cancel or Esc, and compares the two flags that come back. The last check shows that a
 * tick from one call does not carry over into the next.
 */
#include "ui/prompt_with_disable_option.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs act on the prompt once it shows modally, then shows it and hands back its answer.
jobs::PromptWithDisableOptionAnswer Answer(const std::function<void(ui::frmPromptWithDisableOption*)>& act) {
    // The timer is armed before PromptWithDisableOption runs exec, so it fires inside the prompt's
    // own event loop, when the prompt is the active modal widget.
    QTimer::singleShot(0, [act] {
        auto* prompt = qobject_cast<ui::frmPromptWithDisableOption*>(QApplication::activeModalWidget());
        QVERIFY(prompt != nullptr);
        // Every prompt must open unticked; eachUseStartsUnticked relies on this check.
        QVERIFY(!prompt->chkDontShowAgain->isChecked());
        act(prompt);
    });
    // No owner, so the prompt is not moved by showEvent.
    return ui::PromptWithDisableOption(nullptr, "File type", "The input does not look like a PDF.");
}

}  // namespace

class PromptWithDisableOptionTest : public QObject {
    Q_OBJECT

private slots:
    void flagsFollowTheTickAndTheButton() {
        struct Case {
            int ticks;       // clicks on the box
            bool bContinue;  // "&Continue", else "Ca&ncel"
            bool wantContinue, wantBox;
        };
        // Ticks and button give the two flags: the box flag is true only for an odd number of
        // clicks, and Continue alone sets bClickedContinue.
        const Case cases[] = {
            {0, true, true, false},
            {1, true, true, true},
            {2, true, true, false},  // ticked and unticked again: the notice comes back next time
            {1, false, false, true},
        };
        for (const Case& c : cases) {
            const auto answer = Answer([&c](ui::frmPromptWithDisableOption* prompt) {
                QCOMPARE(prompt->windowTitle(), QString("File type"));
                QCOMPARE(prompt->lblNotification->text(), QString("The input does not look like a PDF."));
                // Each click toggles the box, so two clicks leave it unticked again.
                for (int i = 0; i < c.ticks; ++i) prompt->chkDontShowAgain->click();
                (c.bContinue ? prompt->cmdContinue : prompt->cmdCancel)->click();
            });
            QCOMPARE(answer.bClickedContinue, c.wantContinue);
            QCOMPARE(answer.bClickedCheckBox, c.wantBox);
        }
    }

    void escapeCancelsWhateverTheBox() {
        const auto answer = Answer([](ui::frmPromptWithDisableOption* prompt) {
            prompt->chkDontShowAgain->click();
            // Escape ends the prompt without Continue, but the tick made just before it is still
            // reported.
            QTest::keyClick(prompt, Qt::Key_Escape);
        });
        QVERIFY(!answer.bClickedContinue);
        QVERIFY(answer.bClickedCheckBox);
    }

    void eachUseStartsUnticked() {
        // The first prompt is ticked and continued; its result is thrown away, and only the second
        // call's box state matters.
        Answer([](ui::frmPromptWithDisableOption* prompt) {
            prompt->chkDontShowAgain->click();
            prompt->cmdContinue->click();
        });
        // Answer checks the box is unticked when the next prompt shows.
        const auto answer = Answer([](ui::frmPromptWithDisableOption* prompt) { prompt->cmdContinue->click(); });
        QVERIFY(!answer.bClickedCheckBox);
    }
};

QTEST_MAIN(PromptWithDisableOptionTest)
#include "prompt_with_disable_option_test.moc"
