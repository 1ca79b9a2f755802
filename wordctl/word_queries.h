#pragma once
// What the main program asks of its hidden Word control Quillfast1, late-bound through the
// control's dispatch face: the calls behind the Word queries and the Word rendering path. Header
// only; the engine reaches them through wordctl::HostedWord (wordctl/hosted_word.h), and the
// control itself comes from CreateQuillfast1 (wordctl/quillfast2.h) or Quillfast2CreateDispatch.
//
// Every routine takes the control by pointer (null: no control is hosted) and never throws; a
// failed call ends in the documented fallback value.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dispatch/dispatch.h"
#include "wordctl/quillfast2_dispids.h"

namespace wordctl {

namespace detail {
inline platform::dispatch::InvokeResult CallWordControl(platform::dispatch::Dispatchable* control,
                                                        platform::dispatch::DispId id,
                                                        platform::dispatch::InvokeKind kind,
                                                        std::vector<platform::dispatch::Variant> args = {}) {
    if (control == nullptr) return {platform::dispatch::kDispMemberNotFound, {}, "No Word control is hosted"};
    return control->Invoke(id, kind, args);
}
}  // namespace detail

// The control's WordIsInstalled; False on any failure. Command-line mode's rule (Word is not
// started to ask) belongs to the caller: engine::RunLoop::bIsWordInstalled.
inline bool WordIsInstalledOf(platform::dispatch::Dispatchable* quillfast1) {
    const auto r = detail::CallWordControl(quillfast1, dispid::WordIsInstalled, platform::dispatch::InvokeKind::Method);
    return r.ok() && platform::dispatch::ToBoolean(r.value).value_or(false);
}

// The control's WordVersion as a Double (80 and above already read in tenths), 0 on any failure.
// Starts Word for the first question; the control keeps the answer.
inline double WordVersionOf(platform::dispatch::Dispatchable* quillfast1) {
    const auto r =
        detail::CallWordControl(quillfast1, dispid::WordVersion, platform::dispatch::InvokeKind::PropertyGet);
    return r.ok() ? platform::dispatch::ToDouble(r.value).value_or(0.0) : 0.0;
}

// Puts OptimizeForSpeed: True starts Word and keeps it between conversions, False ends it.
inline void PutOptimizeForSpeed(platform::dispatch::Dispatchable* quillfast1, bool value) {
    detail::CallWordControl(quillfast1, dispid::OptimizeForSpeed, platform::dispatch::InvokeKind::PropertyPut, {value});
}

// Puts the four input-document passwords, in the order the Word path sets them.
inline void PutInputPasswords(platform::dispatch::Dispatchable* quillfast1, const std::string& open,
                              const std::string& write, const std::string& templateOpen,
                              const std::string& templateWrite) {
    using platform::dispatch::InvokeKind;
    detail::CallWordControl(quillfast1, dispid::InputFile_PassWord, InvokeKind::PropertyPut, {open});
    detail::CallWordControl(quillfast1, dispid::InputFile_PassWord_TW, InvokeKind::PropertyPut, {write});
    detail::CallWordControl(quillfast1, dispid::InputFileTemplate_PassWord, InvokeKind::PropertyPut, {templateOpen});
    detail::CallWordControl(quillfast1, dispid::InputFileTemplate_PassWord_TW, InvokeKind::PropertyPut,
                            {templateWrite});
}

// OpenWordSaveAs: 0 or the control's negative code; -10 when the call itself fails (the reason
// is then in ErrorStringOf).
inline std::int32_t OpenWordSaveAs(platform::dispatch::Dispatchable* quillfast1, const std::string& sSourceFile,
                                   const std::string& sTargetFile, std::int32_t lTargetType) {
    const auto r = detail::CallWordControl(quillfast1, dispid::OpenWordSaveAs, platform::dispatch::InvokeKind::Method,
                                           {sSourceFile, sTargetFile, lTargetType});
    return r.ok() ? platform::dispatch::ToLong(r.value).value_or(-10) : -10;
}

// The control's ErrorString; "" when it cannot be read.
inline std::string ErrorStringOf(platform::dispatch::Dispatchable* quillfast1) {
    const auto r =
        detail::CallWordControl(quillfast1, dispid::ErrorString, platform::dispatch::InvokeKind::PropertyGet);
    return r.ok() ? platform::dispatch::ToText(r.value) : std::string();
}

// The control's TestSaveAsPDF (the options dialog's check), -10 when the call itself fails.
inline std::int32_t TestSaveAsPDF(platform::dispatch::Dispatchable* quillfast1) {
    const auto r = detail::CallWordControl(quillfast1, dispid::TestSaveAsPDF, platform::dispatch::InvokeKind::Method);
    return r.ok() ? platform::dispatch::ToLong(r.value).value_or(-10) : -10;
}

}  // namespace wordctl
