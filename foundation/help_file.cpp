/*
 * Finds a help topic's local page by its context number and opens it with the desktop's default
 * program, or opens a web address when there is no page. InitHelpFile must run first because it
 * fills sOnlineHelpAddress and sHelpFilePath. Until it does, GetHelpTopicPage returns "" and
 * ShowHelp goes straight to the web address. Every web address passes IsOpenableAddress before it
 * reaches the shell, so only http, https and file schemes are handed on.
 */
#include "foundation/help_file.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "foundation/translator.h"
#include "platform/shell/shell.h"
#include "platform/text/ascii_case.h"

namespace foundation {

std::string sHelpFilePath;
std::string sOnlineHelpAddress;

namespace {

constexpr std::string_view kOnlineHelpAddress = "https://www.brimwell.com/loomfold/help/";

// Pairs one context number with its page name. The table is searched from the front, so a repeated
// number would resolve to its first row.
struct HelpTopic {
    long lContextId;
    std::string_view page;
};

// The same page names serve the help folder and the online help.
constexpr HelpTopic kHelpTopics[] = {
    {HelpContextContents, "index.html"},
    {HelpContextCommandLine, "command-line.html"},
    {HelpContextProgramOptions, "program-options.html"},
    {HelpContextSearchAndReplace, "search-and-replace.html"},
};

std::string OnlinePage(std::string_view page) { return std::string(kOnlineHelpAddress) + std::string(page); }

}  // namespace

// Built during static initialisation from the constant base, so these do not depend on
// InitHelpFile having run.
const std::string sCommandLineHelpAddress = OnlinePage("command-line.html");
const std::string sProgramOptionsHelpAddress = OnlinePage("program-options.html");
const std::string sSearchAndReplaceHelpAddress = OnlinePage("search-and-replace.html");
const std::string sLanguageHelpAddress = OnlinePage("languages.html");

void InitHelpFile() {
    sOnlineHelpAddress = std::string(kOnlineHelpAddress);
    const std::string dataFolder = platform::shell::ProgramDataFolder();
    // Only an exact match of "Japanese" selects the help-JP folder; every other language name uses
    // help.
    sHelpFilePath = dataFolder + (sLanguageName == "Japanese" ? "/help-JP" : "/help");
}

std::string GetHelpTopicPage(long lContextId) {
    // Before InitHelpFile the folder is empty, and this return keeps a page like "/index.html"
    // from ever being tried.
    if (sHelpFilePath.empty()) return {};
    const auto* topic = std::find_if(std::begin(kHelpTopics), std::end(kHelpTopics),
                                     [&](const HelpTopic& t) { return t.lContextId == lContextId; });
    if (topic == std::end(kHelpTopics)) return {};
    const std::string page = sHelpFilePath + "/" + std::string(topic->page);
    std::error_code ec;
    // The error_code overload keeps a missing or unreadable folder from throwing, and any such
    // error counts as no page.
    return std::filesystem::is_regular_file(page, ec) ? page : std::string();
}

bool IsOpenableAddress(const std::string& address) {
    const std::size_t colon = address.find(':');
    // With no colon there is no scheme, so "--help" and "/etc/passwd" are refused here. An address
    // holding a NUL is refused outright.
    if (colon == std::string::npos || address.find('\0') != std::string::npos) return false;
    const std::string scheme = platform::text::AsciiLower(std::string_view(address).substr(0, colon));
    // The scheme is compared lower-cased, so "HTTP:" passes. Something must follow the colon, so a
    // bare "https:" fails.
    return (scheme == "http" || scheme == "https" || scheme == "file") && address.size() > colon + 1;
}

bool OpenWebAddress(const std::string& address) {
    return IsOpenableAddress(address) && platform::shell::OpenWithDefaultProgram(address);
}

void ShowHelp(long long /*hwnd*/, long lContextId, long /*lShowCommand*/, const std::string& sWebAddress) {
    const std::string page = GetHelpTopicPage(lContextId);
    // Falls through to the web address both when no page exists and when the opener could not be
    // started for it.
    if (!page.empty() && platform::shell::OpenWithDefaultProgram(page)) return;
    OpenWebAddress(sWebAddress.empty() ? sOnlineHelpAddress : sWebAddress);
}

}  // namespace foundation
