#pragma once
// TDataSource: the Qt model of a table, for the grid.
//
// Rows are the table's view rows (records in the active order, plus a record being
// inserted), columns its fields in field order, titled with the field name; a closed or
// missing table has neither. Titles and cells show their texts as shownText makes them
// (cut short, bidirectional controls made visible); a cell's AccessibleTextRole is its
// whole text, for screen readers. The vertical header is the indicator column: it marks the
// current record, with a distinct mark while it is being edited or inserted. The table
// reports every change as it happens, and each report becomes model signals whose cost to
// Qt's views does not grow with the table: a record changed in place is its row changed; a
// record inserted, removed or moved in the order is the rows it shifts changed, plus a row
// added or removed at the end. Cells are read-only.
//
// The indicator's moves are signalled by indicatorChanged, not headerDataChanged: Qt's
// views lay themselves out afresh on every headerDataChanged, which would make each move
// of the current record cost a full layout and repaint.

#include <QAbstractTableModel>

#include "dataset/client_dataset.h"
#include "dataset/dataset_listener.h"

class TDataSource : public QAbstractTableModel, private table::TDataSetListener {
    Q_OBJECT
public:
    // A data source of `parent` called `name`, linked to no table.
    TDataSource(QObject* parent, const QString& name);
    ~TDataSource() override;

    // Links the model to `dataSet` (null for none), which must outlive the link.
    void SetDataSet(table::TClientDataSet* dataSet);
    table::TClientDataSet* DataSet() const { return dataSet_; }

    // The row the indicator marks, -1 for none.
    int currentRow() const { return currentRow_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The table's current record is now `row`, -1 for none.
    void currentRowChanged(int row);
    // The indicator of `row` changed: it gained or lost the mark, or the mark changed.
    void indicatorChanged(int row);

private:
    void beginReset() override;
    void endReset() override;
    void beginInsertRow(int row) override;
    void endInsertRow() override;
    void beginRemoveRow(int row) override;
    void endRemoveRow() override;
    void beginMoveRow(int from, int to) override;
    void endMoveRow() override;
    void rowChanged(int row) override;
    void currentChanged(int row) override;
    void stateChanged() override;

    // Emits dataChanged for every cell of rows `from` to `to`, when there are any.
    void signalRowsChanged(int from, int to);
    // Emits indicatorChanged for `row`, when it is a row.
    void signalIndicator(int row);
    // The cell's text as the grid shows it.
    QString shownCellText(int row, int column) const;
    bool isOpen() const { return dataSet_ && dataSet_->Active(); }
    // The table's view rows now, which rowCount() lags while a change is signalled.
    int tableRows() const;

    table::TClientDataSet* dataSet_ = nullptr;
    int currentRow_ = -1;
    int rows_ = 0;
    int changedFrom_ = 0;  // the rows a change in progress reaches
    int changedTo_ = 0;
};
