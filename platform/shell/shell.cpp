#include "platform/shell/shell.h"
namespace platform::shell {
int GetFolderPath(int, std::string&) { return 2; }
bool PathMatchSpec(std::string_view, std::string_view) { return false; }
std::string ProgramFolder() { return {}; }
std::string ProgramDataFolder() { return {}; }
std::string TempFolder() { return "/tmp"; }
bool OpenWithDefaultProgram(const std::string&) { return false; }
}
