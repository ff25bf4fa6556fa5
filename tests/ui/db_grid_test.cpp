// DBGrid1: selection and current record, Ctrl+Delete, scrolling to a found record, no
// editing, and what a screen reader finds in it.

#include <QAccessible>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include "window_fixture.h"

namespace testing_support {
namespace {

// Input goes in through the grid with simulated mouse and keys, or through the table with its own
// calls, and each test then compares the two sides. A pass therefore means that the grid and the
// table agree, not just that one of them changed.
class GridTest : public WindowTest {
protected:
    TDBGrid& grid() { return *form->DBGrid1; }
    table::TClientDataSet& table() { return form->ClientDataSet1; }

    // The rows come from the selection model, which reports a row here when all its columns are
    // selected. A row with a single selected cell is missing from the result.
    std::vector<int> selectedRows() {
        std::vector<int> rows;
        for (const QModelIndex& index : grid().selectionModel()->selectedRows())
            rows.push_back(index.row());
        return rows;
    }

    QString cell(int row, int column) {
        return grid().model()->index(row, column).data().toString();
    }

    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the grid. Nothing is scrolled first: the row must already be in sight, or the point falls
    // outside the viewport.
    void clickRow(int row) {
        const QRect rect = grid().visualRect(grid().model()->index(row, 1));
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, rect.center());
    }

    void ctrlDelete() { QTest::keyClick(&grid(), Qt::Key_Delete, Qt::ControlModifier); }

    // The grid selects exactly the table's current record, shows it, and shows its values.
    void expectSelectionIsCurrent(const char* after) {
        // RecNo is used as a zero-based row of the view: after a click on row 3 it is expected to
        // be 3. The table must be open and hold a record when this is called.
        const int current = table().RecNo();
        // Comparing whole vectors fails both for an empty selection and for a second row left
        // selected beside the current one.
        EXPECT_EQ(selectedRows(), std::vector<int>{current}) << after;
        EXPECT_EQ(grid().currentIndex().row(), current) << after;
        EXPECT_EQ(cell(current, 1).toStdString(), table().Fields[1].AsString()) << after;
        // The whole Name cell has to lie inside the viewport, so a row cut off at the top or
        // bottom edge fails too. A test that scrolls away on purpose must make this check first.
        const QRect shown = grid().visualRect(grid().model()->index(current, 1));
        EXPECT_TRUE(grid().viewport()->rect().contains(shown)) << after;
    }

    // The names are already in alphabetical order, so in the Name-ordered view Ann, Bob and Cid
    // are rows 0, 1 and 2, and tests can address them by number.
    const std::vector<ContactRow> threeRows{{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}};
};

// Reads the table in view order without going through the grid, so the result shows where a record
// moved as well as whether it is there.
std::vector<std::string> names(table::TClientDataSet& table) {
    std::vector<std::string> result;
    for (int row = 0; row < table.viewRowCount(); ++row)
        result.push_back(table.viewValue(row, 1).toString());
    return result;
}

TEST_F(GridTest, CtrlDeleteAsksAndDeletesTheCurrentRecordOnlyOnOk) {
    const struct {
        QMessageBox::StandardButton answer;
        std::vector<std::string> left;
    } cases[] = {{QMessageBox::Ok, {"Ann", "Cid"}}, {QMessageBox::Cancel, {"Ann", "Bob", "Cid"}}};
    // Counts over both cases, because the list of boxes seen keeps growing: its size must be 1
    // after the first case and 2 after the second.
    std::size_t asked = 0;
    for (const auto& c : cases) {
        // The Ok case leaves just Ann and Cid; closing and loading again gives the Cancel case all
        // three records.
        table().Close();
        open(threeRows);
        clickRow(1);
        // The answer is arranged before the key is pressed, because the box is already answered by
        // the time ctrlDelete returns.
        modal.press(c.answer);
        ctrlDelete();
        ASSERT_EQ(modal.seen().size(), ++asked);
        const SeenModal& box = modal.seen().back();
        EXPECT_EQ(box.text, "Delete record?");
        EXPECT_EQ(box.title, Application->Title());
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(names(table()), c.left);
        expectSelectionIsCurrent("Ctrl+Delete");
        EXPECT_FALSE(QFileInfo::exists("test.xml")) << "Ctrl+Delete saves nothing";
    }
}

TEST_F(GridTest, CtrlDeleteDoesNothingOnAClosedEmptyOrReadOnlyTable) {
    const struct {
        const char* table;
        std::vector<ContactRow> rows;  // none: stays closed
        bool readOnly;
    } cases[] = {{"closed", {}, false}, {"empty", {}, false}, {"read-only", threeRows, true}};
    for (const auto& c : cases) {
        // The case's name decides whether the table is opened, not its rows: "empty" has no rows
        // either, but is opened with none.
        if (c.table != std::string("closed")) {
            table().ReadOnly = c.readOnly;
            open(c.rows);
        }
        ctrlDelete();
        // Not even the question may appear. The record count must then equal the rows given: 0 for
        // the closed and empty tables, 3 for the read-only one.
        EXPECT_TRUE(modal.seen().empty()) << c.table;
        EXPECT_EQ(table().RecordCount(), static_cast<int>(c.rows.size())) << c.table;
        table().Close();
    }
    // Delete without Ctrl does nothing either.
    open(threeRows);
    QTest::keyClick(&grid(), Qt::Key_Delete);
    EXPECT_TRUE(modal.seen().empty());
    EXPECT_EQ(table().RecordCount(), 3);
}

TEST_F(GridTest, SelectingARowMakesItTheCurrentRecord) {
    open(numberedRows(30));
    const struct {
        const char* how;
        std::function<void()> select;
        // The expected row, or -1 to take it from the grid after the step, since where PageUp
        // lands depends on the height of the viewport. The steps build on each other: Down gives 4
        // because the click left row 3 current.
        int row;
    } steps[] = {
        {"click", [&] { clickRow(3); }, 3},
        {"Down", [&] { QTest::keyClick(&grid(), Qt::Key_Down); }, 4},
        {"Ctrl+End", [&] { QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier); }, 29},
        {"PageUp", [&] { QTest::keyClick(&grid(), Qt::Key_PageUp); }, -1},
        {"indicator click",
         [&] {
             // Aims at the row above the current one, so that the click has to change the record.
             // The header's viewport shares its vertical positions with the grid's, and the small
             // offsets put the point inside the indicator.
             const int y = grid().rowViewportPosition(grid().currentIndex().row() - 1);
             QTest::mouseClick(grid().verticalHeader()->viewport(), Qt::LeftButton, {},
                               QPoint(4, y + 4));
         },
         -1},
    };
    int expected = 0;
    for (const auto& step : steps) {
        const int before = table().RecNo();
        step.select();
        expected = step.row >= 0 ? step.row : grid().currentIndex().row();
        EXPECT_EQ(table().RecNo(), expected) << step.how;
        // For steps with row -1 the comparison above would also hold if the input had done
        // nothing; this shows that the record did change.
        EXPECT_NE(table().RecNo(), before) << step.how;
        expectSelectionIsCurrent(step.how);
    }
}

TEST_F(GridTest, AClickThatPostsAPendingEditSelectsTheClickedRecordWhereverItMoved) {
    // Posting the edit moves Ann to the end, so the row clicked (Cid's) is Cid's no more
    // once the table has moved there; the selection is put back on Cid.
    open(threeRows);
    table().Edit();
    table().Fields[1].SetValue("Zed");
    // The table is still in its edit state here. When clicked, row 2 is Cid's; after the post the
    // order is Bob, Cid, Zed, so row 2 is Zed's and Cid is in row 1.
    clickRow(2);
    // Lets whatever the click left in the event queue run before the result is examined.
    QApplication::processEvents();
    EXPECT_EQ(names(table()), (std::vector<std::string>{"Bob", "Cid", "Zed"}));
    EXPECT_EQ(table().State(), table::TDataSetState::dsBrowse);
    EXPECT_EQ(table().Fields[1].AsString(), "Cid");
    expectSelectionIsCurrent("the click that posted");
}

TEST_F(GridTest, SelectionFollowsInsertEditDeleteAndLocateMadeThroughTheTable) {
    open(numberedRows(40));
    auto setName = [&](const char* name) { table().Fields[1].SetValue(name); };
    // Reads the mark of whichever row is current at the time of the call, so it has to be called
    // after the step has made its change.
    auto indicator = [&] {
        return grid().model()->headerData(table().RecNo(), Qt::Vertical, Qt::AccessibleTextRole);
    };
    const struct {
        const char* what;
        std::function<void()> change;
        // The words expected on the current row's indicator, or null when the step leaves the
        // table closed and there is no row to carry a mark.
        const char* mark;
    } steps[] = {
        {"move", [&] { table().MoveTo(5); }, "Текущая запись"},
        {"insert", [&] { table().Insert(); }, "Новая запись"},
        {"post the new record",
         [&] {
             // Goes into the record that the previous step left pending. The steps are one
             // sequence, so reordering or removing one changes what the later ones act on.
             setName("Name030a");
             table().Post();
         },
         "Текущая запись"},
        {"edit", [&] { table().Edit(); }, "Запись изменяется"},
        {"post a new key",
         [&] {
             // "A" brings the record to the top while it stays current, which is why the next step
             // can delete the first record without moving to it.
             setName("A");
             table().Post();
         },
         "Текущая запись"},
        {"delete the first", [&] { table().Delete(); }, "Текущая запись"},
        {"locate far down", [&] { table().Locate("Phone", "phone035", table::loCaseInsensitive); },
         "Текущая запись"},
        {"delete the last",
         [&] {
             table().MoveTo(table().RecordCount() - 1);
             table().Delete();
         },
         "Текущая запись"},
        {"close", [&] { table().Close(); }, nullptr},
    };
    for (const auto& step : steps) {
        step.change();
        if (!step.mark) {
            EXPECT_TRUE(selectedRows().empty()) << step.what;
            EXPECT_EQ(grid().model()->rowCount(), 0) << step.what;
            continue;
        }
        expectSelectionIsCurrent(step.what);
        EXPECT_EQ(indicator().toString(), step.mark) << step.what;
    }
}

// The grid places its rows itself, not through Qt's header: as records come and go anywhere it
// keeps one row per record, the scroll range of that many rows, and at the end of the range
// the last row whole at the bottom, painted with its record.
TEST_F(GridTest, TheRowsAndTheScrollRangeFollowTheRecordsAsTheyComeAndGo) {
    open(numberedRows(40));
    // The height of row 0 stands for every row: the checks below multiply it by the number of
    // records, so they need rows of equal height.
    const int rowHeight = grid().rowHeight(0);
    QScrollBar* scroll = grid().verticalScrollBar();
    // The scroll bar counts rows, so its maximum is the number of rows beyond one page. With 40
    // rows and a maximum of 25, for example, a page would hold 15. It is taken once, before the
    // changes, and needs more rows than fit on a page.
    const int rowsInPage = grid().model()->rowCount() - scroll->maximum();
    // The row sets just where the table stands when the insert begins; the name decides where the
    // record ends up. insertAt(5, "A") puts it at the start.
    const auto insertAt = [&](int row, const char* name) {
        table().MoveTo(row);
        table().Insert();
        table().Fields[1].SetValue(name);
        table().Post();
    };
    const auto deleteAt = [&](int row) {
        table().MoveTo(row);
        table().Delete();
    };
    // The record count goes 40, 39, 38, 37, then back through 38 and 39 to 40, and finally to 0.
    // deleteAt(38) hits the last record because 39 are left by then, in rows 0 to 38.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"delete a middle record", [&] { deleteAt(20); }},
        {"delete the last", [&] { deleteAt(38); }},
        {"delete the first", [&] { deleteAt(0); }},
        {"insert in the middle", [&] { insertAt(10, "Name0105"); }},
        {"insert at the end", [&] { insertAt(5, "Name999"); }},
        {"insert at the start", [&] { insertAt(5, "A"); }},
        {"delete every record",
         [&] {
             while (!table().IsEmpty())
                 table().Delete();
         }},
    };
    for (const auto& change : changes) {
        change.change();
        QApplication::processEvents();
        const int records = table().RecordCount();
        EXPECT_EQ(grid().model()->rowCount(), records) << change.what;
        // Asking for the position one past the last row gives the end of the rows. Subtracting row
        // 0's position cancels the scrolling, and with no records both calls are the same and the
        // difference is 0.
        EXPECT_EQ(grid().rowViewportPosition(records) - grid().rowViewportPosition(0),
                  records * rowHeight)
            << change.what;
        // An empty table has no current record, and no last row to scroll to.
        if (records == 0)
            continue;
        // Has to come before the scrolling below, which may take the current record out of sight.
        expectSelectionIsCurrent(change.what);
        // The grid scrolls a row at a step: the rows past its last page.
        EXPECT_EQ(scroll->maximum(), std::max(records - rowsInPage, 0)) << change.what;
        scroll->setValue(scroll->maximum());
        grid().doItemsLayout();  // a layout keeps the rows where they are scrolled to
        EXPECT_EQ(scroll->value(), scroll->maximum()) << change.what;
        const int last = records - 1;
        // The last row is sure to end exactly at the bottom edge when there are more rows than a
        // page holds; fewer rows can end above it.
        if (records > rowsInPage) {
            EXPECT_EQ(grid().rowViewportPosition(last) + rowHeight, grid().viewport()->height())
                << change.what;
        }
        EXPECT_EQ(grid().rowAt(grid().viewport()->height() - 1), last) << change.what;
        EXPECT_EQ(cell(last, 1).toStdString(), table().viewValue(last, 1).toString())
            << change.what;
    }
}

TEST_F(GridTest, LocateCentresARecordOutOfSightAndLeavesOneInSightWhereItIs) {
    open(numberedRows(1000));
    QScrollBar* scroll = grid().verticalScrollBar();
    ASSERT_TRUE(table().Locate("Phone", "Phone700", 0));
    const int row = table().RecNo();
    const QRect shown = grid().visualRect(grid().model()->index(row, 0));
    // One row's height of tolerance is allowed, because the grid scrolls by whole rows and can
    // seldom put a record exactly in the middle.
    EXPECT_NEAR(shown.center().y(), grid().viewport()->height() / 2, shown.height())
        << "not centred";

    // Centring Phone700 should have brought Phone701 into sight as well, so finding it must leave
    // the scroll position as it is.
    const int scrolled = scroll->value();
    ASSERT_TRUE(table().Locate("Phone", "Phone701", 0));
    EXPECT_EQ(scroll->value(), scrolled);
    expectSelectionIsCurrent("locate in sight");
}

TEST_F(GridTest, CellsCannotBeEditedAndInsertAddsNoRecord) {
    open(threeRows);
    clickRow(1);
    const QModelIndex bob = grid().model()->index(1, 1);
    const QPoint centre = grid().visualRect(bob).center();
    // Double click, F2 and typing are the usual ways to open an editor in a Qt item view, so each
    // is tried. Return and Insert follow to show that they neither change the table's state nor
    // add a row.
    QTest::mouseDClick(grid().viewport(), Qt::LeftButton, {}, centre);
    QTest::keyClick(&grid(), Qt::Key_F2);
    QTest::keyClicks(&grid(), "x");
    QTest::keyClick(&grid(), Qt::Key_Return);
    QTest::keyClick(&grid(), Qt::Key_Insert);
    EXPECT_FALSE(grid().isPersistentEditorOpen(bob));
    // The check above asks about Bob's cell; this one looks for a visible line edit anywhere in
    // the grid.
    for (QLineEdit* editor : grid().findChildren<QLineEdit*>())
        EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(table().State(), table::TDataSetState::dsBrowse);
    EXPECT_EQ(table().viewRowCount(), 3);
    EXPECT_EQ(cell(1, 1), "Bob");
}

TEST_F(GridTest, ControlsTitlesCellsAndTheIndicatorAreReachableWithTheirTexts) {
    for (TButton* button : form->findChildren<TButton*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Name), button->text());
    }
    // The grid as a screen reader walks it: the corner, the column titles, then each row's
    // indicator and cells.
    open(threeRows);
    // The same interface is kept to the end of the test, so it also has to follow the rows as
    // records are inserted and edited below.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Table);
    QStringList texts;
    for (int child = 0; child < accessible->childCount(); ++child)
        texts << accessible->child(child)->text(QAccessible::Name);
    // The indicator is read as the words it means (its tip's), never as its mark.
    EXPECT_EQ(texts, QStringList({"", "ID", "Name", "Phone",          //
                                  "Текущая запись", "1", "Ann", "1",  //
                                  "", "2", "Bob", "2",                //
                                  "", "3", "Cid", "3"}));
    // Child 4 is the indicator of row 0, after the corner and three titles. Its words are its
    // name, and its description stays empty.
    EXPECT_EQ(accessible->child(4)->text(QAccessible::Description), "");
    EXPECT_EQ(grid().model()->headerData(0, Qt::Vertical, Qt::ToolTipRole), "Текущая запись");
    const struct {
        const char* what;
        std::function<void()> change;
        const char* name;
    } marks[] = {
        {"insert", [&] { table().Insert(); }, "Новая запись"},
        {"cancel", [&] { table().Cancel(); }, "Текущая запись"},
        {"edit", [&] { table().Edit(); }, "Запись изменяется"},
    };
    for (const auto& mark : marks) {
        mark.change();
        // Read after the change, because a step may make another row current. Each line has four
        // children and the titles are the first line, so row 0's indicator is child 4 and row 1's
        // is child 8.
        const int row = table().RecNo();
        EXPECT_EQ(accessible->child((row + 1) * 4)->text(QAccessible::Name), mark.name)
            << mark.what;
    }
    // Drops the edit that the last step left pending.
    table().Cancel();
    EXPECT_EQ(accessible->text(QAccessible::Name), "Таблица контактов");
    EXPECT_TRUE(accessible->text(QAccessible::Description).contains(QStringLiteral("Ctrl+Tab")));
}

TEST_F(GridTest, TheWindowIsAFrameNamedWithItsTitle) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form);
    ASSERT_NE(window, nullptr);
    // Qt's Linux bridge presents the Window role as AT-SPI's "frame" (Client as "filler").
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Работа с файловыми базами данных");
    // Counts the window's direct accessible children, so adding or removing a control on the form
    // can change this number.
    EXPECT_EQ(window->childCount(), 8);
}

}  // namespace
}  // namespace testing_support
