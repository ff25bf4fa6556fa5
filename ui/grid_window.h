#pragma once
// GridWindow: the run of a data source's rows that the grid has room for.
//
// A table model over consecutive rows of a TDataSource: its row r is source row first() + r,
// for rowCount() = min(page() + 1, source rows - first()) rows (the rows shown whole, and one
// cut off at the bottom); its columns, cells and titles are the source's, the indicator of
// row r that of source row first() + r. The grid shows this model rather than the source, so
// Qt's view and headers hold a screenful of rows whatever the table's size, and no change of
// the table costs them more than a screenful.
//
// first() stays within [0, lastFirst()]. A row inserted, removed or moved wholly above the
// window shifts first() so that the window keeps showing the same records, and signals
// nothing; a change that reaches into the window is one dataChanged over the window rows it
// touched, plus rows added or removed at the window's end when its length changes; a change
// below it signals nothing. A reset of the source resets the window to the top.
//
// changed() follows every change of first() or of the records shown, once the model's own
// signals are out: a view's selection may name another record then. While the window
// signals a change, updating() is true.

#include <QAbstractTableModel>
#include <algorithm>

class TDataSource;

class GridWindow : public QAbstractTableModel {
    Q_OBJECT
public:
    // A window at the top of `source`, which must outlive it, one row long.
    GridWindow(TDataSource* source, QObject* parent);

    TDataSource* source() const { return source_; }
    int first() const { return first_; }
    // The rows shown whole; the window holds one more where the source has it.
    int page() const { return page_; }
    // The largest first(): the last source row then stands at the bottom of the page.
    int lastFirst() const;
    bool updating() const { return updating_; }

    // The source row shown in window row `row`.
    int sourceRow(int row) const { return first_ + row; }
    // The window's index of source row `row` in `column`; invalid when the window lacks it.
    QModelIndex indexOfSourceRow(int row, int column) const;
    // True when source row `row` is one of the page() rows shown whole.
    bool showsWhole(int row) const {
        return row >= first_ && row - first_ < std::min(page_, count_);
    }

    // Makes the page `rows` rows long (at least one).
    void setPage(int rows);
    // Moves the window to start at source row `row`, as near as lastFirst() allows.
    void scrollTo(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void changed();

private:
    void sourceInserted(int row);
    void sourceRemoved(int row);
    void sourceMoved(int from, int to);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles);
    void sourceReset();

    // Shows the window from `first` (clamped), where source rows `from` to `to` hold other
    // records than before (none when from > to); every row differs when clamping moved it.
    void settle(int first, int from, int to);
    // Adds or removes rows at the window's end to make it `count` rows long.
    void resizeTo(int count);
    // The length the window should have from first().
    int wantedCount() const;
    int sourceRows() const;

    TDataSource* source_;
    int first_ = 0;
    int page_ = 1;
    int count_ = 0;
    int columns_ = 0;
    bool updating_ = false;
};
