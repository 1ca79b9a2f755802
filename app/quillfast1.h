#pragma once
// The program's Word control for its window: a new hidden Quillfast1 behind the engine's interface,
// its TestSaveAsPDF called by dispatch identifier. Creating it starts no office; Word starts at the
// first question that needs it. For FrameOptions::createQuillfast1; it lives with the program, which
// links the control's shared library, so that the window library stays free of it.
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
