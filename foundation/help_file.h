#pragma once
// Help: the program's help pages lie in the data folder ("help/", one HTML page per topic) and are
// opened by the topic's context number with the desktop's default program. When a page cannot be
// opened, a web address is opened instead. Only http, https and file addresses are ever opened:
// an address comes from settings, which are outside input. The addresses below are set once during
// start-up, right after the translator (their folder depends on the language), and only read
// afterwards: main-thread-only state, as help is opened from a window. No call throws.
#include <string>

namespace foundation {

// Context numbers of the help topics.
inline constexpr long HelpContextContents = 1234;
inline constexpr long HelpContextCommandLine = 63;
inline constexpr long HelpContextProgramOptions = 10;
inline constexpr long HelpContextSearchAndReplace = 91;

// The folder of the help pages; "" before InitHelpFile.
extern std::string sHelpFilePath;
// Base address of the online help; "" before InitHelpFile.
extern std::string sOnlineHelpAddress;

// The fallback pages of the topics and the language window's help page.
extern const std::string sCommandLineHelpAddress;
extern const std::string sProgramOptionsHelpAddress;
extern const std::string sSearchAndReplaceHelpAddress;
extern const std::string sLanguageHelpAddress;

// Sets sOnlineHelpAddress, and sHelpFilePath to the data folder's "help-JP" when sLanguageName is
// exactly "Japanese", else its "help". Called right after InitializeTranslator.
void InitHelpFile();

// The page of a topic in sHelpFilePath when that page exists, else "".
std::string GetHelpTopicPage(long lContextId);

// True when address is an http, https or file address (scheme in any letter case).
bool IsOpenableAddress(const std::string& address);

// Opens address with the desktop's default program when IsOpenableAddress holds; True when the
// opener was started.
bool OpenWebAddress(const std::string& address);

// Shows the topic's page; when there is none or it cannot be opened, opens sWebAddress, or
// sOnlineHelpAddress when sWebAddress is empty. hwnd and lShowCommand are accepted for the callers'
// sake: the desktop decides about the window.
void ShowHelp(long long hwnd, long lContextId, long lShowCommand, const std::string& sWebAddress);

}  // namespace foundation
