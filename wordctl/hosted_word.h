#pragma once
// The main program's Word control: the engine's WordControl over the hidden Quillfast1, called
// late-bound through its dispatch face by identifier only. None of the control's events is handled;
// failures come back as codes and ErrorString. The window, the command line and the automation
// service each make theirs with CreateHostedQuillfast1 and hand it to their EngineSession
// (session.Quillfast1), keeping it for the session's life.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/word_control.h"
#include "platform/dispatch/dispatch.h"

namespace wordctl {

class HostedWord final : public engine::WordControl {
public:
    // Owns control, which may be null: then every call fails as a call the control cannot answer
    // (not installed, version 0, -10 with an empty ErrorString).
    explicit HostedWord(std::unique_ptr<platform::dispatch::Dispatchable> control);

    bool WordIsInstalled() override;
    double WordVersion() override;
    void SetOptimizeForSpeed(bool keep) override;
    void SetInputPasswords(const std::string& open, const std::string& write, const std::string& templateOpen,
                           const std::string& templateWrite) override;
    std::int32_t OpenWordSaveAs(const std::string& sSourceFile, const std::string& sTargetFile,
                                std::int32_t lTargetType) override;
    std::string ErrorString() const override;

    // The control itself, for the calls the engine does not make (the options dialog's
    // TestSaveAsPDF); null when none is hosted.
    platform::dispatch::Dispatchable* Control() const { return control_.get(); }

private:
    std::unique_ptr<platform::dispatch::Dispatchable> control_;
};

// A new hidden Quillfast1, as the main window creates it (wordctl::CreateQuillfast1), behind the
// engine's interface. Starts no office: Word starts at the first question that needs it.
std::unique_ptr<HostedWord> CreateHostedQuillfast1();

}  // namespace wordctl
