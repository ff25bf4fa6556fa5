// GUIDs: text, with a type code of their own and a column as wide as their text.

#include "store/kinds/guid_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"
#include "store/kinds/kind_table.h"

namespace {

using kind_testing::kNone;

// A declared width is used as it is, while a width of 0 falls back to kChars.
TEST(GuidKind, AGuidIsTextWrittenAsAStringWithItsSubtype) {
    const table::FieldKind& guid = table::fieldKind(table::TFieldType::ftGuid);
    EXPECT_EQ(guid.kind->value, table::VarType::String);
    EXPECT_STREQ(guid.writtenCode, "string");
    EXPECT_STREQ(guid.writtenSubtype, "Guid");
    EXPECT_EQ(table::guid_kind::widest(38).characters, 38);
    EXPECT_EQ(table::guid_kind::widest(0).characters, table::guid_kind::kChars);
}

using GuidKindTable = kind_testing::KindTable;

// The form is not checked on setting: "test2" is no GUID and is still accepted.
TEST_F(GuidKindTable, TextSetToAGuidIsKeptAsText) {
    expectConversions("Key", {{"test2", "test2"}});
}

// The braces are part of the compared text, and so is the case of the hex digits unless the
// options say otherwise.
TEST_F(GuidKindTable, LocateOnAGuidComparesItsText) {
    open(kind_testing::kTypedRecords);
    expectLocates({{"Key", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", 0},
                   {"Key", "{00000000-0000-0000-0000-000000000001}", 1}});
    // The options are given explicitly because the default sets include a case-insensitive pass,
    // in which this lower-case key would be found.
    expectLocates({{"Key", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}", kNone}}, {0u});
    expectLocates({{"Key", "{6f9619ff-8b86-d011-b42d-00c04fc964ff}", 0}},
                  {table::loCaseInsensitive});
}

}  // namespace
