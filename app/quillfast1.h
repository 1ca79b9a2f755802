#pragma once
// The program's Word control for its window: a new hidden Quillfast1 behind the engine's interface,
// its TestSaveAsPDF called by dispatch identifier. Creating it starts no office; Word starts at the
// first question that needs it. For FrameOptions::createQuillfast1; the executable that uses it
// links loomfold_ui_quillfast1, which brings the control (the window library stays free of the
// control's shared library, which libraries that borrow the window's dialogs must not load).
#include "ui/main_window.h"
#include "wordctl/hosted_word.h"
#include "wordctl/word_queries.h"

namespace ui {

inline HostedWordControl CreateQuillfast1() {
    std::unique_ptr<wordctl::HostedWord> word = wordctl::CreateHostedQuillfast1();
    platform::dispatch::Dispatchable* control = word->Control();
    return {std::move(word), [control] { return wordctl::TestSaveAsPDF(control); }};
}

}  // namespace ui
