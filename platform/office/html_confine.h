#pragma once
// An HTML page made safe for the office to load, and a page the office wrote made to read from
// where it is put. Safe to load: whatever the office would fetch for it (images,
// style sheets, backgrounds, scripts' sources) may come only from the page's own folder. A
// reference to a server, to another host's share, or to a local file outside that folder is
// emptied; one inside it becomes the absolute file URL of the very file that was checked, so the
// office cannot read it any other way than we did. Frames and embedded objects, which would load
// whole documents with references of their own, are emptied too. Links (<a href>, <area href>)
// are not fetched: one to a local file, inside the folder or not, becomes that file's absolute
// file URL, so it still leads there from wherever the office reads the page. No call throws.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace platform::office {

// What follows the path in a page's references to local files, by the absolute path of the file
// each names: a link's query, a fetched file's query and fragment ("?v=2#f"). The office takes a
// file URL's query for part of the file's name and reads no file named with a fragment, so the page
// it reads goes without them, and the page it writes gets them back. A file the page names with two
// different ones, or with one and without, is left out (and its references go without).
using ReferenceSuffixes = std::map<std::string, std::string>;

// The page's bytes with its references confined to folder (an existing folder). A page in UTF-16
// (with its byte-order mark) comes back in UTF-8 with a byte-order mark; any other page keeps its
// encoding, which has to be ASCII-compatible for an HTML page without a mark. With suffixes given,
// what the page's local references lose goes there (for RelocateHtmlReferences); without, a link
// keeps its whole suffix.
std::string ConfineHtmlReferences(std::string_view html, const std::filesystem::path& folder,
                                  ReferenceSuffixes* suffixes = nullptr);

// A page the office wrote into the folder from, as it reads once it lies in the folder to: each
// reference to a local file (relative, or a file URL) becomes relative to to, and one to a file of
// from named in moved (old name to new name: a picture the office wrote beside the page, moved
// with it) names that file by its new name; one to a file in suffixes, without a query of its own,
// gets that file's suffix back. References to anything else stay as they are. The page keeps its
// encoding, which has to be ASCII-compatible.
std::string RelocateHtmlReferences(std::string_view html, const std::filesystem::path& from,
                                   const std::filesystem::path& to, const std::map<std::string, std::string>& moved,
                                   const ReferenceSuffixes& suffixes = {});

}  // namespace platform::office
