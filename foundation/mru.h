#pragma once
// Recent-item lists: an ordered list of texts (oldest first, newest last) with a maximum length,
// kept in its own section of an INI file.
//
// Layout of a list named N: keys N1 (the oldest item) to N<Count> (the newest), then
// N<Count+1> = "MRU_DONE". Reading stops at the end marker or at the first missing key; keys beyond
// it are neither read nor removed. Items compare ignoring letter case, so two texts that differ
// only in case are one item. Values come back through a 500-character buffer (at most 499).
//
// Every failure of the INI file is ignored: an unreadable or missing file reads as an empty list,
// an unwritable one loses the changes. No call throws.
#include <string>
#include <vector>

namespace foundation {

class clsMRU {
public:
    // While True the list neither reads from nor writes to its INI file.
    bool mbClearHistory = false;

    // Fixes the maximum, the file and the list name, reads the list, and when the file holds no
    // item and sDefaultArray is not "-1" adds the comma-separated defaults in their order (the last
    // becomes the newest; blanks around them stay part of the items). Leaves the list unchanged.
    void Setup(long lMaxItems, const std::string& sSaveToFile, const std::string& sDescriptionOfCollection,
               const std::string& sDefaultArray);

    // Writes the list (when changed) and releases the items; the list is not used afterwards.
    void ShutDown();

    // True when some item equals sValue: exactly when bCaseSensitive, ignoring letter case otherwise.
    bool bItemExistsInMRU(const std::string& sValue, bool bCaseSensitive) const;

    // Ignores an empty value. Otherwise removes an item equal to it (letter case ignored), drops
    // the oldest while the list is full, adds the value as the newest, and marks the list changed.
    void AddUniqueItemToCollection(const std::string& vNewValue);

    // When the list changed and mbClearHistory is False: writes the items oldest first and the
    // end marker after them. The list stays marked changed. An item holding a line break cannot be
    // stored in an INI value and is left out, the others keeping consecutive numbers.
    void WriteCollectionToIniFile();

    // Replaces the items by those stored in the file (nothing while mbClearHistory is True).
    void ReadIniFileIntoCollection();

    // Removes every item and marks the list changed.
    void ClearAllItemsInList();

    long Count() const { return static_cast<long>(clnMRU_.size()); }

    // The items, oldest first.
    const std::vector<std::string>& clnMRU() const { return clnMRU_; }

    // The item at position (1 the oldest, Count the newest); "" outside 1..Count.
    std::string Item(long position) const;

private:
    std::vector<std::string> clnMRU_;
    long lMaxItems_ = 0;
    std::string sSaveToFile_;
    std::string sDescriptionOfCollection_;
    bool changed_ = false;
};

}  // namespace foundation
