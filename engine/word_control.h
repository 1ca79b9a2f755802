#pragma once
// The hosted Word control (Quillfast1) as the engine calls it: the Word queries, the passwords of
// the next open, and one open-and-save. The face that hosts the control makes it with
// wordctl::CreateHostedQuillfast1 (wordctl/hosted_word.h) and hands it to the session; a session
// without one answers as a machine without Word does. No call throws; failures come back
// as the codes of OpenWordSaveAs with a text in ErrorString.
#include <cstdint>
#include <string>

namespace engine {

class WordControl {
public:
    virtual ~WordControl() = default;

    // True when Word can be started.
    virtual bool WordIsInstalled() = 0;
    // Word's version (0 when Word cannot be started).
    virtual double WordVersion() = 0;
    // True keeps one Word instance running between items; False ends a kept one.
    virtual void SetOptimizeForSpeed(bool keep) = 0;
    // The passwords of the next open: the document's to open and to write, its template's to open
    // and to write.
    virtual void SetInputPasswords(const std::string& open, const std::string& write, const std::string& templateOpen,
                                   const std::string& templateWrite) = 0;
    // Opens sSourceFile and saves it as sTargetFile in Word's save format lTargetType (17 PDF).
    // 0, or -2 (source), -3 (no Word), -4 (Word does not end), -8 (empty path), -9 (password),
    // -10 (any other failure), -11 (no PDF export).
    virtual std::int32_t OpenWordSaveAs(const std::string& sSourceFile, const std::string& sTargetFile,
                                        std::int32_t lTargetType) = 0;
    // The text of the last failure.
    virtual std::string ErrorString() const = 0;
};

// What the engine sees where Word is not installed: every open fails with -3.
class UninstalledWord : public WordControl {
public:
    bool WordIsInstalled() override { return false; }
    double WordVersion() override {
        error_ = "Unable to create Word Application. Is it installed?";
        return 0;
    }
    void SetOptimizeForSpeed(bool) override {}
    void SetInputPasswords(const std::string&, const std::string&, const std::string&, const std::string&) override {}
    std::int32_t OpenWordSaveAs(const std::string&, const std::string&, std::int32_t) override {
        error_ = "Unable to create Word Application. Is it installed?";
        return -3;
    }
    std::string ErrorString() const override { return error_; }

private:
    std::string error_;
};

}  // namespace engine
