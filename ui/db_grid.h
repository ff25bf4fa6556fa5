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

#include <QTableView>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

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
    // Tracks the model's row changes (insert, remove, move, reset) in modelChanging_.
    void watchRowChanges(TDataSource* source);

    TDataSource* source_ = nullptr;
    TIndicatorColumn* indicator_;
    bool following_ = false;  // the selection is being set from the table
    // The model's rows are changing: Qt's selection moves on its own meanwhile, and the
    // rows it names are neither the old nor the new ones, so they say nothing to the table.
    bool modelChanging_ = false;
};
