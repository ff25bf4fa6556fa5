#pragma once
// What a screen reader meets in the grid: a table of every row and column of the grid's
// model, with the title row and the indicator column as header cells, laid out and
// numbered as Qt's own table accessible lays out and numbers them (the view's focus and
// selection events name cells by that number). Unlike Qt's, it takes keyboard focus when
// asked (the desktop's GrabFocus), as every other control of the window does.
//
// Cells are made when first asked for and stand for their places, so a table of a million
// rows costs only the cells a reader has visited; a cell whose place goes with the last rows
// is announced gone (object:children-changed:remove) before it is deleted, and no other is
// ever deleted while the grid lives. Installed for TDBGrid by installGridAccessible.

#include <QAccessibleWidget>
#include <QHash>

class TDBGrid;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(TDBGrid* view);
    ~GridAccessible() override;

    // The child number of the cell at `gridRow`, `gridColumn` of a grid of `modelColumns`
    // fields: the title row and the indicator column are row and column 0, the cells follow.
    static int childIndex(int gridRow, int gridColumn, int modelColumns) {
        return gridRow * (modelColumns + 1) + gridColumn;
    }

    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    int columnCount() const override;
    int rowCount() const override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    TDBGrid* view() const;
    // The cell at `row` and `column` of the grid counted with its headers (row 0 the
    // titles, column 0 the indicator), made on first use.
    QAccessibleInterface* cellOfGrid(int row, int column) const;
    // Announces new names for the cells met in rows `firstRow` to `lastRow` and the
    // columns given (-1: all).
    void announceNewNames(int firstRow, int lastRow, int firstColumn, int lastColumn);
    // Announces gone and deletes the cells whose places the model no longer has.
    void dropCellsPastTheEnd();

    mutable QHash<int, QAccessible::Id> cells_;  // child index -> registered cell
};

// Makes Qt build a GridAccessible for every TDBGrid made from now on; call it before the
// first grid exists (TApplication does). Once per process is enough.
void installGridAccessible();
