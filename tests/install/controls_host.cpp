// A host program of the two controls, built only from their installed headers and libraries: the
// classes called directly, and each control created by its dispatch entry and called by name and
// by identifier, with an event sink on the PDF-to-text control.
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "pdftextctl/siftx.h"
#include "wordctl/quillfast2.h"

namespace {

namespace pd = platform::dispatch;

int failures = 0;

void Check(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

template <typename T>
bool Holds(const pd::InvokeResult& result, const T& expected) {
    return result.ok() && std::holds_alternative<T>(result.value) && std::get<T>(result.value) == expected;
}

// Makes every failure the control reports look like success: lErr is by reference.
class ForgivingSink final : public pd::Dispatchable {
public:
    std::optional<pd::DispId> GetIdOfName(std::string_view) const override { return std::nullopt; }
    pd::InvokeResult Invoke(pd::DispId id, pd::InvokeKind, std::vector<pd::Variant>& args) override {
        if (id == pdftextctl::dispid::OnError && args.size() == 2) args[0] = std::int32_t{0};
        ++events;
        return {};
    }
    int events = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    {
        pdftextctl::Siftx control;
        Check(control.GetThreshold(pdftextctl::Threshold::tsLineMinDeltaX) == -0.5, "Siftx default threshold");
        pdftextctl::Threshold which{};
        Check(pdftextctl::Siftx::ThresholdNamed("tsFlowMaxDeltaY", which) &&
                  which == pdftextctl::Threshold::tsFlowMaxDeltaY,
              "Siftx::ThresholdNamed");
    }
    {
        auto siftx = pdftextctl::PagesiftCreateObject("pagesift.siftx");
        Check(siftx != nullptr, "PagesiftCreateDispatch");
        if (siftx) {
            std::vector<pd::Variant> none;
            Check(Holds(siftx->Invoke("TSFLOWMAXDELTAY", pd::InvokeKind::PropertyGet, none), 1.0), "Siftx get by name");
            std::vector<pd::Variant> path{folder + "/missing.pdf"};
            Check(siftx->Invoke(pdftextctl::dispid::InputFile, pd::InvokeKind::PropertyPut, path).ok(),
                  "Siftx put by identifier");
            Check(Holds(siftx->Invoke("GetNumberOfPages", pd::InvokeKind::Method, none), std::int32_t{-2}),
                  "Siftx method by name");
            ForgivingSink sink;
            Check(siftx->Advise(&sink), "Siftx Advise");
            Check(Holds(siftx->Invoke(pdftextctl::dispid::GetNumberOfPages, pd::InvokeKind::Method, none),
                        std::int32_t{0}) &&
                      sink.events == 1,
                  "Siftx event by reference");
            siftx->Advise(nullptr);
        }
    }
    {
        wordctl::Quillfast2Ctrl control;
        control.SetErrorString("from the host");
        Check(control.ErrorString() == "from the host", "Quillfast2Ctrl ErrorString");
        auto word = wordctl::Quillfast2CreateObject("Quillfast2.Quillfast2Ctrl");
        Check(word != nullptr, "Quillfast2CreateDispatch");
        if (word) {
            std::vector<pd::Variant> text{std::string("set late-bound")};
            Check(word->Invoke("errorstring", pd::InvokeKind::PropertyPut, text).ok(), "Word put by name");
            std::vector<pd::Variant> none;
            Check(Holds(word->Invoke(wordctl::dispid::ErrorString, pd::InvokeKind::PropertyGet, none),
                        std::string("set late-bound")),
                  "Word get by identifier");
        }
    }
    std::printf("%s\n", failures == 0 ? "host: every check passed" : "host: checks failed");
    return failures == 0 ? 0 : 1;
}
