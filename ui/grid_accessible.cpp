#include "grid_accessible.h"

#include <QHeaderView>
#include <QPointer>
#include <QTableView>
#include <algorithm>
#include <limits>

#include "db_grid.h"

namespace {

// One cell of the grid, counted with its headers: row 0 holds the column titles, column 0
// the indicator. It stands for its place, not for a record: it reads the model whenever
// asked, so it never shows a stale value, and lives as long as its place does. Its name is
// the text the cell shows, cut short, which a screen reader speaks at every move and which
// would otherwise carry a value of megabytes in every event; its value and its text (the
// interface a reader reviews a text by) are the cell's text uncut, with its controls of
// direction as the value holds them.
class GridCell : public QAccessibleInterface,
                 public QAccessibleTableCellInterface,
                 public QAccessibleTextInterface {
public:
    GridCell(TDBGrid* view, int gridRow, int gridColumn)
        : view_(view), gridRow_(gridRow), gridColumn_(gridColumn) {}

    bool isValid() const override {
        return departing_ || (view_ && view_->model() && gridRow_ <= view_->model()->rowCount() &&
                              gridColumn_ <= view_->model()->columnCount());
    }
    // The cell's place is gone: it answers as valid once more, so that its going can be
    // announced (Qt announces only valid objects), and is deleted after.
    void depart() { departing_ = true; }
    bool placeExists(int rows, int columns) const {
        return gridRow_ <= rows && gridColumn_ <= columns;
    }
    int gridRow() const { return gridRow_; }
    int gridColumn() const { return gridColumn_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QAccessible::Role role() const override {
        if (gridRow_ == 0)
            return gridColumn_ == 0 ? QAccessible::Cell : QAccessible::ColumnHeader;
        return gridColumn_ == 0 ? QAccessible::RowHeader : QAccessible::Cell;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return wholeText();
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        const QAbstractItemModel& model = *view_->model();
        const int role =
            kind == QAccessible::Name ? Qt::DisplayRole : Qt::AccessibleDescriptionRole;
        if (gridRow_ == 0)
            return gridColumn_ == 0 ? QString()
                                    : model.headerData(column(), Qt::Horizontal, role).toString();
        if (gridColumn_ == 0) {  // the indicator, named by its words rather than its mark
            return kind == QAccessible::Name
                       ? model.headerData(row(), Qt::Vertical, Qt::AccessibleTextRole).toString()
                       : QString();
        }
        return model.index(row(), column()).data(role).toString();
    }

    QRect rect() const override {
        if (!isValid())
            return {};
        if (gridRow_ == 0 || gridColumn_ == 0)
            return headerRect();
        const QRect cell = view_->visualRect(modelIndex());
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        // Header cells and cells whose position is gone report no flags; returning here also keeps
        // a row or column of -1 from reaching the model.
        if (!isValid() || gridRow_ == 0 || gridColumn_ == 0)
            return state;
        const QModelIndex index = modelIndex();
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(index);
        state.focused = view_->hasFocus() && view_->currentIndex() == index;
        if (!view_->viewport()->rect().intersects(view_->visualRect(index))) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::TextInterface && gridRow_ > 0 && gridColumn_ > 0)
            return static_cast<QAccessibleTextInterface*>(this);
        return nullptr;
    }

    // The text interface: the whole text, read-only, with no selection or caret of its own.
    QString text(int startOffset, int endOffset) const override {
        return wholeText().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(wholeText().size()); }
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* table = parent();
        return table && gridRow_ > 0 ? QList{table->child(gridColumn_)}
                                     : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QAccessibleInterface* table = parent();
        return table && view_ && gridColumn_ > 0 ? QList{table->child(GridAccessible::childIndex(
                                                       gridRow_, 0, view_->model()->columnCount()))}
                                                 : QList<QAccessibleInterface*>{};
    }
    int columnIndex() const override { return column(); }
    int rowIndex() const override { return row(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    int row() const { return gridRow_ - 1; }
    int column() const { return gridColumn_ - 1; }
    QModelIndex modelIndex() const { return view_->model()->index(row(), column()); }
    QString wholeText() const {
        if (!isValid() || gridRow_ == 0 || gridColumn_ == 0)
            return {};
        return modelIndex().data(Qt::AccessibleTextRole).toString();
    }

    // The indicator column places its rows as the grid does, not by sections of its own.
    QRect headerRect() const {
        const bool titles = gridRow_ == 0;
        QHeaderView* header = titles ? view_->horizontalHeader() : view_->verticalHeader();
        const int section = titles ? column() : row();
        if (section < 0)
            return {};
        const QRect local = titles ? QRect(header->sectionViewportPosition(section), 0,
                                           header->sectionSize(section), header->height())
                                   : QRect(0, view_->rowViewportPosition(section), header->width(),
                                           view_->rowHeight(section));
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QPointer<TDBGrid> view_;
    int gridRow_;
    int gridColumn_;
    bool departing_ = false;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TDBGrid::staticMetaObject.className()))
        return new GridAccessible(static_cast<TDBGrid*>(object));
    return nullptr;
}

}  // namespace

GridAccessible::GridAccessible(TDBGrid* view) : QAccessibleWidget(view, QAccessible::Table) {}

GridAccessible::~GridAccessible() {
    for (const QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
}

TDBGrid* GridAccessible::view() const {
    return static_cast<TDBGrid*>(object());
}

int GridAccessible::rowCount() const {
    return view()->model() ? view()->model()->rowCount() : 0;
}

int GridAccessible::columnCount() const {
    return view()->model() ? view()->model()->columnCount() : 0;
}

// The title row and indicator column are added: 5 records of 3 columns make 6 * 4 = 24 children. A
// model without rows still has its title row, while no model gives 0 and not the 1 that the
// product would yield.
int GridAccessible::childCount() const {
    return view()->model() ? (rowCount() + 1) * (columnCount() + 1) : 0;
}

// Undoes the numbering of cellOfGrid: with 3 model columns, child 9 is grid row 9 / 4 = 2 and grid
// column 9 % 4 = 1.
QAccessibleInterface* GridAccessible::child(int index) const {
    const int columns = columnCount() + 1;
    if (index < 0 || index >= childCount())
        return nullptr;
    return cellOfGrid(index / columns, index % columns);
}

// Searches the cells made so far by their ids; an interface that is not among them gives -1.
int GridAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
        if (it.value() == id)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* GridAccessible::cellOfGrid(int row, int column) const {
    const int key = childIndex(row, column, columnCount());
    if (const auto found = cells_.constFind(key); found != cells_.cend())
        return QAccessible::accessibleInterface(found.value());
    auto* cell = new GridCell(view(), row, column);
    cells_.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const {
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* GridAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    return view()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column())
                                                   : nullptr;
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// Callers count without the headers, so cellAt(0, 0) is grid position 1, 1, which is child 5 when
// the model has 3 columns.
QAccessibleInterface* GridAccessible::cellAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return cellOfGrid(row + 1, column + 1);
}

QList<int> GridAccessible::selectedRows() const {
    QList<int> rows;
    if (view()->selectionModel()) {
        for (const QModelIndex& index : view()->selectionModel()->selectedRows())
            rows.append(index.row());
    }
    // The selection model promises no order; sorting makes selectedCells run from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells.append(cellAt(row, column));
    }
    return cells;
}

int GridAccessible::selectedCellCount() const {
    return selectedRowCount() * columnCount();
}

int GridAccessible::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

// Whole rows are selected, so a column is selected only when every row is.
QList<int> GridAccessible::selectedColumns() const {
    QList<int> columns;
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnSelected(column))
            columns.append(column);
    }
    return columns;
}

int GridAccessible::selectedColumnCount() const {
    return static_cast<int>(selectedColumns().size());
}

bool GridAccessible::isColumnSelected(int column) const {
    return view()->selectionModel() && rowCount() > 0 &&
           view()->selectionModel()->isColumnSelected(column);
}

bool GridAccessible::isRowSelected(int row) const {
    return view()->selectionModel() && view()->selectionModel()->isRowSelected(row);
}

QString GridAccessible::columnDescription(int column) const {
    return view()->model() ? view()->model()->headerData(column, Qt::Horizontal).toString()
                           : QString();
}

QString GridAccessible::rowDescription(int row) const {
    return view()->model() ? view()->model()->headerData(row, Qt::Vertical).toString() : QString();
}

// Selecting a row makes its record current, as a click does; the current record cannot be
// left without a selection.
bool GridAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount())
        return false;
    // The current column is kept; without a current index it is -1, which std::max turns into the
    // first column.
    view()->setCurrentIndex(
        view()->model()->index(row, std::max(view()->currentIndex().column(), 0)));
    return true;
}

bool GridAccessible::unselectRow(int) {
    return false;
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) {
    // Cells stand for places and read their values when asked: a change of values is
    // announced as new names of the cells a reader has met, rows inserted or removed as new
    // names of the cells met from the first of them on, and a change of rows or columns
    // removes only the cells whose places are gone, announced before they go. The work grows
    // with the cells met, not with the table.
    switch (event->modelChangeType()) {
        case QAccessibleTableModelChangeEvent::DataChanged:
            announceNewNames(event->firstRow(), event->lastRow(), event->firstColumn(),
                             event->lastColumn());
            return;
        case QAccessibleTableModelChangeEvent::RowsInserted:
        case QAccessibleTableModelChangeEvent::RowsRemoved:
            dropCellsPastTheEnd();
            announceNewNames(event->firstRow(), std::numeric_limits<int>::max(), -1, -1);
            return;
        default:
            dropCellsPastTheEnd();
    }
}

void GridAccessible::announceNewNames(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    for (const QAccessible::Id id : std::as_const(cells_)) {
        auto* cell = static_cast<GridCell*>(QAccessible::accessibleInterface(id));
        const int row = cell->gridRow() - 1, column = cell->gridColumn() - 1;
        if (row < firstRow || row > lastRow || column < 0 ||
            (firstColumn >= 0 && (column < firstColumn || column > lastColumn))) {
            continue;
        }
        QAccessibleEvent named(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void GridAccessible::dropCellsPastTheEnd() {
    const int rows = rowCount(), columns = columnCount();
    for (auto it = cells_.begin(); it != cells_.end();) {
        auto* cell = static_cast<GridCell*>(QAccessible::accessibleInterface(it.value()));
        if (cell->placeExists(rows, columns)) {
            ++it;
            continue;
        }
        cell->depart();
        QAccessibleEvent gone(cell, QAccessible::ObjectDestroyed);
        QAccessible::updateAccessibility(&gone);
        QAccessible::deleteAccessibleInterface(it.value());
        it = cells_.erase(it);
    }
}

void installGridAccessible() {
    // The initializer of a static runs on the first call only, so later calls do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(gridFactory);
        return true;
    }();
    (void)installed;
}
