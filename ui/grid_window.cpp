/*
 * Keeps a short run of rows in step with a much longer source. Insertions, removals and moves are
 * each reduced to a wanted first row and a span of source rows whose records differ, which settle
 * turns into the few signals a view needs. A reset takes its own path, opened when the source
 * announces it and closed by sourceReset. Reads go the other way: first_ is added to the window
 * row and the source answers.
 */
#include "grid_window.h"

#include <algorithm>
#include <climits>

#include "data_source.h"

GridWindow::GridWindow(TDataSource* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int row) { sourceInserted(row); });
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int row) { sourceRemoved(row); });
    // Qt names the row before which the moved row lands, counted before the move.
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int before) {
                // Taking the row out shifts those after it up by one: row 2 moved before row 5
                // ends as row 4.
                sourceMoved(from, before > from ? before - 1 : before);
            });
    connect(source, &QAbstractItemModel::dataChanged, this, &GridWindow::sourceDataChanged);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        updating_ = true;
        beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, &GridWindow::sourceReset);
    columns_ = source->columnCount();
    count_ = wantedCount();
}

int GridWindow::sourceRows() const {
    return source_->rowCount();
}

int GridWindow::lastFirst() const {
    return std::max(0, sourceRows() - page_);
}

// With 8 source rows and a page of 5, first_ 2 gives 6 rows, and first_ 3, the last allowed, gives
// 5.
int GridWindow::wantedCount() const {
    return std::clamp(sourceRows() - first_, 0, page_ + 1);
}

QModelIndex GridWindow::indexOfSourceRow(int row, int column) const {
    if (row < first_ || row >= first_ + count_)
        return {};
    return index(row - first_, column);
}

void GridWindow::setPage(int rows) {
    rows = std::max(rows, 1);
    if (rows == page_)
        return;
    page_ = rows;
    settle(first_, 1, 0);
}

void GridWindow::scrollTo(int row) {
    if (row != first_)
        settle(row, 1, 0);
}

// A row put in above the window pushes its records down by one, so first_ follows them, and the
// empty span 1 to 0 says that none differ. From first_ on, every later record moves, hence the
// open end.
void GridWindow::sourceInserted(int row) {
    if (row < first_)
        settle(first_ + 1, 1, 0);
    else
        settle(first_, row, INT_MAX);
}

void GridWindow::sourceRemoved(int row) {
    if (row < first_)
        settle(first_ - 1, 1, 0);
    else
        settle(first_, row, INT_MAX);
}

void GridWindow::sourceMoved(int from, int to) {
    if (from < first_ && to < first_)
        settle(first_, 1, 0);
    else
        settle(first_, std::min(from, to), std::max(from, to));
}

void GridWindow::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles) {
    // With first_ 10 and 6 rows, a change of source rows 8 to 12 is passed on as window rows 0 to
    // 2; one wholly outside is dropped.
    const int from = std::max(topLeft.row(), first_);
    const int to = std::min(bottomRight.row(), first_ + count_ - 1);
    if (from <= to)
        emit dataChanged(index(from - first_, topLeft.column()),
                         index(to - first_, bottomRight.column()), roles);
}

void GridWindow::sourceReset() {
    first_ = 0;
    columns_ = source_->columnCount();
    count_ = wantedCount();
    endResetModel();
    updating_ = false;
    emit changed();
}

void GridWindow::settle(int first, int from, int to) {
    updating_ = true;
    first_ = std::clamp(first, 0, lastFirst());
    // Clamping makes the caller's span too small: with a page of 5 and first_ 15, removing row 17
    // of 20 forces first_ to 14, so rows before 17 differ as well and the whole window is
    // announced.
    if (first_ != first) {
        from = 0;
        to = INT_MAX;
    }
    // Rows that the resize adds come fresh; only the rows kept can show stale records.
    const int kept = std::min(count_, wantedCount());
    // This changes count_, so the number of rows kept had to be taken before it; dataChanged comes
    // after it, so that its indexes fit the new length.
    resizeTo(wantedCount());
    from = std::max(from, first_);
    to = std::min(to, first_ + kept - 1);
    if (from <= to && columns_ > 0)
        emit dataChanged(index(from - first_, 0), index(to - first_, columns_ - 1),
                         {Qt::DisplayRole});
    updating_ = false;
    emit changed();
}

// count_ changes between the begin and end calls, as Qt requires. Growing from 4 to 6 announces
// rows 4 and 5.
void GridWindow::resizeTo(int count) {
    if (count > count_) {
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    } else if (count < count_) {
        beginRemoveRows({}, count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
}

int GridWindow::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

int GridWindow::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant GridWindow::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    return source_->index(first_ + index.row(), index.column()).data(role);
}

// Only row sections move with the window; a column has the same number in the window as in the
// source.
QVariant GridWindow::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        section += first_;
    return source_->headerData(section, orientation, role);
}

Qt::ItemFlags GridWindow::flags(const QModelIndex& index) const {
    if (!index.isValid() || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return source_->flags(source_->index(first_ + index.row(), index.column()));
}
