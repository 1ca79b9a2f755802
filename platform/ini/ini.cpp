#include "platform/ini/ini.h"
namespace platform::ini {
std::string GetProfileString(const std::string&, std::string_view, std::string_view, std::string_view d, std::size_t) { return std::string(d); }
long GetProfileInt(const std::string&, std::string_view, std::string_view, long d) { return d; }
bool WriteProfileString(const std::string&, std::string_view, std::string_view, std::string_view) { return false; }
bool DeleteProfileKey(const std::string&, std::string_view, std::string_view) { return false; }
bool DeleteProfileSection(const std::string&, std::string_view) { return false; }
std::vector<std::string> GetProfileSectionKeys(const std::string&, std::string_view) { return {}; }
}
