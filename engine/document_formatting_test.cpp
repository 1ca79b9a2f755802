#include "engine/document_formatting.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredDropDownEntry, ShowsTheStoredEntryWithoutMarkerOrQuotes) {
    struct Case {
        const char* typeData;
        const char* shown;
    };
    const Case cases[] = {
        {"FORMDROPDOWN\tColour\tPick one\tRed;Green\tw:listEntry w:val=\"Green\"", "Green"},
        // Three characters or fewer after the marker are shown as they are, quotes included.
        {"FORMDROPDOWN\tSize\t\tS;M\tw:listEntry w:val=\"S\"", "\"S\""},
        {"FORMDROPDOWN\tSize\t\tS;M\tw:listEntry w:val=\"Mx\"", "Mx"},
        // The outer characters go whole, however many bytes they take.
        {"FORMDROPDOWN\tx\t\t\t\xC2\xABWien\xC2\xBB", "Wien"},
        // Every marker goes; items after the fifth do not matter.
        {"FORMDROPDOWN\tx\t\t\tw:listEntry w:val=w:listEntry w:val=\"Oslo\"\textra", "Oslo"},
        {"FORMDROPDOWN\tx\t\t\t", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeData);
        const auto entry = engine::detail::StoredDropDownEntry(c.typeData);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(*entry, c.shown);
    }
}

TEST(StoredDropDownEntry, OtherFieldsAndShortDataHaveNone) {
    for (const char* typeData :
         {"", "NUMPAGES", "FORMDROPDOWN\tColour\tPick one\tRed;Green",
          "FORMTEXTBOX\ta\tb\tc\tw:listEntry w:val=\"Green\"", "formdropdown\ta\tb\tc\tw:listEntry w:val=\"Green\""}) {
        EXPECT_FALSE(engine::detail::StoredDropDownEntry(typeData).has_value()) << typeData;
    }
}

}  // namespace
