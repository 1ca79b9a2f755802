#pragma once
// A path as the file services take it. Text a person, a command line, a setting or a job file
// wrote may use Windows separators, and there each "\" is read as "/". A path the program made
// from a name found on disk (by a mask or a folder walk) is taken as it stands: on Linux "\" is an
// ordinary character of a file name, and reading it as a separator would let another user's file
// named "..\..\x" steer a read, a write or a delete outside its folder.
#include <string>
#include <string_view>

namespace foundation {

class PathText {
public:
    // Typed text: each "\" is read as "/".
    PathText(std::string_view typed);
    PathText(const std::string& typed) : PathText(std::string_view(typed)) {}
    PathText(const char* typed) : PathText(std::string_view(typed)) {}

    const std::string& Text() const { return path_; }

private:
    struct Exact {};
    PathText(Exact, std::string path) : path_(std::move(path)) {}
    friend PathText ExactPath(std::string path);

    std::string path_;
};

// A path taken exactly as it stands, "\" included.
inline PathText ExactPath(std::string path) { return PathText(PathText::Exact{}, std::move(path)); }

}  // namespace foundation
