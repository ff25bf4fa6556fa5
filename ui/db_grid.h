#pragma once
// TDBGrid: the grid that shows a table through its TDataSource.
//
// One column per field, a title row, and the indicator column (the vertical header).
// Whole rows are selected, one at a time, and the selected row is always the table's
// current record: selecting a row moves the table there, and when the table's current
// record moves the selection follows, scrolling the row to the middle of the view when it
// was out of sight. Cells are not editable and the Insert key adds nothing. Ctrl+Delete
// deletes the current record of an open, non-empty, modifiable table after asking
// "Delete record?"; otherwise it does nothing. Rows have one fixed height, so a table of a
// million records opens and scrolls as fast as a small one.
//
// Tab and Shift+Tab move from cell to cell, row after row, and leave the grid after its last
// cell (before its first); Ctrl+Tab and Ctrl+Shift+Tab always leave it, as in Qt's other
// widgets that take Tab for themselves.
//
// The view's model is a GridWindow over the source: only the rows in sight are rows of the
// view, so a change of a table of any size costs the view a screenful of rows. The grid
// keeps the scroll position in table rows (the vertical scroll bar's value is the window's
// first row) and moves the window itself: to follow the current record, for the arrows,
// Page Up/Down and Ctrl+Home/End across the whole table, for the wheel and the scroll bar.
// A "table row" below is a row of the source; view indices are window rows, which
// indexOfTableRow and tableRow translate. While the current record is out of sight the view
// has no current index and no selection.

#include <QTableView>
#include <utility>

class GridWindow;
class TDataSource;
class TIndicatorColumn;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    // A grid of `parent` called `name`, showing nothing.
    TDBGrid(QWidget* parent, const QString& name);

    // Shows the table of `source` (null for none); the source must outlive the link.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }

    // Scrolls the current record to the middle of the view, as far as the rows allow.
    void centreCurrentRecord();

    // The view's index of table row `row` in `column`; invalid while the row is out of sight.
    QModelIndex indexOfTableRow(int row, int column) const;
    // The table row that view index `index` shows, -1 for an invalid index.
    int tableRow(const QModelIndex& index) const;
    // Scrolls table row `row` into sight as `hint` says (EnsureVisible scrolls the least).
    void scrollToTableRow(int row, ScrollHint hint = EnsureVisible);

    // Scrolls the table row that view index `index` shows into sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    // Moves through the whole table, scrolling the window to the cell it returns.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void focusInEvent(QFocusEvent* event) override;
    void updateGeometries() override;
    void verticalScrollbarValueChanged(int value) override;
    // Scrolls sideways only: the window's rows always start at the top of the viewport.
    void scrollContentsBy(int dx, int dy) override;

private:
    // The table's current record moved to `row`: select it, in view.
    void followCurrent(int row);
    // The user selected `row`: make it the table's current record.
    void moveTableTo(int row);
    // Column widths for the fields and the current font.
    void fitColumns();
    void deleteWithConfirmation();
    // True when Tab (`next`) or Shift+Tab has no cell left to move to.
    bool atTabEnd(bool next) const;
    // The window moved or shows other records: scroll bar, indicator and selection follow.
    void windowChanged();
    // Selects the current record's row when it is in sight, and nothing otherwise.
    void selectCurrentRecord();
    // Sets the scroll bar to the table's rows and the window's first row.
    void updateScrollBar();
    // The rows the viewport shows whole, at least one.
    int pageRows() const;
    // The table cell (row, column) that `action` moves the current cell to.
    std::pair<int, int> cellAfter(CursorAction action, Qt::KeyboardModifiers modifiers) const;

    TDataSource* source_ = nullptr;
    GridWindow* window_ = nullptr;
    TIndicatorColumn* indicator_;
    int currentColumn_ = 0;          // the column of the current cell, kept out of sight too
    bool following_ = false;         // the selection is being set from the table
    bool settingScrollBar_ = false;  // the scroll bar is being set from the window
    bool focusing_ = false;          // Qt is choosing a current cell on focus
};
