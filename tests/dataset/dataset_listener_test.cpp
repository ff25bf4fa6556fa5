/*
 * Runs a client dataset through 400 pseudo-random operations while a registered listener rebuilds
 * the view from notifications alone, then compares the two after every step. A begin call that
 * names a row stores its position, and the matching end call applies it to the copy, so the two
 * must arrive as a pair with no other row change between them. The copy starts empty, so the
 * listener is registered before the table is opened and the first reset fills it.
 */
#include "dataset/dataset_listener.h"

#include <gtest/gtest.h>

#include <random>

#include "contact_table_fixture.h"
#include "store/errors.h"

namespace table {
namespace {

// Keeps its own copy of the view by applying only what the table reports, and checks that
// every begin call arrives while the table still shows the old rows. If the table ever
// forgets or misplaces a notification, the copy drifts from the table.
class MirrorListener : public TDataSetListener {
public:
    explicit MirrorListener(TClientDataSet& table) : table_(table) {}

    std::vector<std::vector<Variant>> rows;
    int current = -1;

    std::vector<std::vector<Variant>> snapshot() const {
        std::vector<std::vector<Variant>> view;
        for (int r = 0; r < table_.viewRowCount(); ++r)
            view.push_back(row(r));
        return view;
    }

    void beginReset() override { expectUnchanged("beginReset"); }
    void endReset() override { rows = snapshot(); }
    void beginInsertRow(int row) override {
        expectUnchanged("beginInsertRow");
        pending_ = row;
    }
    // The new row's values can be read only now, after the change, and from the table's own
    // position for it.
    void endInsertRow() override { rows.insert(rows.begin() + pending_, row(pending_)); }
    void beginRemoveRow(int row) override {
        expectUnchanged("beginRemoveRow");
        pending_ = row;
    }
    void endRemoveRow() override { rows.erase(rows.begin() + pending_); }
    // The target is the row's position once it has been taken out. Moving 0 to 2 in a, b, c first
    // leaves b, c, then inserts at 2 and gives b, c, a.
    void beginMoveRow(int from, int to) override {
        expectUnchanged("beginMoveRow");
        EXPECT_NE(from, to);
        from_ = from;
        pending_ = to;
    }
    void endMoveRow() override {
        auto moved = rows[static_cast<std::size_t>(from_)];
        rows.erase(rows.begin() + from_);
        rows.insert(rows.begin() + pending_, moved);
    }
    // A row outside the copy makes at() throw instead of writing past the end. The parameter hides
    // the method of the same name, hence this->.
    void rowChanged(int row) override { rows.at(static_cast<std::size_t>(row)) = this->row(row); }
    void currentChanged(int row) override { current = row; }
    void stateChanged() override {}

private:
    std::vector<Variant> row(int r) const {
        std::vector<Variant> values;
        for (int f = 0; f < table_.viewFieldCount(); ++f)
            values.push_back(table_.viewValue(r, f));
        return values;
    }
    void expectUnchanged(const char* event) const {
        EXPECT_EQ(snapshot(), rows) << event << " notified after the change";
    }

    TClientDataSet& table_;
    int pending_ = -1;
    int from_ = -1;
};

class DataSetListenerTest : public testing_support::ContactTableTest {};

TEST_F(DataSetListenerTest, AViewFollowingTheNotificationsStaysIdenticalToTheTable) {
    MirrorListener mirror(table);
    table.addListener(&mirror);
    open({{1, "m", "test2"}, {2, "c", "1"}, {3, "x", "2"}});
    // A fixed seed repeats the same sequence of operations on each run, so a failing step number
    // can be reproduced.
    std::mt19937 random(11);
    const char* names[] = {"a", "best", "m", "test2", "z", "Ж"};
    for (int step = 0; step < 400; ++step) {
        try {
            switch (random() % 8) {
                case 0:
                    table.Insert();
                    break;
                case 1:
                    table.Edit();
                    break;
                case 2:
                    if (table.State() != TDataSetState::dsBrowse) {
                        table.Fields[1].SetValue(names[random() % 6]);
                    }
                    break;
                case 3:
                    table.Post();
                    break;
                case 4:
                    table.Delete();
                    break;
                case 5:
                    table.Locate("Phone", "TEST2", loCaseInsensitive);
                    break;
                case 6:
                    // An empty view would make the remainder below divide by zero.
                    if (table.viewRowCount() > 0) {
                        table.MoveTo(static_cast<int>(random() % table.viewRowCount()));
                    }
                    break;
                case 7:
                    table.Cancel();
                    break;
            }
        } catch (const Exception&) {
            // Posting in browse state or deleting from an empty table: reported, no change.
        }
        // An assertion stops at the first step that drifts, since later steps would only repeat
        // the difference.
        ASSERT_EQ(mirror.rows, mirror.snapshot()) << "step " << step;
        ASSERT_EQ(mirror.current, table.RecNo()) << "step " << step;
    }
    table.Close();
    EXPECT_TRUE(mirror.rows.empty());
    EXPECT_EQ(mirror.current, -1);
    // The mirror is a local of this test while the table belongs to the fixture and outlives it,
    // so the pointer is withdrawn first.
    table.removeListener(&mirror);
}

}  // namespace
}  // namespace table
