#pragma once
// TDBGrid: the grid that shows a table through its TDataSource.
//
// A stock QTableView over the source: one column per field, a title row in the window's
// font, and the indicator column (the vertical header). Qt's view scrolls and paints; the
// grid ties the view's selection to the table's current record, GridAccessible shows
// every cell to screen readers, and GridAnnouncer tells them the current record after each
// change. Whole rows are selected, one at a time, and the selected row is
// always the table's current record, in view: selecting a row moves the table there; when
// the table's current record moves the selection follows, scrolling the row to the middle
// of the view when it was out of sight; when the view scrolls (the wheel, the scroll bar)
// past the current record, the nearest record in view becomes current. So the record that
// edit and delete act on is always the one the user sees marked.
//
// Keys: the arrows move a record at a time; Page Up/Down turn the page, the current record
// keeping its place on screen; Home and End (with or without Ctrl) go to the first and the
// last record. Tab and Shift+Tab move from cell to cell, row after row, and leave the grid
// after its last cell (before its first); Ctrl+Tab and Ctrl+Shift+Tab always leave it, as
// in Qt's other widgets that take Tab for themselves. Cells are not editable and the Insert
// key adds nothing. Ctrl+Delete deletes the current record of an open, non-empty,
// modifiable table after asking "Delete record?"; otherwise it does nothing. Rows have one
// fixed height, so a table of a million records opens and scrolls as fast as a small one.
//
// While the grid has the keyboard focus, a frame in the palette's Highlight colour runs round
// it (FocusFrame, kFocusFrameWidth wide) and the current cell is outlined as wide in the
// highlighted text's colour, so that a user sees where the keys act; without the focus it
// looks as Qt's view does.

#include <QTableView>
#include <utility>

class GridAnnouncer;
class TDataSource;
class TIndicatorColumn;

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kFocusFrameWidth = 2;

    // A grid of `parent` called `name`, showing nothing.
    TDBGrid(QWidget* parent, const QString& name);

    // Shows the table of `source` (null for none); the source must outlive the link.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }

    // Scrolls the current record to the middle of the view, as far as the rows allow.
    void centreCurrentRecord();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The table's current record moved to `row`: select it, in view.
    void followCurrent(int row);
    // The user selected `row`: make it the table's current record.
    void moveTableTo(int row);
    // The view scrolled: a current record that left the view gives way to the nearest row
    // in view.
    void keepCurrentInView();
    // Column widths for the fields and the current font.
    void fitColumns();
    void deleteWithConfirmation();
    // True when Tab (`next`) or Shift+Tab has no cell left to move to.
    bool atTabEnd(bool next) const;
    // The first and last rows the viewport shows whole (last < first when none).
    std::pair<int, int> rowsInView() const;
    // The cell of `row` in the current column, or in the first when no cell is current.
    QModelIndex cellInCurrentColumn(int row) const;

    TDataSource* source_ = nullptr;
    TIndicatorColumn* indicator_;
    GridAnnouncer* announcer_;
    bool following_ = false;      // the selection is being set from the table
    bool modelChanging_ = false;  // the source is between a change's begin and end
    bool paging_ = false;         // a key is turning the page
    bool focusing_ = false;       // Qt is choosing a current cell on focus
};
