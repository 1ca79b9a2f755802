#pragma once
// Splitting a path into its folder and its last name, shared by the files of this layer.
#include <string>

namespace platform::fileio::detail {

inline bool IsUsablePath(const std::string& path) { return !path.empty() && path.find('\0') == std::string::npos; }

inline std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

inline std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform::fileio::detail
