/*
 * Holds one INI file as a vector of lines, each keeping its own line end, plus an index built from
 * those lines: the sections in file order with their entries, and two hash maps from folded names
 * to the first section or entry of that name. Parse splits the decoded text into lines and calls
 * Index, and readers go through FindSection and FindEntry, which return pointers into sections_.
 * Set either edits a line in place or inserts one and shifts the stored line numbers itself.
 * RemoveKey and RemoveSection erase lines and rebuild the whole index, and Serialize joins the
 * lines back with their own ends.
 */
#include "platform/ini/ini_document.h"

#include "platform/shell/casefold.h"
#include "platform/text/encoding.h"
#include "platform/text/trim.h"

#include <algorithm>

namespace platform::ini::detail {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Every stored name and every lookup pass through this same trimming and folding, so both maps
// compare names the same way.
std::u32string NameKey(std::string_view name) { return shell::FoldCase(platform::text::TrimLineBlanks(name)); }

}  // namespace

std::string_view ReadableValue(std::string_view raw) {
    std::string_view value = platform::text::TrimLineBlanks(raw);
    // Only a matching pair is stripped, and only once: "x" in double quotes gives x, ""y"" gives
    // "y", and "z' keeps both marks; a lone quote character stays because the size check needs
    // two.
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        value = value.substr(1, value.size() - 2);
    return value;
}

IniDocument IniDocument::Parse(std::string_view bytes) {
    IniDocument document;
    // The mark is remembered and cut before decoding so that Serialize can put it back in front.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        document.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    const std::string text = platform::text::DecodeLegacyText(bytes);
    bool styleKnown = false;
    std::size_t start = 0;
    while (start < text.size()) {
        // A \r just before the \n becomes part of the line end, not the text; a final chunk
        // without \n gets an empty end, and text ending in \n adds no empty last line.
        const std::size_t feed = text.find('\n', start);
        Line line;
        if (feed == std::string::npos) {
            line.text = text.substr(start);
            start = text.size();
        } else {
            const bool crlf = feed > start && text[feed - 1] == '\r';
            // Example: "k=1\r\n" at start 0 has feed 4 and crlf true, so the text is the 4 - 0 - 1
            // = 3 characters "k=1".
            line.text = text.substr(start, feed - start - (crlf ? 1 : 0));
            line.end = crlf ? "\r\n" : "\n";
            start = feed + 1;
            // The first line end found sets the style of added lines; a file with no \n at all
            // keeps the default.
            if (!styleKnown) {
                document.newLine_ = line.end;
                styleKnown = true;
            }
        }
        document.lines_.push_back(std::move(line));
    }
    document.Index();
    return document;
}

std::string IniDocument::Serialize() const {
    std::string bytes(byteOrderMark_ ? kByteOrderMark : std::string_view());
    for (const Line& line : lines_) bytes.append(line.text).append(line.end);
    return bytes;
}

// Rebuilds everything from lines_ alone; emplace keeps an existing map entry, so a repeated
// section or key stays in sections_ or entries while the map keeps pointing at its first
// occurrence.
void IniDocument::Index() {
    sections_.clear();
    firstSection_.clear();
    firstEntry_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        // Leading blanks are cut, so an indented header or key still counts, and valueStart below
        // must add the cut blanks back.
        const std::string_view text = platform::text::TrimLeadingLineBlanks(lines_[i].text);
        if (!text.empty() && text.front() == '[') {
            // A header without "]" names the rest of its line.
            std::u32string name = NameKey(text.substr(1, text.find(']') - 1));
            firstSection_.emplace(name, sections_.size());
            sections_.push_back(Section{std::move(name), i, i, {}});
            continue;
        }
        // Keys before the first section, comments and lines without a key name belong to no one.
        const std::size_t equals = text.find('=');
        if (sections_.empty() || text.empty() || text.front() == ';' || equals == std::string_view::npos) continue;
        const std::string_view key = platform::text::TrimLineBlanks(text.substr(0, equals));
        if (key.empty()) continue;
        Section& section = sections_.back();
        firstEntry_.emplace(EntryKey(section, key), section.entries.size());
        section.entries.push_back(Entry{i, lines_[i].text.size() - text.size() + equals + 1, std::string(key)});
        // A section without entries keeps its header line here, so a first added key goes right
        // below the header.
        section.lastEntryLine = i;
    }
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
    const auto found = firstSection_.find(NameKey(name));
    // The pointer is into sections_ and is only good until that vector next changes.
    return found == firstSection_.end() ? nullptr : &sections_[found->second];
}

std::u32string IniDocument::EntryKey(const Section& section, std::string_view key) const {
    // The section's position in sections_, stored as one leading character, keeps equal keys of
    // different sections apart in the one map, so any change to section positions needs a new
    // Index.
    std::u32string entryKey(1, static_cast<char32_t>(&section - sections_.data()));
    return entryKey.append(NameKey(key));
}

const IniDocument::Entry* IniDocument::FindEntry(const Section& section, std::string_view key) const {
    const auto found = firstEntry_.find(EntryKey(section, key));
    return found == firstEntry_.end() ? nullptr : &section.entries[found->second];
}

std::optional<std::string_view> IniDocument::RawValue(std::string_view section, std::string_view key) const {
    const Section* found = FindSection(section);
    const Entry* entry = found ? FindEntry(*found, key) : nullptr;
    if (entry == nullptr) return std::nullopt;
    // The view is into the stored line, untrimmed, and is only good until that line or lines_
    // changes.
    return std::string_view(lines_[entry->line].text).substr(entry->valueStart);
}

bool IniDocument::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* found = FindSection(section)) {
        for (std::size_t i = 0; i < found->entries.size(); ++i) {
            const Entry& entry = found->entries[i];
            // A key is listed only when the map points at this very position, so later duplicates
            // are left out and the first spelling kept: k, K, j in one section give k and j.
            if (firstEntry_.at(EntryKey(*found, entry.key)) == i) keys.push_back(entry.key);
        }
    }
    return keys;
}

void IniDocument::InsertLine(std::size_t at, std::string text) {
    // The line before may be a last line without a line end.
    if (at > 0 && lines_[at - 1].end.empty()) lines_[at - 1].end = newLine_;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), newLine_});
}

void IniDocument::AddEntry(std::size_t sectionNumber, std::size_t at, std::string key, std::string_view rawValue) {
    InsertLine(at, key + "=" + std::string(rawValue));
    // The lines after it moved one down; the names did not change, so the maps still hold. A
    // settings file of many sections is not indexed afresh for each key added.
    for (Section& other : sections_) {
        if (other.header >= at) ++other.header;
        if (other.lastEntryLine >= at) ++other.lastEntryLine;
        for (Entry& entry : other.entries)
            if (entry.line >= at) ++entry.line;
    }
    Section& owner = sections_[sectionNumber];
    firstEntry_.emplace(EntryKey(owner, key), owner.entries.size());
    // The new line is exactly key, "=", value with no blanks, so for key "ab" the value starts at
    // 3.
    const std::size_t valueStart = key.size() + 1;
    owner.entries.push_back(Entry{at, valueStart, std::move(key)});
    owner.lastEntryLine = at;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view rawValue) {
    const Section* found = FindSection(section);
    std::string name(platform::text::TrimLineBlanks(key));
    if (found == nullptr) {
        const std::string_view title = platform::text::TrimLineBlanks(section);
        // The new header goes at the end; InsertLine also gives the old last line an end if it
        // lacked one.
        InsertLine(lines_.size(), "[" + std::string(title) + "]");
        std::u32string folded = NameKey(title);
        firstSection_.emplace(folded, sections_.size());
        sections_.push_back(Section{std::move(folded), lines_.size() - 1, lines_.size() - 1, {}});
        // Inserting at the very end shifts no stored line number.
        AddEntry(sections_.size() - 1, lines_.size(), std::move(name), rawValue);
        return true;
    }
    if (const Entry* entry = FindEntry(*found, key)) {
        // Keep the key's own spelling and the spacing around "=". A stored value never starts with
        // a blank (it would be quoted), so the blanks after "=" are layout.
        std::string& text = lines_[entry->line].text;
        const std::string_view oldValue = std::string_view(text).substr(entry->valueStart);
        // Example: for "  Keep = this  " with valueStart 8, the old value trimmed at the front is
        // "this  " (6 characters), so the new value starts at 15 - 6 = 9 and the line becomes "
        // Keep = changed".
        const std::size_t valueStart = text.size() - platform::text::TrimLeadingLineBlanks(oldValue).size();
        // An equal value returns false so that the file is left untouched.
        if (std::string_view(text).substr(valueStart) == rawValue) return false;
        text.replace(valueStart, std::string::npos, rawValue);
        return true;  // no line moved: the index still holds
    }
    // A new key goes right after the section's last key, ahead of any comments or blank lines that
    // follow it.
    AddEntry(static_cast<std::size_t>(found - sections_.data()), found->lastEntryLine + 1, std::move(name), rawValue);
    return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
    const Section* found = FindSection(section);
    if (found == nullptr) return false;
    // Every copy in the section goes, so that a later duplicate does not come to light.
    const std::u32string wanted = NameKey(key);
    std::vector<std::size_t> doomed;
    // Names are compared directly rather than through the map, since the map holds only the first
    // entry of each name.
    for (const Entry& entry : found->entries)
        if (NameKey(entry.key) == wanted) doomed.push_back(entry.line);
    if (doomed.empty()) return false;
    // Erasing from the last line backwards keeps the earlier collected line numbers right.
    for (auto line = doomed.rbegin(); line != doomed.rend(); ++line)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
    Index();
    return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
    const std::u32string wanted = NameKey(section);
    bool removed = false;
    // From the last section backwards, so earlier line numbers stay valid; every section of the
    // name goes, so that a later duplicate does not come to light.
    for (std::size_t s = sections_.size(); s-- > 0;) {
        if (sections_[s].name != wanted) continue;
        // A section's lines run to the next header or to the end of the file, comments and blank
        // lines included.
        const std::size_t end = s + 1 < sections_.size() ? sections_[s + 1].header : lines_.size();
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(sections_[s].header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(end));
        removed = true;
    }
    if (removed) Index();
    return removed;
}

}  // namespace platform::ini::detail
