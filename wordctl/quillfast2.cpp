#include "wordctl/quillfast2.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "foundation/settings_location.h"
#include "foundation/utilities.h"
#include "platform/dispatch/dispatch.h"
#include "platform/fileio/fileio.h"
#include "platform/office/office.h"
#include "platform/text/encoding.h"
#include "platform/text/trim.h"
#include "wordctl/word_app.h"
#include "wordctl/word_facts.h"
#include "platform/fileio/trust.h"

namespace wordctl {

namespace pd = platform::dispatch;
using detail::WordApp;
using detail::WordError;

namespace {

constexpr std::chrono::milliseconds kDefaultOfficeCallTimeout{std::chrono::seconds(120)};

bool SameFile(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Tabulane, bound by name at the first call that needs it.
void* TabulaneExport(const char* name, std::string& errorText) {
    static std::mutex guard;
    static void* library = nullptr;
    std::lock_guard lock(guard);
    if (library == nullptr) library = ::dlopen("libtabulane.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        errorText =
            std::string("The text-file library libtabulane.so.1 cannot be loaded: ") + (why ? why : "not found");
        return nullptr;
    }
    void* symbol = ::dlsym(library, name);
    if (symbol == nullptr) errorText = std::string("The text-file library libtabulane.so.1 has no ") + name;
    return symbol;
}

constexpr std::int32_t kTabulaneMissing = -10;
// OpenWordSaveAs's code for a name that names no file.
constexpr std::int32_t kNameRefused = -8;

bool IsBlank(std::string_view path) { return platform::text::Trim(path, platform::text::kWhiteSpace).empty(); }

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Why a name given for a file names none, or null when it may name one: a NUL would cut it short
// where the system reads it (the file named would be another), and white space of any kind alone,
// or nothing, names no file.
const char* UnusableNameText(std::string_view name) {
    if (HoldsNul(name)) return detail::kTextPathHoldsNul;
    if (IsBlank(name)) return detail::kTextPathEmpty;
    return nullptr;
}

// Why a source is no existing file: what is there instead, if anything.
const char* SourceMissingText(const std::string& source) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) return detail::kTextSourceMissing;
    return S_ISDIR(info.st_mode) ? detail::kTextSourceIsFolder : detail::kTextSourceNotAFile;
}

// What a failed open says: the office's own failure (it hung, ended or never started) is no
// password or network question, and says what happened instead.
std::string UnableToOpenText(const WordError& error) {
    if (error.refused) return "Unable to open file: " + error.description;
    switch (error.number) {
        case platform::office::kOfficeCannotStart:
        case platform::office::kOfficeTimedOut:
        case platform::office::kOfficeEnded:
        case detail::kWordErrTooLarge: return "Unable to open file: " + error.description;
        default: return detail::kTextUnableToOpen;
    }
}

pd::InvokeResult Ok(pd::Variant value = {}) { return {pd::kDispOk, std::move(value), {}}; }

}  // namespace

// Hidden: the class's members are the library's exports, its implementation is not.
struct __attribute__((visibility("hidden"))) Quillfast2Ctrl::Impl {
    struct WordFactsCache {
        bool versionKnown = false;
        double version = 0;
        bool buildKnown = false;
        std::int32_t build = 0;
        bool installedChecked = false;
        bool installed = false;
    };

    explicit Impl(Quillfast2Ctrl& s) : self(s) { BuildTable(); }

    void SetDefaultProperties() {
        stateFile = foundation::GetSettingsIniPath(foundation::SettingsProductWordControl);
        verbose = false;
        useStateFile = true;
        errorString = " ";
        optimizeForSpeed = false;
        inputPassword.clear();
        inputPasswordTW.clear();
        templatePassword.clear();
        templatePasswordTW.clear();
        outputPassword.clear();
        outputPasswordTW.clear();
        convertSpecificPages.clear();
    }

    void RaiseOnError(std::int32_t code) {
        if (onError) {
            std::int32_t lErr = code;
            std::string sErr = errorString;
            try {
                onError(lErr, sErr);
            } catch (...) {
                // A host's handler must not take the control down with it.
            }
        }
        if (eventSink == nullptr) return;
        // Copies the sink owns: one that queues the event may move them away.
        std::vector<pd::Variant> args{code, errorString};
        try {
            eventSink->Invoke(dispid::OnError, pd::InvokeKind::Method, args);
        } catch (...) {
            // Nor must a host's sink.
        }
    }
    std::int32_t Fail(std::int32_t code, std::string text) {
        errorString = std::move(text);
        RaiseOnError(code);
        return code;
    }

    bool IsWordAlive() { return word && word->Alive(); }

    // Only a definite answer is kept: an office program that is not there. A start that failed for a
    // passing cause (an office killed while it started, every profile slot taken) is tried again at
    // the next call, so one bad moment does not leave the control without Word for its life.
    bool WordIsInstalled() {
        if (facts.installedChecked) return facts.installed;
        WordApp probe(timeout);
        const bool created = probe.Create(startFailure);
        // An office killed while it started was started all the same.
        if (probe.Launched()) ++starts;
        if (created) {
            probe.Quit();
            facts.installed = true;
            facts.installedChecked = true;
        } else if (!platform::office::OfficeProgramInstalled()) {
            facts.installedChecked = true;
        }
        return facts.installed;
    }

    bool StartWord() {
        if (IsWordAlive()) return true;
        if (!WordIsInstalled()) return false;
        // One that died still holds its profile slot until it goes.
        word.reset();
        auto fresh = std::make_unique<WordApp>(timeout);
        const bool created = fresh->Create(startFailure);
        if (fresh->Launched()) ++starts;
        if (!created) return false;
        word = std::move(fresh);
        callsOnHeldWord = 0;
        return true;
    }

    // The -3 text: the fixed question where no office is installed, the cause where one is.
    std::string CannotCreateText() const {
        if (facts.installedChecked && !facts.installed) return detail::kTextCannotCreate;
        return std::string(detail::kTextCannotCreatePrefix) + startFailure;
    }

    bool QuitWord() {
        if (!IsWordAlive()) {
            word.reset();
            return true;
        }
        if (!WordIsInstalled()) return false;
        // The office keeps a little of every document it loaded and never gives it back: a Word
        // held for a host that runs for days is ended after its bound of calls, and the next call
        // starts a fresh one.
        if (optimizeForSpeed && ++callsOnHeldWord < kCallsPerHeldWord) return true;
        word->Quit();
        word.reset();
        return true;
    }

    // The version, read once; std::nullopt (nothing kept, no event) when Word cannot start.
    std::optional<double> ReadWordVersion() {
        if (facts.versionKnown) return facts.version;
        if (!StartWord()) return std::nullopt;
        facts.version = detail::VersionOfReading(detail::kObjectModelVersion);
        facts.versionKnown = true;
        if (!QuitWord()) Fail(-4, detail::kTextCannotDestroy);
        return facts.version;
    }

    double WordVersion() {
        const auto version = ReadWordVersion();
        if (!version) Fail(-3, CannotCreateText());
        return version.value_or(0);
    }

    std::int32_t WordBuild() {
        if (facts.buildKnown) return facts.build;
        if (!StartWord()) {
            Fail(-3, CannotCreateText());
            return 0;
        }
        WordError error;
        const std::string text = word->BuildText(error);
        facts.build = error ? 0 : detail::BuildNumberOfBuildText(text);
        facts.buildKnown = true;
        if (!QuitWord()) Fail(-4, detail::kTextCannotDestroy);
        return facts.build;
    }

    void SetOptimizeForSpeed(bool value) {
        optimizeForSpeed = false;
        if (value) {
            if (StartWord()) optimizeForSpeed = true;
        } else {
            QuitWord();
        }
    }

    // Word is asked for its version only for a web address: a local source needs no office to be
    // found missing.
    bool LoadingFromSkyDrive(const std::string& input) { return detail::IsWebAddress(input) && WordVersion() >= 15; }

    // Saves the open document into a private folder beside target and renames it over target:
    // a failure never costs an existing target, and nothing half-written appears under its name.
    WordError SaveReplacing(const std::string& target, std::int32_t format, bool sameFile) {
        std::error_code noPath;
        const std::filesystem::path path = std::filesystem::absolute(std::filesystem::path(target), noPath);
        const std::string name = path.filename().string();
        platform::fileio::StagingFolder folder;
        if (const int error = folder.Create(path.parent_path().string(), "." + name + ".zqw")) {
            return {detail::kWordErrSaveFailed,
                    "Cannot write in " + path.parent_path().string() + ": " + platform::fileio::ErrorText(error)};
        }
        const std::string staged = folder / name;
        if (auto error = word->SaveAs(staged, format, outputPassword)) {
            // The office names the private file; the caller knows the target.
            error.description = "Word could not save " + target + ": " + error.description;
            return error;
        }
        std::error_code ec;
        const auto size = std::filesystem::file_size(staged, ec);
        if (ec || size == 0 || (format == 17 && !detail::LooksLikeWholePdf(staged))) {
            return {detail::kWordErrSaveFailed, "Word could not save " + target + ": the file written is incomplete"};
        }
        // Beside the source itself the document is closed before its file is replaced.
        if (sameFile) {
            if (auto error = word->Close()) return error;
        }
        // A link at the target is replaced, never written through: a planted link must not turn a
        // conversion into a write to some other file.
        platform::fileio::ReplaceOptions options;
        options.atLink = platform::fileio::AtLink::Replace;
        options.mode = platform::office::UsualMode();
        if (const int error = folder.Install(staged, path.string(), options)) {
            return {detail::kWordErrSaveFailed, "Cannot replace " + target + ": " + platform::fileio::ErrorText(error)};
        }
        if (!sameFile) return word->Close();
        return {};
    }

    std::int32_t OpenWordSaveAs(const std::string& source, const std::string& target, std::int32_t type) {
        filesJustCreated.clear();
        // What ErrorString says belongs to this call: nothing once it succeeds.
        errorString.clear();
        if (HoldsNul(source) || HoldsNul(target)) return Fail(-8, detail::kTextPathHoldsNul);
        // An empty source is one that does not exist, as the existence test below finds it.
        if (const char* why = UnusableNameText(source); why && !source.empty()) return Fail(-8, why);
        // The version read behind a web address raises nothing of its own: the call's one event is
        // the -3 below.
        if (detail::IsWebAddress(source)) {
            const auto version = ReadWordVersion();
            if (!version) return Fail(-3, CannotCreateText());
        }
        const bool fromWeb = detail::IsWebAddress(source) && facts.version >= 15;
        if (!fromWeb && !foundation::IsExistingFile(foundation::ExactPath(source))) {
            return Fail(-2, std::string(SourceMissingText(source)) + "\r\r" + source);
        }
        if (const char* why = UnusableNameText(target)) return Fail(-8, why);
        if (HoldsNul(inputPassword) || HoldsNul(outputPassword)) return Fail(-10, detail::kTextPasswordHoldsNul);
        if (!platform::text::IsValidUtf8(inputPassword) || !platform::text::IsValidUtf8(outputPassword))
            return Fail(-10, detail::kTextPasswordNotUtf8);
        if (!StartWord()) return Fail(-3, CannotCreateText());
        if (inputPassword.empty()) inputPassword = detail::kDummyOpenPassword;

        std::int32_t result = 0;
        bool opened = false;
        const auto failed = [&](const WordError& error) {
            result = -10;
            errorString = opened ? error.description : UnableToOpenText(error);
            RaiseOnError(-10);
        };
        // The write password opens a document for changing; read-only it asks for none, and the
        // office keeps no template passwords.
        // Taken as they stand: the caller read any "\\" of a typed path as "/" already, and in a name
        // found on disk it is an ordinary character.
        const std::string& sourcePath = source;
        const std::string& targetPath = target;
        if (auto error = word->Open(sourcePath, inputPassword)) {
            failed(error);
        } else {
            opened = true;
            word->StopTrackingRevisions();
            if (auto saveError = SaveReplacing(targetPath, type, SameFile(sourcePath, targetPath))) failed(saveError);
        }
        if (!QuitWord()) {
            result = -4;
            Fail(-4, detail::kTextCannotDestroy);
        }
        return result;
    }

    std::int32_t TestSaveAsPDF() {
        errorString.clear();
        if (!StartWord()) return Fail(-3, CannotCreateText());
        std::int32_t result = 0;
        // The first failure says most; later steps often fail only because of it.
        const auto failed = [&](const WordError& error) {
            if (result == 0) errorString = error.description;
            result = -10;
        };
        if (auto error = word->Add()) failed(error);
        std::error_code noTemp;
        platform::fileio::StagingFolder folder;
        const int folderError = folder.Create(std::filesystem::temp_directory_path(noTemp).string(), "Delme");
        const std::string testPath = folderError == 0 ? folder / "Delme.DOC" : std::string();
        if (folderError != 0) {
            failed({detail::kWordErrSaveFailed,
                    std::string("Cannot make a temporary file: ") + platform::fileio::ErrorText(folderError)});
        } else if (auto error = word->SaveAs(testPath, 17, {})) {
            failed(error);
        }
        if (auto error = word->Close()) failed(error);
        if (!testPath.empty() && foundation::IsExistingFile(testPath)) {
            foundation::KillFileWithRetry(testPath);
        } else if (result == 0) {
            result = -1;
        }
        if (!QuitWord()) {
            result = -4;
            errorString = detail::kTextCannotDestroy;
        }
        return result;
    }

    bool WordDocIsPasswordProtected(const std::string& source) {
        if (!StartWord()) {
            Fail(-3, CannotCreateText());
            return false;
        }
        bool result = false;
        const WordError error = word->Open(source, detail::kDummyOpenPassword);
        if (error) {
            result = true;
            if (error.number != detail::kWordErrPassword)
                errorString = std::to_string(error.number) + ":" + error.description;
        } else {
            (void)word->Close();
        }
        if (!QuitWord()) Fail(-4, detail::kTextCannotDestroy);
        return result;
    }

    // Runs a member that must not let anything escape; an unexpected failure is -10 with its text.
    template <typename Body>
    auto Guarded(Body body, decltype(body()) onFailure) -> decltype(body()) {
        try {
            return body();
        } catch (const std::exception& e) {
            Fail(-10, e.what());
        } catch (...) {
            Fail(-10, "Unexpected failure");
        }
        return onFailure;
    }

    // Whether every name may name a file, as OpenWordSaveAs checks its names; false with the reason
    // in ErrorString. The library would take a name only up to a NUL, and a blank one as a file in
    // the current folder.
    bool NamesUsable(std::initializer_list<const std::string*> names) {
        for (const std::string* path : names) {
            if (const char* why = UnusableNameText(*path)) {
                errorString = why;
                return false;
            }
        }
        return true;
    }

    // The export's result, or std::nullopt with the reason in ErrorString when it cannot be bound.
    template <typename Fn, typename... Args>
    std::optional<std::int32_t> ForwardToTabulane(const char* name, Args... args) {
        std::string error;
        auto* fn = reinterpret_cast<Fn>(TabulaneExport(name, error));
        if (fn == nullptr) {
            errorString = error;
            return std::nullopt;
        }
        return fn(args...);
    }

    void BuildTable();

    Quillfast2Ctrl& self;
    std::string stateFile;
    bool verbose = false;
    bool useStateFile = false;
    bool optimizeForSpeed = false;
    std::string inputPassword;
    std::string inputPasswordTW;
    std::string templatePassword;
    std::string templatePasswordTW;
    std::string outputPassword;
    std::string outputPasswordTW;
    std::string convertSpecificPages;
    std::string errorString;
    // Why the last start of an office failed, for the -3 text.
    std::string startFailure;
    std::unique_ptr<WordApp> word;
    // The calls the held Word has served since it started.
    int callsOnHeldWord = 0;
    std::vector<std::string> filesJustCreated;
    WordFactsCache facts;
    OnErrorHandler onError;
    pd::Dispatchable* eventSink = nullptr;
    std::chrono::milliseconds timeout = kDefaultOfficeCallTimeout;
    int starts = 0;
    pd::MemberTable table;
};

void Quillfast2Ctrl::Impl::BuildTable() {
    using Args = std::vector<pd::Variant>;
    // Every member takes exactly its own arguments: a property get none, a put its value, a method
    // what it names. A call given more means something else to the host, and is refused.
    const auto add = [this](pd::MemberTable::Member member, std::size_t methodArgs) {
        member.get = pd::MemberTable::Taking(0, std::move(member.get));
        member.put = pd::MemberTable::Taking(1, std::move(member.put));
        member.method = pd::MemberTable::Taking(methodArgs, std::move(member.method));
        table.Add(std::move(member));
    };
    const auto property = [&](const char* name, pd::DispId id, pd::MemberTable::Handler get,
                              pd::MemberTable::Handler put = {}) {
        add({name, id, std::move(get), std::move(put), {}}, 0);
    };
    // A property kept in a field of ours: the get reads it, the put stores its value as argOf converts it.
    const auto stored = [&](const char* name, pd::DispId id, auto field, auto argOf) {
        property(
            name, id, [this, field](Args&) { return Ok(this->*field); },
            [this, field, argOf](Args& a) {
                pd::InvokeResult failure;
                const auto v = argOf(a, 0, failure);
                if (!v) return failure;
                this->*field = *v;
                return Ok();
            });
    };
    const auto text = [&](const char* name, pd::DispId id, std::string Impl::*field) {
        stored(name, id, field, &pd::MemberTable::TextArg);
    };
    const auto boolean = [&](const char* name, pd::DispId id, bool Impl::*field) {
        stored(name, id, field, &pd::MemberTable::BooleanArg);
    };
    const auto method = [&](const char* name, pd::DispId id, std::size_t args, pd::MemberTable::Handler handler) {
        add({name, id, {}, {}, std::move(handler)}, args);
    };
    // Fetches text argument i, or leaves the failure and returns from the handler.
#define QF_TEXT(var, i)                                             \
    pd::InvokeResult failure_##var;                                 \
    const auto var = pd::MemberTable::TextArg(a, i, failure_##var); \
    if (!var) return failure_##var
#define QF_LONG(var, i)                                             \
    pd::InvokeResult failure_##var;                                 \
    const auto var = pd::MemberTable::LongArg(a, i, failure_##var); \
    if (!var) return failure_##var

    property("FilesJustCreatedCount", dispid::FilesJustCreatedCount,
             [this](Args&) { return Ok(static_cast<std::int32_t>(filesJustCreated.size())); });
    method("FilesJustCreated", dispid::FilesJustCreated, 1, [this](Args& a) {
        QF_LONG(index, 0);
        if (*index < 1 || static_cast<std::size_t>(*index) > filesJustCreated.size()) {
            const auto entry = self.FilesJustCreated(*index);
            return pd::InvokeResult{pd::kDispBadIndex, entry, errorString};
        }
        return Ok(self.FilesJustCreated(*index));
    });
    boolean("Verbose", dispid::Verbose, &Impl::verbose);
    text("StateFile", dispid::StateFile, &Impl::stateFile);
    boolean("UseStateFile", dispid::UseStateFile, &Impl::useStateFile);
    text("ErrorString", dispid::ErrorString, &Impl::errorString);
    property(
        "OptimizeForSpeed", dispid::OptimizeForSpeed, [this](Args&) { return Ok(optimizeForSpeed); },
        [this](Args& a) {
            pd::InvokeResult failure;
            const auto v = pd::MemberTable::BooleanArg(a, 0, failure);
            if (!v) return failure;
            SetOptimizeForSpeed(*v);
            return Ok();
        });
    property("WordVersion", dispid::WordVersion, [this](Args&) { return Ok(self.WordVersion()); });
    property("WordBuild", dispid::WordBuild, [this](Args&) { return Ok(self.WordBuild()); });
    text("OutputFile_PassWord", dispid::OutputFile_PassWord, &Impl::outputPassword);
    text("OutputFile_PassWord_TW", dispid::OutputFile_PassWord_TW, &Impl::outputPasswordTW);
    text("InputFile_PassWord", dispid::InputFile_PassWord, &Impl::inputPassword);
    text("InputFile_PassWord_TW", dispid::InputFile_PassWord_TW, &Impl::inputPasswordTW);
    text("InputFileTemplate_PassWord", dispid::InputFileTemplate_PassWord, &Impl::templatePassword);
    text("InputFileTemplate_PassWord_TW", dispid::InputFileTemplate_PassWord_TW, &Impl::templatePasswordTW);
    text("ConvertSpecificPages", dispid::ConvertSpecificPages, &Impl::convertSpecificPages);
    method("IsFileUnicode", dispid::IsFileUnicode, 1, [this](Args& a) {
        QF_TEXT(path, 0);
        return Ok(self.IsFileUnicode(*path));
    });
    method("StateFileSave", dispid::StateFileSave, 0, [](Args&) { return Ok(); });
    method("StateFileLoad", dispid::StateFileLoad, 0, [](Args&) { return Ok(); });
    method("bLoadingFromSkyDrive", dispid::bLoadingFromSkyDrive, 1, [this](Args& a) {
        QF_TEXT(path, 0);
        return Ok(self.bLoadingFromSkyDrive(*path));
    });
    method("OpenWordSaveAs", dispid::OpenWordSaveAs, 3, [this](Args& a) {
        QF_TEXT(source, 0);
        QF_TEXT(target, 1);
        QF_LONG(type, 2);
        return Ok(self.OpenWordSaveAs(*source, *target, *type));
    });
    method("WordDocIsPasswordProtected", dispid::WordDocIsPasswordProtected, 1, [this](Args& a) {
        QF_TEXT(path, 0);
        return Ok(self.WordDocIsPasswordProtected(*path));
    });
    method("ConcatenateTwoTextFiles", dispid::ConcatenateTwoTextFiles, 2, [this](Args& a) {
        QF_TEXT(source, 0);
        QF_TEXT(target, 1);
        return Ok(self.ConcatenateTwoTextFiles(*source, *target));
    });
    method("ConcatenateTwoTextFilesEx", dispid::ConcatenateTwoTextFilesEx, 4, [this](Args& a) {
        QF_TEXT(source, 0);
        QF_TEXT(target, 1);
        QF_LONG(pageBreak, 2);
        QF_LONG(placePath, 3);
        return Ok(self.ConcatenateTwoTextFilesEx(*source, *target, *pageBreak, *placePath));
    });
    method("DeleteEmptyLinesFromTextFile", dispid::DeleteEmptyLinesFromTextFile, 2, [this](Args& a) {
        QF_TEXT(source, 0);
        QF_TEXT(target, 1);
        return Ok(self.DeleteEmptyLinesFromTextFile(*source, *target));
    });
    method("WordIsInstalled", dispid::WordIsInstalled, 0, [this](Args&) { return Ok(self.WordIsInstalled()); });
    method("TestSaveAsPDF", dispid::TestSaveAsPDF, 0, [this](Args&) { return Ok(self.TestSaveAsPDF()); });
    method("HideWordIfVisible", dispid::HideWordIfVisible, 0, [this](Args&) { return Ok(self.HideWordIfVisible()); });
#undef QF_TEXT
#undef QF_LONG
}

// ---------------------------------------------------------------------------------------------------

Quillfast2Ctrl::Quillfast2Ctrl() : impl_(std::make_unique<Impl>(*this)) { impl_->SetDefaultProperties(); }

Quillfast2Ctrl::Quillfast2Ctrl(const PropertyBag& persisted) : impl_(std::make_unique<Impl>(*this)) {
    impl_->stateFile = persisted.msStateFile;
    impl_->useStateFile = persisted.bUseStateFile;
    if (impl_->useStateFile) {
        StateFileLoad();
    } else {
        impl_->SetDefaultProperties();
    }
}

Quillfast2Ctrl::~Quillfast2Ctrl() {
    if (impl_->useStateFile) StateFileSave();
}

Quillfast2Ctrl::PropertyBag Quillfast2Ctrl::SaveProperties() {
    PropertyBag bag{impl_->stateFile, impl_->useStateFile};
    if (impl_->useStateFile) StateFileSave();
    return bag;
}

void Quillfast2Ctrl::SetOnError(OnErrorHandler handler) { impl_->onError = std::move(handler); }

void Quillfast2Ctrl::SetOfficeCallTimeout(std::chrono::milliseconds timeout) {
    // The office adds the time-out to the clock's present, which counts in nanoseconds.
    timeout =
        std::clamp<std::chrono::milliseconds>(timeout, std::chrono::milliseconds::zero(), kLongestOfficeCallTimeout);
    impl_->timeout = timeout;
    if (impl_->word) impl_->word->SetCallTimeout(timeout);
}

std::int32_t Quillfast2Ctrl::FilesJustCreatedCount() const {
    return static_cast<std::int32_t>(impl_->filesJustCreated.size());
}

std::string Quillfast2Ctrl::FilesJustCreated(std::int32_t lIndex) {
    auto& list = impl_->filesJustCreated;
    if (lIndex < 1 || static_cast<std::size_t>(lIndex) > list.size()) {
        impl_->errorString = "The index " + std::to_string(lIndex) + " is outside the list of files just created (" +
                             std::to_string(list.size()) + " entries)";
        return {};
    }
    return list[static_cast<std::size_t>(lIndex - 1)];
}

bool Quillfast2Ctrl::Verbose() const { return impl_->verbose; }
void Quillfast2Ctrl::SetVerbose(bool value) { impl_->verbose = value; }
std::string Quillfast2Ctrl::StateFile() const { return impl_->stateFile; }
void Quillfast2Ctrl::SetStateFile(const std::string& value) { impl_->stateFile = value; }
bool Quillfast2Ctrl::UseStateFile() const { return impl_->useStateFile; }
void Quillfast2Ctrl::SetUseStateFile(bool value) { impl_->useStateFile = value; }
std::string Quillfast2Ctrl::ErrorString() const { return impl_->errorString; }
void Quillfast2Ctrl::SetErrorString(const std::string& value) { impl_->errorString = value; }
bool Quillfast2Ctrl::OptimizeForSpeed() const { return impl_->optimizeForSpeed; }

void Quillfast2Ctrl::SetOptimizeForSpeed(bool value) {
    impl_->Guarded(
        [&] {
            impl_->SetOptimizeForSpeed(value);
            return 0;
        },
        0);
}

double Quillfast2Ctrl::WordVersion() {
    return impl_->Guarded([&] { return impl_->WordVersion(); }, 0.0);
}
std::int32_t Quillfast2Ctrl::WordBuild() {
    return impl_->Guarded([&] { return impl_->WordBuild(); }, 0);
}

std::string Quillfast2Ctrl::OutputFile_PassWord() const { return impl_->outputPassword; }
void Quillfast2Ctrl::SetOutputFile_PassWord(const std::string& value) { impl_->outputPassword = value; }
std::string Quillfast2Ctrl::OutputFile_PassWord_TW() const { return impl_->outputPasswordTW; }
void Quillfast2Ctrl::SetOutputFile_PassWord_TW(const std::string& value) { impl_->outputPasswordTW = value; }
std::string Quillfast2Ctrl::InputFile_PassWord() const { return impl_->inputPassword; }
void Quillfast2Ctrl::SetInputFile_PassWord(const std::string& value) { impl_->inputPassword = value; }
std::string Quillfast2Ctrl::InputFile_PassWord_TW() const { return impl_->inputPasswordTW; }
void Quillfast2Ctrl::SetInputFile_PassWord_TW(const std::string& value) { impl_->inputPasswordTW = value; }
std::string Quillfast2Ctrl::InputFileTemplate_PassWord() const { return impl_->templatePassword; }
void Quillfast2Ctrl::SetInputFileTemplate_PassWord(const std::string& value) { impl_->templatePassword = value; }
std::string Quillfast2Ctrl::InputFileTemplate_PassWord_TW() const { return impl_->templatePasswordTW; }
void Quillfast2Ctrl::SetInputFileTemplate_PassWord_TW(const std::string& value) { impl_->templatePasswordTW = value; }
std::string Quillfast2Ctrl::ConvertSpecificPages() const { return impl_->convertSpecificPages; }
void Quillfast2Ctrl::SetConvertSpecificPages(const std::string& value) { impl_->convertSpecificPages = value; }

std::int32_t Quillfast2Ctrl::OpenWordSaveAs(const std::string& sSourceFile, const std::string& sTargetFile,
                                            std::int32_t lTargetType) {
    return impl_->Guarded([&] { return impl_->OpenWordSaveAs(sSourceFile, sTargetFile, lTargetType); }, -10);
}

bool Quillfast2Ctrl::WordDocIsPasswordProtected(const std::string& sSourceFile) {
    return impl_->Guarded([&] { return impl_->WordDocIsPasswordProtected(sSourceFile); }, true);
}

bool Quillfast2Ctrl::WordIsInstalled() {
    return impl_->Guarded([&] { return impl_->WordIsInstalled(); }, false);
}

std::int32_t Quillfast2Ctrl::TestSaveAsPDF() {
    return impl_->Guarded([&] { return impl_->TestSaveAsPDF(); }, -10);
}

bool Quillfast2Ctrl::HideWordIfVisible() { return false; }

bool Quillfast2Ctrl::bLoadingFromSkyDrive(const std::string& sInputFile) {
    return impl_->Guarded([&] { return impl_->LoadingFromSkyDrive(sInputFile); }, false);
}

void Quillfast2Ctrl::StateFileSave() {}
void Quillfast2Ctrl::StateFileLoad() {}

bool Quillfast2Ctrl::IsFileUnicode(const std::string& sFileToTest) {
    if (!impl_->NamesUsable({&sFileToTest})) return false;
    const auto result = impl_->ForwardToTabulane<std::int32_t (*)(const char*)>("IsUnicodeFile", sFileToTest.c_str());
    return result && *result != 0;
}

std::int32_t Quillfast2Ctrl::ConcatenateTwoTextFiles(const std::string& sSourceFile, const std::string& sTargetFile) {
    if (!impl_->NamesUsable({&sSourceFile, &sTargetFile})) return kNameRefused;
    return impl_
        ->ForwardToTabulane<std::int32_t (*)(const char*, const char*)>("ConcatenateTwoTextFiles", sSourceFile.c_str(),
                                                                        sTargetFile.c_str())
        .value_or(kTabulaneMissing);
}

std::int32_t Quillfast2Ctrl::ConcatenateTwoTextFilesEx(const std::string& sSourceFile, const std::string& sTargetFile,
                                                       std::int32_t lAddPageBreak, std::int32_t lPlaceFilePath) {
    if (!impl_->NamesUsable({&sSourceFile, &sTargetFile})) return kNameRefused;
    return impl_
        ->ForwardToTabulane<std::int32_t (*)(const char*, const char*, std::int32_t, std::int32_t)>(
            "ConcatenateTwoTextFilesEx", sSourceFile.c_str(), sTargetFile.c_str(), lAddPageBreak, lPlaceFilePath)
        .value_or(kTabulaneMissing);
}

std::int32_t Quillfast2Ctrl::DeleteEmptyLinesFromTextFile(const std::string& sSourceFile,
                                                          const std::string& sTargetFile) {
    if (!impl_->NamesUsable({&sSourceFile, &sTargetFile})) return kNameRefused;
    return impl_
        ->ForwardToTabulane<std::int32_t (*)(const char*, const char*)>("DeleteEmptyLinesFromTextFile",
                                                                        sSourceFile.c_str(), sTargetFile.c_str())
        .value_or(kTabulaneMissing);
}

pid_t Quillfast2Ctrl::WordProcessId() const { return impl_->word ? impl_->word->ProcessId() : 0; }

int Quillfast2Ctrl::WordStarts() const { return impl_->starts; }

std::optional<pd::DispId> Quillfast2Ctrl::GetIdOfName(std::string_view name) const {
    return impl_->table.IdOfName(name);
}

pd::InvokeResult Quillfast2Ctrl::Invoke(pd::DispId id, pd::InvokeKind kind, std::vector<pd::Variant>& args) {
    return impl_->table.Invoke(id, kind, args);
}

bool Quillfast2Ctrl::Advise(pd::Dispatchable* sink) {
    impl_->eventSink = sink;
    return true;
}

}  // namespace wordctl

extern "C" platform::dispatch::Dispatchable* Quillfast2CreateDispatch(const char* progId) {
    if (progId == nullptr || strcasecmp(progId, wordctl::kQuillfast2ProgId) != 0) return nullptr;
    try {
        return std::make_unique<wordctl::Quillfast2Ctrl>().release();
    } catch (...) {
        return nullptr;
    }
}
