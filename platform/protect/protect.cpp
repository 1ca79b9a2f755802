#include "platform/protect/protect.h"
namespace platform::protect {
std::string Seal(std::string_view, const std::string&) { return {}; }
std::optional<std::string> Unseal(std::string_view s, const std::string&) { return std::string(s); }
bool IsSealed(std::string_view) { return false; }
}
