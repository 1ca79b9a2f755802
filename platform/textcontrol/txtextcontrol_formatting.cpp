/*
 * Reads and sets character and paragraph formatting of the control's selection by member name.
 * Each name maps to one row of kMembers: a reader that turns the selection's first run's
 * properties into the control's numbers, and a writer that checks the value and fills a Change.
 * SetFormatting then applies that Change to each run of the selection through FormatSelection,
 * working out base line and underline style run by run. FormatSelection keeps the runs in
 * formattedRuns while the selection stays the same, so a series of Set calls over one selection
 * finds them once. FontName and SetFontName use the same paths outside the table.
 */
#include "platform/textcontrol/txtextcontrol.h"

#include <array>
#include <string_view>
#include <utility>

#include <com/sun/star/awt/FontSlant.hpp>
#include <com/sun/star/style/LineSpacing.hpp>
#include <com/sun/star/style/LineSpacingMode.hpp>
#include <com/sun/star/style/ParagraphAdjust.hpp>
#include <com/sun/star/table/BorderLine2.hpp>
#include <com/sun/star/table/BorderLineStyle.hpp>

#include "platform/textcontrol/txtextcontrol_impl.h"

namespace platform::textcontrol {

using namespace detail;

namespace {

// The selection formatting members, each one row of kMembers below.
enum class Member {
    // Each row of kMembers sits at this enum's value, and kMemberCount counts up to TextBkColor,
    // so TextBkColor has to stay last.
    Alignment,
    FrameDistance,
    FrameLineWidth,
    FrameStyle,
    IndentB,
    IndentFL,
    IndentL,
    IndentR,
    IndentT,
    LineSpacing,
    LineSpacingT,
    BaseLine,
    FontBold,
    FontItalic,
    FontSize,
    FontStrikethru,
    FontUnderline,
    FontUnderlineStyle,
    ForeColor,
    TextBkColor,
};

// What a member reads from: the selection's properties and the values the control keeps itself.
struct Reading {
    // Both are references, so a Reading lives only as long as the Run body that made it.
    const Reference<css::beans::XPropertySet>& props;
    const TXTextControl::Impl& control;

    Any Get(const char* name) const { return props->getPropertyValue(OUString::createFromAscii(name)); }
    // Reads a 1/100 mm integer and gives twips, 0 when the value is no sal_Int32; for example 2540
    // gives 1440.
    std::int32_t Twips(const char* name) const {
        sal_Int32 v = 0;
        Get(name) >>= v;
        return Mm100ToTwips(v);
    }
};

// What setting a member does: properties of the selection to set, the two changes that depend on
// what the selection holds, or nothing for the document when the control keeps the value itself.
struct Change {
    std::vector<std::pair<const char*, Any>> properties;
    bool baseLine = false;          // needs the selection's font height
    bool restyleUnderline = false;  // an underlined selection takes the new style
    // Set when the value lives only in the Impl: SetFormatting then returns before touching any
    // document.
    bool keptByControl = false;

    // Properties are kept in call order, and SetFormatting sets them on each run in that order.
    void Set(const char* name, Any value) { properties.emplace_back(name, std::move(value)); }
};

using ReadMember = std::int32_t (*)(const Reading&);
// Checks value (a raised 380 when it is out of range) and says what to change.
using WriteMember = TXRaisedError (*)(TXTextControl::Impl&, std::int32_t value, Change&);

// name is what callers of Get and Set pass, matched exactly by FindMember.
struct MemberRow {
    Member member;
    std::string_view name;
    ReadMember read;
    WriteMember write;
};

// The four side bits add up to 15 for a full frame.
constexpr std::array<std::pair<const char*, int>, 4> kFrameSides = {
    {{"LeftBorder", 1}, {"RightBorder", 2}, {"TopBorder", 4}, {"BottomBorder", 8}}};

// Swaps byte 0 with byte 2, keeps byte 1 and drops the top byte; 0x0000FF becomes 0xFF0000, and
// applying it twice gives the value back.
std::int32_t OleToRgb(std::int32_t ole) { return ((ole & 0xFF) << 16) | (ole & 0xFF00) | ((ole >> 16) & 0xFF); }

Any Mm100(std::int32_t twips) { return A(TwipsToMm100(twips)); }

// Error text such as "alignment 7".
std::string Named(std::string_view what, std::int32_t value) { return std::string(what) + " " + std::to_string(value); }

// The frame's sides as FrameStyle bits, and the widest line in twips (0 without a line).
std::pair<std::int32_t, std::int32_t> FrameOf(const Reading& r) {
    std::int32_t style = 0;
    std::int32_t width = 0;
    for (const auto& [name, bit] : kFrameSides) {
        css::table::BorderLine2 line;
        // A side counts only when its line has a positive outer width; a value that is no
        // BorderLine2 leaves the side out.
        if ((r.Get(name) >>= line) && line.OuterLineWidth > 0) {
            style |= bit;
            width = std::max<std::int32_t>(width, Mm100ToTwips(line.OuterLineWidth));
        }
    }
    return {style, width};
}

css::style::LineSpacing LineSpacingOf(const Reading& r) {
    css::style::LineSpacing spacing;
    r.Get("ParaLineSpacing") >>= spacing;
    return spacing;
}

sal_Int16 UnderlineOf(const Reading& r) {
    sal_Int16 underline = 0;
    r.Get("CharUnderline") >>= underline;
    return underline;
}

float FontHeightOf(const Reading& r) {
    float height = 0;
    r.Get("CharHeight") >>= height;
    return height;
}

std::int32_t ColourOf(const Reading& r, const char* name) {
    sal_Int32 rgb = 0;
    r.Get(name) >>= rgb;
    // A negative colour reads 0, so a background that SetColour cleared with -1 reads back as the
    // 0 that cleared it.
    return rgb < 0 ? 0 : OleToRgb(rgb);  // the swap is its own inverse
}

TXRaisedError SetLineSpacing(Change& change, std::string_view name, std::int32_t value, bool proportional) {
    // Both kinds take 1 to 32767; zero or a negative value raises Invalid before anything changes.
    if (value <= 0 || value > 32767) return Invalid(Named(name, value));
    css::style::LineSpacing spacing;
    spacing.Mode = proportional ? css::style::LineSpacingMode::PROP : css::style::LineSpacingMode::FIX;
    // A proportional height is the percent as given; a fixed one is twips turned into 1/100 mm,
    // capped to fit sal_Int16, so 240 twips gives 423.
    spacing.Height = static_cast<sal_Int16>(proportional ? value : std::min(TwipsToMm100(value), 32767));
    change.Set("ParaLineSpacing", A(spacing));
    return {};
}

TXRaisedError SetColour(Change& change, std::string_view name, std::int32_t value, bool background) {
    // Only 0 to 0xFFFFFF passes; the value is in the control's byte order and is swapped before it
    // is set.
    if (value < 0 || value > 0xFFFFFF) return Invalid(Named(name, value));
    if (!background) {
        change.Set("CharColor", A(OleToRgb(value)));
    } else {
        // A background of 0 clears it: transparent, with colour -1, rather than a colour of 0.
        change.Set("CharBackTransparent", A(value == 0));
        change.Set("CharBackColor", A(value == 0 ? -1 : OleToRgb(value)));
    }
    return {};
}

using Impl = TXTextControl::Impl;

constexpr std::size_t kMemberCount = static_cast<std::size_t>(Member::TextBkColor) + 1;

constexpr std::array<MemberRow, kMemberCount> kMembers = {{
    {Member::Alignment, "Alignment",
     [](const Reading& r) -> std::int32_t {
         // Reads 0 left, 1 right, 2 centre, 3 for both BLOCK and STRETCH; any other adjustment
         // reads 0.
         sal_Int16 adjust = 0;
         r.Get("ParaAdjust") >>= adjust;
         switch (static_cast<css::style::ParagraphAdjust>(adjust)) {
             case css::style::ParagraphAdjust_RIGHT: return 1;
             case css::style::ParagraphAdjust_CENTER: return 2;
             case css::style::ParagraphAdjust_BLOCK:
             case css::style::ParagraphAdjust_STRETCH: return 3;
             default: return 0;
         }
     },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         // Indexed by the member's value, so its order has to match the numbers the reader
         // returns.
         static const std::array<css::style::ParagraphAdjust, 4> adjust = {
             css::style::ParagraphAdjust_LEFT, css::style::ParagraphAdjust_RIGHT, css::style::ParagraphAdjust_CENTER,
             css::style::ParagraphAdjust_BLOCK};
         if (value < 0 || value > 3) return Invalid(Named("alignment", value));
         change.Set("ParaAdjust", A(static_cast<sal_Int16>(adjust[static_cast<std::size_t>(value)])));
         return {};
     }},
    {Member::FrameDistance, "FrameDistance", [](const Reading& r) { return r.Twips("LeftBorderDistance"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         // Setting writes all four distances; reading gives back the left one only.
         if (value < 0) return Invalid(Named("frame distance", value));
         for (const char* side :
              {"LeftBorderDistance", "RightBorderDistance", "TopBorderDistance", "BottomBorderDistance"})
             change.Set(side, Mm100(value));
         return {};
     }},
    // The width of lines still to be drawn is the control's own until FrameStyle draws them.
    {Member::FrameLineWidth, "FrameLineWidth",
     [](const Reading& r) {
         const std::int32_t width = FrameOf(r).second;
         // No drawn line reads 0 width, so the width kept for the next FrameStyle is shown
         // instead.
         return width > 0 ? width : r.control.frameLineWidth;
     },
     [](Impl& control, std::int32_t value, Change& change) -> TXRaisedError {
         if (value < 0) return Invalid(Named("frame line width", value));
         // Lines already drawn keep their width; the new one reaches the document only through the
         // next FrameStyle set.
         control.frameLineWidth = value;
         change.keptByControl = true;
         return {};
     }},
    {Member::FrameStyle, "FrameStyle",
     [](const Reading& r) {
         const std::int32_t style = FrameOf(r).first;
         // All four sides read as 16, the value a writer takes for a full frame.
         return style == 15 ? 16 : style;
     },
     [](Impl& control, std::int32_t value, Change& change) -> TXRaisedError {
         if (value < 0 || value > 31) return Invalid(Named("frame style", value));
         // Bit 16 means all four sides whatever the others say: 17 gives 15, and 5 gives left and
         // top.
         const std::int32_t bits = (value & 16) ? 15 : value;
         for (const auto& [name, bit] : kFrameSides) {
             css::table::BorderLine2 line;
             // A side outside bits, or any side while the kept width is 0, gets a default
             // BorderLine2 with no width, which FrameOf reads as no line.
             if ((bits & bit) && control.frameLineWidth > 0) {
                 line.LineStyle = css::table::BorderLineStyle::SOLID;
                 line.OuterLineWidth = static_cast<sal_Int16>(std::min(TwipsToMm100(control.frameLineWidth), 32767));
                 line.LineWidth = static_cast<sal_uInt32>(line.OuterLineWidth);
             }
             change.Set(name, A(line));
         }
         return {};
     }},
    {Member::IndentB, "IndentB", [](const Reading& r) { return r.Twips("ParaBottomMargin"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         // Bottom and top spacing refuse negative values; the left, right and first-line indents
         // take any value.
         if (value < 0) return Invalid(Named("IndentB", value));
         change.Set("ParaBottomMargin", Mm100(value));
         return {};
     }},
    {Member::IndentFL, "IndentFL", [](const Reading& r) { return r.Twips("ParaFirstLineIndent"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("ParaFirstLineIndent", Mm100(value));
         return {};
     }},
    {Member::IndentL, "IndentL", [](const Reading& r) { return r.Twips("ParaLeftMargin"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("ParaLeftMargin", Mm100(value));
         return {};
     }},
    {Member::IndentR, "IndentR", [](const Reading& r) { return r.Twips("ParaRightMargin"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("ParaRightMargin", Mm100(value));
         return {};
     }},
    {Member::IndentT, "IndentT", [](const Reading& r) { return r.Twips("ParaTopMargin"); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         if (value < 0) return Invalid(Named("IndentT", value));
         change.Set("ParaTopMargin", Mm100(value));
         return {};
     }},
    {Member::LineSpacing, "LineSpacing",
     [](const Reading& r) -> std::int32_t {
         const auto spacing = LineSpacingOf(r);
         // Proportional spacing reads as its percent and fixed spacing as 0; LineSpacingT reads
         // the other way round, so setting one makes the other read 0.
         return spacing.Mode == css::style::LineSpacingMode::PROP ? spacing.Height : 0;
     },
     [](Impl&, std::int32_t value, Change& change) { return SetLineSpacing(change, "LineSpacing", value, true); }},
    {Member::LineSpacingT, "LineSpacingT",
     [](const Reading& r) -> std::int32_t {
         const auto spacing = LineSpacingOf(r);
         return spacing.Mode == css::style::LineSpacingMode::PROP ? 0 : Mm100ToTwips(spacing.Height);
     },
     [](Impl&, std::int32_t value, Change& change) { return SetLineSpacing(change, "LineSpacingT", value, false); }},
    {Member::BaseLine, "BaseLine",
     [](const Reading& r) {
         sal_Int16 escapement = 0;
         r.Get("CharEscapement") >>= escapement;
         // The escapement percent of the font height in points, times 20 for twips: 33% of 12
         // points gives 33 × 12 × 20 / 100 = 79.2, read as 79.
         return static_cast<std::int32_t>(std::lround(escapement * FontHeightOf(r) * 20.0 / 100.0));
     },
     [](Impl&, std::int32_t, Change& change) -> TXRaisedError {
         // The value is not checked here; SetFormatting turns it into a percent for each run from
         // that run's own font height.
         change.baseLine = true;
         return {};
     }},
    {Member::FontBold, "FontBold",
     [](const Reading& r) -> std::int32_t {
         float weight = 0;
         r.Get("CharWeight") >>= weight;
         // Any weight above 100 reads as bold; the writer sets 150 or 100.
         return weight > 100.0f ? 1 : 0;
     },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("CharWeight", A(value != 0 ? 150.0f : 100.0f));
         return {};
     }},
    {Member::FontItalic, "FontItalic",
     [](const Reading& r) -> std::int32_t {
         css::awt::FontSlant slant = css::awt::FontSlant_NONE;
         r.Get("CharPosture") >>= slant;
         // Any slant other than none, oblique too, reads as italic.
         return slant == css::awt::FontSlant_NONE ? 0 : 1;
     },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("CharPosture", A(value != 0 ? css::awt::FontSlant_ITALIC : css::awt::FontSlant_NONE));
         return {};
     }},
    {Member::FontSize, "FontSize",
     [](const Reading& r) { return static_cast<std::int32_t>(std::lround(FontHeightOf(r))); },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         // Font sizes are whole points from 1 to 1638.
         if (value <= 0 || value > 1638) return Invalid(Named("font size", value));
         change.Set("CharHeight", A(static_cast<float>(value)));
         return {};
     }},
    {Member::FontStrikethru, "FontStrikethru",
     [](const Reading& r) -> std::int32_t {
         sal_Int16 strike = 0;
         r.Get("CharStrikeout") >>= strike;
         // Any kind of strikeout reads 1; setting always writes kind 1 or none.
         return strike != 0 ? 1 : 0;
     },
     [](Impl&, std::int32_t value, Change& change) -> TXRaisedError {
         change.Set("CharStrikeout", A(static_cast<sal_Int16>(value != 0 ? 1 : 0)));
         return {};
     }},
    {Member::FontUnderline, "FontUnderline",
     [](const Reading& r) -> std::int32_t { return UnderlineOf(r) != 0 ? 1 : 0; },
     [](Impl& control, std::int32_t value, Change& change) -> TXRaisedError {
         // Underlining uses the kept style, 1 until FontUnderlineStyle sets another.
         change.Set("CharUnderline", A(static_cast<sal_Int16>(value != 0 ? control.underlineStyle : 0)));
         return {};
     }},
    {Member::FontUnderlineStyle, "FontUnderlineStyle",
     [](const Reading& r) -> std::int32_t {
         const sal_Int16 underline = UnderlineOf(r);
         // A selection underlined with kind 1 to 3 gives its own kind; any other kind, or none,
         // gives the kept style.
         return underline >= 1 && underline <= 3 ? underline : r.control.underlineStyle;
     },
     [](Impl& control, std::int32_t value, Change& change) -> TXRaisedError {
         if (value < 1 || value > 3) return Invalid(Named("underline style", value));
         // Kept even when a document is open, so the next FontUnderline set uses it.
         control.underlineStyle = value;
         // Without a document the style waits for the next underline; a selection that is already
         // underlined takes it at once, whichever of the two members the caller set first.
         change.keptByControl = !control.document.is();
         // properties stays empty: only runs already underlined change, in SetFormatting.
         change.restyleUnderline = true;
         return {};
     }},
    {Member::ForeColor, "ForeColor", [](const Reading& r) { return ColourOf(r, "CharColor"); },
     [](Impl&, std::int32_t value, Change& change) { return SetColour(change, "ForeColor", value, false); }},
    {Member::TextBkColor, "TextBkColor", [](const Reading& r) { return ColourOf(r, "CharBackColor"); },
     [](Impl&, std::int32_t value, Change& change) { return SetColour(change, "TextBkColor", value, true); }},
}};

// Checked at compile time, so a row out of order or missing stops the build.
constexpr bool RowsFollowTheEnum() {
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        if (static_cast<std::size_t>(kMembers[i].member) != i) return false;
    }
    return true;
}
static_assert(RowsFollowTheEnum(), "one row per member, in the order of Member");

// A linear, case-sensitive search over the rows; an unknown name gives nullptr.
const MemberRow* FindMember(std::string_view name) {
    for (const auto& row : kMembers) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

}  // namespace

// Reads the first run of the selection only, so a selection across table cells reports the first
// cell's run; a failing Run is not reported and reads 0.
std::int32_t TXTextControl::Impl::GetFormatting(const std::string& member) const {
    const MemberRow* row = FindMember(member);
    if (row == nullptr) return 0;
    std::int32_t result = 0;
    // Run is not const; the body passes keepsText, so the text's map stays.
    auto* self = const_cast<Impl*>(this);
    self->Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            const Reference<css::beans::XPropertySet> props(SelectionCursor(doc), UNO_QUERY_THROW);
            result = row->read(Reading{props, *this});
        },
        true);
    return result;
}

TXRaisedError TXTextControl::Impl::SetFormatting(const std::string& member, std::int32_t value) {
    const MemberRow* row = FindMember(member);
    if (row == nullptr) return Invalid("member " + member);
    Change change;
    // A writer that raises has changed neither the document nor the kept values.
    if (auto raised = row->write(*this, value, change)) return raised;
    // Values the control keeps need no document, so none is made for them.
    if (change.keptByControl) return {};
    // What the runs hold matters to a new underline style and to a base line other than 0, which
    // is a share of each run's own font height.
    const bool readsRuns = change.restyleUnderline || (change.baseLine && value != 0);
    // A change that reads nothing of the runs may use one cursor over the whole body; BaseLine 0
    // qualifies because it sets escapement 0 whatever the font height.
    return FormatSelection(
        [&](const std::vector<Reference<css::text::XTextCursor>>& runs) {
            // Each run of a selection across table cells takes the change.
            for (const auto& run : runs) {
                Reference<css::beans::XPropertySet> props(run, UNO_QUERY_THROW);
                if (change.baseLine) {
                    // 12 stays when the height cannot be read.
                    float height = 12.0f;
                    props->getPropertyValue("CharHeight") >>= height;
                    // The reader's sum run backwards: 79 twips on a 12 point run gives 79 × 100 /
                    // 240 = 32.9, so 33; the result is clamped to -100..100, and a height of 0 or
                    // less gives 0.
                    const double percent = height > 0 ? value * 100.0 / (height * 20.0) : 0.0;
                    props->setPropertyValue(
                        "CharEscapement", A(static_cast<sal_Int16>(std::clamp<long>(std::lround(percent), -100, 100))));
                    // A relative height of 100 keeps raised or lowered text at full size.
                    props->setPropertyValue("CharEscapementHeight", A(static_cast<sal_Int8>(100)));
                }
                for (const auto& [name, v] : change.properties)
                    props->setPropertyValue(OUString::createFromAscii(name), v);
                // Runs after the properties; a run without underline stays without one.
                if (change.restyleUnderline) {
                    sal_Int16 underline = 0;
                    props->getPropertyValue("CharUnderline") >>= underline;
                    if (underline != 0) props->setPropertyValue("CharUnderline", A(static_cast<sal_Int16>(value)));
                }
            }
        },
        !readsRuns);
}

TXRaisedError TXTextControl::Impl::FormatSelection(
    const std::function<void(const std::vector<Reference<css::text::XTextCursor>>&)>& format, bool wholeWillDo) {
    // Taken out before the call, which drops them.
    FormattedRuns kept = std::move(formattedRuns);
    // Left empty until the body succeeds, so a failure keeps no runs.
    formattedRuns = {};
    // Formatting leaves the text as it is: the selection's map serves the next member too.
    const auto raised = Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            // Runs are reused only for the very same start and length.
            const bool same = kept.selStart == selStart && kept.selLength == selLength;
            if (wholeWillDo) {
                if (!same || !kept.whole.is()) {
                    // A new selection drops both the runs and the whole-text cursor kept for the
                    // old one.
                    if (!same) kept = {selStart, selLength, {}, {}};
                    // Empty when the selection is not the whole text; the code then falls through
                    // to the runs.
                    kept.whole = WholeTextCursor(doc);
                }
                if (kept.whole.is()) {
                    format({kept.whole});
                    return;
                }
            }
            if (!same || kept.runs.empty()) {
                // The whole-text cursor is carried over only for the same selection.
                kept = {selStart, selLength, SelectionRuns(doc), same ? kept.whole : nullptr};
            }
            format(kept.runs);
        },
        true);
    // Kept only after a successful change, for the next formatting member.
    if (!raised) formattedRuns = std::move(kept);
    return raised;
}

// ---- Selection formatting --------------------------------------------------------------------------

std::int32_t TXTextControl::Get(const std::string& member) const { return impl_->GetFormatting(member); }

TXRaisedError TXTextControl::Set(const std::string& member, std::int32_t value) {
    return impl_->SetFormatting(member, value);
}

// Reads the first run of the selection only, as GetFormatting does.
std::string TXTextControl::FontName() const {
    std::string name;
    impl_->Run(
        [&](const Reference<css::text::XTextDocument>& doc) {
            OUString value;
            Reference<css::beans::XPropertySet>(impl_->SelectionCursor(doc), UNO_QUERY_THROW)
                ->getPropertyValue("CharFontName") >>= value;
            name = ToUtf8(value);
        },
        true);
    return name;
}

TXRaisedError TXTextControl::SetFontName(const std::string& name) {
    // An empty name raises Invalid before any document is touched; any other name goes to every
    // run, or to one whole-body cursor when the selection is the whole text.
    if (name.empty()) return Invalid("font name");
    return impl_->FormatSelection(
        [&](const std::vector<Reference<css::text::XTextCursor>>& runs) {
            for (const auto& run : runs)
                Reference<css::beans::XPropertySet>(run, UNO_QUERY_THROW)
                    ->setPropertyValue("CharFontName", A(ToOUString(name)));
        },
        true);
}

}  // namespace platform::textcontrol
