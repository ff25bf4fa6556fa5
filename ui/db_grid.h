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
// modifiable table after asking "Delete record?"; otherwise it does nothing.
//
// Rows have one fixed height and are placed by UniformRows rather than by Qt's vertical
// header, which would walk every row on each row added or removed: so a table of ten million
// records opens, scrolls and changes as fast as a small one. The view's own row geometry
// (rowAt, rowViewportPosition, rowHeight, and every virtual that places, paints or scrolls
// rows) is the grid's, in db_grid_rows.cpp; Qt's view still lays out the columns.
//
// While the grid has the keyboard focus, a frame in the palette's Highlight colour runs round
// it (FocusFrame, kFocusFrameWidth wide) and the current cell is outlined as wide in the
// highlighted text's colour, so that a user sees where the keys act; without the focus it
// looks as Qt's view does.

#include <QTableView>
#include <utility>

#include "uniform_rows.h"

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

    // The row geometry, in place of QTableView's (which asks its vertical header): the row at
    // `y` in the viewport (-1 for none), the top of `row` in the viewport, a row's height.
    int rowAt(int y) const;
    int rowViewportPosition(int row) const;
    int rowHeight(int row) const;

    QModelIndex indexAt(const QPoint& point) const override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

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
    int verticalOffset() const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;

private:
    // Rows came, went or moved: lay out and repaint them.
    void rowsChanged();
    // Tells screen readers that the cells of these rows and columns (-1: all) show other
    // values; Qt's view tells them only of a change of values, and a moved row changes the
    // records the rows between its two places show.
    void announceRowsRenamed(int firstRow, int lastRow, int firstColumn = -1, int lastColumn = -1);
    // The viewport's height the scroll range is worked out for, as Qt's view does: all of the
    // room the scroll bars would take when every row and column fits without them.
    int pageHeight(int rows) const;
    // The scroll bars' ranges for the rows now; the horizontal one as Qt's view sets it, but
    // for rows that do not fit.
    void fitVerticalScrollBar(int value);
    void fitHorizontalScrollBar();
    // The rows follow the vertical scroll bar's value.
    void followVerticalScrollBar();
    void scrollToColumn(int column, ScrollHint hint);
    QModelIndex stepCursor(CursorAction action) const;
    void paintCells(const QRegion& region);
    void paintCell(QPainter& painter, QStyleOptionViewItem option, const QModelIndex& index,
                   bool focused) const;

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
    UniformRows rows_;
    TIndicatorColumn* indicator_;
    GridAnnouncer* announcer_;
    bool following_ = false;      // the selection is being set from the table
    bool modelChanging_ = false;  // the source is between a change's begin and end
    bool paging_ = false;         // a key is turning the page
    bool focusing_ = false;       // Qt is choosing a current cell on focus
};
