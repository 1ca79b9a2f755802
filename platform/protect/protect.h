#pragma once
// Per-user protection of secrets kept in settings files. A sealed value is a marker followed by
// base64 text (no CR, LF or blanks), so it fits an INI value. No call throws.
#include <optional>
#include <string>
#include <string_view>

namespace platform::protect {

// Makes this process non-dumpable with no core file size, for good: a crash must not write the
// passwords it holds to a core file. Seal and Unseal call it for any secret they handle; every other
// way a password enters the process (the command line, the environment) calls it too.
void KeepOutOfCoreDumps();

// Seals a secret for the current user under a random per-user key kept in a 0600 file in keyFolder
// (created on first use; a corrupt key file of this user's is replaced; a foreign or linked one, and
// one others could read, by its mode or in a folder open to them, is refused and left as it is). Returns the
// marker-prefixed sealed text, or "" on failure. Seal("") returns "".
std::string Seal(std::string_view clearText, const std::string& keyFolder);

// A text without the marker is clear text and comes back unchanged; a sealed text that cannot be
// opened (wrong or missing key, damaged text) gives std::nullopt.
std::optional<std::string> Unseal(std::string_view stored, const std::string& keyFolder);

// Why the key file in keyFolder cannot be used, for a person ("" when it can, or there is none yet):
// one others could read (its passwords may be known), or one that is not ours alone.
std::string KeyProblem(const std::string& keyFolder);

// True when stored carries the marker of a sealed value.
bool IsSealed(std::string_view stored);

}  // namespace platform::protect
