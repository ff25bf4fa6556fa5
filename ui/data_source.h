#pragma once
// TDataSource: the Qt model of a table, for the grid.
//
// Rows are the table's view rows (records in the active order, plus a record being
// inserted), columns its fields in field order, titled with the field name; a closed or
// missing table has neither. Titles and cells show their texts as shownText makes them
// (cut short, bidirectional controls made visible); a cell's AccessibleTextRole is its
// whole text, for screen readers. The vertical header is the indicator column: it marks the
// current record, with a distinct mark while it is being edited or inserted. The table
// reports every change as it happens, and each report becomes Qt's signal of the same change,
// as Qt's model contract has it: a record changed in place is its row changed; a record
// inserted, removed or moved in the order is that row inserted, removed or moved where it is,
// so selections, persistent indexes and views follow the records. Cells are read-only.
//
// That costs Qt's views nothing that grows with the table because the grid places its rows
// itself (TDBGrid, UniformRows): Qt's vertical header keeps an item per row, walks them all
// whenever a row comes or goes, and shifts them all for a row inserted in the middle. With
// that header the model signalled a change as the rows it shifted changed plus a row added or
// removed at the end, and an Insert at ten million records still cost 3.9 to 4.1 ms, most of
// it the header's walk; signalled where it happens over the grid's own rows it costs 0.5 ms,
// as at a million (window_bench BM_Command, offscreen; bench/README.md).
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
};
