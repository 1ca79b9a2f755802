/*
 * Builds the font and paragraph dialogs over a FormattingState, converting between the control's
 * packed colours and QColor and between twips and the shown unit. Each constructor reads the state
 * with Get and fills its controls; OK runs its Apply, which writes back with Set and then accepts,
 * while Cancel only rejects, so the state changes only on OK. Paragraph lengths remember the twips
 * they loaded, so a value the user leaves as shown comes back exactly despite the two-decimal
 * display.
 */
#include "ui/font_paragraph_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "engine/document_formatting.h"
#include "foundation/translator.h"
#include "widgets/dialog_support.h"
#include "widgets/named.h"
#include "widgets/translate_form.h"

namespace ui {

namespace {

// Only rejected is connected here; each caller connects accepted to its own Apply, which writes
// the state before it calls accept.
QDialogButtonBox* OkCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace

// Red sits in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF; the top byte is
// ignored.
QColor ColorFromControl(std::int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The inverse packing, alpha dropped: QColor(255, 0, 0) gives 0x000000FF.
std::int32_t ControlFromColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

// ---- Font ----------------------------------------------------------------------------------------

frmFont::frmFont(FormattingState& state, QWidget* owner) : QDialog(owner), state_(state) {
    setObjectName(QStringLiteral("frmFont"));
    SetUpOptionDialog(*this, QStringLiteral("Font"));

    // The colour button edits this member, not the state; ForeColor changes only in Apply.
    color = ColorFromControl(state.Get("ForeColor"));
    cmdColor = Named(new QPushButton(QStringLiteral("&Color...")), "cmdColor");
    cmdColor->setAutoDefault(false);
    ShowColor();
    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Apply(); });
    connect(cmdColor, &QPushButton::clicked, this, [this] {
        const QColor chosen = QColorDialog::getColor(color, this, Q(foundation::Translate("Color")));
        // An invalid colour means the colour picker was cancelled, so the colour stays.
        if (chosen.isValid()) {
            color = chosen;
            ShowColor();
        }
    });
    auto* row = new QHBoxLayout;
    row->addWidget(cmdColor);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    QFont current(Q(state.FontName));
    // A stored font this machine lacks (the default "Courier New" on a fresh system) is drawn in the
    // font put in its place: the chooser shows that one rather than its own first entry, and OK
    // keeps the stored name unless the user picks another.
    if (!QFontDatabase::hasFamily(current.family())) {
        // QFontInfo gives the family actually used to draw the missing one, and the chooser starts
        // on it.
        standIn_ = QFontInfo(current).family();
        current.setFamily(standIn_);
    }
    // A size the chooser does not offer (the settings' default of 1 point) was never chosen: the
    // chooser starts at a fresh control's size instead.
    const std::int32_t size = state.Get("FontSize");
    // IsChosenFontSize decides which stored sizes the chooser starts on; any other size starts at
    // kFreshControlFontSize.
    current.setPointSize(engine::IsChosenFontSize(size) ? size : kFreshControlFontSize);
    current.setBold(state.Get("FontBold") != 0);
    current.setItalic(state.Get("FontItalic") != 0);
    current.setUnderline(state.Get("FontUnderline") != 0);
    current.setStrikeOut(state.Get("FontStrikethru") != 0);
    // NoButtons and Qt::Widget turn the chooser into a plain child of this dialog, whose own OK
    // and Cancel close it.
    fontChooser = Named(new QFontDialog(current, this), "fontChooser");
    fontChooser->setOptions(QFontDialog::NoButtons);
    fontChooser->setWindowFlags(Qt::Widget);
    fontChooser->setCurrentFont(current);
    layout->insertWidget(0, fontChooser);
    // The chooser's captions are translated with the dialog's; its text boxes hold font names and
    // sizes, which no dictionary should touch (its lists are never translated).
    for (QLineEdit* box : fontChooser->findChildren<QLineEdit*>()) box->setProperty(kTagProperty, kTranslateFalse);
    TranslateForm(this);
}

// Shows the colour as a 12-pixel strip on the button's left border; color.name() gives the form
// "#rrggbb".
void frmFont::ShowColor() {
    cmdColor->setStyleSheet(
        QStringLiteral("QPushButton { border-left: 12px solid %1; padding-left: 4px; }").arg(color.name()));
}

void frmFont::Apply() {
    const QFont font = fontChooser->currentFont();
    if (standIn_.isEmpty() || font.family() != standIn_) state_.FontName = S(font.family());
    // A size typed below the chooser's list would not be applied to the documents.
    if (font.pointSize() > 0) state_.Set("FontSize", std::max(font.pointSize(), engine::kSmallestChosenFontSize));
    state_.Set("FontBold", font.bold() ? 1 : 0);
    state_.Set("FontItalic", font.italic() ? 1 : 0);
    state_.Set("FontUnderline", font.underline() ? 1 : 0);
    state_.Set("FontStrikethru", font.strikeOut() ? 1 : 0);
    // The chosen colour goes back in the control's 0x00BBGGRR packing.
    state_.Set("ForeColor", ControlFromColor(color));
    accept();
}

// Modal and on the stack: the state is already written when exec returns Accepted.
bool FontDialog(QWidget* owner, FormattingState& state) {
    frmFont dialog(state, owner);
    return dialog.exec() == QDialog::Accepted;
}

// ---- Paragraph -----------------------------------------------------------------------------------

frmParagraph::frmParagraph(FormattingState& state, std::int16_t glnMeasurement, QWidget* owner)
    : QDialog(owner), state_(state), twipsPerUnit_(glnMeasurement == 1 ? 1440.0 : 567.0) {
    // twipsPerUnit_ is 1440 per inch or 567 per centimetre, so 1440 twips shows as 1.00 inch or
    // about 2.54 cm.
    setObjectName(QStringLiteral("frmParagraph"));
    SetUpOptionDialog(*this, QStringLiteral("Paragraph"));
    const QString unit = glnMeasurement == 1 ? " " + Q(foundation::Translate("inch")) : QStringLiteral(" cm");

    auto length = [this, &unit](const char* name, std::int32_t twips, double minimum) {
        auto* box = Named(new QDoubleSpinBox, name);
        box->setDecimals(2);
        // The upper bound is 1584000 twips: 1100.00 inches, or about 2793.65 cm.
        box->setRange(minimum, 1584000.0 / twipsPerUnit_);  // no more than 1100 inches
        box->setSingleStep(0.1);
        box->setSuffix(unit);
        box->setValue(twips / twipsPerUnit_);
        // Two decimals cannot hold every twip: a length left as shown keeps its exact twips.
        box->setProperty("twips", twips);
        // shown holds the value after the box rounds it to two decimals; for 1000 twips in cm,
        // 1000 / 567 shows 1.76, and Apply returns 1000 rather than lround(1.76 * 567) = 998.
        box->setProperty("shown", box->value());
        return box;
    };
    cboAlignment = Named(new QComboBox, "cboAlignment");
    // A fixed list's entries are captions: the window's translation leaves lists alone.
    for (const char* alignment : {"Left", "Right", "Centered", "Justified"})
        cboAlignment->addItem(Q(foundation::Translate(alignment)));
    const int alignment = state.Get("Alignment");
    // An alignment outside 0 to 3 shows as Left, and Apply then writes 0.
    cboAlignment->setCurrentIndex(alignment >= 0 && alignment <= 3 ? alignment : 0);
    txtIndentL = length("txtIndentL", state.Get("IndentL"), 0);
    txtIndentR = length("txtIndentR", state.Get("IndentR"), 0);
    // A hanging first line is a negative indent.
    txtIndentFL = length("txtIndentFL", state.Get("IndentFL"), -1584000.0 / twipsPerUnit_);
    txtIndentT = length("txtIndentT", state.Get("IndentT"), 0);
    txtIndentB = length("txtIndentB", state.Get("IndentB"), 0);

    cboLineSpacing = Named(new QComboBox, "cboLineSpacing");
    for (const char* spacing : {"Proportional", "Exactly"}) cboLineSpacing->addItem(Q(foundation::Translate(spacing)));
    txtLineSpacingPercent = Named(new QSpinBox, "txtLineSpacingPercent");
    txtLineSpacingPercent->setRange(1, 1000);
    txtLineSpacingPercent->setSuffix(QStringLiteral(" %"));
    // A stored percent of zero or less shows as 100 %.
    txtLineSpacingPercent->setValue(state.Get("LineSpacing") > 0 ? state.Get("LineSpacing") : 100);
    txtLineSpacingExact = length("txtLineSpacingExact", state.Get("LineSpacingT"), 0);
    // A positive exact height selects Exactly; zero or less selects Proportional.
    cboLineSpacing->setCurrentIndex(state.Get("LineSpacingT") > 0 ? 1 : 0);
    // Enables only the box the chosen mode uses, at each change and once now for the loaded mode.
    auto showSpacing = [this] {
        txtLineSpacingPercent->setEnabled(cboLineSpacing->currentIndex() == 0);
        txtLineSpacingExact->setEnabled(cboLineSpacing->currentIndex() == 1);
    };
    connect(cboLineSpacing, &QComboBox::currentIndexChanged, this, showSpacing);
    showSpacing();

    // Bits 1, 2, 4 and 8 are the left, right, top and bottom lines, and 16 ticks all four whatever
    // else is set; 5 ticks left and top.
    const int style = state.Get("FrameStyle");
    const bool all = (style & 16) != 0;
    chkFrameLeft = Named(new QCheckBox(QStringLiteral("Left line")), "chkFrameLeft");
    chkFrameRight = Named(new QCheckBox(QStringLiteral("Right line")), "chkFrameRight");
    chkFrameTop = Named(new QCheckBox(QStringLiteral("Top line")), "chkFrameTop");
    chkFrameBottom = Named(new QCheckBox(QStringLiteral("Bottom line")), "chkFrameBottom");
    chkFrameLeft->setChecked(all || (style & 1));
    chkFrameRight->setChecked(all || (style & 2));
    chkFrameTop->setChecked(all || (style & 4));
    chkFrameBottom->setChecked(all || (style & 8));
    txtFrameLineWidth = length("txtFrameLineWidth", state.Get("FrameLineWidth"), 0);
    txtFrameDistance = length("txtFrameDistance", state.Get("FrameDistance"), 0);

    auto* indents = new QGroupBox(QStringLiteral("Indents and spacing"));
    auto* indentForm = new QFormLayout(indents);
    indentForm->addRow(QStringLiteral("Alignment:"), cboAlignment);
    indentForm->addRow(QStringLiteral("Left:"), txtIndentL);
    indentForm->addRow(QStringLiteral("Right:"), txtIndentR);
    indentForm->addRow(QStringLiteral("First line:"), txtIndentFL);
    indentForm->addRow(QStringLiteral("Above paragraph:"), txtIndentT);
    indentForm->addRow(QStringLiteral("Below paragraph:"), txtIndentB);
    indentForm->addRow(QStringLiteral("Line spacing:"), cboLineSpacing);
    indentForm->addRow(QStringLiteral("Proportional:"), txtLineSpacingPercent);
    indentForm->addRow(QStringLiteral("Exactly:"), txtLineSpacingExact);
    auto* frame = new QGroupBox(QStringLiteral("Frame"));
    auto* frameForm = new QFormLayout(frame);
    auto* sides = new QHBoxLayout;
    for (QCheckBox* box : {chkFrameLeft, chkFrameRight, chkFrameTop, chkFrameBottom}) sides->addWidget(box);
    frameForm->addRow(sides);
    frameForm->addRow(QStringLiteral("Line width:"), txtFrameLineWidth);
    frameForm->addRow(QStringLiteral("Distance to text:"), txtFrameDistance);

    auto* buttons = OkCancel(this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Apply(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(indents);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    TranslateForm(this);
    FixDialogSize(*this);
}

void frmParagraph::Apply() {
    auto twips = [this](const QDoubleSpinBox* box) {
        // A box whose value still equals the loaded one returns its stored twips; an edited one
        // converts back, 1.50 inch giving 2160.
        if (box->value() == box->property("shown").toDouble()) return box->property("twips").value<std::int32_t>();
        return static_cast<std::int32_t>(std::lround(box->value() * twipsPerUnit_));
    };
    state_.Set("Alignment", cboAlignment->currentIndex());
    state_.Set("IndentL", twips(txtIndentL));
    state_.Set("IndentR", twips(txtIndentR));
    state_.Set("IndentFL", twips(txtIndentFL));
    state_.Set("IndentT", twips(txtIndentT));
    state_.Set("IndentB", twips(txtIndentB));
    // Proportional writes the percent and zeroes the exact height; Exactly writes only
    // LineSpacingT and leaves the stored percent.
    if (cboLineSpacing->currentIndex() == 0) {
        state_.Set("LineSpacing", txtLineSpacingPercent->value());
        state_.Set("LineSpacingT", 0);
    } else {
        state_.Set("LineSpacingT", twips(txtLineSpacingExact));
    }
    int style = 0;
    if (chkFrameLeft->isChecked()) style |= 1;
    if (chkFrameRight->isChecked()) style |= 2;
    if (chkFrameTop->isChecked()) style |= 4;
    if (chkFrameBottom->isChecked()) style |= 8;
    // All four sides are stored as 16, the bit the constructor reads as all sides, so 15 is never
    // written.
    if (style == 15) style = 16;
    state_.Set("FrameStyle", style);
    state_.Set("FrameLineWidth", twips(txtFrameLineWidth));
    state_.Set("FrameDistance", twips(txtFrameDistance));
    accept();
}

}  // namespace ui
