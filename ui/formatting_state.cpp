/*
 * Maps the eleven paragraph and nine font members to MainSettings fields by name and keeps their
 * values in one flat integer array, then copies whole groups between the settings and a
 * FormattingState. Put and Read walk the same tables, so each group moves as a unit and in table
 * order; the font name travels beside the numbers because the array holds only integers.
 * SetUpWordProcessingControls is separate: it sets the input control's view, loading attributes
 * and page.
 */
#include "ui/formatting_state.h"

namespace ui {

namespace tc = platform::textcontrol;
using foundation::MainSettings;

// A member's position here is its slot in values_; font members follow at 11 plus their own index.
const std::array<FormattingMember, 11> kParagraphMembers{{
    {"Alignment", &MainSettings::lQDLAlignment},
    {"FrameDistance", &MainSettings::lQDLFrameDistance},
    {"FrameLineWidth", &MainSettings::lQDLFrameLineWidth},
    {"FrameStyle", &MainSettings::lQDLFrameStyle},
    {"IndentB", &MainSettings::lQDLIndentB},
    {"IndentFL", &MainSettings::lQDLIndentFL},
    {"IndentL", &MainSettings::lQDLIndentL},
    {"IndentR", &MainSettings::lQDLIndentR},
    {"IndentT", &MainSettings::lQDLIndentT},
    {"LineSpacing", &MainSettings::lQDLLineSpacing},
    {"LineSpacingT", &MainSettings::lQDLLineSpacingT},
}};

const std::array<FormattingMember, 9> kFontMembers{{
    {"BaseLine", &MainSettings::lQDLBaseLine},
    {"FontBold", &MainSettings::lQDLFontBold},
    {"FontItalic", &MainSettings::lQDLFontItalic},
    {"FontSize", &MainSettings::lQDLFontSize},
    {"FontStrikethru", &MainSettings::lQDLFontStrikethru},
    {"FontUnderline", &MainSettings::lQDLFontUnderline},
    {"FontUnderlineStyle", &MainSettings::lQDLFontUnderlineStyle},
    {"ForeColor", &MainSettings::lQDLForeColor},
    {"TextBkColor", &MainSettings::lQDLTextBkColor},
}};

namespace {

// Linear, case-sensitive search: IndentL gives 6, FontSize gives 11 + 3 = 14, and any other name
// -1.
int IndexOf(std::string_view member) {
    for (std::size_t i = 0; i < kParagraphMembers.size(); ++i)
        if (member == kParagraphMembers[i].name) return static_cast<int>(i);
    for (std::size_t i = 0; i < kFontMembers.size(); ++i)
        if (member == kFontMembers[i].name) return static_cast<int>(kParagraphMembers.size() + i);
    return -1;
}

}  // namespace

// Every other member starts at 0 from values_{}.
FormattingState::FormattingState() : FontName("Arial") {
    // A fresh control's selection: single spacing, 12 points, black, underlines single.
    Set("LineSpacing", 100);
    Set("FontSize", kFreshControlFontSize);
    Set("FontUnderlineStyle", 1);
}

std::int32_t FormattingState::Get(std::string_view member) const {
    const int index = IndexOf(member);
    // An unknown name reads as 0, which cannot be told apart from a stored 0.
    return index < 0 ? 0 : values_[static_cast<std::size_t>(index)];
}

bool FormattingState::Set(std::string_view member, std::int32_t value) {
    const int index = IndexOf(member);
    if (index < 0) return false;
    values_[static_cast<std::size_t>(index)] = value;
    return true;
}

void PutParagraphValues(const MainSettings& settings, FormattingState& state) {
    // Set cannot refuse here, as every name comes from the tables IndexOf searches.
    for (const FormattingMember& m : kParagraphMembers) state.Set(m.name, settings.*m.stored);
}

void PutFontValues(const MainSettings& settings, FormattingState& state) {
    for (const FormattingMember& m : kFontMembers) state.Set(m.name, settings.*m.stored);
    state.FontName = settings.sQDLFontName;
}

void ReadParagraphValues(const FormattingState& state, MainSettings& settings) {
    // Every setting of the group is overwritten, so callers read back only the groups they mean to
    // store.
    for (const FormattingMember& m : kParagraphMembers) settings.*m.stored = state.Get(m.name);
}

void ReadFontValues(const FormattingState& state, MainSettings& settings) {
    for (const FormattingMember& m : kFontMembers) settings.*m.stored = state.Get(m.name);
    settings.sQDLFontName = state.FontName;
}

void SetUpWordProcessingControls(tc::TXTextControl& TXTextControl1) {
    TXTextControl1.ScrollBars = 3;
    TXTextControl1.ViewMode = 2;
    TXTextControl1.FormatSelection = true;
    TXTextControl1.SetLoadSaveAttribute(tc::txEnableLinks, 1);
    TXTextControl1.SetLoadSaveAttribute(tc::txLoadHighEditFields, 0);
    TXTextControl1.SetLoadSaveAttribute(tc::txLoadMSWordFields, 1);
    TXTextControl1.SetLoadSaveAttribute(tc::txMSWordFieldTypeNames, std::string(kLoadMSWordFieldTypeNames));
    // The hidden control has no ruler to attach.
    TXTextControl1.RulerHandle = 0;
    // 12240 / 1440 = 8.5 and 15840 / 1440 = 11 inches: the Letter page.
    TXTextControl1.SetPageWidth(12240);
    TXTextControl1.SetPageHeight(15840);
}

}  // namespace ui
