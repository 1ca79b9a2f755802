#include "engine/render_ahead.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <utility>

#include "engine/item_routing.h"
#include "engine/text_control_wrapper.h"
#include "foundation/host.h"
#include "foundation/utilities.h"
#include "jobs/conversion_options.h"
#include "jobs/file_type_codes.h"
#include "platform/fileio/fileio.h"
#include "platform/office/office.h"
#include "platform/text/trim.h"

namespace engine {

namespace {

// How often the main thread lets pending events run while it waits for a document.
constexpr auto kWaitPoll = std::chrono::milliseconds(15);
// How often the end of a row kills the offices still busy: a kill can meet an office that is
// only being started and has no process to signal yet.
constexpr auto kEndPoll = std::chrono::milliseconds(50);

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// A word nobody can guess, so a mark below never matches a file name's own bytes.
std::string NewNonce() {
    std::random_device random;
    static const char* const hex = "0123456789abcdef";
    std::string nonce;
    for (int i = 0; i < 16; ++i) nonce += hex[random() & 15];
    return nonce;
}

// The host of a worker's controls. The translator belongs to the main thread (it learns missing
// texts and may show a box), so a worker's texts stay marks, one per text asked for, that the main
// thread fills in, in the order they were asked for, when it takes the document: the texts come
// out as the main thread's own rendering gives them. Events never run on a worker.
class DeferredTranslations : public foundation::HeadlessHost {
public:
    std::string Translate(const std::string& text) override {
        texts_.push_back(text);
        return Mark(nonce_, texts_.size() - 1);
    }
    void LetPendingEventsRun() override {}

    std::vector<std::string> TakeTexts() { return std::exchange(texts_, {}); }
    const std::string& Nonce() const { return nonce_; }

    static std::string Mark(const std::string& nonce, std::size_t index) {
        return "\x01" + nonce + "#" + std::to_string(index) + "\x02";
    }

private:
    const std::string nonce_ = NewNonce();
    std::vector<std::string> texts_;
};

}  // namespace

int OfficeProcesses() {
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    if (const char* text = std::getenv("LOOMFOLD_OFFICE_PROCESSES")) {
        const std::string_view trimmed = platform::text::TrimSpacesAndTabs(text);
        int number = 0;
        const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
        if (!trimmed.empty() && trimmed.front() != '-' && error == std::errc() &&
            end == trimmed.data() + trimmed.size() && number >= 1 && number <= cores) {
            return number;
        }
    }
    return std::min(kDefaultOfficeProcesses, cores);
}

namespace {

// Pause pressed, or the program ends: the row stops waiting for documents.
bool Stopping(foundation::Host& host) { return !host.bRunning() || foundation::IsProgramEnding(); }

// The settings the document-formatting overrides read, as one tuple: copied for the workers and
// compared with the main thread's. A setting those overrides come to read must be added here.
template <typename Settings>
auto FormattingOf(Settings& s) {
    return std::tie(s.bOverrideFontSettings, s.lQDLBaseLine, s.lQDLFontBold, s.lQDLFontItalic, s.lQDLFontSize,
                    s.lQDLFontStrikethru, s.lQDLFontUnderline, s.lQDLFontUnderlineStyle, s.lQDLForeColor,
                    s.lQDLTextBkColor, s.sQDLFontName, s.bOverridePageSettings, s.lQDLPageMarginL, s.lQDLPageMarginT,
                    s.lQDLPageMarginR, s.lQDLPageMarginB, s.lQDLPageWidth, s.lQDLPageHeight, s.lQDLStyleSheetOption,
                    s.sQDLStyleSheetFile, s.bQDLPortrait, s.bOverrideParagraphSettings, s.lQDLAlignment,
                    s.lQDLFrameDistance, s.lQDLFrameLineWidth, s.lQDLFrameStyle, s.lQDLIndentB, s.lQDLIndentFL,
                    s.lQDLIndentL, s.lQDLIndentR, s.lQDLIndentT, s.lQDLLineSpacing, s.lQDLLineSpacingT,
                    s.bOverridePDFSettings, s.sQDLPDFUserPassword, s.sQDLPDFMasterPassword, s.lDocAccessPermissions,
                    s.bOverrideImageSettings, s.lImageComparessionQuality, s.lImageMaxResolution,
                    s.bEmbedImageIntoOutput, s.bOverrideTopBottomParagraphDistance);
}

}  // namespace

// The worker offices, each with controls of its own set up as the main window's input control, and
// the settings they read: the main thread's formatting settings as a row began. The options window
// may change the main thread's own while a row runs; the workers never read those.
class OfficePool {
public:
    // Renders documents ahead through an office of its own, or through the main office (shared)
    // with controls of its own: the main thread's controls keep what they hold.
    struct Worker {
        explicit Worker(const foundation::MainSettings& settings, platform::office::Office* shared = nullptr)
            : own(shared ? nullptr : std::make_unique<platform::office::Office>()),
              office(shared ? *shared : *own),
              converter(host, settings, office) {
            SetUpConversionTextControl(converter.TXTextControl1());
        }
        std::unique_ptr<platform::office::Office> own;
        platform::office::Office& office;
        DeferredTranslations host;
        TextControlWrapper converter;
    };

    ~OfficePool() { platform::office::StopTogether(Offices()); }

    // The further offices.
    std::vector<platform::office::Office*> Offices() const {
        std::vector<platform::office::Office*> offices;
        for (const auto& worker : workers) offices.push_back(&worker->office);
        return offices;
    }

    // At least count workers, set up for the row (no worker runs): the settings, the call time-out
    // and what the wrappers read of the main window.
    void Prepare(std::size_t count, const foundation::MainSettings& current, TextControlWrapper& main) {
        FormattingOf(settings) = FormattingOf(current);
        while (workers.size() < count) workers.push_back(std::make_unique<Worker>(settings));
        if (!mainOffice || &mainOffice->office != &main.Office()) {
            mainOffice = std::make_unique<Worker>(settings, &main.Office());
        }
        const auto asMain = [&main](Worker& worker) {
            worker.converter.bCommandLineMode = main.bCommandLineMode;
            worker.converter.ScaleWidth = main.ScaleWidth;
        };
        for (auto& worker : workers) {
            worker->office.SetCallTimeout(main.Office().CallTimeout());
            asMain(*worker);
        }
        asMain(*mainOffice);
    }

    foundation::MainSettings settings;
    std::vector<std::unique_ptr<Worker>> workers;
    // The main thread's renderer: the main office, between the files it waits for. Never stopped
    // here: the main office is the session's.
    std::unique_ptr<Worker> mainOffice;
};

namespace {

struct Rendered {
    std::int32_t lErr = 0;
    std::string sErr;
    // The texts sErr asks the main thread to translate, and the word of their marks.
    std::vector<std::string> texts;
    std::string nonce;
    // The PDF written (lErr 0).
    std::string pdf;
    // The worker's office could not be started: the main thread renders the document itself.
    bool noOffice = false;
};

}  // namespace

struct RenderAhead::Shared {
    std::vector<std::string> files;
    std::int32_t inputType = 0;
    std::function<void(const std::string&, platform::office::Office&)> beforeRendering;
    platform::fileio::StagingFolder folder;

    std::mutex mutex;
    std::condition_variable changed;
    // The next file a worker starts, the file the row's loop is at, and how far beyond it workers
    // may go.
    std::size_t next = 0;
    std::size_t current = 0;
    std::size_t window = 0;
    // A pause: no file beyond the current one starts.
    bool halted = false;
    // The row ends: nothing starts, what is busy is dropped.
    bool ending = false;
    // Worker threads still in their loop, those of them busy with no file, and the file each is
    // busy with (files.size() for none).
    int running = 0;
    int idle = 0;
    std::vector<std::size_t> busyWith;
    std::map<std::size_t, Rendered> results;
    std::vector<std::thread> threads;
    // The main office could not be started: it renders ahead no further.
    bool mainNoOffice = false;
    // The main office's own thread: in its loop, busy with a file, or stopped for the rest of the
    // row because the main thread renders with that office itself from now on.
    bool mainRunning = false;
    bool mainBusy = false;
    bool mainStopped = false;
    // The main office's thread renders a file (from the load to the closing of the document).
    bool mainRendering = false;
    // The main thread killed the main office under the file it rendered: that file's failure is
    // the kill's, not the document's, and nobody takes it.
    bool mainKilled = false;
    std::thread mainThread;
    platform::office::Office* mainOffice = nullptr;

    bool MayStart(std::size_t index) const { return index <= current || (!halted && index < current + window); }

    void Drop(Rendered& rendered) const {
        RemoveRendered(rendered.pdf);
        rendered.pdf.clear();
    }

    // A rendered PDF is a file of ours in the staging folder: reached through the folder held, by
    // its name there, whatever the folder's path leads to by now.
    static std::string NameOf(const std::string& pdf) { return std::filesystem::path(pdf).filename().string(); }
    void RemoveRendered(const std::string& pdf) const {
        if (!pdf.empty()) folder.Held().RemoveOwnEntry(NameOf(pdf));
    }

    // Moves the rendered PDF to target (a new name in the row's own staging folder): a rename,
    // or across file systems a copy with the rendered file's bits. 0 or an error of the file layer.
    int MoveRendered(const std::string& pdf, const std::string& target) {
        const int error = folder.Install(NameOf(pdf), target);
        if (error != EXDEV) return error;
        platform::fileio::UniqueFd from;
        struct stat info {};
        if (const int opened = folder.Held().OpenForReading(NameOf(pdf), from, &info)) return opened;
        platform::fileio::ReplaceOptions options;
        options.mode = info.st_mode & 0777;
        options.onlyIfAbsent = true;
        platform::fileio::AtomicReplacement copy;
        if (const int opened = copy.Open(target, options)) return opened;
        if (const int copied = platform::fileio::CopyData(from.Get(), 0, copy.Fd())) return copied;
        return copy.Commit();
    }

    Rendered Render(OfficePool::Worker& worker, std::size_t index) {
        jobs::clsConversionOptions item;
        item.sOriginalFile = files[index];
        item.lOriginalFileType = inputType;
        item.sTargetFile = folder / (std::to_string(index + 1) + ".pdf");
        item.lTargetFileType = jobs::ImageTypePdf;
        if (beforeRendering) {
            // An office the hook starts is made for the document's folder.
            worker.office.SetDocumentFolder(std::filesystem::path(item.sOriginalFile).parent_path().string());
            beforeRendering(item.sOriginalFile, worker.office);
        }
        worker.converter.ConvertViaTextControl(item, TextControlWrapper::PdfUse::RasterisedOnly);
        Rendered rendered;
        rendered.lErr = item.lErr;
        rendered.sErr = item.sErr;
        rendered.texts = worker.host.TakeTexts();
        rendered.nonce = worker.host.Nonce();
        // After a failure only the path its text may name.
        rendered.pdf = item.sTargetFile;
        if (rendered.lErr != 0) {
            rendered.noOffice = lLastTXError == platform::office::kOfficeCannotStart;
            RemoveRendered(rendered.pdf);
        }
        return rendered;
    }

    // A failure of our own while rendering (out of memory, a fault thrown past the office layer)
    // fails the document as an office that crashed during its load does, and the office goes, so
    // the next document starts with a fresh one and a clean control.
    Rendered Failed(OfficePool::Worker& worker, std::size_t index, const std::string& what) {
        worker.office.KillProcess();
        RemoveRendered(std::to_string(index + 1) + ".pdf");
        // Texts asked for by the rendering that broke off are not part of its failure.
        worker.host.TakeTexts();
        Rendered rendered;
        rendered.lErr = kConvertInputNotLoaded;
        rendered.sErr =
            worker.host.Translate(kLoadFailedPrefix) + "The office failed while rendering the document: " + what;
        rendered.texts = worker.host.TakeTexts();
        rendered.nonce = worker.host.Nonce();
        return rendered;
    }

    // Nothing thrown while rendering a document ahead may end the program.
    Rendered RenderCaught(OfficePool::Worker& worker, std::size_t index) {
        try {
            return Render(worker, index);
        } catch (const std::exception& e) {
            return Failed(worker, index, e.what());
        } catch (...) {
            return Failed(worker, index, "unknown failure");
        }
    }

    // The main office takes the next file when every worker is busy (an idle worker takes it as
    // soon as it wakes).
    bool MainMayStart() const {
        return !mainNoOffice && !mainStopped && !ending && idle == 0 && next < files.size() && MayStart(next);
    }

    // The main office's thread: it renders files as a worker does while the main thread
    // rasterises the pages of the files before, so neither waits for the other.
    void MainWork(OfficePool::Worker& mainOffice) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return ending || mainStopped || mainNoOffice || MainMayStart(); });
            if (ending || mainStopped || mainNoOffice) break;
            const std::size_t candidate = next;
            // Busy from here: the look at the main thread's controls below counts too.
            mainBusy = true;
            lock.unlock();
            // A document the main thread's controls hold keeps the main office on its folder; a
            // file of another folder would be read from a copy there: it waits for a worker.
            std::error_code noPath;
            const auto folder = std::filesystem::absolute(files[candidate], noPath).parent_path();
            bool seen = false;
            try {
                seen = mainOffice.office.SeesFolder(folder.string());
            } catch (const std::exception&) {
                // Out of memory while looking: a worker takes the file.
            }
            lock.lock();
            if (!seen || next != candidate || !MainMayStart()) {
                mainBusy = false;
                changed.notify_all();
                if (!seen) changed.wait(lock, [&] { return ending || mainStopped || next != candidate; });
                continue;
            }
            const std::size_t index = next++;
            mainRendering = true;
            lock.unlock();
            Rendered rendered = RenderCaught(mainOffice, index);
            try {
                // Holding no document, the main office follows the main thread's own files.
                mainOffice.converter.TXTextControl1().ResetContents();
            } catch (const std::exception&) {
                // Nothing thrown here may end the program; the next load closes the document.
            }
            lock.lock();
            mainRendering = false;
            mainBusy = false;
            const bool killed = std::exchange(mainKilled, false);
            mainNoOffice = rendered.noOffice && !killed;
            if (ending || index < current || killed) {
                Drop(rendered);
            } else {
                results[index] = std::move(rendered);
            }
            changed.notify_all();
        }
        mainRunning = false;
        changed.notify_all();
    }

    // The main thread is about to render with the main office itself: the office's thread takes
    // no further file, and the one it renders is finished first, while the window's events run (a
    // hung document holds it for a whole call time-out). A file whose rendering nobody will take
    // (dropped) is not waited for, nor is any once Pause is pressed or the program ends: the
    // office is killed, as a worker's is at the row's end, and the next call starts a fresh one.
    void StopMain(foundation::Host& host, bool dropped) {
        std::unique_lock lock(mutex);
        mainStopped = true;
        changed.notify_all();
        while (mainBusy) {
            if ((dropped || Stopping(host)) && mainRendering) {
                mainKilled = true;
                mainOffice->KillProcess();
            }
            lock.unlock();
            host.LetPendingEventsRun();
            lock.lock();
            changed.wait_for(lock, kWaitPoll, [&] { return !mainBusy; });
        }
    }

    void Work(OfficePool::Worker& worker, std::size_t slot) {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return ending || next >= files.size() || MayStart(next); });
            if (ending || next >= files.size()) break;
            const std::size_t index = next++;
            busyWith[slot] = index;
            --idle;
            // The main office's thread takes the next file once every worker is busy: it learns so
            // now.
            changed.notify_all();
            lock.unlock();
            Rendered rendered = RenderCaught(worker, index);
            lock.lock();
            busyWith[slot] = files.size();
            ++idle;
            const bool noOffice = rendered.noOffice;
            if (ending || index < current) {
                Drop(rendered);
            } else {
                results[index] = std::move(rendered);
            }
            changed.notify_all();
            // An office that cannot be started will not start for the next document either.
            if (noOffice) break;
        }
        --running;
        --idle;
        changed.notify_all();
    }

    // Nothing further starts, offices busy with a document are killed (a hung one would hold its
    // worker, and the main thread with it, for a whole call time-out), the workers are waited for
    // and what they rendered goes. The main office is killed as the workers' are: the file it
    // renders is dropped too, and its next call starts a fresh one.
    void End(OfficePool& pool) {
        std::unique_lock lock(mutex);
        ending = true;
        changed.notify_all();
        while (running > 0 || mainRunning) {
            for (std::size_t slot = 0; slot < busyWith.size(); ++slot) {
                if (busyWith[slot] < files.size()) pool.workers[slot]->office.KillProcess();
            }
            if (mainRendering) mainOffice->KillProcess();
            changed.wait_for(lock, kEndPoll, [&] { return running == 0 && !mainRunning; });
        }
        for (auto& [index, rendered] : results) Drop(rendered);
        results.clear();
        lock.unlock();
        for (std::thread& thread : threads) thread.join();
        if (mainThread.joinable()) mainThread.join();
    }
};

void StopOffices(EngineSession& session) {
    std::vector<platform::office::Office*> offices = {&session.textControls.Office()};
    if (session.officePool) {
        for (platform::office::Office* office : session.officePool->Offices()) offices.push_back(office);
    }
    platform::office::StopTogether(offices);
}

RenderAhead::RenderAhead(EngineSession& session, const jobs::clsConversionOptions& block,
                         const std::vector<std::string>& files, std::size_t start, const std::string& stagingParent)
    : session_(session) {
    const std::size_t processes = static_cast<std::size_t>(OfficeProcesses());
    const bool eligible = block.lConversionMethod != jobs::ConversionMethodWord &&
                          block.lOriginalFileType != jobs::FileTypePdf && block.lTargetFileType != jobs::ImageTypePdf &&
                          block.lTargetFileType != jobs::ImageTypePdfA && processes >= 2 && start >= 1 &&
                          start < files.size();
    if (!eligible) return;
    // The main office is one of them.
    const std::size_t workers = processes - 1;
    auto shared = std::make_unique<Shared>();
    if (shared->folder.Create(stagingParent, ".render-ahead") != 0) return;
    if (!session.officePool) session.officePool = std::make_shared<OfficePool>();
    OfficePool& pool = *session.officePool;
    try {
        pool.Prepare(workers, session.settings, session.textControls);
    } catch (const std::exception&) {
        // A new office's own thread the system will not start: the main thread renders the row,
        // and a later row tries again with the offices made so far.
        return;
    }

    shared->files = files;
    shared->inputType = block.lOriginalFileType;
    shared->beforeRendering = session.beforeRendering;
    shared->next = start - 1;
    shared->current = start - 1;
    shared->window = 2 * processes;
    shared->busyWith.assign(workers, files.size());
    shared->running = static_cast<int>(workers);
    shared->idle = shared->running;
    Shared& state = *shared;
    try {
        state.threads.reserve(workers);
        for (std::size_t slot = 0; slot < workers; ++slot) {
            OfficePool::Worker& worker = *pool.workers[slot];
            state.threads.emplace_back([&state, &worker, slot] { state.Work(worker, slot); });
        }
        OfficePool::Worker& mainOffice = *pool.mainOffice;
        state.mainOffice = &mainOffice.office;
        state.mainRunning = true;
        state.mainThread = std::thread([&state, &mainOffice] { state.MainWork(mainOffice); });
    } catch (const std::exception&) {
        // A thread the system will not start (its limit of threads, its memory): the threads
        // started end and the main thread renders the row itself; the folder goes with shared.
        {
            const std::lock_guard lock(state.mutex);
            state.running -= static_cast<int>(workers - state.threads.size());
            state.idle -= static_cast<int>(workers - state.threads.size());
            if (!state.mainThread.joinable()) state.mainRunning = false;
        }
        state.End(pool);
        return;
    }
    shared_ = std::move(shared);
}

RenderAhead::~RenderAhead() {
    if (!shared_) return;
    shared_->End(*session_.officePool);
    // The folder goes with what is left in it.
    shared_.reset();
}

void RenderAhead::Reach(std::size_t position) {
    if (!shared_ || position == 0) return;
    Shared& state = *shared_;
    const bool paused = !session_.host.bRunning();
    const std::lock_guard lock(state.mutex);
    state.current = position - 1;
    // Files the loop has passed (skipped, taken by the main thread) are no longer wanted.
    state.next = std::max(state.next, state.current);
    state.halted = state.halted || paused;
    for (auto it = state.results.begin(); it != state.results.end() && it->first < state.current;) {
        state.Drop(it->second);
        it = state.results.erase(it);
    }
    state.changed.notify_all();
}

bool RenderAhead::Reformatted() {
    if (stale_) return true;
    if (FormattingOf(session_.officePool->settings) == FormattingOf(std::as_const(session_.settings))) return false;
    // The options changed while the row ran: the rest of it is rendered by the caller, with them.
    stale_ = true;
    const std::lock_guard lock(shared_->mutex);
    shared_->halted = true;
    shared_->changed.notify_all();
    return true;
}

bool RenderAhead::Take(jobs::clsConversionOptions& item) {
    if (TakeRendered(item)) return true;
    if (!shared_ || stoppedByPause_) return false;
    // The caller renders the file with the main office itself.
    // A file rendered with the settings as they were before the options changed is never taken.
    shared_->StopMain(session_.host, stale_);
    // A pause that came while the main office was stopped leaves the file to the Begin that goes
    // on with the row, as one that comes while the row waits for it.
    stoppedByPause_ = Stopping(session_.host);
    return false;
}

bool RenderAhead::TakeRendered(jobs::clsConversionOptions& item) {
    if (!shared_ || stale_) return false;
    Shared& state = *shared_;
    foundation::Host& host = session_.host;
    if (Reformatted()) return false;
    Rendered rendered;
    {
        std::unique_lock lock(state.mutex);
        const std::size_t index = state.current;
        if (index >= state.files.size() || state.files[index] != item.sOriginalFile) return false;
        for (bool lastLook = false;;) {
            const auto found = state.results.find(index);
            if (found != state.results.end()) {
                rendered = std::move(found->second);
                state.results.erase(found);
                break;
            }
            // Every worker's office failed to start: the main thread renders from here on, once
            // the main office has finished the file it renders (which may be this one).
            if (lastLook) return false;
            if (state.running == 0) {
                lock.unlock();
                state.StopMain(host, false);
                lock.lock();
                lastLook = true;
                continue;
            }
            lock.unlock();
            host.LetPendingEventsRun();
            // Rendered with the settings as the row began, it would be rendered again.
            if (Reformatted()) return false;
            lock.lock();
            // Once Pause is pressed the row waits for no document: one whose office hangs would
            // hold the window's run for a whole call time-out. Nothing further starts, the row's
            // end kills the offices still busy, and the file is rendered again when the row goes
            // on.
            if (Stopping(host)) {
                state.halted = true;
                state.changed.notify_all();
                stoppedByPause_ = true;
                return false;
            }
            state.changed.wait_for(lock, kWaitPoll,
                                   [&] { return state.results.count(index) != 0 || state.running == 0; });
        }
    }
    if (rendered.noOffice) return false;
    // As after the main thread's own load of a document, before it is formatted.
    if (rendered.lErr == 0) host.LetPendingEventsRun();
    if (Reformatted()) {
        state.RemoveRendered(rendered.pdf);
        return false;
    }

    if (rendered.lErr == 0) {
        const bool moved = state.MoveRendered(rendered.pdf, item.sTargetFile) == 0;
        state.RemoveRendered(rendered.pdf);
        // Not where it has to be: rendered again where it has to be.
        if (!moved) return false;
        item.lErr = 0;
        item.sErr.clear();
        return true;
    }

    // Translated now and in the order asked for, as the main thread's own rendering does; the
    // texts name the temporary PDF, not the row's folder.
    std::string text = rendered.sErr;
    for (std::size_t i = 0; i < rendered.texts.size(); ++i) {
        ReplaceAll(text, DeferredTranslations::Mark(rendered.nonce, i), host.Translate(rendered.texts[i]));
    }
    ReplaceAll(text, rendered.pdf, item.sTargetFile);
    ReplaceAll(text, state.folder.Path(), std::filesystem::path(item.sTargetFile).parent_path().string());
    item.lErr = rendered.lErr;
    item.sErr = text;
    return true;
}

}  // namespace engine
