// Bytes and notes: a value given as text is stored in the note's encoding; Locate compares a
// note's text, whatever encoding its bytes came in, and other bytes as they are.

#include "store/kinds/bytes_kind.h"

#include <gtest/gtest.h>

#include "kind_table_fixture.h"
#include "store/kinds/kind_table.h"

namespace {

using kind_testing::kNone;
using table::TFieldType;

using BytesKindTable = kind_testing::KindTable;

TEST_F(BytesKindTable, TextSetToANoteIsStoredInItsEncoding) {
    expectConversions("Note", {{"best", table::Bytes{"best"}}});
    expectConversions("WideNote", {{"Ая", table::Bytes{std::string("\x10\x04\x4F\x04", 4)}}});
}

TEST_F(BytesKindTable, LocateOnBytesComparesThemAsTheyAre) {
    open(kind_testing::kTypedRecords);
    expectLocates({{"Data", "ABC", 1}, {"Data", "QUJD", kNone}});
}

// Notes in every encoding a file brings them in: windows-1251 and UTF-8 in a note, UTF-16LE
// in a wide note (with a character beyond the first plane).
const char* const kNotes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\"/>\n"
    "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
    "<FIELD attrname=\"Note\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\n"
    "<FIELD attrname=\"WideNote\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\"/>\n"
    "</FIELDS><PARAMS AUTOINCVALUE=\"4\"/></METADATA><ROWDATA>\n"
    "<ROW ID=\"1\" Name=\"Anna\" Note=\"z+7n4u7t6PL8IOIg7//y7ej28w==\" "
    "WideNote=\"FwQwBDwENQRCBDoEMAQ=\"/>\n"
    "<ROW ID=\"2\" Name=\"Boris\" Note=\"0IHQu9C60LAg0LIg0YHRg9Cx0LHQvtGC0YM=\" "
    "WideNote=\"EgRBBEIEQAQ1BEcEMAQgADTYHt0=\"/>\n"
    "<ROW ID=\"3\" Name=\"Vera\" Note=\"Zmlyc3QgbGluZQpzZWNvbmQgbGluZQ==\" "
    "WideNote=\"WgBvAG8A\"/>\n"
    "</ROWDATA></DATAPACKET>\n";

// Locate compares a note's text, whatever the encoding of its bytes, as it compares any text.
TEST_F(BytesKindTable, LocateOnANoteComparesItsTextInWhateverEncodingItCame) {
    open(kNotes);
    constexpr unsigned kCaseBlind = table::loCaseInsensitive;
    constexpr unsigned kPartial = table::loPartialKey;
    const struct {
        const char* field;
        const char* key;
        unsigned options;
        int row;  // Anna 0, Boris 1, Vera 2
    } cases[] = {
        {"Note", "Позвонить в пятницу", 0, 0},  // windows-1251
        {"Note", "ПОЗВОНИТЬ В ПЯТНИЦУ", kCaseBlind, 0},
        {"Note", "ПОЗВОНИТЬ В ПЯТНИЦУ", 0, kNone},
        {"Note", "Позвонить", kPartial, 0},
        {"Note", "Позвонить", 0, kNone},
        {"Note", "Ёлка в субботу", 0, 1},  // UTF-8
        {"Note", "ёлка В", kCaseBlind | kPartial, 1},
        {"Note", "first line\nsecond line", 0, 2},
        {"Note", "first line", 0, kNone},
        {"Note", "FIRST", kCaseBlind | kPartial, 2},
        {"WideNote", "Заметка", 0, 0},  // UTF-16LE
        {"WideNote", "заметка", kCaseBlind, 0},
        {"WideNote", "Замет", kPartial, 0},
        {"WideNote", "Заметк", 0, kNone},
        {"WideNote", "Встреча 𝄞", 0, 1},
        {"WideNote", "zoo", kCaseBlind, 2},
        {"WideNote", "Zoo", 0, 2},
    };
    for (const auto& c : cases) {
        table.MoveTo(1);
        EXPECT_EQ(table.Locate(c.field, c.key, c.options), c.row != kNone)
            << c.field << " " << c.key << " " << c.options;
        EXPECT_EQ(table.RecNo(), c.row == kNone ? 1 : c.row) << c.field << " " << c.key;
    }
}

}  // namespace
