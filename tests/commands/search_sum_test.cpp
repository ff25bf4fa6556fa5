// Search and sum through their buttons: where search leaves the grid's selection, and what
// the message window of sum says.

#include <QScrollBar>

#include "command_test.h"

namespace testing_support {
namespace {

class SearchSumTest : public CommandTest {
protected:
    // Rows named "Name000", "Name001", ... with phones "Phone000", ..., but for the
    // phones given by row.
    static std::vector<ContactRow> manyRows(int count,
                                            std::vector<std::pair<int, std::string>> phones) {
        // The names are padded with zeros, so for up to 1000 rows their text order is their number
        // order, and a row number given in `phones` is also the row in the grid.
        std::vector<ContactRow> rows = numberedRows(count);
        // The row numbers index the vector unchecked, so they must lie from 0 to count - 1.
        for (const auto& [row, phone] : phones)
            rows[row].phone = phone;
        return rows;
    }
};

TEST_F(SearchSumTest, SearchSelectsTheFirstTest2InNameOrderInAnyCaseFromAnyRecord) {
    const struct {
        const char* what;
        std::vector<ContactRow> table;  // listed in Name order
        int found;                      // -1: the selection stays
    } cases[] = {
        {"upper case", {{1, "Amy", "test23"}, {2, "Bob", "TEST2"}}, 1},
        {"mixed case", {{1, "Amy", "test23"}, {2, "Bob", "Test2"}, {3, "Cid", "test"}}, 1},
        {"no whole match", {{1, "Amy", "test23"}, {2, "Bob", "test"}, {3, "Cid", " test2"}}, -1},
        {"several, listed out of ID order",
         {{4, "Amy", "test23"}, {3, "Bea", "Test2"}, {2, "Kim", "TEST2"}, {1, "Zed", "test2"}},
         1},
        {"far below the visible rows", manyRows(300, {{40, "test23"}, {270, "test2"}}), 270},
    };
    // All cases run on one form, each opening its own table over the one before.
    for (const auto& c : cases) {
        // Written in reverse, so that the file's order is not the Name order searched.
        writeTableFile("contacts.xml", {c.table.rbegin(), c.table.rend()});
        ASSERT_EQ(openFile(path("contacts.xml")), Shown{kFileDialog}) << c.what;
        // Taken once after opening and compared after each search, as a search may move the
        // selection but must leave the rows and their order alone.
        const std::vector<std::string> rows = shownRows();
        // The first row, the last row and the match itself. For the table of 300 these are 0, 299
        // and 270. A case without a match puts -1 here, which the check below skips.
        for (int start : {0, static_cast<int>(c.table.size()) - 1, c.found}) {
            if (start < 0)
                continue;
            selectRow(start);
            EXPECT_EQ(click(form->Button6), Shown{}) << c.what;
            // Without a match the selection must stay on the row the search started from, so the
            // expected row is `start` itself.
            EXPECT_EQ(selectedRow(c.what), c.found < 0 ? start : c.found)
                << c.what << ", from row " << start;
            EXPECT_EQ(shownRows(), rows) << c.what;
        }
    }
    EXPECT_EQ(folderEntries(), QStringList{"contacts.xml"}) << "search writes nothing";
}

TEST_F(SearchSumTest, SearchCentresTheFoundRecordEvenWhenItWasAlreadyInSight) {
    writeTableFile("contacts.xml", manyRows(300, {{150, "test2"}}));
    ASSERT_EQ(openFile(path("contacts.xml")), Shown{kFileDialog});
    TDBGrid& grid = *form->DBGrid1;
    selectRow(0);
    grid.verticalScrollBar()->setValue(150);  // the match is the top row in sight
    // visualRect is in viewport coordinates, so a negative top would mean that the row is scrolled
    // out above. The match has to be in sight before the click, or the test would not tell
    // centring from merely scrolling a hidden row into view.
    ASSERT_GE(grid.visualRect(grid.model()->index(150, 0)).top(), 0);
    EXPECT_EQ(click(form->Button6), Shown{});
    EXPECT_EQ(selectedRow("search"), 150);
    const QRect shown = grid.visualRect(grid.model()->index(150, 0));
    // The row may be off the middle by up to its own height. Left at the top edge, where it stood
    // before the search, it would be about half a viewport off.
    EXPECT_NEAR(shown.center().y(), grid.viewport()->height() / 2, shown.height()) << "not centred";
}

TEST_F(SearchSumTest, SumShowsTheTotalOfTheIdsAsAPlainNumberInTheMessageWindow) {
    // The last two totals lie on either side of the 32-bit limit: 2147483600 + 47 is 2147483647,
    // the largest signed value, and one more must be reported as an error instead of wrapping
    // round to a negative number.
    const struct {
        const char* what;
        std::vector<ContactRow> table;
        std::string shown;
    } cases[] = {
        {"IDs 1, 2 and 3", {{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}}, "message: 6"},
        {"no records", {}, "message: 0"},
        {"a negative total", {{-70, "Ann", "1"}, {4, "Bob", "2"}}, "message: -66"},
        {"the largest total there is",
         {{2147483600, "Ann", "1"}, {47, "Bob", "2"}},
         "message: 2147483647"},
        {"a total beyond 32 bits",
         {{2147483600, "Ann", "1"}, {48, "Bob", "2"}},
         "error: Variant overflow while converting variant of type (Int64) into type "
         "(Integer)"},
    };
    for (const auto& c : cases) {
        writeTableFile("contacts.xml", c.table);
        ASSERT_EQ(openFile(path("contacts.xml")), Shown{kFileDialog}) << c.what;
        // The answer is arranged before the click, because the message window opens while the
        // click is being handled.
        pressOk();
        EXPECT_EQ(click(form->Button7), Shown{c.shown}) << c.what;
    }
    EXPECT_EQ(Application->Title(), "commands_tests") << "the message window's caption";
}

TEST_F(SearchSumTest, SumFollowsEveryInsertAndDeleteAtOnce) {
    writeTableFile("contacts.xml", threeRows);
    ASSERT_EQ(openFile(path("contacts.xml")), Shown{kFileDialog});
    // Adds up the numbers before the first bar of each row shown, so "2|Bob|222" counts as 2. The
    // expected total thus comes from the grid itself, and the test need not know which ID an
    // insert was given.
    auto totalShown = [this] {
        long long total = 0;
        for (const std::string& row : shownRows())
            total += std::stoll(row.substr(0, row.find('|')));
        return "message: " + std::to_string(total);
    };
    // The steps build on one another. An insert leaves its new record selected, which is why the
    // delete after it gives -1 and still takes that record.
    const struct {
        const char* what;
        TButton* button;
        int select;  // the row selected before the click, -1 to leave it
    } steps[] = {
        {"insert", form->Button3, -1},
        {"delete the inserted record", form->Button5, -1},
        {"delete the first record", form->Button5, 0},
        {"edit", form->Button4, 0},
        {"insert again", form->Button3, -1},
    };
    pressOk();
    ASSERT_EQ(click(form->Button7), Shown{"message: 6"});
    for (const auto& step : steps) {
        if (step.select >= 0)
            selectRow(step.select);
        ASSERT_EQ(click(step.button), Shown{}) << step.what;
        pressOk();
        EXPECT_EQ(click(form->Button7), Shown{totalShown()}) << step.what;
    }
    // Three records, one inserted, two deleted and one inserted again: 3 + 1 - 2 + 1 = 3. The edit
    // changes no count.
    EXPECT_EQ(shownRows().size(), 3u);
}

}  // namespace
}  // namespace testing_support
