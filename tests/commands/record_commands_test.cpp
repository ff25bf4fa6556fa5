// Insert, edit and delete through their buttons: what the grid shows and selects after
// each, and the autosave file "test.xml" each one writes in the current directory.

#include <functional>
#include <map>
#include <set>

#include "command_test.h"

namespace testing_support {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

using Rows = std::vector<std::string>;

class RecordCommandTest : public CommandTest {
protected:
    // Opens a fresh copy of the three-record table from `name`; the current directory
    // becomes its folder.
    void openThreeRows(const QString& name = QStringLiteral("contacts.xml")) {
        writeTableFile(name, threeRows);
        ASSERT_EQ(openFile(path(name)), Shown{kFileDialog});
    }

    const Rows threeShown{"1|Ann|111", "2|Bob|222", "3|Cid|333"};
};

TEST_F(RecordCommandTest, EachWritesTheWholeTableToTestXmlInTheFolderChosenLast) {
    writeTableFile("opened/contacts.xml", threeRows);
    ASSERT_TRUE(QDir(folder.path()).mkdir("saved"));
    const QString folders[] = {".", "opened", "saved"};
    const struct {
        const char* what;
        std::function<Shown()> chooseAFile;  // moves the current directory
        TButton* button;
        QString autosaveFolder;
        Rows rows;  // shown in the grid and held by test.xml afterwards
    } steps[] = {
        {"insert after opening a file",
         [&] { return openFile(path("opened/contacts.xml")); },
         form->Button3,
         "opened",
         {"1|Ann|111", "4|best|best", "2|Bob|222", "3|Cid|333"}},
        {"edit after saving elsewhere",
         [&] { return saveFile(path("saved/copy.xml")); },
         form->Button4,
         "saved",
         {"1|Ann|111", "2|Bob|222", "3|Cid|333", "4|test2|test2"}},
        {"delete after opening the first autosave file",
         [&] { return openFile(path("opened/test.xml")); },
         form->Button5,
         "opened",
         {"4|best|best", "2|Bob|222", "3|Cid|333"}},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(step.chooseAFile(), Shown{kFileDialog}) << step.what;
        std::map<QString, QByteArray> before;
        for (const QString& name : folders)
            before[name] = contentOf(path(name + "/test.xml"));

        EXPECT_EQ(click(step.button), Shown{}) << step.what;
        EXPECT_EQ(shownRows(), step.rows) << step.what;
        EXPECT_EQ(fileRows(path(step.autosaveFolder + "/test.xml")), step.rows) << step.what;
        for (const QString& name : folders) {
            if (name != step.autosaveFolder) {
                EXPECT_EQ(contentOf(path(name + "/test.xml")), before[name])
                    << step.what << ": wrote into " << name.toStdString();
            }
        }
    }
    EXPECT_FALSE(QFile::exists(path("test.xml")));
}

TEST_F(RecordCommandTest, InsertingTwiceGivesTwoBestRecordsWithTheirOwnIds) {
    openThreeRows();
    Rows inserted;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(click(form->Button3), Shown{});
        const int row = selectedRow("insert");
        ASSERT_GE(row, 0);
        inserted.push_back(shownRows()[row]);
    }
    EXPECT_THAT(inserted, Each(EndsWith("|best|best")));
    const Rows rows = shownRows();
    ASSERT_EQ(rows.size(), 5u);
    // "best" sorts after "Ann" and before "Bob".
    EXPECT_EQ((Rows{rows[0], rows[3], rows[4]}), threeShown);
    EXPECT_THAT(Rows(rows.begin() + 1, rows.begin() + 3),
                UnorderedElementsAre(inserted[0], inserted[1]));
    std::set<std::string> ids;
    for (const std::string& row : rows)
        ids.insert(row.substr(0, row.find('|')));
    EXPECT_EQ(ids.size(), 5u) << "every record has its own ID";
    EXPECT_EQ(ids.count(""), 0u);
    EXPECT_EQ(fileRows(path("test.xml")), rows);
}

TEST_F(RecordCommandTest, EditMovesTheRecordToItsPlaceInNameOrderAndKeepsItSelected) {
    const struct {
        const char* what;
        std::vector<ContactRow> table;
        int selected;
        Rows rows;
        int selectedAfter;
    } cases[] = {
        {"to a later place",
         {{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}, {4, "Dan", "4"}},
         1,
         {"1|Ann|1", "3|Cid|3", "4|Dan|4", "2|test2|test2"},
         3},
        {"to an earlier place",
         {{1, "uma", "1"}, {2, "vic", "2"}, {3, "zoe", "3"}},
         2,
         {"3|test2|test2", "1|uma|1", "2|vic|2"},
         0},
        {"in the same place",
         {{1, "Ann", "1"}, {2, "sam", "2"}, {3, "zed", "3"}},
         1,
         {"1|Ann|1", "2|test2|test2", "3|zed|3"},
         1},
    };
    for (const auto& c : cases) {
        writeTableFile("contacts.xml", c.table);
        ASSERT_EQ(openFile(path("contacts.xml")), Shown{kFileDialog}) << c.what;
        selectRow(c.selected);
        EXPECT_EQ(click(form->Button4), Shown{}) << c.what;
        EXPECT_EQ(shownRows(), c.rows) << c.what;
        EXPECT_EQ(selectedRow(c.what), c.selectedAfter) << c.what;
        EXPECT_EQ(fileRows(path("test.xml")), c.rows) << c.what;
    }
}

TEST_F(RecordCommandTest, DeleteRemovesOnlyTheSelectedRecordUntilNoneIsLeft) {
    openThreeRows();
    selectRow(1);
    for (std::size_t left = 3; left > 0; --left) {
        Rows expected = shownRows();
        const int row = selectedRow("before delete");
        ASSERT_GE(row, 0);
        expected.erase(expected.begin() + row);
        EXPECT_EQ(click(form->Button5), Shown{}) << left;
        EXPECT_EQ(shownRows(), expected);
        EXPECT_EQ(fileRows(path("test.xml")), expected);
        EXPECT_EQ(selectedRow("after delete") >= 0, left > 1) << "another record is current";
    }
}

TEST_F(RecordCommandTest, OnAnOpenTableWithNoRecordsDeleteReportsItAndEditAddsARecord) {
    writeTableFile("empty-table.xml", {});
    ASSERT_EQ(openFile(path("empty-table.xml")), Shown{kFileDialog});
    pressOk();
    EXPECT_EQ(click(form->Button5),
              Shown{"error: ClientDataSet1: Cannot perform this operation on an empty dataset."});
    EXPECT_FALSE(QFile::exists(path("test.xml"))) << "a failed delete saves nothing";

    EXPECT_EQ(click(form->Button4), Shown{});
    EXPECT_THAT(shownRows(), ElementsAre(EndsWith("|test2|test2")));
    EXPECT_EQ(selectedRow("edit"), 0);
    EXPECT_EQ(fileRows(path("test.xml")), shownRows());
}

// The autosave must fail for real, also when the tests run as root, for whom permission
// bits stop no write: a folder made read-only with chmod would still take "test.xml".
// Two current directories refuse a new file to every user: a folder removed after it was
// chosen in a dialog (the current directory then names no folder at all), and /proc, whose
// file system holds no regular files. /proc is made current directly: Qt's file dialog
// would list it and read its files to tell their types, and some of them block a reader.
TEST_F(RecordCommandTest, WhenTestXmlCannotBeWrittenThePostedChangeStaysAndTheBoxNamesTheFile) {
    enum class Unwritable { removedFolder, proc };
    // Without a current folder there is no full path to show; the name must still be there.
    const auto removedFolderError =
        AllOf(StartsWith("error: Cannot create file \""), HasSubstr("test.xml\". "));
    const struct {
        const char* what;
        Unwritable folderKind;
        TButton* button;
        ::testing::Matcher<std::string> error;
        Rows rows;
        int selectedAfter;
    } cases[] = {
        {"insert in a removed folder",
         Unwritable::removedFolder,
         form->Button3,
         removedFolderError,
         {"1|Ann|111", "4|best|best", "2|Bob|222", "3|Cid|333"},
         1},
        {"edit in /proc",
         Unwritable::proc,
         form->Button4,
         StartsWith("error: Cannot create file \"/proc/test.xml\". "),
         {"2|Bob|222", "3|Cid|333", "1|test2|test2"},
         2},
        {"delete in a removed folder",
         Unwritable::removedFolder,
         form->Button5,
         removedFolderError,
         {"2|Bob|222", "3|Cid|333"},
         0},
    };
    for (const auto& c : cases) {
        if (c.folderKind == Unwritable::removedFolder) {
            openThreeRows("doomed/contacts.xml");
            ASSERT_TRUE(QFile::remove(path("doomed/contacts.xml")));
            ASSERT_TRUE(QDir(folder.path()).rmdir("doomed"));
        } else {
            openThreeRows();
            ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/proc")));
        }
        pressOk();
        EXPECT_THAT(click(c.button), ElementsAre(c.error)) << c.what;
        QDir::setCurrent(folder.path());
        EXPECT_EQ(shownRows(), c.rows) << c.what;
        EXPECT_EQ(selectedRow(c.what), c.selectedAfter) << c.what;
        EXPECT_EQ(form->ClientDataSet1.State(), table::TDataSetState::dsBrowse) << c.what;

        // The change is in the table, not only on the screen: a save elsewhere holds it.
        EXPECT_EQ(saveFile(path("rescued.xml")), Shown{kFileDialog}) << c.what;
        EXPECT_EQ(fileRows(path("rescued.xml")), c.rows) << c.what;
    }
}

// A file of Russian and Latin names opens through the Open button in the order of its
// language: Russian for its LCID, or without one the desktop's. Insert and Edit put their
// record where that order has it, in the grid and in test.xml.
TEST_F(RecordCommandTest, NamesFollowTheLanguageOfTheFileOrTheDesktopAndInsertAndEditKeepIt) {
    const std::vector<ContactRow> rows = {{1, "Яна", "1"},  {2, "анна", "2"}, {3, "Zoe", "3"},
                                          {4, "Анна", "4"}, {5, "Ёлка", "5"}, {6, "ёж", "6"},
                                          {7, "Ель", "7"}};
    const Rows russianOpened = {"2|анна", "4|Анна", "6|ёж", "5|Ёлка", "7|Ель", "1|Яна", "3|Zoe"};
    const Rows russianInserted = {"2|анна", "4|Анна", "6|ёж",   "5|Ёлка",
                                  "7|Ель",  "1|Яна",  "8|best", "3|Zoe"};
    const Rows russianEdited = {"4|Анна", "6|ёж",   "5|Ёлка",  "7|Ель",
                                "1|Яна",  "8|best", "2|test2", "3|Zoe"};
    const struct {
        const char* what;
        std::optional<std::string> lcid;
        const char* desktop;
        Rows opened, inserted, edited;  // "ID|Name", after opening, Insert, Edit of row 0
    } cases[] = {
        {"LCID 1049", "1049", "en_US.UTF-8", russianOpened, russianInserted, russianEdited},
        {"a Russian desktop", std::nullopt, "ru_RU.UTF-8", russianOpened, russianInserted,
         russianEdited},
        {"an English desktop",
         std::nullopt,
         "en_US.UTF-8",
         {"3|Zoe", "2|анна", "4|Анна", "6|ёж", "5|Ёлка", "7|Ель", "1|Яна"},
         {"8|best", "3|Zoe", "2|анна", "4|Анна", "6|ёж", "5|Ёлка", "7|Ель", "1|Яна"},
         {"8|test2", "3|Zoe", "2|анна", "4|Анна", "6|ёж", "5|Ёлка", "7|Ель", "1|Яна"}},
    };
    auto names = [](const Rows& shown) {
        Rows result;
        for (const std::string& row : shown)
            result.push_back(row.substr(0, row.rfind('|')));
        return result;
    };
    for (const auto& c : cases) {
        test_support::ScopedEnvironment desktop =
            test_support::ScopedEnvironment::collationLocale(c.desktop);
        table::DataPacket packet = contactPacket(rows);
        if (c.lcid)
            packet.params.otherParams = {{"LCID", *c.lcid}};
        table::writePacketFile(QFile::encodeName(path("names.xml")).toStdString(), packet.ref());
        ASSERT_EQ(openFile(path("names.xml")), Shown{kFileDialog}) << c.what;
        EXPECT_EQ(names(shownRows()), c.opened) << c.what;
        ASSERT_EQ(click(form->Button3), Shown{}) << c.what;
        EXPECT_EQ(names(shownRows()), c.inserted) << c.what;
        EXPECT_EQ(names(fileRows(path("test.xml"))), c.inserted) << c.what;
        selectRow(0);
        ASSERT_EQ(click(form->Button4), Shown{}) << c.what;
        EXPECT_EQ(names(shownRows()), c.edited) << c.what;
        EXPECT_EQ(names(fileRows(path("test.xml"))), c.edited) << c.what;
    }
}

}  // namespace
}  // namespace testing_support
