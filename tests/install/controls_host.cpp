// A host program of the two controls, built only from their installed headers and libraries: the
// classes called directly, and each control created by its dispatch entry and called by name and
// by identifier, with event sinks on both: one that answers through the arguments, and the kinds a
// host writes to keep events for later or be done with them.
//
// Run with a cache folder that cannot be made, so the Word control's office cannot start and every
// call that needs it fails at once.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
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

// What a host's sink may do with an event's arguments once they are handed to it.
enum class Taking { Queue, Clear, Retype };

class TakingSink final : public pd::Dispatchable {
public:
    explicit TakingSink(Taking taking) : taking_(taking) {}
    std::optional<pd::DispId> GetIdOfName(std::string_view) const override { return std::nullopt; }
    pd::InvokeResult Invoke(pd::DispId id, pd::InvokeKind, std::vector<pd::Variant>& args) override {
        ids.push_back(id);
        switch (taking_) {
            case Taking::Queue: queue.push_back(std::move(args)); break;
            case Taking::Clear: args.clear(); break;
            case Taking::Retype:
                queue.push_back(args);
                for (pd::Variant& arg : args)
                    arg = std::holds_alternative<std::string>(arg) ? pd::Variant(std::int32_t{7})
                                                                   : pd::Variant(std::string("7"));
                break;
        }
        return {};
    }
    std::vector<pd::DispId> ids;
    std::vector<std::vector<pd::Variant>> queue;

private:
    Taking taking_;
};

const char* NameOf(Taking taking) {
    switch (taking) {
        case Taking::Queue: return "queues";
        case Taking::Clear: return "clears";
        case Taking::Retype: return "retypes";
    }
    return "?";
}

std::string Text(const pd::InvokeResult& result) {
    return std::holds_alternative<std::string>(result.value) ? std::get<std::string>(result.value) : "<no text>";
}

// A failing call of each control with a sink that takes the event's arguments: the host goes on,
// the call returns its own code and ErrorString keeps its own text, and a queued event holds both.
void SinksThatTakeTheArguments(const std::string& folder) {
    const std::string missing = folder + "/missing.pdf";
    const std::string siftxText = "Pagyx\\OpenPDF: File is invalid or could not open\n  " + missing;
    // The office is installed but its profile folder cannot be made: the text names that cause.
    const std::string wordText = "Unable to create Word Application: cannot use ";
    for (Taking taking : {Taking::Queue, Taking::Clear, Taking::Retype}) {
        const std::string what = NameOf(taking);
        std::vector<pd::Variant> none;
        {
            auto siftx = pdftextctl::PagesiftCreateObject("Pagesift.Siftx");
            TakingSink sink(taking);
            std::vector<pd::Variant> path{missing};
            siftx->Invoke(pdftextctl::dispid::InputFile, pd::InvokeKind::PropertyPut, path);
            Check(siftx->Advise(&sink), ("Siftx Advise, a sink that " + what).c_str());
            Check(Holds(siftx->Invoke("GetNumberOfPages", pd::InvokeKind::Method, none), std::int32_t{-2}),
                  ("Siftx result with a sink that " + what).c_str());
            const auto text = siftx->Invoke(pdftextctl::dispid::ErrorString, pd::InvokeKind::PropertyGet, none);
            Check(Text(text) == siftxText, ("Siftx ErrorString with a sink that " + what + ": " + Text(text)).c_str());
            Check(sink.ids == std::vector<pd::DispId>{pdftextctl::dispid::OnError}, "Siftx raised OnError once");
            if (taking != Taking::Clear) {
                Check(sink.queue.size() == 1 && sink.queue[0] == std::vector<pd::Variant>{std::int32_t{-2}, siftxText},
                      ("Siftx event kept by a sink that " + what).c_str());
            }
        }
        {
            auto word = wordctl::Quillfast2CreateObject("Quillfast2.Quillfast2Ctrl");
            TakingSink sink(taking);
            Check(word->Advise(&sink), ("Word Advise, a sink that " + what).c_str());
            Check(Holds(word->Invoke("WordVersion", pd::InvokeKind::PropertyGet, none), 0.0),
                  ("Word result with a sink that " + what).c_str());
            const auto text = word->Invoke(wordctl::dispid::ErrorString, pd::InvokeKind::PropertyGet, none);
            Check(Text(text).starts_with(wordText),
                  ("Word ErrorString with a sink that " + what + ": " + Text(text)).c_str());
            Check(sink.ids == std::vector<pd::DispId>{wordctl::dispid::OnError}, "Word raised OnError once");
            if (taking != Taking::Clear) {
                Check(sink.queue.size() == 1 && sink.queue[0] == std::vector<pd::Variant>{std::int32_t{-3}, Text(text)},
                      ("Word event kept by a sink that " + what).c_str());
            }
        }
    }
}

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
            // A failing call raises OnError to the sink, inside the call.
            ForgivingSink sink;
            Check(word->Advise(&sink), "Word Advise");
            Check(Holds(word->Invoke(wordctl::dispid::TestSaveAsPDF, pd::InvokeKind::Method, none), std::int32_t{-3}) &&
                      sink.events == 1,
                  "Word event through the sink");
            word->Advise(nullptr);
            Check(Holds(word->Invoke(wordctl::dispid::TestSaveAsPDF, pd::InvokeKind::Method, none), std::int32_t{-3}) &&
                      sink.events == 1,
                  "Word sink disconnected");
            // One failing call, one event, whatever fails first: a missing source needs no Word,
            // and a web source's version question raises nothing of its own.
            const struct {
                std::string source;
                std::int32_t code;
            } calls[] = {{folder + "/missing.docx", -2}, {"https://example.org/a.docx", -3}};
            for (const auto& call : calls) {
                TakingSink counting(Taking::Queue);
                word->Advise(&counting);
                std::vector<pd::Variant> args{call.source, folder + "/out.pdf", std::int32_t{17}};
                Check(Holds(word->Invoke("OpenWordSaveAs", pd::InvokeKind::Method, args), call.code),
                      ("Word OpenWordSaveAs " + call.source).c_str());
                Check(counting.ids.size() == 1, ("Word raised one event for " + call.source).c_str());
                word->Advise(nullptr);
            }
            // A NUL would cut a text short where it is used: refused when it is put.
            std::vector<pd::Variant> cut{std::string("a\0b", 3)};
            Check(word->Invoke("InputFile_PassWord", pd::InvokeKind::PropertyPut, cut).status == pd::kDispTypeMismatch,
                  "Word refuses a text with a NUL");
        }
    }
    SinksThatTakeTheArguments(folder);
    std::printf("%s\n", failures == 0 ? "host: every check passed" : "host: checks failed");
    return failures == 0 ? 0 : 1;
}
