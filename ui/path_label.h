#pragma once
// PathLabel: a label for a path or a path-led text, such as the status bar's current-file panel.
// A text wider than the label is cut in the middle with "...", so the start of the folder and the
// file name both show; where a reason leads the path ("reason: /path"), only the path is cut while
// the reason fits. The tool tip then holds the whole text. text() is always the whole text.
// Its width is its layout's to decide: the text never widens it.
#include <QLabel>

namespace ui {

class PathLabel : public QLabel {
    Q_OBJECT

public:
    explicit PathLabel(QWidget* parent = nullptr);

    // The text as it is drawn in the label's present width.
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int Room() const;
};

}  // namespace ui
