#pragma once
// An HTML page made safe for the office to load, and a page the office wrote made to read from
// where it is put. Safe to load: whatever the office would fetch for it (images,
// style sheets, backgrounds, scripts' sources) may come only from the page's own folder. A
// reference to a server, to another host's share, or to a local file outside that folder is
// emptied; one inside it becomes the absolute file URL of the very file that was checked, so the
// office cannot read it any other way than we did. Frames and embedded objects, which would load
// whole documents with references of their own, are emptied too. Links (<a href>) stay as they
// are: they are not fetched. No call throws.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform::office {

// The page's bytes with its references confined to folder (an existing folder). A page in UTF-16
// (with its byte-order mark) comes back in UTF-8 with a byte-order mark; any other page keeps its
// encoding, which has to be ASCII-compatible for an HTML page without a mark.
std::string ConfineHtmlReferences(std::string_view html, const std::filesystem::path& folder);

// A page the office wrote into the folder from, as it reads once it lies in the folder to: each
// reference to a local file (relative, or a file URL) becomes relative to to, and one to a file of
// from named in moved (old name to new name: a picture the office wrote beside the page, moved
// with it) names that file by its new name. References to anything else stay as they are. The page
// keeps its encoding, which has to be ASCII-compatible.
std::string RelocateHtmlReferences(std::string_view html, const std::filesystem::path& from,
                                   const std::filesystem::path& to, const std::map<std::string, std::string>& moved);

}  // namespace platform::office
