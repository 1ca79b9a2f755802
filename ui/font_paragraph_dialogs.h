#pragma once
// The font and paragraph dialogs of the hidden output control: each shows the formatting state's
// current values and, on OK, changes the state; Cancel and Esc change nothing. The document
// formatting dialog reads the state back on Apply.
#include <QColor>
#include <QDialog>

#include <cstdint>

#include "ui/formatting_state.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontDialog;
class QPushButton;
class QSpinBox;

namespace ui {

// Colours as the control keeps them (0x00BBGGRR) and back.
QColor ColorFromControl(std::int32_t bgr);
std::int32_t ControlFromColor(const QColor& color);

// The font dialog: a font chooser (face, size, bold, italic, underline, strike-out) and a text
// colour. On OK the state's FontName, FontSize, FontBold, FontItalic, FontUnderline,
// FontStrikethru and ForeColor take the choice; the other font members stay.
class frmFont : public QDialog {
    Q_OBJECT

public:
    frmFont(FormattingState& state, QWidget* owner = nullptr);

    QFontDialog* fontChooser;
    QPushButton* cmdColor;
    QColor color;

private:
    void Apply();
    void ShowColor();

    FormattingState& state_;
    // The installed font shown in place of a stored one the machine lacks; empty when it has it.
    QString standIn_;
};

// Shows frmFont modally; True when the user chose OK.
bool FontDialog(QWidget* owner, FormattingState& state);

// The paragraph dialog: alignment, the four indents and the first line, line spacing (in percent,
// or an exact height when "Exactly" is chosen), and the frame (its sides, line width and distance).
// Lengths show in the unit glnMeasurement (1 inch, else centimetres).
class frmParagraph : public QDialog {
    Q_OBJECT

public:
    frmParagraph(FormattingState& state, std::int16_t glnMeasurement, QWidget* owner = nullptr);

    QComboBox* cboAlignment;
    QDoubleSpinBox* txtIndentL;
    QDoubleSpinBox* txtIndentR;
    QDoubleSpinBox* txtIndentFL;
    QDoubleSpinBox* txtIndentT;
    QDoubleSpinBox* txtIndentB;
    QComboBox* cboLineSpacing;  // 0 "Proportional" (LineSpacing %), 1 "Exactly" (LineSpacingT)
    QSpinBox* txtLineSpacingPercent;
    QDoubleSpinBox* txtLineSpacingExact;
    QCheckBox* chkFrameLeft;
    QCheckBox* chkFrameRight;
    QCheckBox* chkFrameTop;
    QCheckBox* chkFrameBottom;
    QDoubleSpinBox* txtFrameLineWidth;
    QDoubleSpinBox* txtFrameDistance;

private:
    void Apply();

    FormattingState& state_;
    double twipsPerUnit_;
};

}  // namespace ui
