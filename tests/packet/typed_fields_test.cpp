// A contact table with every field type of the common layout: each value is held as its kind,
// a save writes the file back as it was read, and the commands set typed fields by converting
// their text or refusing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contact_table_fixture.h"
#include "expect_throw.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "packet/packet_xml.h"
#include "store/errors.h"

namespace {

using file_testing::dataFile;
using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;
using table::TFieldType;
using table::Variant;

// The lines of `text` from the one that starts with `first` to the one that starts with
// `last`, both included.
std::string section(const std::string& text, const std::string& first, const std::string& last) {
    // Both texts are matched anywhere in `text`, and the search for `last` starts at the match of
    // `first`, so passing the same text twice picks out one line. A missing `first` leaves `begin`
    // at npos, which makes `end` npos too, so the one check below covers both.
    std::size_t begin = text.find(first), end = text.find(last, begin);
    EXPECT_NE(end, std::string::npos) << first;
    // The check above does not stop the function. If only `last` is missing, the result runs to
    // the end of the text; if `first` is missing, substr throws std::out_of_range and the test
    // fails there.
    return text.substr(begin, text.find('\n', end) - begin);
}

std::vector<std::string> rowLines(const std::string& text) {
    std::vector<std::string> rows;
    // The blank after ROW keeps "<ROWDATA>" from matching. A row is taken up to its line break, so
    // the text must hold each row on a line of its own.
    for (std::size_t at = text.find("<ROW "); at != std::string::npos;
         at = text.find("<ROW ", at + 1))
        rows.push_back(text.substr(at, text.find('\n', at) - at));
    return rows;
}

// Walks the packet's fields beside a table of expectations in the same order, comparing name, type
// and the value in the first row. What the table cannot express, such as a blob's length or a
// field's parameters, is checked by position after the loop, so a field added in the middle shifts
// those positions.
TEST(TypedFields, EveryTypeIsHeldAsItsKind) {
    table::DataPacket packet = *table::readPacketFile(dataFile("good/typed-contacts.xml"));
    struct Field {
        const char* name;
        TFieldType type;
        Variant annasValue;
    } fields[] = {
        {"ID", TFieldType::ftAutoInc, 2},
        {"Name", TFieldType::ftString, "Anna Petrova"},
        {"Phone", TFieldType::ftWideString, "+7 900 555-01-02"},
        {"Birthday", TFieldType::ftDate, table::Date{1990, 3, 15}},
        {"Active", TFieldType::ftBoolean, true},
        {"Balance", TFieldType::ftBCD, table::Decimal{123450, 2}},
        {"Rate", TFieldType::ftFMTBcd, table::Decimal{-125, 4}},
        {"Salary", TFieldType::ftCurrency, 1500.75},
        {"Note", TFieldType::ftMemo,
         table::Bytes{"\xCF\xEE\xE7\xE2\xEE\xED\xE8\xF2\xFC \xE2 \xEF\xFF\xF2\xED\xE8\xF6\xF3"}},
        {"WideNote", TFieldType::ftWideMemo,
         table::Bytes{std::string("\x17\x04\x30\x04\x3C\x04\x35\x04\x42\x04\x3A\x04\x30\x04", 14)}},
        {"Markup", TFieldType::ftFmtMemo, table::Bytes{"{\\rtf1 bold}"}},
        {"Data", TFieldType::ftBlob, Variant()},
        {"Photo", TFieldType::ftGraphic, Variant()},
        {"Met", TFieldType::ftTime, table::Time{14, 30, 5, 0}},
        {"LastSeen", TFieldType::ftDateTime, table::DateTime{{1990, 3, 15}, {14, 30, 5, 0}}},
        {"Stamp", TFieldType::ftTimeStamp, table::DateTime{{2024, 2, 29}, {23, 59, 59, 999}}},
        {"Key", TFieldType::ftGuid, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"Code", TFieldType::ftFixedChar, "AB12"},
        {"Level", TFieldType::ftInteger, -32768},
        {"Home phone", TFieldType::ftInteger, Variant()},
    };
    // Fatal on a mismatch, because the loop runs over the packet's fields and would read past the
    // end of the expectations if there were more of them.
    ASSERT_EQ(packet.fields.size(), std::size(fields));
    const table::Slot anna = packet.order.at(0);
    for (std::size_t f = 0; f < packet.fields.size(); ++f) {
        const Field& expected = fields[f];
        EXPECT_EQ(packet.fields[f].Name, expected.name);
        // The name has a space, which an XML attribute name cannot hold, so the rows use
        // "Home_phone". Its value is expected as text, and the field leaves the loop before the
        // general comparison of type and value.
        if (expected.name == std::string("Home phone")) {
            EXPECT_EQ(packet.fields[f].attrName(), "Home_phone");
            EXPECT_EQ(packet.rows.get(anna, f), Variant("+7 495 000"));
            continue;
        }
        EXPECT_EQ(packet.fields[f].DataType, expected.type) << expected.name;
        // A null in the expectations means that the value is not compared here, not that the row
        // must hold a null: "Data" has 52 bytes, checked below.
        if (!expected.annasValue.isNull()) {
            EXPECT_EQ(packet.rows.get(anna, f), expected.annasValue) << expected.name;
        }
    }
    EXPECT_EQ(packet.rows.get(anna, 11).bytes().data.size(), 52u);
    // Position 12 is "Photo". Its parameter is kept as name and value pairs in the order read,
    // with "&" already resolved.
    EXPECT_EQ(packet.fields[12].Declared.params,
              (std::vector<std::vector<table::NamedValue>>{
                  {{"Name", "ORIGIN"}, {"Value", "scanner & co"}, {"Type", "string"}}}));
    // Position 5 is "Balance", whose expected value above is 123450 with 2 decimals, that is
    // 1234.50.
    EXPECT_EQ(packet.fields[5].Size, 10);
    EXPECT_EQ(packet.fields[5].Decimals, 2);
    EXPECT_EQ(packet.fields[2].Size, 20);      // WIDTH counts bytes, two a character
    EXPECT_TRUE(packet.fields[0].readOnly());  // readonly="TRUE"
}

// Equality of bytes can hold only for a source already in the forms the writer uses; the next test
// shows a numeric reference that comes back as the letter itself.
TEST(TypedFields, AFileInTheTablesFormsIsWrittenBackByteForByte) {
    const std::string source = readBytes(dataFile("good/typed-contacts.xml"));
    EXPECT_EQ(xmlOf(table::readPacketXml(source, "typed-contacts.xml")), source);
}

// A reference resolved a second time would turn "&amp;amp;" into "&" and "&amp;lt;" into "<".
TEST(TypedFields, AFieldsAttributesHaveTheirReferencesResolvedOnceAndAreWrittenBackAsRead) {
    // One pass turns "&amp;amp;" into "&amp;" and "&amp;lt;" into "&lt;". The label mixes in a
    // numeric reference and "&gt;", which the same pass resolves to "Д" and ">".
    const std::string field =
        "<FIELD attrname=\"Note\" fieldname=\"A &amp;amp; B\" fieldtype=\"string\" WIDTH=\"20\" "
        "DISPLAYLABEL=\"&amp;lt;&#1044;&gt;\"/>";
    const std::string source =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<DATAPACKET Version=\"2.0\">\n<METADATA>\n<FIELDS>\n" +
        field +
        "\n</FIELDS>\n</METADATA>\n<ROWDATA>\n<ROW Note=\"x\"/>\n"
        "</ROWDATA>\n</DATAPACKET>\n";
    table::DataPacket packet = table::readPacketXml(source, "references.xml");
    ASSERT_EQ(packet.fields.size(), 1u);
    // The field's name comes from fieldname, while the row's value is stored under attrname,
    // "Note".
    EXPECT_EQ(packet.fields[0].Name, "A &amp; B");
    EXPECT_EQ(packet.fields[0].Declared.attributes,
              (std::vector<table::NamedValue>{{"attrname", "Note"},
                                              {"fieldname", "A &amp; B"},
                                              {"fieldtype", "string"},
                                              {"WIDTH", "20"},
                                              {"DISPLAYLABEL", "&lt;Д>"}}));
    // Writing escapes each "&" and ">" once more, which restores the text read, except that
    // "&#1044;" is now written as "Д".
    EXPECT_EQ(section(xmlOf(packet), "<FIELD ", "<FIELD "),
              "<FIELD attrname=\"Note\" fieldname=\"A &amp;amp; B\" fieldtype=\"string\" "
              "WIDTH=\"20\" DISPLAYLABEL=\"&amp;lt;Д&gt;\"/>");
}

class TypedTable : public testing_support::ContactTableTest {
protected:
    TempFolder folder;
};

// Loads through the table, adds one record and saves to a new file, then compares the text of the
// two files. The field declarations must match exactly, and every source row must turn up
// unchanged somewhere in the result.
TEST_F(TypedTable, AnInsertKeepsEveryFieldAndEveryUnchangedRowOfTheSource) {
    const std::string source = readBytes(dataFile("good/typed-contacts.xml"));
    table.LoadFromFile(dataFile("good/typed-contacts.xml"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna Petrova", "Boris", "Иван Петров"}));
    EXPECT_EQ(table.Fields[19].FieldName(), "Home phone");
    ASSERT_NE(table.Fields.FindField("Home phone"), nullptr);
    insert("best", "best");
    const std::string saved = folder.path("test.xml");
    table.SaveToFile(saved);
    const std::string bytes = readBytes(saved);
    EXPECT_EQ(section(bytes, "<FIELDS>", "</FIELDS>"), section(source, "<FIELDS>", "</FIELDS>"));
    std::vector<std::string> rows = rowLines(bytes);
    // Rows are looked up by their whole text, wherever they stand, so the place the new record
    // takes among them does not matter here.
    for (const std::string& row : rowLines(source))
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row;
    // The three records read are followed by ID 4, and fields that were never set get no attribute
    // at all.
    EXPECT_NE(std::find(rows.begin(), rows.end(), "<ROW ID=\"4\" Name=\"best\" Phone=\"best\"/>"),
              rows.end());
}

TEST_F(TypedTable, TheSampleTableOpensAndASaveWritesItBackUnchanged) {
    const std::string sample = dataFile("../../docs/sample-contacts.xml");
    table.LoadFromFile(sample);
    EXPECT_EQ(table.RecordCount(), 6);
    EXPECT_EQ(table.Fields[3].DataType(), TFieldType::ftDate);
    EXPECT_EQ(table.Fields[4].DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(table.Fields[5].DataType(), TFieldType::ftMemo);
    const std::string saved = folder.path("sample.xml");
    table.SaveToFile(saved);
    EXPECT_EQ(readBytes(saved), readBytes(sample));
}

// A table whose fields at positions 1 and 2, which the commands set, are a date and a
// boolean, and whose IDs are two bytes.
const char* const kTypedPositions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
    "<FIELD attrname=\"ID\" fieldtype=\"i2\" SUBTYPE=\"Autoinc\"/>\n"
    "<FIELD attrname=\"Born\" fieldtype=\"date\"/>\n"
    "<FIELD attrname=\"Active\" fieldtype=\"boolean\"/>\n"
    "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>\n"
    "</FIELDS><PARAMS AUTOINCVALUE=\"32767\"/></METADATA><ROWDATA>\n"
    "<ROW ID=\"1\" Born=\"19900315\" Active=\"TRUE\" Name=\"Anna\"/>\n"
    "</ROWDATA></DATAPACKET>\n";

TEST_F(TypedTable, SettingTextATypedFieldCannotHoldFailsAndLeavesTheRecordPending) {
    const std::string path = folder.path("typed.xml");
    writeBytes(path, kTypedPositions);
    table.LoadFromFile(path);
    // Everything up to Post works on this one pending record: a refused value must neither cancel
    // it nor post it, which the checks of State after each refusal confirm.
    table.Insert();
    testing_support::expectThrowWithMessage<table::EConvertError>(
        [&] { table.Fields[1].SetValue("best"); },
        "'best' is not a valid date value for the field 'Born'");
    EXPECT_EQ(table.State(), table::TDataSetState::dsInsert);
    testing_support::expectThrowWithMessage<table::EConvertError>(
        [&] { table.Fields[2].SetValue("test2"); },
        "'test2' is not a valid boolean value for the field 'Active'");
    EXPECT_EQ(table.State(), table::TDataSetState::dsInsert);
    // Text in the field's own form converts; the other fields stay null.
    table.Fields[1].SetValue("20000101");
    // Lower case is accepted here, though the file itself writes "TRUE".
    table.Fields[2].SetValue("false");
    table.Post();
    EXPECT_EQ(table.Fields[1].Value(), Variant(table::Date{2000, 1, 1}));
    EXPECT_EQ(table.Fields[2].Value(), Variant(false));
    EXPECT_TRUE(table.Fields[3].Value().isNull());
    // AUTOINCVALUE in the file is 32767, so the new record takes the largest number two signed
    // bytes hold, and the next would be 32768.
    EXPECT_EQ(table.Fields[0].Value(), Variant(32767));

    // The next ID does not fit two bytes: no record is begun.
    testing_support::expectThrowWithMessage<table::EDatabaseError>(
        [&] { table.Insert(); },
        "ClientDataSet1: The next ID, 32768, does not fit the field 'ID', whose type holds "
        "numbers up to 32767: no more records can be added to this table");
    // The refused Insert leaves the table browsing, with the row from the file and the one posted
    // above.
    EXPECT_EQ(table.State(), table::TDataSetState::dsBrowse);
    EXPECT_EQ(table.RecordCount(), 2);
}

}  // namespace
