/*
 * Keeps a recent-item list in memory, oldest first, and mirrors it to numbered keys of one INI
 * section. Setup loads the stored items or the defaults, AddUniqueItemToCollection is where items
 * enter, and ShutDown writes them back. A changed flag is set by additions and clearing and reset
 * at the end of Setup, so a list that was only loaded never touches the file.
 */
#include "foundation/mru.h"

#include <algorithm>

#include "foundation/utilities.h"
#include "platform/ini/ini.h"
#include "platform/shell/casefold.h"

namespace foundation {
namespace {

constexpr const char* kEndMarker = "MRU_DONE";
// What a read returns for a key that is not there; no stored item can be this text.
constexpr const char* kMissingKey = "+-!#";

// Key for a list and position: list "L" and 3 give "L3".
std::string KeyName(const std::string& list, long number) { return list + std::to_string(number); }

}  // namespace

void clsMRU::Setup(long lMaxItems, const std::string& sSaveToFile, const std::string& sDescriptionOfCollection,
                   const std::string& sDefaultArray) {
    lMaxItems_ = lMaxItems;
    sSaveToFile_ = sSaveToFile;
    sDescriptionOfCollection_ = sDescriptionOfCollection;
    clnMRU_.clear();
    ReadIniFileIntoCollection();
    if (clnMRU_.empty() && sDefaultArray != "-1") {
        std::string::size_type start = 0;
        // Splits at each comma, so "a, b ,c" gives "a", " b ", "c". When no comma remains, substr
        // with npos takes the rest, and empty pieces drop out in AddUniqueItemToCollection.
        for (;;) {
            const std::string::size_type comma = sDefaultArray.find(',', start);
            AddUniqueItemToCollection(sDefaultArray.substr(start, comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    // Loading and the defaults both set the flag through the calls above. Clearing it here keeps
    // ShutDown from writing a list that was only loaded.
    changed_ = false;
}

void clsMRU::ShutDown() {
    WriteCollectionToIniFile();
    clnMRU_.clear();
}

bool clsMRU::bItemExistsInMRU(const std::string& sValue, bool bCaseSensitive) const {
    return std::any_of(clnMRU_.begin(), clnMRU_.end(), [&](const std::string& item) {
        return bCaseSensitive ? item == sValue : platform::shell::EqualsNoCase(item, sValue);
    });
}

void clsMRU::AddUniqueItemToCollection(const std::string& vNewValue) {
    if (vNewValue.empty()) return;
    changed_ = true;
    std::erase_if(clnMRU_, [&](const std::string& item) { return platform::shell::EqualsNoCase(item, vNewValue); });
    // A list that may hold nothing keeps nothing.
    if (lMaxItems_ < 1) return;
    while (static_cast<long>(clnMRU_.size()) >= lMaxItems_) clnMRU_.erase(clnMRU_.begin());
    clnMRU_.push_back(vNewValue);
}

void clsMRU::WriteCollectionToIniFile() {
    if (mbClearHistory || !changed_) return;
    long number = 0;
    for (const std::string& item : clnMRU_) {
        // A skipped number would leave an older value standing inside the list.
        if (item.find_first_of("\r\n") != std::string::npos) continue;
        platform::ini::WriteProfileString(sSaveToFile_, sDescriptionOfCollection_,
                                          KeyName(sDescriptionOfCollection_, ++number), item);
    }
    // The marker follows the last written number, so an empty list writes N1 = MRU_DONE.
    platform::ini::WriteProfileString(sSaveToFile_, sDescriptionOfCollection_,
                                      KeyName(sDescriptionOfCollection_, number + 1), kEndMarker);
}

void clsMRU::ReadIniFileIntoCollection() {
    if (mbClearHistory) return;
    ClearAllItemsInList();
    std::vector<std::string> stored;
    // Reads at most lMaxItems_ keys. A later duplicate replaces an earlier one through
    // AddUniqueItemToCollection, so a, B, b loads as a, b.
    for (long number = 1; number <= lMaxItems_; ++number) {
        const std::string value = StripNulls(platform::ini::GetProfileString(
            sSaveToFile_, sDescriptionOfCollection_, KeyName(sDescriptionOfCollection_, number), kMissingKey));
        if (value == kEndMarker || value == kMissingKey) break;
        stored.push_back(value);
    }
    for (const std::string& value : stored) AddUniqueItemToCollection(value);
}

void clsMRU::ClearAllItemsInList() {
    clnMRU_.clear();
    changed_ = true;
}

std::string clsMRU::Item(long position) const {
    if (position < 1 || position > Count()) return {};
    return clnMRU_[static_cast<std::size_t>(position - 1)];
}

}  // namespace foundation
