/*
 * Checks TClientDataSet from outside: a packet goes in through SetData, Open sorts its records by
 * Name and starts the aggregates, and RecNo, viewValue, the field values and the aggregates show
 * what each operation did. Insert and Edit begin a pending change that Post stores, so most tests
 * follow the order open, move, edit, post, compare. The larger tests keep their own expected order
 * or scan the visible rows, and compare the dataset's placement and Locate results with that.
 * Random data comes from fixed seeds, which makes a failing sequence repeatable.
 */
#include "dataset/client_dataset.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "contact_table_fixture.h"
#include "expect_throw.h"
#include "store/errors.h"
#include "text/utf8.h"

namespace table {
namespace {

using testing_support::ContactRow;
using testing_support::ContactTableTest;
using testing_support::packetOf;

// The records stand out of Name order, so a test that reads names() also sees the sort: alice,
// Bob, Carol. Their IDs add up to 6, and the next inserted record gets ID 4.
const std::vector<ContactRow> kThree = {
    {1, "Carol", "555"}, {2, "alice", "test2"}, {3, "Bob", "TEST2"}};

TEST_F(ContactTableTest, FailureMessagesAreExact) {
    struct Case {
        // `arrange` runs outside the expectation and must succeed, while `act` holds the call that
        // throws. A step that may itself fail, such as opening a packet without a Name field,
        // therefore belongs in `act`.
        const char* what;
        std::function<void(TClientDataSet&)> arrange;
        std::function<void(TClientDataSet&)> act;
        const char* message;
    };
    auto none = [](TClientDataSet&) {};
    // The returned function outlives this call, so it captures `set` by value. The packet holds
    // one record because an empty table would take other paths: Delete would report the empty
    // dataset, and Edit would turn into an insert, before the switch under test could show its
    // message.
    auto withParams = [](auto set) {
        return [set](TClientDataSet& t) {
            DataPacket packet = testing_support::contactPacket({{1, "a", "b"}});
            set(packet.params);
            t.SetData(std::move(packet));
            t.Open();
        };
    };
    auto openEmpty = [](TClientDataSet& t) {
        t.SetData(testing_support::contactPacket({}));
        t.Open();
    };
    // Name has to be there, or Open itself would fail on the index field. Leaving out Phone gives
    // Locate an unknown field and makes 2 the first field index out of range.
    auto openTwoFields = [](TClientDataSet& t) {
        t.SetData(packetOf(
            {{"ID", TFieldType::ftAutoInc, 0, faReadonly}, {"Name", TFieldType::ftString, 20, 0}},
            {}));
        t.Open();
    };
    const Case cases[] = {
        {"insert closed", none, [](auto& t) { t.Insert(); },
         "ClientDataSet1: Cannot perform this operation on a closed dataset"},
        {"edit closed", none, [](auto& t) { t.Edit(); },
         "ClientDataSet1: Cannot perform this operation on a closed dataset"},
        {"delete closed", none, [](auto& t) { t.Delete(); },
         "ClientDataSet1: Cannot perform this operation on a closed dataset"},
        {"locate closed", none, [](auto& t) { t.Locate("Phone", "test2", loCaseInsensitive); },
         "ClientDataSet1: Cannot perform this operation on a closed dataset"},
        {"delete empty", openEmpty, [](auto& t) { t.Delete(); },
         "ClientDataSet1: Cannot perform this operation on an empty dataset"},
        {"open without data", none, [](auto& t) { t.SetActive(true); },
         "ClientDataSet1: Missing data provider or data packet"},
        {"locate without Phone", openTwoFields,
         [](auto& t) { t.Locate("Phone", "test2", loCaseInsensitive); },
         "ClientDataSet1: Field 'Phone' not found"},
        {"index field missing", none,
         [](auto& t) {
             t.SetData(packetOf({{"ID", TFieldType::ftAutoInc, 0, faReadonly}}, {}));
             t.Open();
         },
         "ClientDataSet1: Field 'Name' not found"},
        {"field past the end", openTwoFields,
         [](auto& t) {
             // The insert succeeds; the failure comes from reaching for index 2 when the fields
             // are 0 and 1. This message carries no dataset name, unlike the others in the table.
             t.Insert();
             t.Fields[2].SetValue("best");
         },
         "List index out of bounds (2)"},
        {"inserts disabled", withParams([](PacketParams& p) { p.disableInserts = true; }),
         [](auto& t) { t.Insert(); }, "ClientDataSet1: Inserts are not allowed"},
        {"edits disabled", withParams([](PacketParams& p) { p.disableEdits = true; }),
         [](auto& t) { t.Edit(); }, "ClientDataSet1: Modifications are not allowed"},
        {"deletes disabled", withParams([](PacketParams& p) { p.disableDeletes = true; }),
         [](auto& t) { t.Delete(); }, "ClientDataSet1: Deletes are not allowed"},
        {"insert read-only", withParams([](PacketParams& p) { p.readOnly = true; }),
         [](auto& t) { t.Insert(); }, "ClientDataSet1: Cannot modify a read-only dataset"},
        {"edit read-only", withParams([](PacketParams& p) { p.readOnly = true; }),
         [](auto& t) { t.Edit(); }, "ClientDataSet1: Cannot modify a read-only dataset"},
        {"ID is read-only", openEmpty,
         [](auto& t) {
             // Without a pending record the assignment would be refused for the dataset's state,
             // with the message of the "set field in browse" case, and the read-only attribute of
             // ID would go unchecked.
             t.Insert();
             t.Fields[0].SetValue(5);
         },
         "ClientDataSet1: Field 'ID' cannot be modified"},
        {"set field in browse", openEmpty, [](auto& t) { t.Fields[1].SetValue("x"); },
         "ClientDataSet1: Dataset not in edit or insert mode"},
        {"expression of an active aggregate", none,
         [](auto& t) { t.Aggregates[0].SetExpression("SUM(Name)"); },
         "ClientDataSet1: Property may not be modified while aggregate is active"},
        {"unknown aggregate function", none,
         [](auto& t) {
             TAggregate& a = t.Aggregates.Add();
             // The name is part of the expected text, which quotes both it and the expression:
             // 'Max' (MAX(ID)).
             a.SetAggregateName("Max");
             a.SetExpression("MAX(ID)");
             a.SetActive(true);
             t.SetData(testing_support::contactPacket({}));
             t.Open();
         },
         "ClientDataSet1: Cannot evaluate aggregate 'Max' (MAX(ID)): unknown function MAX; use "
         "SUM, COUNT or AVG"},
    };
    for (const Case& c : cases) {
        TClientDataSet t("ClientDataSet1");
        // The stored settings come before `arrange`, since cases rely on them: one expects opening
        // to demand a Name field, another finds an active aggregate at index 0 without having
        // added it. A new dataset for each case keeps an open table or an added aggregate from
        // reaching the next.
        schema::applyStoredSettings(t);
        c.arrange(t);
        testing_support::expectThrowWithMessage<Exception>([&] { c.act(t); }, c.message, c.what);
    }
}

TEST_F(ContactTableTest, FailedFieldAssignmentLeavesTheRecordPending) {
    table.SetData(packetOf(
        {{"ID", TFieldType::ftAutoInc, 0, faReadonly}, {"Name", TFieldType::ftString, 20, 0}},
        {{1, "a"}}));
    table.Open();
    table.Insert();
    table.Fields[1].SetValue("best");
    // With two fields, index 2 is out of range. The exception must neither cancel the insert nor
    // lose the name set just before it, so the state is still dsInsert and the later Locate can
    // post "best" as the second record.
    EXPECT_THROW(table.Fields[2].SetValue("best"), EListError);
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    // The next locate settles it: it was modified, so it is posted.
    table.Locate("Name", "a", 0);
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(ContactTableTest, PendingChangesArePostedWhenModifiedAndCancelledOtherwise) {
    open(kThree);
    table.Insert();
    table.Insert();  // unmodified: the first pending record is dropped
    // A pending record is not counted until it is posted. Two inserts have begun here, yet the
    // count is still that of the three opened records.
    EXPECT_EQ(table.RecordCount(), 3);
    table.Fields[1].SetValue("Dave");
    // The search finds nothing, but the pending change is settled all the same: Dave is posted and
    // the count goes from 3 to 4.
    table.Locate("Phone", "nothing", 0);  // modified: posted
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);

    table.Edit();
    table.Fields[2].SetValue("777");
    table.Edit();  // already editing: nothing changes
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    EXPECT_EQ(table.Fields[2].AsString(), "777");
    table.Cancel();
    EXPECT_NE(table.Fields[2].AsString(), "777");

    table.Insert();
    table.Fields[1].SetValue("Zed");
    // Delete differs here from Locate and a second Insert: the pending record is dropped even
    // though its name was set. The count stays at 4, so no stored record goes in its place either.
    table.Delete();  // in insert state, delete cancels and deletes nothing
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
}

TEST_F(ContactTableTest, EditOnAnEmptyTableInserts) {
    open({});
    table.Edit();
    EXPECT_EQ(table.State(), TDataSetState::dsInsert);
    table.Fields[1].SetValue("test2");
    table.Fields[2].SetValue("test2");
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    // The test sets no ID, and the packet had no records to number from, so the first record is
    // numbered 1.
    EXPECT_EQ(table.Fields[0].Value(), Variant(1));
}

TEST_F(ContactTableTest, ClosingKeepsTheDataForTheNextOpening) {
    EXPECT_EQ(table.Aggregates.Count(), 2);
    EXPECT_EQ(table.Aggregates[0].AggregateName(), "Всего");
    EXPECT_EQ(table.Aggregates[1].AggregateName(), "Сумма");
    // Active is the setting and holds while the table is closed; InUse tells whether the aggregate
    // is being evaluated, which needs an open table. Before the first opening the total is
    // therefore null, not 0.
    EXPECT_TRUE(table.Aggregates[0].Active() && table.Aggregates[1].Active());
    EXPECT_FALSE(table.Aggregates[0].InUse() || table.Aggregates[1].InUse());
    EXPECT_TRUE(total().isNull());

    open(kThree);
    EXPECT_TRUE(table.Aggregates[0].InUse());
    insert("Eve", "1");
    table.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_FALSE(table.Aggregates[0].InUse());
    EXPECT_EQ(table.viewRowCount(), 0);

    // No new packet is given, so this opens what Close kept, including the posted Eve with ID 4.
    // The cursor starts again at row 0 and the total is computed anew as 10.
    table.SetActive(true);
    EXPECT_EQ(names(), (std::vector<std::string>{"alice", "Bob", "Carol", "Eve"}));
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_EQ(total(), Variant(1 + 2 + 3 + 4));
    insert("Fay", "2");
    EXPECT_EQ(table.Fields[0].Value(), Variant(5)) << "numbering goes on after reopening";
}

TEST_F(ContactTableTest, AFailedOpeningKeepsTheDataKeptBefore) {
    open(kThree);
    table.Close();
    // The new packet has no Name field, so it cannot be opened with the Name index. The failed
    // Open must discard this packet and leave the earlier one in place, which the second Open then
    // uses without another SetData.
    table.SetData(packetOf({{"ID", TFieldType::ftAutoInc, 0, faReadonly}}, {{1}}));
    EXPECT_THROW(table.Open(), EDatabaseError);
    EXPECT_FALSE(table.Active());
    table.Open();
    EXPECT_EQ(names(), (std::vector<std::string>{"alice", "Bob", "Carol"}));
}

// Reopening from the kept packet can fail too, here on an aggregate over a field the table
// lacks: the kept records must survive it for the next attempt.
TEST_F(ContactTableTest, AFailedReopeningFromTheKeptDataKeepsItForTheNext) {
    open(kThree);
    table.Close();
    TAggregate& broken = table.Aggregates.Add();
    broken.SetExpression("SUM(Missing)");
    broken.SetActive(true);
    auto failureOfOpen = [this]() -> std::string {
        try {
            table.Open();
        } catch (const EDatabaseError& error) {
            return error.what();
        }
        // An empty text stands for an opening that succeeded, so the first comparison with ""
        // proves that the broken aggregate stopped it. If the kept records had been lost, the
        // second attempt would report missing data instead of repeating the first message.
        return "";
    };
    const std::string first = failureOfOpen();
    EXPECT_NE(first, "");
    EXPECT_EQ(failureOfOpen(), first) << "the kept data went with the first failure";
    // The aggregate stays in the collection with its unusable expression. Turning it off is enough
    // for opening to pass it by.
    broken.SetActive(false);
    table.Open();
    EXPECT_EQ(names(), (std::vector<std::string>{"alice", "Bob", "Carol"}));
}

TEST_F(ContactTableTest, NameOrderIsCaseSensitiveAndKeepsArrivalOfEqualNames) {
    open({{1, "b", "x"}, {2, "B", "x"}, {3, "Б", "x"}, {4, "a", "x"}});
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "B", "Б"}));
    insert("best", "1");
    insert("best", "2");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "B", "best", "best", "Б"}));
    // After both inserts the rows are a, b, B, best, best, Б, so the two equal names stand at 3
    // and 4. Their phones tell them apart: "1" arrived first and stays ahead of "2".
    EXPECT_EQ(table.viewValue(3, 2), Variant("1"));
    EXPECT_EQ(table.viewValue(4, 2), Variant("2"));
    EXPECT_EQ(table.RecNo(), 4) << "the new record is current";
    EXPECT_NE(table.viewValue(3, 0), table.viewValue(4, 0)) << "distinct IDs";
}

TEST_F(ContactTableTest, EditMovesTheRecordToItsPlaceAndKeepsItCurrent) {
    open({{1, "a", "1"}, {2, "c", "2"}, {3, "e", "3"}, {4, "g", "4"}});
    struct Case {
        int from;
        const char* name;
        int to;
    } cases[] = {{0, "f", 2}, {2, "0", 0}, {1, "zz", 3}, {3, "b", 1}, {1, "b", 1}};
    // The cases build on each other, so their order matters. From a, c, e, g the first edit gives
    // c, e, f, g with the record at row 2; then come 0, c, e, g; 0, e, g, zz; and 0, b, e, g. The
    // last case writes b over b, and the row must stay 1.
    for (const Case& c : cases) {
        table.MoveTo(c.from);
        table.Edit();
        table.Fields[1].SetValue(c.name);
        table.Post();
        EXPECT_EQ(table.RecNo(), c.to) << c.name;
        EXPECT_EQ(currentName(), c.name);
        auto all = names();
        // is_sorted compares bytes, which agrees with Name order here because the names are made
        // of digits and lower-case ASCII letters.
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << c.name;
    }
    // Changing only the phone leaves the record where it stands among equal names.
    insert("b", "other");
    // The rows are now 0, b, b, e, g, with the newer b at row 2. Editing the older one must not
    // treat it as a new arrival, which would put it behind its equal at row 2.
    table.MoveTo(1);
    table.Edit();
    table.Fields[2].SetValue("new");
    table.Post();
    EXPECT_EQ(table.RecNo(), 1);
}

TEST_F(ContactTableTest, BothSumsFollowEveryChange) {
    open({});
    EXPECT_EQ(total(), Variant(0)) << "the sum over no records is 0";
    insert("a", "1");
    insert("b", "2");
    insert("c", "3");
    EXPECT_EQ(total(), Variant(6));
    EXPECT_EQ(sum(), Variant(6));
    table.MoveTo(1);
    table.Edit();
    // This renames the record with ID 2, so it moves behind c while the sum stays 6. Row 0 is
    // still a with ID 1, and deleting it leaves 2 + 3 = 5.
    table.Fields[1].SetValue("z");
    table.Post();
    EXPECT_EQ(total(), Variant(6)) << "an edit keeps the ID";
    table.MoveTo(0);
    table.Delete();
    EXPECT_EQ(total(), Variant(5));
    EXPECT_EQ(sum(), Variant(5));

    table.Close();
    // A blank sum differs from the sum of an empty table: with no records the total is 0, while a
    // record without an ID gives null.
    table.SetData(testing_support::contactPacket({{std::nullopt, "a", "1"}}));
    table.Open();
    EXPECT_TRUE(total().isNull()) << "records whose IDs are all blank sum to blank";
}

// A sum over any kind of number converts to the whole number shown, half to even; exact
// decimals are summed exactly, even past what their 64-bit form holds at the field's scale.
TEST_F(ContactTableTest, SumOfEveryNumberKindRoundsHalfToEven) {
    auto decimals = [](int count, std::int64_t unscaled, int scale) {
        return std::vector<Variant>(static_cast<std::size_t>(count), Decimal{unscaled, scale});
    };
    auto with = [](std::vector<Variant> values, Variant more) {
        values.push_back(std::move(more));
        return values;
    };
    // Fourteen of these make 10.5, whose unscaled value at scale 18 is 10500000000000000000, more
    // than a signed 64-bit number holds. The expected sum therefore stands at scale 17, and 10.5
    // rounds to the even 10.
    const std::int64_t threeQuarters = 750000000000000000;  // 0.75 at scale 18
    struct Case {
        const char* what;
        TFieldType type;
        int width, scale;
        std::vector<Variant> ids;
        // In the "just over a half" case the sum is 10.500000000000000001, one digit too long for
        // scale 17. The expected value ends in 1 there, not 0: the part cut off must still leave a
        // trace above the half, or the result would round to 10 instead of 11.
        Variant sum;
        // Halves go to the even neighbour: 3.50 gives 4, 2.50 gives 2 and -2.50 gives -2. At the
        // 32-bit limit 2147483647.49 still rounds down to fit, while 2147483647.50 rounds up to
        // 2147483648 and raises the overflow error.
        const char* shown;  // toInt32's result, or its message
    } cases[] = {
        {"decimals to a half",
         TFieldType::ftFMTBcd,
         10,
         2,
         {Decimal{125, 2}, Decimal{225, 2}},
         Decimal{350, 2},
         "4"},
        {"decimals to a half below an even number",
         TFieldType::ftBCD,
         10,
         2,
         {Decimal{50, 2}, Decimal{200, 2}},
         Decimal{250, 2},
         "2"},
        {"negative decimals",
         TFieldType::ftFMTBcd,
         10,
         2,
         {Decimal{-300, 2}, Decimal{50, 2}},
         Decimal{-250, 2},
         "-2"},
        {"a blank among decimals",
         TFieldType::ftFMTBcd,
         10,
         2,
         {Decimal{149, 2}, Variant()},
         Decimal{149, 2},
         "1"},
        {"decimals past 64 bits at their scale, exactly a half", TFieldType::ftFMTBcd, 18, 18,
         decimals(14, threeQuarters, 18), Decimal{1050000000000000000, 17}, "10"},
        {"decimals past 64 bits at their scale, just over a half", TFieldType::ftFMTBcd, 18, 18,
         with(decimals(13, threeQuarters, 18), Decimal{threeQuarters + 1, 18}),
         Decimal{1050000000000000001, 17}, "11"},
        {"the largest decimal sum there is",
         TFieldType::ftFMTBcd,
         12,
         2,
         {Decimal{214748364749, 2}},
         Decimal{214748364749, 2},
         "2147483647"},
        {"a decimal sum beyond 32 bits",
         TFieldType::ftFMTBcd,
         12,
         2,
         {Decimal{214748364700, 2}, Decimal{50, 2}},
         Decimal{214748364750, 2},
         "Variant overflow while converting variant of type (FMTBcd) into type (Integer)"},
        {"floats", TFieldType::ftFloat, 0, 0, {Variant(2.0), Variant(0.5)}, Variant(2.5), "2"},
        {"money", TFieldType::ftCurrency, 0, 0, {Variant(1.5), Variant(2.0)}, Variant(3.5), "4"},
    };
    for (const Case& c : cases) {
        TFieldDefs fields = testing_support::contactFields();
        // The total sums the ID field, so changing the type of that field is what brings each kind
        // of number into the sum. Name and Phone keep their usual definitions.
        fields[0] = {"ID", c.type, c.width, 0, c.scale};
        std::vector<std::vector<Variant>> rows;
        for (const Variant& id : c.ids)
            rows.push_back({id, Variant("n"), Variant("p")});
        table.Close();
        table.SetData(packetOf(fields, rows));
        table.Open();
        EXPECT_EQ(total(), c.sum) << c.what;
        std::string shown;
        try {
            // A failed conversion puts its message in the same string as a successful number, so
            // one comparison below covers both outcomes.
            shown = std::to_string(toInt32(total()));
        } catch (const EVariantError& error) {
            shown = error.what();
        }
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

TEST_F(ContactTableTest, CountAndAverageFollowEveryChange) {
    // Null values are records but not values: COUNT skips them, AVG divides by the rest.
    open({{1, "a", ""}, {2, std::nullopt, ""}, {6, "c", ""}});
    // The returned references are used after later calls have added more aggregates, so the
    // collection must not move its existing elements when it grows.
    auto add = [&](const char* expression) -> TAggregate& {
        TAggregate& a = table.Aggregates.Add();
        a.SetAggregateName(expression);
        a.SetExpression(expression);
        a.SetActive(true);  // the table is open: built at once
        return a;
    };
    // The three expressions differ in letter case and spacing on purpose of the parser: function
    // names are accepted in any of these forms, with blanks around the parentheses.
    const TAggregate& countNames = add("count ( Name )");
    const TAggregate& countIds = add("COUNT(ID)");
    const TAggregate& average = add("Avg(ID)");
    auto expect = [&](Variant names, Variant ids, Variant mean, const char* after) {
        EXPECT_EQ(countNames.Value(), names) << after;
        EXPECT_EQ(countIds.Value(), ids) << after;
        EXPECT_EQ(average.Value(), mean) << after;
    };
    // Two of the three names are not null, and the IDs 1, 2 and 6 average 9 / 3 = 3. Adding ID 7
    // makes it 16 / 4 = 4.
    expect(2, 3, 3.0, "opening");
    insert("d", "");  // ID 7
    expect(3, 4, 4.0, "insert");
    // The record just inserted is still current, so this blanks the name of ID 7. There are now
    // two null names, and the edited one stands behind ID 2, which is why the delete below leaves
    // 16 - 2 = 14 over three records.
    table.Edit();
    table.Fields[1].SetValue(Variant());
    table.Post();
    expect(2, 4, 4.0, "an edit to a null name");
    table.MoveTo(0);  // the null name sorts first
    table.Delete();
    expect(2, 3, 14.0 / 3, "delete");
    while (!table.IsEmpty())
        table.Delete();
    // With no values left a count is 0, but an average has nothing to divide by and becomes null.
    expect(0, 0, Variant(), "deleting every record");

    table.Close();
    EXPECT_FALSE(average.InUse());
    EXPECT_TRUE(average.Value().isNull()) << "closed";
}

TEST_F(ContactTableTest, DeleteMakesTheNextRecordCurrentOrThePreviousAtTheEnd) {
    open({{1, "a", ""}, {2, "b", ""}, {3, "c", ""}});
    table.MoveTo(1);
    table.Delete();
    EXPECT_EQ(currentName(), "c");
    table.Delete();
    EXPECT_EQ(currentName(), "a");
    table.Delete();
    // -1 means that no record is current. Reading a field is still allowed then and gives null.
    EXPECT_EQ(table.RecNo(), -1);
    EXPECT_TRUE(table.Fields[1].Value().isNull());
}

TEST_F(ContactTableTest, IdsAreNeverHandedOutTwice) {
    DataPacket packet = testing_support::contactPacket({{4, "a", ""}, {9, "b", ""}});
    packet.params.autoIncValue = 7;  // behind the largest ID: the largest wins
    table.SetData(std::move(packet));
    table.Open();
    table.MoveTo(1);
    // The record with the largest ID, 9, is removed before the insert, and the new one still gets
    // 10. The highest ID must therefore be noted on opening, not looked up among the records
    // present when inserting.
    table.Delete();
    insert("c", "");
    EXPECT_EQ(table.Fields[0].Value(), Variant(10));

    table.Close();
    DataPacket ahead = testing_support::contactPacket({{1, "a", ""}});
    // Here the packet's counter is ahead of the largest ID, 1, and is itself the next number
    // handed out: 50, not 51.
    ahead.params.autoIncValue = 50;
    table.SetData(std::move(ahead));
    table.Open();
    insert("d", "");
    EXPECT_EQ(table.Fields[0].Value(), Variant(50));
}

TEST_F(ContactTableTest, LocateMatchesWholeValuesCaseBlindFirstInNameOrder) {
    open({{1, "d", "test23"},
          {2, "c", "Test2"},
          {3, "b", "TEST2"},
          {4, "e", "test"},
          {5, "a", "x"},
          {6, "f", "тест2"}});
    // The cursor starts on "e", behind the matches in rows "b" and "c", so a search that went
    // forward from the current record would miss them.
    table.MoveTo(4);
    EXPECT_TRUE(table.Locate("Phone", "test2", loCaseInsensitive));
    EXPECT_EQ(currentName(), "b") << "first match in Name order, wherever the cursor was";

    struct Case {
        Variant key;
        unsigned options;
        bool found;
        const char* name;
    } cases[] = {
        {"test2", 0, false, "b"},                 // case-sensitive: no exact "test2"
        {"Test2", 0, true, "c"},                  //
        {"ТЕСТ2", loCaseInsensitive, true, "f"},  // Cyrillic folds too
        {"test", loCaseInsensitive, true, "e"},   // whole value only
        {"TEST", loCaseInsensitive | loPartialKey, true, "b"},
        {"nobody", loCaseInsensitive, false, "b"},  // no match: current stays
    };
    for (const Case& c : cases) {
        table.MoveTo(0);  // "a"
        // This exact search puts the cursor on "b" before each case. A case that finds nothing
        // must leave it there, which is why the failing cases also expect "b".
        table.Locate("Phone", "TEST2", 0);
        EXPECT_EQ(table.Locate("Phone", c.key, c.options), c.found) << c.key.toString();
        EXPECT_EQ(currentName(), c.name) << c.key.toString();
    }
    EXPECT_TRUE(table.Locate("ID", 4, 0));
    EXPECT_EQ(currentName(), "e");
}

// Full case folding, not letter by letter: one letter may fold to two, and letters of
// other scripts may fold to ASCII.
TEST_F(ContactTableTest, LocateFoldsCaseFullyInEveryScript) {
    // Both sides are folded before comparing, so "straß" becomes "strass" and is a prefix of
    // "strasse". The pairs @ with ` and [ with { differ in the same single bit as an ASCII
    // letter's two cases; they must not match, so a fold that flips this bit outside A to Z would
    // fail here.
    struct Case {
        const char* value;
        const char* key;
        unsigned options;
        bool found;
    } cases[] = {
        {"Straße", "STRASSE", 0, true},
        {"STRASSE", "straße", 0, true},
        {"SS", "ß", 0, true},
        {"Straße", "strass", loPartialKey, true},
        {"Straße", "straß", loPartialKey, true},
        {"Straße", "strase", loPartialKey, false},
        {"Straße", "strass", 0, false},
        {"k", "\u212A", 0, true},  // KELVIN SIGN folds to k
        {"\u212A", "K", 0, true},
        // Around the length held in a cell, and the bytes beside the Latin capitals.
        {"ABCDEFGH", "abcdefgh", 0, true},
        {"ABCDEFGHI", "abcdefghi", 0, true},
        {"ABCDEFGHIJKL", "abcdefghijkl", 0, true},
        {"ABCDEFGHIJKL", "abcdefghijkx", 0, false},
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnop", 0, true},
        {"ABCDEFGHIJKLMNOP", "abcdefgxijklmnop", 0, false},
        {"ABCDEFGHIJKLMNOP", "abcdefghijklmnopq", 0, false},
        {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnopq", 0, true},
        {"ABCDEFGHIJKLMNOPQ", "abcdefghijklmnop", loPartialKey, true},
        {"ZYXWVUTA", "zyxwvuta", 0, true},
        {"@@@@", "````", 0, false},
        {"[[[[", "{{{{", 0, false},
        {"σίσυφος", "ΣΊΣΥΦΟΣ", 0, true},
        {"σίσυφοσ", "ΣΊΣΥΦΟς", 0, true},  // final sigma folds to sigma
        {"ЁЛКИН", "ёлкин", 0, true},
        {"Ёлкина", "ёлкин", 0, false},
        {"Ёлкина", "ёлкин", loPartialKey, true},
        {"test2", "тест2", 0, false},
        {"日本", "日本", 0, true},
    };
    for (const Case& c : cases) {
        table.Close();
        // The value stands in the second record, behind a phone that matches none of the keys, so
        // the search has to go past a row that does not match.
        open({{1, "a", "other"}, {2, "b", c.value}});
        EXPECT_EQ(table.Locate("Phone", c.key, loCaseInsensitive | c.options), c.found)
            << c.value << " / " << c.key;
    }
}

// Every record of a table of several chunks takes a greater name that keeps its row, then
// a name between each record's old and new one is inserted: it must land just before that
// record, wherever chunks begin and end.
TEST_F(ContactTableTest, EditsThatKeepTheRowStillPlaceLaterRecords) {
    auto name = [](int row, const char* suffix) {
        // The numbers run from 10000 to 15998, so they have five digits throughout and sort as
        // text in row order. Row 3 is "k10006", is edited to "k100065", and later gets "k100061"
        // inserted before it.
        std::string digits = std::to_string(10'000 + row * 2);
        return "k" + digits + suffix;
    };
    std::vector<ContactRow> rows;
    for (int row = 0; row < 3000; ++row)
        rows.push_back({row + 1, name(row, ""), "x"});
    open(rows);
    for (int row = 0; row < 3000; ++row) {
        table.MoveTo(row);
        table.Edit();
        // The row does not change, but the key does. If the index still held the old "k10006" for
        // row 3, the later "k100061" would be placed after that record, at row 4 instead of 3.
        table.Fields[1].SetValue(name(row, "5"));
        table.Post();
        ASSERT_EQ(table.RecNo(), row) << name(row, "5");
    }
    // From the last row back, so that each insert moves only rows already checked.
    for (int row = 2999; row >= 0; --row) {
        insert(name(row, "1"), "y");
        ASSERT_EQ(table.RecNo(), row) << name(row, "1");
    }
    auto all = names();
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

// Rows out of Name order are sorted on opening, and what the opening notes of each key then
// places every insert after the equal and smaller names: names drawn from a few first names,
// alike or not in their first sixteen bytes, across many chunks.
TEST_F(ContactTableTest, InsertsIntoATableOpenedOutOfOrderLandInNameOrder) {
    std::mt19937 random(7);
    const char* firstNames[] = {"Al", "Anna", "Константин", "Светлана", "Zoe"};
    auto drawName = [&] {
        // Five first names with 300 numbers give 1500 possible names, so 2000 records must contain
        // equal ones. In UTF-8 "Константин" takes 20 bytes and "Светлана" 16, so names sharing one
        // of these differ only past the sixteenth byte.
        return std::string(firstNames[random() % 5]) + " " + std::to_string(random() % 300);
    };
    std::vector<ContactRow> rows;
    for (int id = 1; id <= 2000; ++id)
        rows.push_back({id, drawName(), "x"});
    open(rows);
    std::vector<std::string> expected = names();
    // upper_bound below compares bytes and needs a list sorted that way, so the test stops here if
    // the opened order does not fit.
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end()));
    for (int i = 0; i < 300; ++i) {
        std::string name = drawName();
        // upper_bound gives the place after any equal names, the same rule the dataset follows for
        // a new record. The iterator stays valid until `expected` is changed at the end of the
        // round.
        auto row = std::upper_bound(expected.begin(), expected.end(), name);
        insert(name, "y");
        ASSERT_EQ(table.RecNo(), row - expected.begin()) << name;
        expected.insert(row, name);
    }
    EXPECT_EQ(names(), expected);
}

// Locate against a scan of the rows as the grid shows them, on a table whose records were
// moved about by edits and deletes, with keys matching none, one, a few or many records.
TEST_F(ContactTableTest, LocateFindsTheFirstMatchInRowOrderAfterEdits) {
    std::mt19937 random(5);
    const char* phones[] = {"rare", "Few", "MANY", "many", "x"};
    auto drawPhone = [&] {
        unsigned r = random() % 1000;  // about 9 "rare", 110 "few", 1500 "many" in any case
        return std::string(r < 3     ? phones[0]
                           : r < 40  ? phones[1]
                           : r < 500 ? phones[2]
                           : r < 600 ? phones[3]
                                     : phones[4]);
    };
    std::vector<ContactRow> rows;
    for (int id = 1; id <= 3000; ++id)
        rows.push_back({id, "n" + std::to_string(random() % 1000), drawPhone()});
    open(rows);
    for (int i = 0; i < 2000; ++i) {
        table.MoveTo(static_cast<int>(random() % table.RecordCount()));
        // Every fourth round deletes, 500 in all, so at least 2500 records remain and the
        // remainder by RecordCount never divides by zero.
        if (i % 4 == 0) {
            table.Delete();
            continue;
        }
        table.Edit();
        table.Fields[1].SetValue("n" + std::to_string(random() % 1000));
        table.Fields[2].SetValue(drawPhone());
        table.Post();
    }
    for (const char* key : {"rare", "few", "many", "absent"}) {
        int expected = -1;
        for (int row = 0; row < table.viewRowCount() && expected < 0; ++row) {
            // The keys are already in lower case, so folding the cell alone is enough. For
            // "absent" the scan leaves -1, and Locate must then return false.
            if (foldCase(table.viewValue(row, 2).toString()) == key)
                expected = row;
        }
        table.MoveTo(table.RecordCount() - 1);
        EXPECT_EQ(table.Locate("Phone", key, loCaseInsensitive), expected >= 0) << key;
        if (expected >= 0) {
            EXPECT_EQ(table.RecNo(), expected) << key;
        }
    }
}

// However many records hold a phone of the common length, and wherever they stand in Name
// order and in memory, Locate finds the first of them in Name order: rows come out of Name
// order, so memory order is another, and there are enough of them for the scan to be split
// among threads.
TEST_F(ContactTableTest, LocateFindsTheFirstHolderInNameOrderHoweverManyHoldTheKey) {
    constexpr int kRecords = 70'000;
    std::vector<ContactRow> rows;
    for (int id = 1; id <= kRecords; ++id) {
        // 70,000 is 2^4 * 5^4 * 7, so 7919 shares no factor with it and each ID gets a different
        // name number. The largest product, 554,330,000, still fits in an int.
        const int name = (id * 7919) % kRecords;  // a permutation: 7919 is prime
        // Adding 10,000 keeps the name numbers at five digits, so text order is number order and
        // the name number is also the row. The phones have the key's 16 characters: ID 12345 gets
        // "+7 916 012-45-23". None begins with "+7 999", so the key is absent at first.
        rows.push_back({id, "n" + std::to_string(10'000 + name),
                        "+7 916 " + std::to_string(1'000'000 + id).substr(1, 3) + "-" +
                            std::to_string(100 + id % 100).substr(1) + "-" +
                            std::to_string(100 + id / 100 % 100).substr(1)});
    }
    open(rows);
    const std::string key = "+7 999 123-45-67";
    struct Case {
        int holders;
        int firstRow;
        int step;  // between holders, in rows
    } cases[] = {
        {1, kRecords - 1, 1},   {32, kRecords - 32, 1},     {33, kRecords - 33, 1},
        {65, kRecords - 65, 1}, {1000, kRecords - 1000, 1}, {33, 40, 87},
        {1000, 2, 3},           {kRecords, 0, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::string>> changed;
        for (int i = 0; i < c.holders; ++i) {
            // Editing the phone alone keeps each record in its row, so these row numbers stay
            // right during the loop. With 33 holders from row 40 in steps of 87, the last is at 40
            // + 32 * 87 = 2824.
            const int row = c.firstRow + i * c.step;
            changed.emplace_back(row, table.viewValue(row, 2).toString());
            table.MoveTo(row);
            table.Edit();
            table.Fields[2].SetValue(key);
            table.Post();
        }
        table.MoveTo(kRecords - 1);
        EXPECT_TRUE(table.Locate("Phone", key, loCaseInsensitive)) << c.holders;
        EXPECT_EQ(table.RecNo(), c.firstRow) << c.holders << " from row " << c.firstRow;
        // The old phones go back before the next case, since a holder left over could come earlier
        // than that case's first row. The failing Locate afterwards confirms that the key is gone.
        for (const auto& [row, phone] : changed) {
            table.MoveTo(row);
            table.Edit();
            table.Fields[2].SetValue(phone);
            table.Post();
        }
        EXPECT_FALSE(table.Locate("Phone", key, loCaseInsensitive));
    }
    // A key that the cells' tags settle: the scan stays on one thread, and still reads the
    // last record in memory, whose Name comes first.
    table.MoveTo(0);
    table.Edit();
    table.Fields[2].SetValue("TEST2");
    table.Post();
    table.MoveTo(kRecords - 1);
    EXPECT_TRUE(table.Locate("Phone", "test2", loCaseInsensitive));
    EXPECT_EQ(table.RecNo(), 0);
    // ID 70,000 is the last record of the packet, and its name number is 70,000 * 7919 mod 70,000
    // = 0, which puts it in row 0.
    EXPECT_EQ(table.Fields[0].Value(), Variant(kRecords));
}

TEST_F(ContactTableTest, TextIsCutToTheFieldWidthInCharacters) {
    open({});
    // The 23 letters are cut to 20. Each takes two bytes in UTF-8, so a width counted in bytes
    // would keep just ten of them.
    insert("Абвгдеёжзийклмнопрстуфх", "1");
    EXPECT_EQ(currentName(), "Абвгдеёжзийклмнопрст");
}

}  // namespace
}  // namespace table
