#pragma once
// The interface translator. Every text the program shows is written in English and passes through
// Translate, which looks it up in the chosen language's file: "<user data>/Languages/<language>-
// 'Loomfold'.txt". A text the file lacks is appended to it once per run as a quoted line (never for
// "English"), so running the program in a language collects every text that still needs a
// translation.
//
// Language files are UTF-8 (a file that is not valid UTF-8 is Windows-1252) or UTF-16LE with a
// byte-order mark, told apart by the first line, which must begin with a double quote. Lines end
// with CR LF. Per line: `"!...` a comment; a blank line skipped; `"****...` ends the file; a line
// holding `","` is `"English","Translation"`; any other line `"Text"` is a text without translation.
// The first line of an English text wins.
//
// One translator per process. Its state below (the language, the dictionary, the installed windows)
// is main-thread-only: Translate is called from every layer with no object at hand, including from
// deep inside the engine, and the window, the automation service and the scheduler that share the
// process all run their work on the main thread's event loop. A worker thread must not call into
// it; hand the texts it needs over translated. No call throws; the windowed program shows the
// failures in boxes, a run without a person (command line, automation) writes them to stderr.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/host.h"

namespace foundation {

// The program's name as its version information spells it, apostrophes included.
inline constexpr std::string_view kProductName = "'Loomfold'";

// ---- Translator state (one set per process) -------------------------------------------------

// Current language; "English" means no translation; "" until InitializeTranslator has run.
extern std::string sLanguageName;
// The user's locale is Chinese, Japanese or Korean.
extern bool bCJKLanguage;
// The user's locale as a Windows locale identifier (1033 US English, 2057 British, 1041 Japanese...).
extern long lUserDefaultLCID;
// Full path of the current language file; "" while the language is "English".
extern std::string sLanguageFilePath;
// Encoding of the current language file: LanguageFileAnsi, LanguageFileUtf16 or LanguageFileUnreadable.
extern int lLanguageFileFormat;
// Font face for every control; "" for none.
extern std::string sLanguageFontName;

inline constexpr int LanguageFileAnsi = 0;
inline constexpr int LanguageFileUtf16 = -1;
inline constexpr int LanguageFileUnreadable = 99;

// Where the translator finds its settings and files, and whether a person is there to answer.
// Start-up sets it before InitializeTranslator, and again whenever a mode changes.
struct TranslatorEnvironment {
    std::string sIniFile;         // the settings INI; "" reads every key as empty and writes nothing
    std::string sUserDataFolder;  // the per-user data folder holding "Languages/"
    bool bCommandLineMode = false;
    bool bAutomationMode = false;
};
void SetTranslatorEnvironment(const TranslatorEnvironment& environment);

// What the language window hands back; an empty Language means Cancel.
struct LanguageChoice {
    std::string Language;
    std::string sFontName;
};

// The translator's windows, implemented by the windowed program: the language window, and the host
// whose boxes (OK only; the exclamation icon for failures, the information icon for notices) tell
// what became of the language file. Without one installed, and always in command-line or
// automation mode, nothing is shown: boxes go to stderr and no language is asked.
class TranslatorWindows : public virtual Host {
public:
    // Shows the language window modally, its list filled and the current language selected.
    virtual LanguageChoice ShowLanguageWindow() = 0;
};
// Installs windows (not owned; must outlive the installation); nullptr removes them.
void SetTranslatorWindows(TranslatorWindows* windows);

// ---- The translator -----------------------------------------------------------------------------

// Reads the locale and the stored language, asks for a language at the first start on a
// non-English machine (without a person nothing is asked and "English" is stored), and loads the
// language file. A missing, unreadable or unprocessable file
// makes the language "English": shown in a box ending "Defaulting to English" and stored as
// "English"; without a person the text goes to stderr and the stored language is left alone.
// With bCallerHoldsGlobalMutex the cross-process lock is released while a window or box is shown
// and taken again afterwards.
void InitializeTranslator(bool bCallerHoldsGlobalMutex = false);

// A start that began as a command line and shows a window after all (a job opened with /O): when
// its InitializeTranslator found no language stored and, with nobody there, stored "English",
// this asks now as a windowed first start does (the language window on a locale other than US or
// British English), stores the answer and loads its file. Nothing otherwise: a language once
// chosen, a run still without a person, or no windows installed. True when the language was
// initialised again. Main thread.
bool AskForLanguageIfNobodyWasAsked();

// The text in the current language. Blank texts, and every text before InitializeTranslator, come
// back unchanged. Never fails.
std::string Translate(const std::string& sText);

// Shows the language window and stores the choice; True when a setting was written. With
// bShowRestartNotice the user is told the change takes effect at the next start, else it applies
// at once. In command-line or automation mode shows nothing, sets "English" and returns False.
bool ChooseLanguage(bool bShowRestartNotice);

// Appends `"sText"` and CR LF to the current language file in its encoding; a text holding a line
// break is not appended. A failure shows one "Unable to add to Language file" box and is otherwise
// ignored.
void AppendToLanguageFile(const std::string& sText);

// LanguageFileAnsi when the file's first line begins with a double quote, LanguageFileUtf16 when it
// does so read as UTF-16LE, else (also for a missing or empty file) LanguageFileUnreadable.
int DetectLanguageFileEncoding(const std::string& sPath);

// Reads sLanguageFilePath into the dictionary. False on a read failure, bad quoting or binary
// content; the language then becomes "English" (stored as such unless no person is there).
bool LoadLanguageFile();

// The file of a language: the existing file whose name matches case-insensitively, else the name as
// built. "" when sLanguage is not a plain file name (empty, "/", "\", "..", NUL).
std::string GetLanguageFilePath(const std::string& sLanguage);

// True when name can be used as a file name as it is: not empty, no "/", "\", ".." or NUL.
bool IsPlainLanguageName(std::string_view name);

// The languages whose files lie in the Languages folder, in folder order ("English" not included).
std::vector<std::string> ListLanguageFiles();

// Section "Language" of the settings INI: "Language_Code" and "Language_Font" (128-character
// reads; a missing key reads as ""). The writers return False on failure.
std::string ReadLanguageCode();
bool WriteLanguageCode(const std::string& sLanguage);
std::string ReadLanguageFont();
bool WriteLanguageFont(const std::string& sFontName);

// The locale of $LC_ALL, $LC_MESSAGES or $LANG as a Windows locale identifier; 1033 for "C",
// "POSIX" or no locale.
long GetUserDefaultLCID();

// True when sText is what the loaded dictionary gives for one of its texts, so a control showing it
// shows the language rather than an English text the file translates. For the check that a shipped
// language file covers every window; a text looked up and learned in this run counts too, which is
// why that check also watches the file for appended lines.
bool IsTranslatedText(const std::string& sText);

// Back to the state before InitializeTranslator (empty language, empty dictionary); for tests only.
void ResetTranslatorForTesting();

}  // namespace foundation
