// The grid over a table larger than its window: the rows in sight are the view's rows,
// changes anywhere keep them true to the table and signal the view only where they show, and
// the keys, the wheel and the scroll bar reach the whole table.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ui/data_source.h"
#include "ui/grid_window.h"
#include "window_fixture.h"

namespace testing_support {
namespace {

// Compares a grid's model, scroll bar and selection with the table behind them after each step of
// a scripted sequence. The model holds a slice of the table, so two row numberings meet here:
// window rows count from the top of the slice, table rows from the first record, and first() is
// the difference between them. Most tests drive the form's grid by key, wheel, mouse or table call
// and then run one shared check. One test instead builds a separate window over the same table and
// logs the signals it sends. Steps within a test build on each other, so their order matters.
class GridWindowTest : public WindowTest {
protected:
    TDBGrid& grid() { return *form->DBGrid1; }
    table::TClientDataSet& table() { return form->ClientDataSet1; }
    GridWindow& window() { return *qobject_cast<GridWindow*>(grid().model()); }
    // Taken from the scroll bar rather than from the model, so that comparing it with
    // window().first() shows whether the two have drifted apart.
    int first() { return grid().verticalScrollBar()->value(); }

    // The view's rows are the table's rows from the scroll bar's value on, a screenful of
    // them (or the rest of the table), and the selection is the current record when in sight.
    void expectWindowIsTrue(const std::string& after) {
        QAbstractItemModel& model = *grid().model();
        const int rows = table().viewRowCount();
        EXPECT_EQ(window().first(), first()) << after;
        // The slice is one row longer than a page unless the table ends sooner. With a page of 8
        // and 100 records, a window at row 3 holds min(9, 97) = 9 rows, and one at row 92 holds
        // the last 8.
        EXPECT_EQ(model.rowCount(), std::min(window().page() + 1, rows - first())) << after;
        // At the maximum the last page of records fills the view: 100 records and a page of 8 give
        // 92. A table shorter than a page gives 0 instead of a negative number.
        EXPECT_EQ(grid().verticalScrollBar()->maximum(), std::max(0, rows - window().page()))
            << after;
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.index(row, 1).data().toString().toStdString(),
                      table().viewValue(first() + row, 1).toString())
                << after << ", window row " << row;
        const int current = table().RecNo();
        // An empty table has no model rows, so this is false whatever RecNo returns, and the
        // checks below then expect no current index and no selected row.
        const bool inSight = current >= first() && current < first() + model.rowCount();
        EXPECT_EQ(grid().tableRow(grid().currentIndex()), inSight ? current : -1) << after;
        EXPECT_EQ(grid().selectionModel()->selectedRows().size(), inSight ? 1 : 0) << after;
        // Scrolling has to change which records the model holds, not shift the view over its rows.
        // A header offset other than 0 would mean that the view had scrolled a second time within
        // the slice.
        EXPECT_EQ(grid().verticalHeader()->offset(), 0) << after;
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&grid(), key, modifiers);
    }

    // One notch of the wheel, away from the user (`down`) or towards.
    void wheel(bool down) {
        const QPointF at = grid().viewport()->rect().center();
        // An angle delta of 120 is one notch of a common wheel, and a negative one scrolls towards
        // the end of the table. The pixel delta stays empty, so the angle is what counts.
        QWheelEvent event(at, grid().viewport()->mapToGlobal(at), QPoint(),
                          QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so callers can check the scroll position
        // at once.
        QApplication::sendEvent(grid().viewport(), &event);
    }
};

// The window's own signals, one line each.
std::vector<std::string> windowSignals(GridWindow& window, const std::function<void()>& change) {
    std::vector<std::string> lines;
    // The handlers write to the local vector through a reference, which is why every connection is
    // cut before the function returns. A dataChanged from row 2 to row 4 is logged as "data 2-4",
    // in window rows.
    auto add = [&lines](QString line) { lines.push_back(line.toStdString()); };
    const QMetaObject::Connection connections[] = {
        QObject::connect(&window, &QAbstractItemModel::rowsInserted,
                         [add](const QModelIndex&, int from, int to) {
                             add(QString("insert %1-%2").arg(from).arg(to));
                         }),
        QObject::connect(&window, &QAbstractItemModel::rowsRemoved,
                         [add](const QModelIndex&, int from, int to) {
                             add(QString("remove %1-%2").arg(from).arg(to));
                         }),
        QObject::connect(&window, &QAbstractItemModel::rowsMoved, [add] { add("move"); }),
        QObject::connect(&window, &QAbstractItemModel::modelReset, [add] { add("reset"); }),
        QObject::connect(&window, &QAbstractItemModel::dataChanged,
                         [add](const QModelIndex& from, const QModelIndex& to) {
                             add(QString("data %1-%2").arg(from.row()).arg(to.row()));
                         }),
    };
    // The handlers run directly inside the change, so the log is complete when this call returns,
    // with no event loop needed.
    change();
    for (const auto& connection : connections)
        QObject::disconnect(connection);
    return lines;
}

// The window alone over a data source, so that no grid scrolls it after a change.
TEST_F(GridWindowTest, ChangesAboveInsideAndBelowTheWindowKeepItTrueAndSignalOnlyWhatShows) {
    // The window shows table rows 100 to 108, nine rows for a page of 8, and the cases change the
    // table before, within and after that range.
    open(numberedRows(200));
    TDataSource source(nullptr, "source");
    source.SetDataSet(&table());
    GridWindow window(&source, nullptr);
    // In Fatal mode the tester ends the program at the first signal or answer that breaks the
    // rules of Qt's item models, so every change below is also checked for consistency.
    QAbstractItemModelTester tester(&window, QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.setPage(8);
    window.scrollTo(100);
    auto shown = [&] {
        std::vector<std::string> names;
        for (int row = 0; row < window.rowCount(); ++row)
            names.push_back(window.index(row, 1).data().toString().toStdString());
        return names;
    };
    // The row picks the record that is current beforehand, and the name decides where the posted
    // record lands, since the rows are in name order. "Name1500" sorts between "Name150" and
    // "Name151", so giving it to the record at row 3 carries that record past the whole window.
    auto post = [this](int row, const std::string& name, bool insert) {
        table().MoveTo(row);
        insert ? table().Insert() : table().Edit();
        table().Fields[1].SetValue(name);
        table().Post();
    };
    auto remove = [this](int row) {
        table().MoveTo(row);
        table().Delete();
    };
    enum Where { kAbove, kInside, kBelow };
    // The cases share one table and are not undone. Each insert is followed by a delete on the
    // same side of the window, which keeps the row numbers of later cases close to those of a
    // fresh table.
    const struct {
        const char* what;
        std::function<void()> change;
        Where where;
    } cases[] = {
        {"insert above", [&] { post(5, "Name0005a", true); }, kAbove},
        {"delete above", [&] { remove(6); }, kAbove},
        {"move within the rows above", [&] { post(3, "Name0500", false); }, kAbove},
        {"insert below", [&] { post(150, "Name1900a", true); }, kBelow},
        {"delete below", [&] { remove(190); }, kBelow},
        {"move within the rows below", [&] { post(150, "Name1800", false); }, kBelow},
        {"edit inside", [&] { post(102, "Name102", false); }, kInside},
        {"insert inside", [&] { post(101, "Name101a", true); }, kInside},
        {"delete inside", [&] { remove(103); }, kInside},
        {"move from above to below", [&] { post(3, "Name1500", false); }, kInside},
        {"move from inside to above", [&] { post(103, "A", false); }, kInside},
        {"move from below to inside", [&] { post(180, "Name102a", false); }, kInside},
    };
    for (const auto& c : cases) {
        // A change above the window moves its first row: after one insert there, the same records
        // stand at 101 to 109. Each case therefore starts by going back to 100.
        window.scrollTo(100);
        const std::vector<std::string> before = shown();
        const std::vector<std::string> lines = windowSignals(window, c.change);
        for (int row = 0; row < window.rowCount(); ++row)
            EXPECT_EQ(window.index(row, 1).data().toString().toStdString(),
                      table().viewValue(window.first() + row, 1).toString())
                << c.what << ", window row " << row;
        EXPECT_EQ(window.rowCount(), 9) << c.what;
        // The window keeps its nine rows, so a record inserted or deleted inside shifts the
        // contents of the rows beneath it. That must be reported as changed cells, not as rows
        // inserted or removed.
        if (c.where == kInside) {
            EXPECT_FALSE(lines.empty()) << c.what;
            for (const std::string& line : lines)
                EXPECT_EQ(line.substr(0, 5), "data ") << c.what << ": only cells change";
        } else {
            EXPECT_TRUE(lines.empty()) << c.what;
            EXPECT_EQ(shown(), before) << c.what << ": the same records stay in sight";
        }
    }
    // A reset (another table opened) puts the window at the top.
    table().Close();
    open(numberedRows(20));
    EXPECT_EQ(window.first(), 0);
    EXPECT_EQ(shown().front(), "Name000");
}

TEST_F(GridWindowTest, TheCurrentRecordMovedFarAwayAndBackIsSelectedAndInSight) {
    open(numberedRows(300));
    // Each step starts from the record the one before left current. "Zed" sorts after every
    // "Name..." and "Abe" before them, so the two renames carry the same record from row 0 to row
    // 299 and back.
    const struct {
        const char* what;
        std::function<void()> move;
    } steps[] = {
        {"to the end", [&] { table().MoveTo(299); }},
        {"to the middle", [&] { table().MoveTo(150); }},
        {"to the start", [&] { table().MoveTo(0); }},
        {"renamed to the end",
         [&] {
             table().Edit();
             table().Fields[1].SetValue("Zed");
             table().Post();
         }},
        {"renamed back to the start",
         [&] {
             table().Edit();
             table().Fields[1].SetValue("Abe");
             table().Post();
         }},
        {"deleted at the start", [&] { table().Delete(); }},
        {"the last deleted",
         [&] {
             table().MoveTo(table().RecordCount() - 1);
             table().Delete();
         }},
    };
    for (const auto& step : steps) {
        step.move();
        expectWindowIsTrue(step.what);
        // The shared check also accepts a current record out of sight, so this adds that the grid
        // has scrolled to it: a valid index exists for a table row inside the window.
        EXPECT_TRUE(grid().indexOfTableRow(table().RecNo(), 0).isValid()) << step.what;
    }
}

TEST_F(GridWindowTest, PageHomeAndEndKeysMoveThroughTheWholeTable) {
    open(numberedRows(100));
    grid().setFocus();
    // The page depends on the height of the grid, so the expected rows are computed from it. With
    // a page of 8, Page Up from 99 gives 91, and two Page Downs from 0 give 16.
    const int page = window().page();
    // Home and End alone change the column and keep the record, while with Ctrl they go to the
    // first or last cell of the table. A key at either end leaves the record where it is.
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        int column;
    } steps[] = {
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 99, 2},
        {"Down at the end", Qt::Key_Down, Qt::NoModifier, 99, 2},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 99 - page, 2},
        {"Home", Qt::Key_Home, Qt::NoModifier, 99 - page, 0},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0, 0},
        {"Up at the start", Qt::Key_Up, Qt::NoModifier, 0, 0},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, page, 0},
        {"Page Down again", Qt::Key_PageDown, Qt::NoModifier, 2 * page, 0},
        {"End", Qt::Key_End, Qt::NoModifier, 2 * page, 2},
        {"Down", Qt::Key_Down, Qt::NoModifier, 2 * page + 1, 2},
    };
    for (const auto& step : steps) {
        press(step.key, step.modifiers);
        EXPECT_EQ(table().RecNo(), step.row) << step.keys;
        EXPECT_EQ(grid().currentIndex().column(), step.column) << step.keys;
        expectWindowIsTrue(step.keys);
        EXPECT_TRUE(grid().indexOfTableRow(step.row, 0).isValid()) << step.keys;
    }
    // Far more presses than the rest of the table needs: with a page of 8 they would run from row
    // 17 to 177, so the stop at 99 is really tested.
    for (int i = 0; i < 20; ++i)
        press(Qt::Key_PageDown);
    EXPECT_EQ(table().RecNo(), 99) << "Page Down stops at the last record";
}

TEST_F(GridWindowTest, TheWheelScrollsTheRowsAndLeavesTheCurrentRecord) {
    open(numberedRows(100));
    wheel(true);
    EXPECT_EQ(first(), 3) << "a notch is three rows";
    expectWindowIsTrue("a notch down");
    EXPECT_EQ(table().RecNo(), 0);
    EXPECT_FALSE(grid().currentIndex().isValid()) << "the current record is out of sight";

    // Down from a record out of sight moves from it, back into sight.
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_Down);
    EXPECT_EQ(table().RecNo(), 1);
    expectWindowIsTrue("Down");

    // Fifty notches ask for 150 rows, more than the table has, so the scroll bar must stop at its
    // maximum.
    for (int i = 0; i < 50; ++i)
        wheel(true);
    EXPECT_EQ(first(), 100 - window().page()) << "the last row stands at the bottom";
    expectWindowIsTrue("to the end");
    wheel(false);
    EXPECT_EQ(first(), 97 - window().page());
    expectWindowIsTrue("a notch up");

    // A click in the scrolled rows makes the record clicked current.
    const QRect rect = grid().visualRect(grid().model()->index(2, 1));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, rect.center());
    // Row 2 of the window is table row first() + 2. Taking the window row for a table row would
    // select record 2 instead.
    EXPECT_EQ(table().RecNo(), first() + 2);
    expectWindowIsTrue("the click");
}

TEST_F(GridWindowTest, ATableSmallerThanTheWindowIsShownWholeAndDoesNotScroll) {
    open(numberedRows(3));
    EXPECT_EQ(grid().model()->rowCount(), 3);
    EXPECT_EQ(grid().verticalScrollBar()->maximum(), 0);
    wheel(true);
    EXPECT_EQ(first(), 0);
    expectWindowIsTrue("three rows");

    // Growing past the window's length, and shrinking back, at its end.
    const int page = window().page();
    // The loop adds as many records as a page holds, ending at page + 3, so the table passes the
    // point where the window stops growing and the scroll bar starts to have a range.
    for (int i = 3; i < page + 3; ++i) {
        table().Insert();
        table().Fields[1].SetValue("Name9" + std::to_string(i));
        table().Post();
        expectWindowIsTrue("insert " + std::to_string(i));
    }
    EXPECT_EQ(grid().model()->rowCount(), page + 1);
    // Delete is called without moving first, so each one relies on the previous one having left a
    // record current. The shared check also runs on the empty table.
    while (table().RecordCount() > 0) {
        table().Delete();
        expectWindowIsTrue("delete down to " + std::to_string(table().RecordCount()));
    }
    EXPECT_EQ(grid().model()->rowCount(), 0);
}

TEST_F(GridWindowTest, AScreenReaderReadsTheRowsInSight) {
    open(numberedRows(100));
    table().MoveTo(50);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_NE(accessible, nullptr);
    const int columns = 4;  // the indicator and three fields
    // The accessible table counts its headers as children: one extra row for the column titles and
    // one extra column for the indicator.
    ASSERT_EQ(accessible->childCount(), columns * (grid().model()->rowCount() + 1));
    for (int row = 0; row < grid().model()->rowCount(); ++row) {
        const int record = first() + row;
        QStringList shown{record == 50 ? "\u25B6" : ""};
        for (int field = 0; field < 3; ++field)
            shown << QString::fromStdString(table().viewValue(record, field).toString());
        QStringList read;
        // Children are numbered row by row with the title row first, so window row 0 has children
        // 4 to 7, and 4 is its indicator.
        for (int column = 0; column < columns; ++column)
            read << accessible->child(columns * (row + 1) + column)->text(QAccessible::Name);
        EXPECT_EQ(read, shown) << "record " << record;
    }
}

}  // namespace
}  // namespace testing_support
