#include "db_grid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "application.h"
#include "cell_text.h"
#include "data_source.h"
#include "error_handler.h"
#include "focus_frame.h"
#include "grid_announcer.h"
#include "indicator_column.h"
#include "message_boxes.h"
#include "store/kinds/kind_table.h"

namespace {

// The widest text the grid shows for a value of `field`, in `metrics`: its kind's widest
// form, as many average characters or the widest of its samples as the locale writes them.
int displayWidth(const table::TField& field, const QFontMetrics& metrics) {
    const table::TFieldType type = field.DataType();
    const table::WidestForm widest = table::fieldKind(type).widest(field.Size());
    if (widest.samples.empty())
        return widest.characters * metrics.averageCharWidth();
    int width = 0;
    for (const table::Variant& sample : widest.samples)
        width = std::max(width, metrics.horizontalAdvance(cellText(type, sample)));
    return width;
}

}  // namespace

TDBGrid::TDBGrid(QWidget* parent, const QString& name) : QTableView(parent) {
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // A name for screen readers, which the grid has no caption to give.
    setAccessibleName(QStringLiteral("Таблица контактов"));
    // Tab moves from cell to cell here, so the way out is told to screen readers; the window
    // shows no hints.
    setAccessibleDescription(QStringLiteral(
        "Tab и Shift+Tab переходят от ячейки к ячейке; Ctrl+Tab и Ctrl+Shift+Tab выводят из "
        "таблицы к следующей или предыдущей кнопке"));

    announcer_ = new GridAnnouncer(this);
    new FocusFrame(this, kFocusFrameWidth);
    indicator_ = new TIndicatorColumn(this, rows_);
    rows_.setHeight(indicator_->defaultSectionSize());
    setVerticalHeader(indicator_);
    // The row geometry scrolls a row at a step, as the style would have Qt's view scroll.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(indicator_, &TIndicatorColumn::rowPressed, this, [this](int row) {
        selectionModel()->setCurrentIndex(
            cellInCurrentColumn(row),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Qt draws the titles of selected columns in bold, and a selected row selects them all:
    // the titles keep the window's font.
    horizontalHeader()->setHighlightSections(false);
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        indicator_->fitToFont();
        rows_.setHeight(indicator_->defaultSectionSize());
        fitColumns();
        scheduleDelayedItemsLayout();
    }
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    // Qt calls a signal's receivers in the order they were connected, and the view and its
    // selection model connect theirs in setModel: the guard goes up before theirs run and
    // comes down after.
    const auto raise = [this] { modelChanging_ = true; };
    const auto lower = [this] { modelChanging_ = false; };
    if (source) {
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, raise);
        connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, raise);
        connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this, raise);
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, raise);
    }
    setModel(source);
    announcer_->watch(source);
    if (!source)
        return;
    connect(source, &QAbstractItemModel::rowsInserted, this, lower);
    connect(source, &QAbstractItemModel::rowsRemoved, this, lower);
    connect(source, &QAbstractItemModel::rowsMoved, this, lower);
    connect(source, &QAbstractItemModel::modelReset, this, lower);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(source, signal, this, &TDBGrid::rowsChanged);
    connect(source, &QAbstractItemModel::modelReset, this, &TDBGrid::rowsChanged);
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int before) {
                rowsChanged();
                announceRowsRenamed(std::min(from, before), std::max(from, before - 1));
            });
    connect(source, &TDataSource::currentRowChanged, this, &TDBGrid::followCurrent);
    connect(source, &TDataSource::indicatorChanged, indicator_, &TIndicatorColumn::repaintRow);
    connect(source, &QAbstractItemModel::modelReset, this, &TDBGrid::fitColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { moveTableTo(current.row()); });
    fitColumns();
    followCurrent(source->currentRow());
}

void TDBGrid::fitColumns() {
    table::TClientDataSet* table = source_ ? source_->DataSet() : nullptr;
    if (!table || !table->Active())
        return;
    const QFontMetrics metrics(font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    for (int column = 0; column < table->viewFieldCount(); ++column) {
        table::TField& field = table->Fields[column];
        const int text = displayWidth(field, metrics);
        const int title =
            metrics.horizontalAdvance(source_->headerData(column, Qt::Horizontal).toString());
        setColumnWidth(column, std::max(text, title) + padding);
    }
}

void TDBGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                          const QList<int>& roles) {
    // Qt repaints the whole view for a change that spans cells; one record's change
    // repaints its row only.
    if (!topLeft.isValid() || topLeft.row() != bottomRight.row() || !isVisible()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const QRect row = visualRect(topLeft) | visualRect(bottomRight);
    if (row.intersects(viewport()->rect()))
        viewport()->update(row);
    announceRowsRenamed(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
}

void TDBGrid::announceRowsRenamed(int firstRow, int lastRow, int firstColumn, int lastColumn) {
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(firstRow);
    event.setLastRow(lastRow);
    event.setFirstColumn(firstColumn);
    event.setLastColumn(lastColumn);
    QAccessible::updateAccessibility(&event);
}

std::pair<int, int> TDBGrid::rowsInView() const {
    const int rows = model() ? model()->rowCount() : 0;
    if (rows == 0)
        return {0, -1};
    int first = rowAt(0);
    if (first < 0)
        return {0, -1};
    if (rowViewportPosition(first) < 0)
        ++first;
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    else if (rowViewportPosition(last) + rowHeight(last) > viewport()->height())
        --last;
    return {first, std::max(last, first)};
}

QModelIndex TDBGrid::cellInCurrentColumn(int row) const {
    return model()->index(row, std::max(currentIndex().column(), 0));
}

void TDBGrid::followCurrent(int row) {
    const bool following = std::exchange(following_, true);
    if (row < 0) {
        selectionModel()->clear();
    } else {
        // Rows just added or removed are laid out late; the row's place must be known now.
        executeDelayedItemsLayout();
        const QModelIndex target = cellInCurrentColumn(row);
        const auto [first, last] = rowsInView();
        if (row < first || row > last)
            scrollTo(target, QAbstractItemView::PositionAtCenter);
        if (target != currentIndex() || !selectionModel()->isRowSelected(row))
            selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = following;
}

void TDBGrid::moveTableTo(int row) {
    if (following_ || modelChanging_ || !source_ || row < 0)
        return;
    table::TClientDataSet* table = source_->DataSet();
    if (!table || !table->Active())
        return;
    const bool settles = table->State() != table::TDataSetState::dsBrowse;
    runGuarded([&] { table->MoveTo(row); });
    // A move the table refused, or one that settled a pending record and so shifted rows,
    // leaves the selection elsewhere: Qt goes on to select the row clicked, whichever
    // record stands there now. Put it back once Qt has finished that selection change.
    if (settles || currentIndex().row() != table->RecNo()) {
        QTimer::singleShot(0, this, [this] {
            if (source_)
                followCurrent(source_->currentRow());
        });
    }
}

// `dy` counts rows; the rows move by the pixels their geometry gives.
void TDBGrid::scrollContentsBy(int dx, int dy) {
    if (dx != 0)
        QTableView::scrollContentsBy(dx, 0);
    if (dy != 0) {
        followVerticalScrollBar();
        keepCurrentInView();
    }
}

void TDBGrid::keepCurrentInView() {
    if (following_ || modelChanging_ || paging_ || !source_)
        return;
    // The view's current row is the table's, but while the view scrolls to a row it has just
    // made current, the table is still on the one before.
    const int row = currentIndex().row();
    const auto [first, last] = rowsInView();
    if (row < 0 || last < first || (row >= first && row <= last))
        return;
    const int nearest = row < first ? first : last;
    selectionModel()->setCurrentIndex(
        cellInCurrentColumn(nearest),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TDBGrid::centreCurrentRecord() {
    const int row = source_ ? source_->currentRow() : -1;
    if (row < 0)
        return;
    const bool following = std::exchange(following_, true);
    executeDelayedItemsLayout();
    scrollTo(cellInCurrentColumn(row), QAbstractItemView::PositionAtCenter);
    following_ = following;
}

bool TDBGrid::atTabEnd(bool next) const {
    const int rows = model() ? model()->rowCount() : 0;
    const int columns = model() ? model()->columnCount() : 0;
    const QModelIndex current = currentIndex();
    if (rows == 0 || columns == 0)
        return true;
    if (!current.isValid())
        return false;
    return next ? current.row() == rows - 1 && current.column() == columns - 1
                : current.row() == 0 && current.column() == 0;
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = model() ? model()->rowCount() : 0;
    // On focus Qt would make the next cell current; the current record stays as it is.
    if (focusing_ || rows == 0 || model()->columnCount() == 0)
        return {};
    const int current = std::clamp(source_->currentRow(), 0, rows - 1);
    const auto [first, last] = rowsInView();
    const int page = std::max(1, last - first + 1);
    switch (action) {
        case MoveHome:
            return cellInCurrentColumn(0);
        case MoveEnd:
            return cellInCurrentColumn(rows - 1);
        case MovePageUp:
        case MovePageDown: {
            // The page turns under the current record, which keeps its place on screen as
            // far as the table's ends allow.
            const int step = action == MovePageDown ? page : -page;
            const bool paging = std::exchange(paging_, true);
            verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
            paging_ = paging;
            return cellInCurrentColumn(std::clamp(current + step, 0, rows - 1));
        }
        default:
            return stepCursor(action);
    }
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTableView's own would announce the cell focused even while the focus is elsewhere.
    QAbstractItemView::currentChanged(current, previous);
    announcer_->currentMoved();
}

void TDBGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // While rows go, the selection Qt's view announces lost is on rows about to go, whose
    // cells go with them: the record current after the change is announced instead.
    if (modelChanging_) {
        QAbstractItemView::selectionChanged(selected, deselected);
        return;
    }
    QTableView::selectionChanged(selected, deselected);
    if (!selected.isEmpty())
        announcer_->selectionAnnounced(selected.indexes().constFirst().row());
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    focusing_ = true;
    QTableView::focusInEvent(event);
    focusing_ = false;
}

void TDBGrid::paintEvent(QPaintEvent* event) {
    paintCells(event->region());
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    // Inside the cell, so that repainting the cell, as Qt does when it stops being current,
    // takes the outline away.
    const QRect cell = visualRect(current);
    const int width = kFocusFrameWidth;
    QPainter painter(viewport());
    painter.setClipRegion(QRegion(cell) - cell.adjusted(width, width, -width, -width));
    painter.fillRect(cell, palette().color(QPalette::Active, QPalette::HighlightedText));
}

bool TDBGrid::focusNextPrevChild(bool next) {
    // Qt's view would wrap round to the first cell (the last); past the end, focus moves on
    // to the next control as from any other widget.
    if (atTabEnd(next))
        return QWidget::focusNextPrevChild(next);
    return QTableView::focusNextPrevChild(next);
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (event->key() == Qt::Key_Delete &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        event->accept();
        runGuarded([this] { deleteWithConfirmation(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDBGrid::deleteWithConfirmation() {
    table::TClientDataSet* table = source_ ? source_->DataSet() : nullptr;
    if (!table || !table->Active() || table->IsEmpty() || !table->CanModify())
        return;
    if (askOkCancel(Application->Title(), QStringLiteral("Delete record?")))
        table->Delete();
}
