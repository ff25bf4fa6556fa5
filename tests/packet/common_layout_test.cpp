// The common data-packet layout that other programs write: it opens as the contact table,
// its change log is applied, its parameters survive a save, and an index it defines keeps
// its order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "contact_table_fixture.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "packet/packet_xml.h"

namespace {

using file_testing::dataFile;
using file_testing::readBytes;
using file_testing::rowsOf;
using file_testing::TempFolder;
using file_testing::writeBytes;
using file_testing::xmlOf;
using table::Variant;

// Adds to the contact table fixture a view of whole rows and a folder for saved files. The tests
// compare a packet read directly with what the table shows after loading the same file.
class CommonLayout : public testing_support::ContactTableTest {
protected:
    // Takes the rows in the order the table shows them, so a comparison with it checks the sorting
    // as well as the values. It reads the first three columns only, and a table without rows gives
    // an empty list.
    std::vector<std::vector<Variant>> tableRows() const {
        std::vector<std::vector<Variant>> rows;
        for (int row = 0; row < table.viewRowCount(); ++row) {
            rows.push_back(
                {table.viewValue(row, 0), table.viewValue(row, 1), table.viewValue(row, 2)});
        }
        return rows;
    }

    TempFolder folder;
};

TEST_F(CommonLayout, AnotherProgramsTableOpensInNameOrderAndASaveKeepsEverything) {
    table.LoadFromFile(dataFile("good/common-one-line-cp1251.xml"));
    // LCID 1049: Russian order, Cyrillic first and Ё beside Е.
    const std::vector<std::vector<Variant>> expected = {
        {5, "Борис", "test2"},
        {4, "Ёлкина Вера", Variant()},
        {1, "Сидоров Пётр", "+7 495 000-00-01"},
        {2, "Anna Petrova", "+7 495 000-00-02"},
    };
    // The IDs come out as 5, 4, 1, 2, so the order follows the names and not the keys. The missing
    // phone of row 4 must stay an empty Variant and not become an empty string.
    EXPECT_EQ(tableRows(), expected);

    const std::string saved = folder.path("saved.xml");
    table.SaveToFile(saved);
    const std::string bytes = readBytes(saved);
    EXPECT_NE(bytes.find("<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" "
                         "SUBTYPE=\"Autoinc\"/>"),
              std::string::npos);
    EXPECT_NE(bytes.find("<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"),
              std::string::npos);
    EXPECT_EQ(bytes.find("<INDEX"), std::string::npos);
    table::DataPacket back = *table::readPacketFile(saved);
    table::DataPacket original =
        *table::readPacketFile(dataFile("good/common-one-line-cp1251.xml"));
    EXPECT_EQ(back.fields, original.fields);
    // The highest ID in the file is 5, so the counter must stand at 6 after the save. The insert
    // at the end of this test checks the same number through the table.
    EXPECT_EQ(back.params.autoIncValue, 6);
    EXPECT_EQ(back.params.otherParams, original.params.otherParams);
    // The list is compared in order, pair by pair. The "&" in the second value must be escaped
    // when written and restored when read, or the text would come back changed.
    EXPECT_EQ(back.params.otherParams,
              (std::vector<std::pair<std::string, std::string>>{
                  {"LCID", "1049"}, {"THEIR_NOTE", "kept & written back"}}));

    table.LoadFromFile(saved);
    EXPECT_EQ(tableRows(), expected);
    insert("best", "best");
    EXPECT_EQ(table.Fields[0].Value(), Variant(6));
}

TEST_F(CommonLayout, AChangeLogIsAppliedOnOpeningAndNotWrittenBack) {
    table::DataPacket packet = *table::readPacketFile(dataFile("good/change-log.xml"));
    const std::vector<std::vector<Variant>> merged = {
        {1, "Anna", "111"}, {2, "Boris", "test2"}, {5, "Dmitri", "555"}};
    EXPECT_EQ(rowsOf(packet), merged);
    // The deleted record had ID 7: it is not handed out again.
    EXPECT_EQ(packet.params.autoIncValue, 8);
    std::string xml = xmlOf(packet);
    EXPECT_EQ(xml.find("RowState"), std::string::npos);
    EXPECT_EQ(xml.find("CHANGE_LOG"), std::string::npos);

    table.LoadFromFile(dataFile("good/change-log.xml"));
    // The packet's merged rows and the table's view must agree, so the table gets records with the
    // log already applied.
    EXPECT_EQ(tableRows(), merged);
    insert("Zoe", "1");
    EXPECT_EQ(table.Fields[0].Value(), Variant(8));
}

TEST_F(CommonLayout, OtherFieldTypesMapToTheTablesTypes) {
    table::DataPacket packet = *table::readPacketFile(dataFile("good/types.xml"));
    const table::TFieldDefs fields = {
        {"Code", table::TFieldType::ftWideString, 20, table::faRequired},
        {"Price", table::TFieldType::ftFloat, 0, 0},
        {"Count", table::TFieldType::ftInteger, 0, 0},
        {"Stock", table::TFieldType::ftInteger, 0, 0},
    };
    EXPECT_EQ(file_testing::asDefined(packet.fields), fields);
    // Count and Stock are both ftInteger, so their narrower ranges survive only as limits on the
    // field. The rows below hold the ends of those ranges: -32768 and 32767 for Count, 0 and
    // 4294967295 for Stock.
    EXPECT_EQ(packet.fields[2].MinValue, INT16_MIN);
    EXPECT_EQ(packet.fields[3].MaxValue, UINT32_MAX);
    EXPECT_EQ(rowsOf(packet), (std::vector<std::vector<Variant>>{
                                  {"Ж-1", 0.5, std::int64_t{-32768}, std::int64_t{4294967295}},
                                  {"", -1e-300, std::int64_t{32767}, std::int64_t{0}}}));
    file_testing::expectSamePacket(table::readPacketXml(xmlOf(packet), "types.xml"), packet);
}

// A contact file whose index iName has `options`, written as the common layout writes it or
// as the earlier layout did.
std::string fileWithIndexOptions(unsigned options, bool earlierLayout) {
    table::DataPacket packet = testing_support::contactPacket(
        {{1, "bob", "1"}, {2, "Anna", "2"}, {3, "alice", "3"}, {4, "Boris", "4"}});
    packet.params.indexDefs = {{"iName", "Name", options}};
    std::string xml = xmlOf(packet);
    if (earlierLayout) {
        // Cuts from the blank before the attribute to the end of the <PARAMS .../> tag, keeps the
        // option words, and puts an <INDEX> element and a closing </PARAMS> in its place. This
        // relies on the attribute being the last one of <PARAMS>, since the first "/> after it is
        // taken as the end of that tag. The 3 is the length of that ending.
        const std::string prefix = " CONTACTS_INDEXDEFS=\"iName Name ";
        std::size_t begin = xml.find(prefix);
        std::size_t end = xml.find("\"/>", begin);
        std::string words = xml.substr(begin + prefix.size(), end - begin - prefix.size());
        xml.replace(
            begin, end + 3 - begin,
            ">\n<INDEX name=\"iName\" fields=\"Name\" options=\"" + words + "\"/>\n</PARAMS>");
    }
    return xml;
}

// The rows are stored as bob, Anna, alice, Boris, which is none of the expected orders, so an
// index that was ignored would show. Each option set is tried in both layouts, before and after a
// save.
TEST_F(CommonLayout, AnIndexOrderReadFromAFileIsHonouredAndSurvivesASave) {
    using V = std::vector<std::string>;
    struct Case {
        unsigned options;
        V names;
    } cases[] = {
        {table::ixPrimary, V{"alice", "Anna", "bob", "Boris"}},
        {table::ixDescending, V{"Boris", "bob", "Anna", "alice"}},
        {table::ixCaseInsensitive, V{"alice", "Anna", "bob", "Boris"}},
        {table::ixDescending | table::ixCaseInsensitive, V{"Boris", "bob", "Anna", "alice"}},
    };
    const std::string path = folder.path("indexed.xml");
    for (const Case& c : cases) {
        for (bool earlier : {false, true}) {
            writeBytes(path, fileWithIndexOptions(c.options, earlier));
            table.LoadFromFile(path);
            EXPECT_EQ(names(), c.names) << c.options << " " << earlier;
            // Overwrites the file just loaded, so the second load reads what the table wrote and
            // not the hand-made text.
            table.SaveToFile(path);
            table.LoadFromFile(path);
            EXPECT_EQ(names(), c.names) << c.options << " saved";
        }
    }
    // A new record goes to its place in that order: here descending, case-insensitive.
    insert("BETTY", "5");
    // The table still holds the last case of the loop. BETTY sorts between Anna and bob when case
    // is ignored, so in descending order it stands after bob.
    EXPECT_EQ(names(), (V{"Boris", "bob", "BETTY", "Anna", "alice"}));
}

}  // namespace
