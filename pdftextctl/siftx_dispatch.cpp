// The control's dispatch face: _Siftx's members bound to one control, and the C entry that makes a
// control for a host that binds by name.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

#include "pdftextctl/siftx.h"
#include "pdftextctl/siftx_detail.h"
#include "pdftextctl/thresholds.h"

namespace pdftextctl {

namespace pd = platform::dispatch;

namespace {

using Args = std::vector<pd::Variant>;

// Builds a success: kDispOk, the given value (empty when none is given) and no error text.
pd::InvokeResult Ok(pd::Variant value = {}) { return {pd::kDispOk, std::move(value), {}}; }

// An empty argument list gives 0 rather than size() - 1, which would wrap to the largest size_t.
std::size_t LastIndex(const Args& args) { return args.empty() ? 0 : args.size() - 1; }

// A threshold as the settings files keep it: a number (a text under either decimal separator) that
// they can write and read back; a failed result otherwise.
std::optional<double> StorableThreshold(const pd::Variant& value, std::string_view name, pd::InvokeResult& failure) {
    // Stays 0 until the text parser or the numeric conversion fills it.
    double number = 0;
    const auto* text = std::get_if<std::string>(&value);
    const std::optional<double> converted = text == nullptr ? pd::ToDouble(value) : std::nullopt;
    // A text holding a NUL is refused before parsing, so the parser never sees a number cut short
    // at the NUL; both this and an unparsable value give kDispTypeMismatch.
    if (text != nullptr ? text->find('\0') != std::string::npos || !Siftx::ParseNumberForLocale(*text, number)
                        : !converted) {
        failure = {pd::kDispTypeMismatch, {}, "Type mismatch: " + std::string(name) + " takes a number"};
        return std::nullopt;
    }
    // Only the non-text path sets number here; for a text, ParseNumberForLocale already wrote it.
    if (converted) number = *converted;
    // The range check runs after conversion, so a value that parses but cannot be kept gives
    // kDispOverflow rather than a type mismatch.
    if (!Siftx::IsStorableThreshold(number)) {
        failure = {pd::kDispOverflow, {}, std::string(name) + " takes only a number the settings file can keep"};
        return std::nullopt;
    }
    return number;
}

// The control keeps pages and types in a long; the interface's Long is 32 bits.
std::int32_t AsLong(long value) {
    // Clamps rather than truncates: 4294967297 becomes 2147483647, not the low 32 bits (1), and
    // -5000000000 becomes the int32 minimum.
    return static_cast<std::int32_t>(
        std::clamp<long>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The thresholds in the interface's slot order, each with its identifier.
struct ThresholdMember {
    // The threshold whose value the get and put of this member read and write.
    Threshold which;
    // Its fixed identifier from the dispid namespace.
    pd::DispId id;
};
// The rows follow the interface's slot order, so the identifiers run from 20 to 41 in sequence
// here.
constexpr ThresholdMember kThresholdMembers[] = {
    {Threshold::tsWordMinSpaceWidth, dispid::tsWordMinSpaceWidth},
    {Threshold::tsWordMaxSpaceWidth, dispid::tsWordMaxSpaceWidth},
    {Threshold::tsWordDefMinSpaceWidth, dispid::tsWordDefMinSpaceWidth},
    {Threshold::tsWordDefMaxSpaceWidth, dispid::tsWordDefMaxSpaceWidth},
    {Threshold::tsSetDupMaxDeltaX, dispid::tsSetDupMaxDeltaX},
    {Threshold::tsSetDupMaxDeltaY, dispid::tsSetDupMaxDeltaY},
    {Threshold::tsLineOverlapSlack, dispid::tsLineOverlapSlack},
    {Threshold::tsLineMaxBaselineDelta, dispid::tsLineMaxBaselineDelta},
    {Threshold::tsLineMaxFontSizeRatio, dispid::tsLineMaxFontSizeRatio},
    {Threshold::tsLineMinDeltaX, dispid::tsLineMinDeltaX},
    {Threshold::tsLineMinSubscriptOverlap, dispid::tsLineMinSubscriptOverlap},
    {Threshold::tsLineMinSuperscriptOverlap, dispid::tsLineMinSuperscriptOverlap},
    {Threshold::tsLineMinSuperscriptFontSizeRatio, dispid::tsLineMinSuperscriptFontSizeRatio},
    {Threshold::tsLineMaxSuperscriptFontSizeRatio, dispid::tsLineMaxSuperscriptFontSizeRatio},
    {Threshold::tsLineMinSubscriptFontSizeRatio, dispid::tsLineMinSubscriptFontSizeRatio},
    {Threshold::tsLineMaxSubscriptFontSizeRatio, dispid::tsLineMaxSubscriptFontSizeRatio},
    {Threshold::tsLineMaxSubscriptDeltaX, dispid::tsLineMaxSubscriptDeltaX},
    {Threshold::tsLineMaxSuperscriptDeltaX, dispid::tsLineMaxSuperscriptDeltaX},
    {Threshold::tsBlockMaxSpacing, dispid::tsBlockMaxSpacing},
    {Threshold::tsBlockMaxFontSizeRatio, dispid::tsBlockMaxFontSizeRatio},
    {Threshold::tsBlockkOverlapSlack, dispid::tsBlockkOverlapSlack},
    {Threshold::tsFlowMaxDeltaY, dispid::tsFlowMaxDeltaY},
};
// Catches a threshold added to or removed from the enumeration without a row here; it checks the
// count only, not that the rows differ.
static_assert(std::size(kThresholdMembers) == kThresholdCount);

}  // namespace

namespace detail {

// Every handler captures the raw pointer to control, so the table must not be used after that
// control is gone.
SiftxDispatchFace::SiftxDispatchFace(Siftx& control) {
    Siftx* c = &control;
    // Each member is wrapped by Taking with its argument count before it is stored, so the
    // handlers below can read the value as the last argument.
    const auto add = [this](pd::MemberTable::Member member) {
        // No member of _Siftx takes arguments: a put has its value alone, a get or method nothing.
        member.get = pd::MemberTable::Taking(0, std::move(member.get));
        member.put = pd::MemberTable::Taking(1, std::move(member.put));
        member.method = pd::MemberTable::Taking(0, std::move(member.method));
        table.Add(std::move(member));
    };
    // A member with only a method handler; its get and put stay empty.
    const auto method = [&](const char* name, pd::DispId id, pd::MemberTable::Handler handler) {
        add({name, id, {}, {}, std::move(handler)});
    };
    // std::invoke lets get and put be member pointers or lambdas alike; the getter's string is
    // returned as the value.
    const auto text = [&](const char* name, pd::DispId id, auto get, auto put) {
        add({name,
             id,
             [c, get](Args&) { return Ok(std::invoke(get, *c)); },
             [c, put](Args& a) {
                 pd::InvokeResult failure;
                 // On a missing or non-text argument, TextArg fills failure, and that result is
                 // returned unchanged to the caller.
                 auto value = pd::MemberTable::TextArg(a, LastIndex(a), failure);
                 if (!value) return failure;
                 std::invoke(put, *c, std::move(*value));
                 return Ok();
             },
             {}});
    };
    // For Long properties: the get narrows the control's long through AsLong, and the put takes a
    // LongArg.
    const auto whole = [&](const char* name, pd::DispId id, long (Siftx::*get)() const, void (Siftx::*put)(long)) {
        add({name,
             id,
             [c, get](Args&) { return Ok(AsLong((c->*get)())); },
             [c, put](Args& a) {
                 pd::InvokeResult failure;
                 // A failed conversion returns the failure and leaves the property unchanged.
                 const auto value = pd::MemberTable::LongArg(a, LastIndex(a), failure);
                 if (!value) return failure;
                 (c->*put)(*value);
                 return Ok();
             },
             {}});
    };

    method("RestoreDefaultTextSettings", dispid::RestoreDefaultTextSettings, [c](Args&) {
        c->RestoreDefaultTextSettings();
        return Ok();
    });
    method("ShowConvertPDFDialog", dispid::ShowConvertPDFDialog, [c](Args&) {
        c->ShowConvertPDFDialog();
        return Ok();
    });
    method("ShowConvertPDFAdvancedDialog", dispid::ShowConvertPDFAdvancedDialog, [c](Args&) {
        c->ShowConvertPDFAdvancedDialog();
        return Ok();
    });
    // The control's long result code is clamped to 32 bits like the page properties.
    method("ConvertPDFToFile", dispid::ConvertPDFToFile, [c](Args&) { return Ok(AsLong(c->ConvertPDFToFile())); });
    method("GetNumberOfPages", dispid::GetNumberOfPages, [c](Args&) { return Ok(AsLong(c->GetNumberOfPages())); });
    // The save and load results are passed back to the host unchanged.
    method("SaveSettingsUser", dispid::SaveSettingsUser, [c](Args&) { return Ok(c->SaveSettingsUser()); });
    method("LoadSettingsUser", dispid::LoadSettingsUser, [c](Args&) { return Ok(c->LoadSettingsUser()); });
    // Written out because its put reads a Boolean, which none of the helpers above handle.
    add({"LogFileEnable",
         dispid::LogFileEnable,
         [c](Args&) { return Ok(c->LogFileEnable()); },
         [c](Args& a) {
             pd::InvokeResult failure;
             const auto bLogOn = pd::MemberTable::BooleanArg(a, LastIndex(a), failure);
             if (!bLogOn) return failure;
             c->SetLogFileEnable(*bLogOn);
             return Ok();
         },
         {}});
    // A lambda rather than a member pointer: it hands SetPageBreakString the named string v, so
    // that setter need not have the void(std::string) shape the other text setters share.
    text("PageBreakString", dispid::PageBreakString, &Siftx::PageBreakString,
         [](Siftx& s, std::string v) { s.SetPageBreakString(v); });
    text("InputFile", dispid::InputFile, &Siftx::InputFile, &Siftx::SetInputFile);
    text("OutputFile", dispid::OutputFile, &Siftx::OutputFile, &Siftx::SetOutputFile);
    text("PasswordUser", dispid::PasswordUser, &Siftx::PasswordUser, &Siftx::SetPasswordUser);
    text("PasswordOwner", dispid::PasswordOwner, &Siftx::PasswordOwner, &Siftx::SetPasswordOwner);
    text("ErrorString", dispid::ErrorString, &Siftx::ErrorString, &Siftx::SetErrorString);
    text("StateFileUser", dispid::StateFileUser, &Siftx::StateFileUser, &Siftx::SetStateFileUser);
    // A text get and put like the others, except that the setter can refuse a text it cannot read.
    add({"IgnoreProtect",
         dispid::IgnoreProtect,
         [c](Args&) { return Ok(c->IgnoreProtect()); },
         [c](Args& a) {
             pd::InvokeResult failure;
             const auto value = pd::MemberTable::TextArg(a, LastIndex(a), failure);
             if (!value) return failure;
             // A refused text keeps the previous value (the test below shows "yes" leaves "False"
             // in place), and the error quotes the refused text.
             if (!c->SetIgnoreProtect(*value)) {
                 return pd::InvokeResult{
                     pd::kDispTypeMismatch, {}, "Type mismatch: IgnoreProtect cannot be \"" + *value + "\""};
             }
             return Ok();
         },
         {}});
    whole("FirstPage", dispid::FirstPage, &Siftx::FirstPage, &Siftx::SetFirstPage);
    whole("LastPage", dispid::LastPage, &Siftx::LastPage, &Siftx::SetLastPage);
    whole("TargetFileType", dispid::TargetFileType, &Siftx::TargetFileType, &Siftx::SetTargetFileType);
    // One get and put per threshold, named from the threshold table, so the dispatch name and the
    // error text both use InfoOf(which).name.
    for (const ThresholdMember& member : kThresholdMembers) {
        const Threshold which = member.which;
        add({std::string(InfoOf(which).name),
             member.id,
             [c, which](Args&) { return Ok(c->GetThreshold(which)); },
             [c, which](Args& a) {
                 pd::InvokeResult failure;
                 // The value is read from the last argument through StorableThreshold, so a text
                 // is parsed for either decimal separator and an unstorable number gives
                 // kDispOverflow.
                 const auto value = StorableThreshold(a.back(), InfoOf(which).name, failure);
                 if (!value) return failure;
                 c->SetThreshold(which, *value);
                 return Ok();
             },
             {}});
    }
}

}  // namespace detail

// Name lookup is left wholly to the member table built in the face.
std::optional<pd::DispId> Siftx::GetIdOfName(std::string_view name) const { return face_->table.IdOfName(name); }

// Dispatches by identifier and kind to the handler registered for that identifier.
pd::InvokeResult Siftx::Invoke(pd::DispId id, pd::InvokeKind kind, std::vector<pd::Variant>& args) {
    return face_->table.Invoke(id, kind, args);
}

// Keeps only the latest sink, replacing any earlier one, and always reports success.
bool Siftx::Advise(pd::Dispatchable* sink) {
    eventSink_ = sink;
    return true;
}

}  // namespace pdftextctl

// The name is matched case-insensitively against the control's ProgID; a null or unknown name
// gives nullptr.
extern "C" platform::dispatch::Dispatchable* PagesiftCreateDispatch(const char* progId) {
    if (progId == nullptr || strcasecmp(progId, pdftextctl::kSiftxProgId) != 0) return nullptr;
    // Any exception while building the control becomes nullptr, so no exception crosses the C
    // boundary.
    try {
        // release hands ownership of the new control to the caller.
        return std::make_unique<pdftextctl::Siftx>().release();
    } catch (...) {
        return nullptr;
    }
}
