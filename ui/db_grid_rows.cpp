// TDBGrid's row geometry: where rows stand, how they scroll and how their cells are painted,
// in place of QTableView's, which reads them all from its vertical header. The columns are
// still Qt's: their places come from the horizontal header, and the horizontal scroll bar is
// set as QTableView sets it.

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <utility>
#include <vector>

#include "db_grid.h"
#include "indicator_column.h"

// Turns the fixed-height arithmetic of rows_ into the places that hit testing, selection,
// scrolling and painting ask for. The vertical scroll bar's value decides the scroll position:
// scrollTo only sets that value, and followVerticalScrollBar hands it to rows_, then shifts the
// viewport by the pixels rows_ answers with. After a layout, updateGeometries sets both bars'
// ranges and ends in the same following step, so that rows_ and the bar agree before the next
// paint. Painting reads these positions and changes none of them.
int TDBGrid::rowAt(int y) const {
    return rows_.rowAt(y, model() ? model()->rowCount() : 0);
}

// Does not check the row against the model: paintCells asks for the row one past the last to learn
// where the last one ends.
int TDBGrid::rowViewportPosition(int row) const {
    return rows_.rowTop(row);
}

int TDBGrid::rowHeight(int row) const {
    return model() && row >= 0 && row < model()->rowCount() ? rows_.height() : 0;
}

int TDBGrid::verticalOffset() const {
    return static_cast<int>(rows_.offset());
}

QModelIndex TDBGrid::indexAt(const QPoint& point) const {
    const int row = rowAt(point.y());
    const int column = columnAt(point.x());
    return row >= 0 && column >= 0 ? model()->index(row, column) : QModelIndex();
}

// The rectangle may lie outside the viewport. An index of another model or in a hidden column
// gives an empty one.
QRect TDBGrid::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model() || isColumnHidden(index.column()))
        return {};
    // The grid line takes the last pixel each way: a row 20 pixels high gives a cell 19 high, and
    // paintCells draws the line in the twentieth.
    const int grid = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()), rowViewportPosition(index.row()),
                 columnWidth(index.column()) - grid, rows_.height() - grid);
}

void TDBGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const QRect area = rect.normalized();
    const bool reverse = isRightToLeft();
    const QModelIndex first = indexAt(QPoint(reverse ? area.right() : area.left(), area.top()));
    const QModelIndex last = indexAt(QPoint(reverse ? area.left() : area.right(), area.bottom()));
    // A corner that misses the cells, such as one below the last row, leaves the selection as it
    // was.
    if (!selectionModel() || !first.isValid() || !last.isValid())
        return;
    // The two corners may come in either order, so the range is built from the smaller and the
    // larger row and column.
    const QModelIndex topLeft =
        model()->index(std::min(first.row(), last.row()), std::min(first.column(), last.column()));
    const QModelIndex bottomRight =
        model()->index(std::max(first.row(), last.row()), std::max(first.column(), last.column()));
    selectionModel()->select(QItemSelection(topLeft, bottomRight), command);
}

// Each range becomes one rectangle from its first cell to its last, cut to the viewport, so the
// cost does not grow with the rows selected.
QRegion TDBGrid::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        // The cells without the grid's lines, which a selection does not change.
        region +=
            (visualRect(range.topLeft()) | visualRect(range.bottomRight())).intersected(shown);
    }
    return region;
}

// The layout runs later, so several changes in a row cost one. Until it has run the scroll bar
// keeps its old range, which is why followCurrent forces it before it scrolls. The indicator
// column paints in a viewport of its own and needs its own update.
void TDBGrid::rowsChanged() {
    scheduleDelayedItemsLayout();
    indicator_->viewport()->update();
}

int TDBGrid::pageHeight(int rows) const {
    const QSize room = maximumViewportSize();
    // The product is taken as long long because it can pass the range of int: 120,000,000 rows of
    // 20 pixels make 2,400,000,000.
    const bool allFit = room.width() >= horizontalHeader()->length() &&
                        room.height() >= static_cast<long long>(rows) * rows_.height();
    return allFit ? room.height() : viewport()->height();
}

// QTableView sets the vertical range for the rows of its header, which has none here, and so
// would scroll to the top: what it sets is undone before the scroll area or the rows hear of
// it, and the range is then set for the rows there are.
void TDBGrid::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    const int maximum = bar->maximum();
    const int page = bar->pageStep();
    const int value = bar->value();
    {
        const QSignalBlocker quiet(bar);
        QTableView::updateGeometries();
        // The range goes back before the value, since a scroll bar clamps its value to its range:
        // a value of 500 set while the maximum is 0 would become 0.
        bar->setRange(0, maximum);
        bar->setPageStep(page);
        bar->setValue(value);
    }
    fitHorizontalScrollBar();
    fitVerticalScrollBar(value);
}

void TDBGrid::fitVerticalScrollBar(int value) {
    const int rows = model() ? model()->rowCount() : 0;
    const int height = pageHeight(rows);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, rows_.scrollMaximum(rows, height));
    bar->setPageStep(rows_.rowsInPage(height));
    bar->setSingleStep(1);
    // The bar clamps the value to the new range: after rows are removed, 980 with a maximum of 950
    // becomes 950.
    bar->setValue(value);
    // Called even though setting the value may already have scrolled: the bar gives no signal when
    // its value stays the same, yet the rows or the height they are placed in may have changed.
    followVerticalScrollBar();
}

// QTableView measures the columns against the room without scroll bars when its header's rows
// fit, and its header here has none: when the rows do not fit, the vertical scroll bar takes
// its width, which the columns must be measured without.
void TDBGrid::fitHorizontalScrollBar() {
    const int rows = model() ? model()->rowCount() : 0;
    const QHeaderView* header = horizontalHeader();
    if (pageHeight(rows) != viewport()->height() || header->count() == 0)
        return;
    const int width = viewport()->width();
    QScrollBar* bar = horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerPixel) {
        bar->setPageStep(width);
        // Columns narrower than the viewport give a negative maximum, which the bar raises to 0,
        // so nothing scrolls.
        bar->setRange(0, header->length() - width);
        return;
    }
    // Counts back from the last column how many fit whole; the maximum is then the column that
    // stands leftmost when the last is in view. With widths 100, 200, 150 and 120 in 300 pixels,
    // 120 and 270 fit and 470 does not: two are in view and the maximum is 2.
    int inView = 0;
    for (int visual = header->count() - 1, used = 0; visual >= 0; --visual) {
        used += header->sectionSize(header->logicalIndex(visual));
        if (used > width)
            break;
        ++inView;
    }
    // A last column wider than the viewport counts as none; taking it as one keeps the maximum at
    // the last column instead of past it.
    inView = std::max(inView, 1);
    bar->setRange(0, header->count() - inView);
    bar->setPageStep(inView);
}

void TDBGrid::followVerticalScrollBar() {
    const int rows = model() ? model()->rowCount() : 0;
    const QScrollBar* bar = verticalScrollBar();
    const int moved = rows_.scrollTo(bar->value(), bar->maximum(), rows, viewport()->height());
    if (moved == 0)
        return;
    // Areas still waiting to be repainted are moved along before the pixels are; paintCells makes
    // up for this through dirtyRegionOffset.
    scrollDirtyRegion(0, moved);
    viewport()->scroll(0, moved);
    indicator_->viewport()->update();
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || index.model() != model())
        return;
    scrollToColumn(index.column(), hint);
    const int height = viewport()->height();
    const int top = rowViewportPosition(index.row());
    UniformRows::Place place = UniformRows::Place::Top;
    switch (hint) {
        case EnsureVisible:
            // With rows of 20 pixels in a viewport of 100, a top of 40 is in view and only
            // repaints the cell, 90 would end at 110 and goes to the bottom, and -5 goes to the
            // top. A row taller than the viewport also goes to the top.
            if (top >= 0 && rows_.height() <= height) {
                if (top + rows_.height() <= height)
                    return update(index);
                place = UniformRows::Place::Bottom;
            }
            break;
        case PositionAtTop:
            break;
        case PositionAtBottom:
            place = UniformRows::Place::Bottom;
            break;
        case PositionAtCenter:
            place = UniformRows::Place::Middle;
            break;
    }
    // Setting the value is what scrolls: the scroll area answers a change with scrollContentsBy,
    // which makes the rows follow.
    verticalScrollBar()->setValue(rows_.valueShowing(index.row(), place, height));
    update(index);
}

// As QTableView scrolls to a column; no column is hidden or moved here.
void TDBGrid::scrollToColumn(int column, ScrollHint hint) {
    const QHeaderView* header = horizontalHeader();
    const int width = viewport()->width();
    const int position = header->sectionPosition(column);
    const int offset = header->offset();
    const int size = header->sectionSize(column);
    QScrollBar* bar = horizontalScrollBar();
    if (horizontalScrollMode() == ScrollPerPixel) {
        // The bar counts pixels here. A column of 100 at position 500 in a viewport of 300 is
        // centred by 400 and brought in from the right by 300; one wider than the viewport shows
        // its left edge.
        if (hint == PositionAtCenter)
            bar->setValue(position - (width - size) / 2);
        else if (position - offset < 0 || size > width)
            bar->setValue(position);
        else if (position - offset + size > width)
            bar->setValue(position - width + size);
        return;
    }
    const bool pastLeft = position - offset < 0;
    const bool pastRight = position - offset + size > width;
    int visual = header->visualIndex(column);
    // The bar counts columns here, and its value is the leftmost one. The walk goes back from the
    // target while the columns still fit: with columns of 100 in 350 pixels, target 5 gives 3, so
    // that 3, 4 and 5 show. A column past the left edge skips the walk and becomes leftmost
    // itself.
    if (hint == PositionAtCenter || pastRight) {
        const int room = hint == PositionAtCenter ? width / 2 : width;
        for (int used = size; visual > 0; --visual) {
            used += header->sectionSize(header->logicalIndex(visual - 1));
            if (used > room)
                break;
        }
    }
    if (pastLeft || pastRight || hint == PositionAtCenter)
        bar->setValue(visual);
}

// The arrows and Tab as QTableView moves them, over cells none of which is hidden.
QModelIndex TDBGrid::stepCursor(CursorAction action) const {
    // The model is used unchecked: moveCursor calls this only when there is at least one row and
    // one column.
    const int rows = model()->rowCount();
    const int columns = model()->columnCount();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0);
    int row = current.row();
    int column = current.column();
    // In a right-to-left layout the next column stands to the left, so the two arrows trade
    // places.
    if (isRightToLeft() && (action == MoveLeft || action == MoveRight))
        action = action == MoveLeft ? MoveRight : MoveLeft;
    switch (action) {
        case MoveUp:
            row = std::max(row - 1, 0);
            break;
        case MoveDown:
            row = std::min(row + 1, rows - 1);
            break;
        case MoveLeft:
            column = std::max(column - 1, 0);
            break;
        case MoveRight:
            column = std::min(column + 1, columns - 1);
            break;
        // With 3 columns, Tab goes from row 4, column 2 to row 5, column 0. The wrap from the last
        // cell to the first is not reached by Tab in the grid, as focusNextPrevChild leaves it
        // there.
        case MoveNext:
            if (++column == columns) {
                column = 0;
                row = row + 1 == rows ? 0 : row + 1;
            }
            break;
        case MovePrevious:
            if (--column < 0) {
                column = columns - 1;
                row = row == 0 ? rows - 1 : row - 1;
            }
            break;
        default:
            break;
    }
    return model()->index(row, column);
}

// As QTableView paints cells and grid lines, with no hidden or spanning cells; each cell once,
// though it may reach into more than one rectangle of the region.
void TDBGrid::paintCells(const QRegion& region) {
    const QHeaderView* header = horizontalHeader();
    const int rows = model() ? model()->rowCount() : 0;
    if (header->count() == 0 || rows == 0 || !itemDelegate())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QPoint shift = dirtyRegionOffset();
    const int grid = showGrid() ? 1 : 0;
    const QColor gridColor = QColor::fromRgba(
        static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const bool reverse = isRightToLeft();
    const bool alternate = alternatingRowColors();
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    // The last pixel the columns cover, counted from the side they start on. Left to right it is
    // an inclusive coordinate, hence the 1 taken off; right to left it is a width subtracted from
    // the viewport's.
    const int right = header->length() - header->offset() - (reverse ? 0 : 1);
    const int bottom = rowViewportPosition(rows) - 1;
    const int firstShown = std::max(rowAt(0), 0);
    int lastShown = rowAt(viewport()->height());
    if (lastShown < 0)
        lastShown = rows - 1;
    const int columns = header->count();
    // One flag for each cell of the rows on screen, so the memory does not grow with the table.
    // With rows 100 to 129 shown and 5 columns, row 102, column 3 has flag 2 * 5 + 3 = 13.
    std::vector<bool> drawn(static_cast<std::size_t>(lastShown - firstShown + 1) *
                            static_cast<std::size_t>(columns));
    QPainter painter(viewport());
    for (QRect area : region.translated(shift)) {
        area.setBottom(std::min(area.bottom(), bottom));
        if (reverse)
            area.setLeft(std::max(area.left(), viewport()->width() - right));
        else
            area.setRight(std::min(area.right(), right));
        // An area wholly below the last row or beyond the last column has become empty by the cuts
        // above.
        if (!area.isValid())
            continue;
        int firstColumn = header->visualIndexAt(area.left());
        int lastColumn = header->visualIndexAt(area.right());
        // Right to left, the left edge of the area holds the higher visual index.
        if (reverse)
            std::swap(firstColumn, lastColumn);
        if (firstColumn < 0)
            firstColumn = 0;
        if (lastColumn < 0)
            lastColumn = columns - 1;
        const int firstRow = rowAt(area.top());
        int lastRow = rowAt(area.bottom());
        if (lastRow < 0)
            lastRow = rows - 1;
        if (firstRow < 0 || firstRow > lastRow)
            continue;
        for (int row = firstRow; row <= lastRow; ++row) {
            const int top = rowViewportPosition(row) + shift.y();
            // Goes by the row's number, not its place on screen, so the stripes move with the
            // rows.
            if (alternate)
                option.features.setFlag(QStyleOptionViewItem::Alternate, row & 1);
            for (int visual = firstColumn; visual <= lastColumn; ++visual) {
                const auto bit = static_cast<std::size_t>(row - firstShown) * columns + visual;
                // The row is tested first: above the first row shown, the unsigned flag number
                // would wrap round. A shifted area can reach past the rows that have flags.
                if (row < firstShown || bit >= drawn.size() || drawn[bit])
                    continue;
                drawn[bit] = true;
                const int column = header->logicalIndex(visual);
                option.rect = QRect(columnViewportPosition(column) + shift.x(), top,
                                    columnWidth(column) - grid, rows_.height() - grid);
                const QModelIndex index = model()->index(row, column);
                paintCell(painter, option, index, focused && index == current);
            }
        }
        // Lines are drawn for each area after its cells and have no flags; drawing one again where
        // areas meet does no harm to the cells, which leave that pixel free below them.
        if (!grid)
            continue;
        painter.setPen(QPen(gridColor, 1, gridStyle()));
        for (int row = firstRow; row <= lastRow; ++row) {
            const int line = rowViewportPosition(row) + shift.y() + rows_.height() - grid;
            painter.drawLine(area.left(), line, area.right(), line);
        }
        for (int visual = firstColumn; visual <= lastColumn; ++visual) {
            const int column = header->logicalIndex(visual);
            // Left to right, the line stands on the column's last pixel; right to left, on its
            // left edge.
            int line = columnViewportPosition(column) + shift.x();
            if (!reverse)
                line += columnWidth(column) - grid;
            painter.drawLine(line, area.top(), line, area.bottom());
        }
    }
}

// The option is taken by value, so the states set for one cell do not carry over to the next.
void TDBGrid::paintCell(QPainter& painter, QStyleOptionViewItem option, const QModelIndex& index,
                        bool focused) const {
    if (selectionModel() && selectionModel()->isSelected(index))
        option.state |= QStyle::State_Selected;
    // An item's own flag counts only while the view is enabled; in a disabled view every cell
    // keeps the disabled look.
    if (option.state & QStyle::State_Enabled) {
        const bool enabled = model()->flags(index) & Qt::ItemIsEnabled;
        option.state.setFlag(QStyle::State_Enabled, enabled);
        option.palette.setCurrentColorGroup(enabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (focused)
        option.state |= QStyle::State_HasFocus;
    // The row's background goes first, as the delegate paints the cell over it.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    itemDelegateForIndex(index)->paint(&painter, option, index);
}
