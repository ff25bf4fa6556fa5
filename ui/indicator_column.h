#pragma once
// TIndicatorColumn: the grid's indicator column, its vertical header, which shows only the
// mark its model gives the current record.
//
// It keeps no section per row, unlike Qt's header, which walks every row whenever a row comes
// or goes: it paints the rows in view from the grid's UniformRows and its model's row count,
// so a change costs it the same at any table size. Its width is fixed by the font, so laying
// out the grid never measures row titles. A press on a row asks the grid to make it current
// (rowPressed); a row's tool tip is its model's. The mark is repainted through repaintRow
// when the current record or its state changes.

#include <QHeaderView>
#include <QPointer>

class UniformRows;

class TIndicatorColumn : public QHeaderView {
    Q_OBJECT
public:
    // A column of `parent` placing its rows as `rows` does; `rows` must outlive it.
    TIndicatorColumn(QWidget* parent, const UniformRows& rows);

    QSize sizeHint() const override;
    // The model it reads the marks from; as a header it keeps no sections of it.
    void setModel(QAbstractItemModel* model) override;
    void setSelectionModel(QItemSelectionModel* selectionModel) override;

    // Fits the width and the row height (defaultSectionSize) to the current font.
    void fitToFont();
    // Repaints the indicator of `row`, when it is a row.
    void repaintRow(int row);

signals:
    // The left button went down on `row`.
    void rowPressed(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowCount() const;

    const UniformRows& rows_;
    QPointer<QAbstractItemModel> source_;
};
