// SaveToFile and LoadFromFile of the contact table: what a save writes and when, what a load
// brings back, and that a failed save changes neither the file nor the table.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "contact_table_fixture.h"
#include "expect_throw.h"
#include "file/packet_file.h"
#include "file_test_support.h"
#include "process_guards.h"
#include "store/errors.h"

namespace {

using file_testing::readBytes;
using file_testing::TempFolder;
using file_testing::writeBytes;

class TableFileTest : public testing_support::ContactTableTest {
protected:
    TempFolder folder;
};

// A second contact table, as a later run of the program would have.
class FreshTable : public testing_support::ContactTableTest {
public:
    // The framework's test class leaves this method pure, so an empty body is what lets the
    // fixture be created as an ordinary object inside another test. The framework does not run it,
    // so no SetUp is called for it either. The using lines below make the fixture's members
    // reachable from outside.
    void TestBody() override {}
    using ContactTableTest::insert;
    using ContactTableTest::names;
    using ContactTableTest::table;
    using ContactTableTest::total;
};

// Covers both ways of being closed: a table never opened must not create a file, and one opened
// and closed again must not touch a file that is already there.
TEST_F(TableFileTest, AClosedTableWritesNothing) {
    const std::string path = folder.path("table.xml");
    table.SaveToFile(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    open({{1, "Anna", "1"}});
    table.Close();
    writeBytes(path, "kept\n");
    table.SaveToFile(path);
    EXPECT_EQ(readBytes(path), "kept\n");
}

TEST_F(TableFileTest, ALoadGivesBackRecordsOrderIdsAndTheNextId) {
    open({{3, "Vera", "3"}, {1, "Anna", "1"}, {2, "Boris", "2"}, {4, "Zoe", "4"}});
    insert("Mark", "5");
    // Rows are numbered in name order, not in the order handed in: Anna, Boris, Mark, Vera, Zoe,
    // so Zoe is at 4.
    table.MoveTo(4);  // Zoe, the largest ID
    table.Delete();
    const std::string path = folder.path("table.xml");
    table.SaveToFile(path);

    FreshTable reloaded;
    reloaded.table.LoadFromFile(path);
    EXPECT_EQ(reloaded.names(), (std::vector<std::string>{"Anna", "Boris", "Mark", "Vera"}));
    std::vector<std::int64_t> ids;
    for (int row = 0; row < reloaded.table.viewRowCount(); ++row) {
        ids.push_back(reloaded.table.viewValue(row, 0).integer());
    }
    // Listed by name: Mark was inserted after IDs 1 to 4 and so got 5, which puts 5 before Vera's
    // 3.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 5, 3}));
    // ID 6 comes next although 4 and 5 were the largest IDs the table ever held.
    reloaded.insert("Nina", "6");
    EXPECT_EQ(reloaded.table.Fields[0].Value(), table::Variant(6));
}

// The edit is never posted by the test. The save has to post it, which shows both in the browse
// state afterwards and in the new name read back from the file.
TEST_F(TableFileTest, ASaveSettlesAPendingChangeAndWritesIt) {
    open({{1, "Anna", "1"}});
    table.Edit();
    table.Fields[1].SetValue("Anya");
    const std::string path = folder.path("table.xml");
    table.SaveToFile(path);
    EXPECT_EQ(table.State(), table::TDataSetState::dsBrowse);
    FreshTable reloaded;
    reloaded.table.LoadFromFile(path);
    EXPECT_EQ(reloaded.names(), std::vector<std::string>{"Anya"});
}

TEST_F(TableFileTest, ASaveThatCannotCreateItsFileLeavesAPendingChangePending) {
    open({{1, "Anna", "1"}});
    const std::string path = folder.path("table.xml");
    writeBytes(path, "read-only\n");
    // Renaming a new file over this one would need write permission on the folder alone, which is
    // there. The refusal therefore has to come from the file's own mode.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    table.Edit();
    table.Fields[1].SetValue("Anya");
    testing_support::expectThrowWithMessage<table::EFCreateError>(
        [&] { table.SaveToFile(path); }, "Cannot create file \"" + path + "\". Permission denied");
    // The failure must come before the edit is posted. Otherwise the state would be browse here,
    // and the Cancel below could not bring Anna back.
    EXPECT_EQ(table.State(), table::TDataSetState::dsEdit);
    EXPECT_EQ(table.Fields[1].Value(), table::Variant("Anya"));
    table.Cancel();
    EXPECT_EQ(names(), std::vector<std::string>{"Anna"});
    EXPECT_EQ(readBytes(path), "read-only\n");
}

// The refused Delete shows that the flag was read from the file, and the second save, made from
// the reloaded table, shows that both flags are written again.
TEST_F(TableFileTest, ParametersReadFromAFileAreWrittenBack) {
    table::DataPacket packet = testing_support::contactPacket({{1, "Anna", "1"}});
    packet.params.disableDeletes = true;
    packet.params.disableInserts = true;
    table.SetData(std::move(packet));
    table.Open();
    const std::string path = folder.path("table.xml");
    table.SaveToFile(path);

    FreshTable reloaded;
    reloaded.table.LoadFromFile(path);
    testing_support::expectThrowWithMessage<table::EDatabaseError>(
        [&] { reloaded.table.Delete(); }, "ClientDataSet1: Deletes are not allowed");
    reloaded.table.SaveToFile(path);
    std::string xml = readBytes(path);
    // Both attributes are sought as one string, so their order and the single space between them
    // are part of what is expected.
    EXPECT_NE(xml.find(" DISABLE_INSERTS=\"true\" DISABLE_DELETES=\"true\""), std::string::npos)
        << xml;
}

TEST_F(TableFileTest, ALoadOfAMissingFileNamesItsFullPathAndClosesTheTable) {
    open({{1, "Anna", "1"}});
    testing_support::expectThrowWithMessage<table::EFOpenError>(
        [&] {
            // The relative name is resolved against this folder. The test creates no folder called
            // sub, so the dots must be resolved in the text of the name, not by walking the disk.
            testing_support::CurrentFolder here(folder.path());
            table.LoadFromFile("sub/../missing.xml");
        },
        "Cannot open file \"" + folder.path("missing.xml") + "\". No such file or directory");
    // The failed load closes the table but keeps its records, so opening it again shows Anna.
    EXPECT_FALSE(table.Active());
    table.Open();
    EXPECT_EQ(names(), std::vector<std::string>{"Anna"});
}

// A file that fails to load while a table is shown leaves that table to come back at the
// next Open as it was: its records in Name order, equal names in the order they held (here
// not the order their slots have, as the last "Anna" took the slot of a deleted one), and the
// next ID.
TEST_F(TableFileTest, AFailedLoadLeavesTheShownTableToComeBackInItsOrder) {
    open({{1, "Anna", "1"}, {2, "Anna", "2"}, {3, "Vera", "3"}, {4, "Anna", "4"}});
    table.MoveTo(0);  // Anna 1
    table.Delete();
    insert("Anna", "5");
    auto rows = [&] {
        std::vector<std::pair<std::int64_t, std::string>> shown;
        for (int row = 0; row < table.viewRowCount(); ++row)
            shown.emplace_back(table.viewValue(row, 0).integer(),
                               table.viewValue(row, 1).toString());
        return shown;
    };
    const std::vector<std::pair<std::int64_t, std::string>> before = rows();
    ASSERT_EQ(before, (std::vector<std::pair<std::int64_t, std::string>>{
                          {2, "Anna"}, {4, "Anna"}, {5, "Anna"}, {3, "Vera"}}));
    const std::string path = folder.path("cut.xml");
    table.SaveToFile(path);
    const std::string whole = readBytes(path);
    writeBytes(path, whole.substr(0, whole.size() / 2));

    testing_support::expectThrowWithMessage<table::EPacketError>(
        [&] { table.LoadFromFile(path); },
        "Cannot read table file \"" + path +
            "\" at line 7, column 48: the XML is malformed: error parsing element attribute; "
            "the file ends before its rows, so it is cut short");
    EXPECT_FALSE(table.Active());
    table.Open();
    EXPECT_EQ(rows(), before);
    insert("Boris", "6");
    EXPECT_EQ(table.Fields[0].Value(), table::Variant(6));
}

TEST_F(TableFileTest, AFailedSaveLeavesTheFileAndTheTableAsTheyWere) {
    open({{1, "Anna", "1"}, {2, "Boris", "2"}});
    const std::string path = folder.path("table.xml");
    writeBytes(path, "old table\n");
    {
        // The table's XML is longer than 100 bytes, so the write breaks off part way. The limit
        // lasts only for this block.
        testing_support::FileSizeLimit limit(100);
        EXPECT_THROW(table.SaveToFile(path), table::EFCreateError);
    }
    EXPECT_EQ(readBytes(path), "old table\n");
    // A single entry means that the partly written temporary file was removed too.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"table.xml"});
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(names(), (std::vector<std::string>{"Anna", "Boris"}));
    EXPECT_EQ(total(), table::Variant(3));
}

TEST_F(TableFileTest, TheAutosaveFileOpensLikeAnyOtherTableFile) {
    open({{1, "Anna", "1"}});
    // Must live through both the save and the load, since each resolves the bare file name against
    // the current folder.
    testing_support::CurrentFolder here(folder.path());
    insert("best", "best");
    table.SaveToFile("test.xml");
    FreshTable reloaded;
    reloaded.table.LoadFromFile("test.xml");
    EXPECT_EQ(reloaded.names(), (std::vector<std::string>{"Anna", "best"}));
    EXPECT_EQ(reloaded.total(), table::Variant(3));
}

// A table read from a file matches case-blind by full case folding, as one handed in does:
// letters that fold to ASCII, or to two letters, must not take a path for ASCII only.
TEST_F(TableFileTest, LocateOnATableReadFromAFileFoldsCaseFully) {
    const struct {
        const char* phone;
        const char* key;
        bool found;
    } cases[] = {
        {"te\u017Ft2", "TEST2", true},  // LATIN SMALL LETTER LONG S folds to s
        {"TEST2", "te\u017Ft2", true}, {"\u212Aey", "key", true},  // KELVIN SIGN folds to k
        {"Straße", "STRASSE", true},   {"ЁЛКИН", "ёлкин", true},
        {"σίσυφος", "ΣΊΣΥΦΟΣ", true},  {"test2", "тест2", false},
    };
    const std::string path = folder.path("table.xml");
    for (const auto& c : cases) {
        table.Close();
        open({{1, "a", "other"}, {2, "b", c.phone}});
        table.SaveToFile(path);
        // Replaces the records handed in by those read from the file, so that Locate below works
        // on a table that came from a load.
        table.LoadFromFile(path);
        EXPECT_EQ(table.Locate("Phone", table::Variant(c.key), table::loCaseInsensitive), c.found)
            << c.phone << " / " << c.key;
    }
}

// The contact table's file with `rows` (ID and Name) in the order given and `iName` ordering
// with `options`.
std::string fileWithOrder(const std::string& options, const std::vector<std::string>& rows) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"ID\" fieldtype=\"i4\" readonly=\"true\" SUBTYPE=\"Autoinc\"/>"
        "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"20\"/>"
        "<FIELD attrname=\"Phone\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
        "<PARAMS CONTACTS_INDEXDEFS=\"iName Name " +
        options + "\"/></METADATA><ROWDATA>\n";
    // IDs follow the position in the list, from 1, and no Phone is written. Names go in without
    // escaping, so they must hold no character that XML reserves.
    for (std::size_t i = 0; i < rows.size(); ++i)
        xml += "<ROW ID=\"" + std::to_string(i + 1) + "\" Name=\"" + rows[i] + "\"/>\n";
    return xml + "</ROWDATA></DATAPACKET>\n";
}

// A file whose iName orders otherwise than by default, with its rows out of that order, opens
// in its order, and records added or edited afterwards land where that order puts them.
TEST_F(TableFileTest, RecordsAddedToATableReadOutOfItsOrderLandWhereThatOrderPutsThem) {
    using Names = std::vector<std::string>;
    // In each case the file's order differs from the opened one, so keeping the rows as read would
    // fail. In the first, Boris, Anna, Vera, Mark opens as Vera, Mark, Boris, Anna; Olga then goes
    // between Vera and Mark, and Anna renamed to Zoe moves from the last row to the first.
    const struct {
        const char* options;
        Names inFile, opened;
        const char* inserted;
        Names afterInsert;
        const char *editedFrom, *editedTo;
        Names afterEdit;
    } cases[] = {
        {"descending",
         {"Boris", "Anna", "Vera", "Mark"},
         {"Vera", "Mark", "Boris", "Anna"},
         "Olga",
         {"Vera", "Olga", "Mark", "Boris", "Anna"},
         "Anna",
         "Zoe",
         {"Zoe", "Vera", "Olga", "Mark", "Boris"}},
        {"caseinsensitive",
         {"boris", "ANNA", "vera", "Mark"},
         {"ANNA", "boris", "Mark", "vera"},
         "Carl",
         {"ANNA", "boris", "Carl", "Mark", "vera"},
         "vera",
         "alex",
         {"alex", "ANNA", "boris", "Carl", "Mark"}},
        {"descending caseinsensitive",
         {"boris", "ANNA", "vera", "Mark"},
         {"vera", "Mark", "boris", "ANNA"},
         "carl",
         {"vera", "Mark", "carl", "boris", "ANNA"},
         "ANNA",
         "Zoe",
         {"Zoe", "vera", "Mark", "carl", "boris"}},
    };
    const std::string path = folder.path("table.xml");
    for (const auto& c : cases) {
        writeBytes(path, fileWithOrder(c.options, c.inFile));
        table.LoadFromFile(path);
        EXPECT_EQ(names(), c.opened) << c.options;
        insert(c.inserted, "1");
        EXPECT_EQ(names(), c.afterInsert) << c.options;
        // Taken after the insert, which may have shifted the row to be edited. The name sought
        // must be in the view, or find would give the position past the last row.
        const Names before = names();
        table.MoveTo(static_cast<int>(std::find(before.begin(), before.end(), c.editedFrom) -
                                      before.begin()));
        table.Edit();
        table.Fields[1].SetValue(std::string(c.editedTo));
        table.Post();
        EXPECT_EQ(names(), c.afterEdit) << c.options;
    }
}

// A text that a table file cannot hold as it is is refused when it is set, naming the field,
// and the record stays as it was; what is accepted is saved and read back as it is. (Before,
// it was kept, and the save wrote U+FFFD in its place.)
TEST_F(TableFileTest, TextThatNoTableFileHoldsIsRefusedWhenSet) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* why;
    } refused[] = {
        {"ab\xff", "its byte 3 is not UTF-8"},
        {"\xc3", "its byte 1 is not UTF-8"},
        {"a\xed\xa0\x80", "its byte 2 is not UTF-8"},  // a surrogate
        {"a\x01", "it holds the character U+0001, which XML does not allow"},
        {"x\0y"s, "it holds the character U+0000, which XML does not allow"},
        {"\xef\xbf\xbe", "it holds the character U+FFFE, which XML does not allow"},
    };
    open({{1, "Anna", "1"}});
    for (const auto& c : refused) {
        table.Edit();
        testing_support::expectThrowWithMessage<table::EConvertError>(
            [&] { table.Fields[1].SetValue(c.text); },
            "The value for the field 'Name' cannot be kept in a table file: "s + c.why, c.why);
        table.Post();
        EXPECT_EQ(names(), std::vector<std::string>{"Anna"}) << c.why;
    }
    const std::string kept = "Ёлка\tи\r\nель";
    table.Edit();
    table.Fields[1].SetValue(kept);
    table.Post();
    const std::string path = folder.path("table.xml");
    table.SaveToFile(path);
    FreshTable reloaded;
    reloaded.table.LoadFromFile(path);
    EXPECT_EQ(reloaded.names(), std::vector<std::string>{kept});
}

}  // namespace
