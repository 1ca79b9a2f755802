#pragma once
// The parsed text of one INI file, private to platform/ini. Keeps every line as it was (comments,
// blank lines, lines without "=", text before the first section, each line's own line end), so a
// rewrite changes only the lines it edits. The first section of a name and the first key of a name
// in it win, as Windows reads them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform::ini::detail {

class IniDocument {
public:
    // Never fails: any bytes give a document (text that is not UTF-8 is read as Windows-1252).
    static IniDocument Parse(std::string_view bytes);
    // UTF-8, with the byte-order mark when the file had one.
    std::string Serialize() const;

    // The text after "=" exactly as stored, or nothing when the section or key is missing.
    std::optional<std::string_view> RawValue(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
    bool HasSection(std::string_view section) const;

    // Each returns whether the text changed. Names and raw value must already be valid.
    bool Set(std::string_view section, std::string_view key, std::string_view rawValue);
    bool RemoveKey(std::string_view section, std::string_view key);
    bool RemoveSection(std::string_view section);

private:
    struct Line {
        std::string text;  // without its line end
        std::string end;   // "\r\n", "\n", or "" for a last line without one
    };
    struct Entry {
        std::size_t line;
        std::size_t valueStart;  // offset of the text after "=" in the line
        std::string key;
    };
    struct Section {
        std::u32string name;  // folded
        std::size_t header;
        std::size_t lastEntryLine;
        std::vector<Entry> entries;
    };

    void Index();
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(const Section& section, std::string_view key) const;
    std::u32string EntryKey(const Section& section, std::string_view key) const;
    void InsertLine(std::size_t at, std::string text);
    // Inserts the line key=rawValue at line at, the new last entry of section sectionNumber.
    void AddEntry(std::size_t sectionNumber, std::size_t at, std::string key, std::string_view rawValue);

    std::vector<Line> lines_;
    bool byteOrderMark_ = false;
    std::string newLine_ = "\r\n";  // what added lines end with: the file's own style
    std::vector<Section> sections_;
    std::unordered_map<std::u32string, std::size_t> firstSection_;  // folded name -> section
    // (section number, folded key) -> entry number: one map for the file, not one per section.
    std::unordered_map<std::u32string, std::size_t> firstEntry_;
};

// What a read returns for a stored value: blanks around it and one pair of enclosing quotes removed.
std::string_view ReadableValue(std::string_view raw);

}  // namespace platform::ini::detail
