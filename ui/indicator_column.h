#pragma once
// TIndicatorColumn: the grid's indicator column, a vertical header of fixed-height rows
// that shows only the mark its model gives the current record.
//
// Its width is fixed by the font, so laying out the grid never measures row titles: Qt's
// own header would shape the text of two hundred rows whenever rows come or go. The mark
// is repainted through repaintRow when the current record or its state changes.
//
// Rows removed at the end, as the model reports every deletion, cost it nothing that grows
// with the rows: Qt's own header asks every remaining row whether it is hidden, 10 ms at ten
// million rows, while this one hides and moves none.

#include <QHeaderView>

class TIndicatorColumn : public QHeaderView {
    Q_OBJECT
public:
    explicit TIndicatorColumn(QWidget* parent);

    QSize sizeHint() const override;
    void setModel(QAbstractItemModel* model) override;

    // Fits the width and the row height to the current font.
    void fitToFont();
    // Repaints the indicator of `row`, when it is a row.
    void repaintRow(int row);

private:
    void rowsRemoved(const QModelIndex& parent, int first, int last);
};
