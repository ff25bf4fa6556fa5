// The window with the keyboard alone: where Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab
// take the focus, and which keys press a focused button.

#include <QFileInfo>
#include <QTest>

#include "window_fixture.h"

namespace testing_support {
namespace {

// Sends each key to the widget that has the focus at that moment, so a run of presses follows the
// focus through the window as a user's would. Qt reports a focus widget for the active window, so
// SetUp has to activate the form and wait before a test presses anything. The tests then compare
// the name of the focused control, the grid's current cell and the table's current record. With
// three records of three fields the grid has nine cells, which the tests number row by row.
class KeyboardTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    }

    // Presses `key` with `modifiers` where the focus is.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        // A failed ASSERT leaves this helper but not the test that called it, whose own checks
        // still run.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
    }

    // Where the focus is, by object name.
    static QString focused() {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QStringLiteral("(none)");
    }

    QModelIndex current() const { return form->DBGrid1->currentIndex(); }

    const std::vector<ContactRow> threeRows{{1, "Ann", "1"}, {2, "Bob", "2"}, {3, "Cid", "3"}};
};

TEST_F(KeyboardTest, TabVisitsTheControlsInTabOrderWhileTheGridIsEmpty) {
    form->Button1->setFocus();
    QStringList visited;
    // The eighth Tab comes back to Button1. With no cells to walk through, the empty grid is a
    // single stop.
    for (int i = 0; i < 8; ++i) {
        press(Qt::Key_Tab);
        visited << focused();
    }
    EXPECT_EQ(visited, QStringList({"DBGrid1", "Button2", "Button3", "Button4", "Button5",
                                    "Button6", "Button7", "Button1"}));
    // One step into the empty grid and one back out, so Shift+Tab is not held there either.
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "Button1");
}

TEST_F(KeyboardTest, TabMovesCellByCellAndLeavesTheGridAfterItsLastCell) {
    open(threeRows);
    form->Button1->setFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "DBGrid1");
    ASSERT_EQ(current().row(), 0);
    ASSERT_EQ(current().column(), 0);
    // Eight more cells, row after row; the selected row is the current record all along.
    for (int cell = 1; cell < 9; ++cell) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focused(), "DBGrid1") << "cell " << cell;
        // Cell 5, for example, is row 1 and column 2, and the Tab after it starts row 2 at column
        // 0.
        EXPECT_EQ(current().row(), cell / 3) << "cell " << cell;
        EXPECT_EQ(current().column(), cell % 3) << "cell " << cell;
        EXPECT_EQ(form->ClientDataSet1.RecNo(), cell / 3) << "cell " << cell;
    }
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), "Button2") << "Tab after the last cell";

    // Back in with Shift+Tab, at the last cell, and out before the first.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), "DBGrid1");
    // Focus came back on cell 8, so the first Shift+Tab here must reach cell 7, which is row 2 and
    // column 1.
    for (int cell = 7; cell >= 0; --cell) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focused(), "DBGrid1") << "cell " << cell;
        EXPECT_EQ(current().row() * 3 + current().column(), cell);
    }
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "Button1") << "Shift+Tab before the first cell";
}

TEST_F(KeyboardTest, CtrlTabAndCtrlShiftTabAlwaysLeaveTheGridAndKeepTheRecord) {
    open(threeRows);
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* to;
    } cases[] = {
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "Button2"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Button1"},
        {"Ctrl+Shift+Tab as Tab", Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, "Button1"},
    };
    for (const auto& c : cases) {
        form->DBGrid1->setFocus();
        // The middle record has cells before and after it, so a plain Tab or Shift+Tab would stay
        // in the grid. Leaving it from here is due to Ctrl.
        form->ClientDataSet1.MoveTo(1);
        press(c.key, c.modifiers);
        EXPECT_EQ(focused(), c.to) << c.keys;
        EXPECT_EQ(form->ClientDataSet1.RecNo(), 1) << c.keys;
    }
}

TEST_F(KeyboardTest, EnterKeypadEnterAndSpacePressAFocusedButton) {
    int clicks = 0;
    // The handler just counts, and the count is reset for each case, so a key that presses twice
    // fails as surely as one that does nothing.
    form->Button7->OnClick = [&clicks] { ++clicks; };
    form->Button7->setFocus();
    const struct {
        const char* keys;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Space", Qt::Key_Space, Qt::NoModifier, 1},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, 0},
    };
    for (const auto& c : cases) {
        clicks = 0;
        press(c.key, c.modifiers);
        EXPECT_EQ(clicks, c.clicks) << c.keys;
    }
}

TEST_F(KeyboardTest, ARecordChosenWithTheArrowKeysIsEditedAndDeletedWithoutTheMouse) {
    open(threeRows);
    form->DBGrid1->setFocus();
    press(Qt::Key_Down);  // Bob
    ASSERT_EQ(form->ClientDataSet1.RecNo(), 1);
    press(Qt::Key_Tab, Qt::ControlModifier);  // to Open
    press(Qt::Key_Tab);                       // Insert
    press(Qt::Key_Tab);                       // Edit
    ASSERT_EQ(focused(), "Button4");
    press(Qt::Key_Return);
    // "test2" sorts after "Cid", so the edited record moves from row 1 to row 2.
    EXPECT_EQ(form->ClientDataSet1.viewValue(2, 1).toString(), "test2") << "Bob edited";
    EXPECT_EQ(form->ClientDataSet1.RecordCount(), 3);
    EXPECT_TRUE(QFileInfo::exists("test.xml"));

    // Focus is still on Edit after the press, so one Tab reaches Delete. The current record has
    // followed the edit to row 2, and deleting it leaves Ann and Cid.
    press(Qt::Key_Tab);  // Delete
    press(Qt::Key_Return);
    EXPECT_EQ(form->ClientDataSet1.RecordCount(), 2);
    EXPECT_EQ(form->ClientDataSet1.viewValue(0, 1).toString(), "Ann");
    EXPECT_EQ(form->ClientDataSet1.viewValue(1, 1).toString(), "Cid");
}

}  // namespace
}  // namespace testing_support
