// Text: Locate compares it whole or as a prefix, with or without case.

#include "store/kinds/text_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"

namespace {

using kind_testing::kNone;
using table::loCaseInsensitive;
using table::loPartialKey;

using TextKindTable = kind_testing::KindTable;

// A name with a space finds its field, and the text comes back unchanged.
TEST_F(TextKindTable, TextSetToTextIsKeptAsItIs) {
    expectConversions("Home phone", {{"test2", "test2"}});
}

TEST_F(TextKindTable, LocateOnTextComparesTheWholeTextOrItsStart) {
    open(kind_testing::kTypedRecords);
    // An empty key finds nothing even as a partial key, so it does not act as a prefix of every
    // name.
    expectLocates({{"Name", "Boris", 1}, {"Name", "Anna", 0}, {"Name", {}, kNone}},
                  {0u, loCaseInsensitive, loPartialKey});
    expectLocates({{"Name", "boris", kNone}, {"Name", "Bor", kNone}, {"Name", 7, kNone}}, {0u});
    expectLocates({{"Name", "BORIS", 1}}, {loCaseInsensitive});
    // The key must be a prefix of the value, not the reverse: "Bor" finds "Boris", but "Borisa"
    // does not.
    expectLocates({{"Name", "Bor", 1}, {"Name", "Borisa", kNone}}, {loPartialKey});
}

// A declared width of 0 still gives a column of one character.
TEST(TextKind, AColumnIsAsWideAsItsDeclaredCharacters) {
    EXPECT_EQ(table::text_kind::widest(20).characters, 20);
    EXPECT_EQ(table::text_kind::widest(0).characters, 1);
}

}  // namespace
