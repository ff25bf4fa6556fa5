#include "db_grid.h"

#include <QAccessible>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>

#include "application.h"
#include "data_source.h"
#include "error_handler.h"
#include "grid_window.h"
#include "indicator_column.h"
#include "message_boxes.h"

namespace {

// Characters a column is wide enough for: a string field's size, or a number's digits.
int displayChars(const table::TField& field) {
    if (field.DataType() == table::TFieldType::ftString)
        return std::max(field.Size(), 1);
    return 8;
}

}  // namespace

TDBGrid::TDBGrid(QWidget* parent, const QString& name) : QTableView(parent) {
    setObjectName(name);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // The grid scrolls to the current record itself, in table rows (followCurrent).
    setAutoScroll(false);
    // A name for screen readers, which the grid has no caption to give.
    setAccessibleName(QStringLiteral("Таблица контактов"));

    indicator_ = new TIndicatorColumn(this);
    setVerticalHeader(indicator_);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        indicator_->fitToFont();
        fitColumns();
    }
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    GridWindow* previous = window_;
    source_ = source;
    window_ = source ? new GridWindow(source, this) : nullptr;
    if (window_)
        window_->setPage(pageRows());
    setModel(window_);
    delete previous;
    if (!source) {
        updateScrollBar();
        return;
    }
    connect(window_, &GridWindow::changed, this, &TDBGrid::windowChanged);
    connect(source, &TDataSource::currentRowChanged, this, &TDBGrid::followCurrent);
    connect(source, &TDataSource::indicatorChanged, this, [this](int row) {
        if (window_->indexOfSourceRow(row, 0).isValid())
            indicator_->repaintRow(row - window_->first());
    });
    connect(source, &QAbstractItemModel::modelReset, this, &TDBGrid::fitColumns);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    currentColumn_ = current.column();
            });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { moveTableTo(tableRow(current)); });
    fitColumns();
    updateScrollBar();
    followCurrent(source->currentRow());
}

QModelIndex TDBGrid::indexOfTableRow(int row, int column) const {
    return window_ ? window_->indexOfSourceRow(row, column) : QModelIndex();
}

int TDBGrid::tableRow(const QModelIndex& index) const {
    return window_ && index.isValid() ? window_->sourceRow(index.row()) : -1;
}

int TDBGrid::pageRows() const {
    return std::max(1, viewport()->height() / std::max(1, indicator_->defaultSectionSize()));
}

void TDBGrid::windowChanged() {
    updateScrollBar();
    indicator_->viewport()->update();
    selectCurrentRecord();
}

void TDBGrid::selectCurrentRecord() {
    const bool following = std::exchange(following_, true);
    const QModelIndex target = indexOfTableRow(source_->currentRow(), currentColumn_);
    if (target.isValid()) {
        if (target != currentIndex() || !selectionModel()->isRowSelected(target.row()))
            selectionModel()->setCurrentIndex(
                target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else if (currentIndex().isValid() || selectionModel()->hasSelection()) {
        selectionModel()->clear();
    }
    following_ = following;
}

void TDBGrid::updateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    settingScrollBar_ = true;
    bar->setRange(0, window_ ? window_->lastFirst() : 0);
    bar->setPageStep(pageRows());
    bar->setSingleStep(1);
    bar->setValue(window_ ? window_->first() : 0);
    settingScrollBar_ = false;
}

void TDBGrid::updateGeometries() {
    {
        // Qt sets the bar to the window's rows and scrolls the rows to its value; at 0 they
        // start at the top. updateScrollBar then puts the table's rows back.
        const QSignalBlocker blocker(verticalScrollBar());
        verticalScrollBar()->setValue(0);
        QTableView::updateGeometries();
    }
    // Qt aligns a cut-off last row with the bottom when the rows overrun the viewport.
    indicator_->setOffset(0);
    if (window_)
        window_->setPage(pageRows());
    updateScrollBar();
}

void TDBGrid::verticalScrollbarValueChanged(int value) {
    // Qt's own only fetches more rows, which a window never has.
    if (!settingScrollBar_ && window_)
        window_->scrollTo(value);
}

void TDBGrid::scrollContentsBy(int dx, int) {
    QTableView::scrollContentsBy(dx, 0);
}

void TDBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid() || !window_)
        return;
    const int row = tableRow(index);
    {
        // Qt scrolls sideways to the column; its vertical part is the window's own.
        const QSignalBlocker blocker(verticalScrollBar());
        QTableView::scrollTo(index, hint);
    }
    scrollToTableRow(row, hint);
    updateScrollBar();
}

void TDBGrid::scrollToTableRow(int row, ScrollHint hint) {
    if (!window_ || row < 0)
        return;
    const int page = window_->page();
    int first = window_->first();
    switch (hint) {
        case PositionAtTop:
            first = row;
            break;
        case PositionAtBottom:
            first = row - page + 1;
            break;
        case PositionAtCenter:
            first = row - viewport()->height() / 2 / std::max(1, indicator_->defaultSectionSize());
            break;
        case EnsureVisible:
            if (row < first)
                first = row;
            else if (row >= first + page)
                first = row - page + 1;
            break;
    }
    window_->scrollTo(first);
}

void TDBGrid::fitColumns() {
    table::TClientDataSet* table = source_ ? source_->DataSet() : nullptr;
    if (!table || !table->Active())
        return;
    const QFontMetrics metrics(font());
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 4;
    for (int column = 0; column < table->viewFieldCount(); ++column) {
        table::TField& field = table->Fields[column];
        const int text = displayChars(field) * metrics.averageCharWidth();
        const int title = metrics.horizontalAdvance(QString::fromStdString(field.FieldName()));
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
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setLastRow(bottomRight.row());
        event.setFirstColumn(topLeft.column());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

void TDBGrid::followCurrent(int row) {
    const bool following = std::exchange(following_, true);
    if (row >= 0 && !window_->showsWhole(row))
        scrollToTableRow(row, PositionAtCenter);
    selectCurrentRecord();
    following_ = following;
}

void TDBGrid::moveTableTo(int row) {
    if (following_ || !window_ || window_->updating() || row < 0)
        return;
    table::TClientDataSet* table = source_->DataSet();
    if (!table || !table->Active())
        return;
    const bool settles = table->State() != table::TDataSetState::dsBrowse;
    runGuarded([&] { table->MoveTo(row); });
    // A move the table refused, or one that settled a pending record and so shifted rows,
    // leaves the selection elsewhere: Qt goes on to select the row clicked, whichever
    // record stands there now. Put it back once Qt has finished that selection change.
    if (settles || tableRow(currentIndex()) != table->RecNo()) {
        QTimer::singleShot(0, this, [this] {
            if (source_)
                followCurrent(source_->currentRow());
        });
    }
}

void TDBGrid::centreCurrentRecord() {
    const int row = source_ ? source_->currentRow() : -1;
    if (row >= 0)
        scrollToTableRow(row, PositionAtCenter);
}

bool TDBGrid::atTabEnd(bool next) const {
    const int rows = source_ ? source_->rowCount() : 0;
    const int columns = source_ ? source_->columnCount() : 0;
    const int row = source_ ? source_->currentRow() : -1;
    if (rows == 0 || columns == 0)
        return true;
    if (row < 0)
        return false;
    return next ? row == rows - 1 && currentColumn_ == columns - 1
                : row == 0 && currentColumn_ == 0;
}

std::pair<int, int> TDBGrid::cellAfter(CursorAction action, Qt::KeyboardModifiers modifiers) const {
    const int rows = source_->rowCount();
    const int columns = source_->columnCount();
    int row = std::max(source_->currentRow(), 0);
    int column = std::clamp(currentColumn_, 0, columns - 1);
    const bool control = modifiers & Qt::ControlModifier;
    switch (action) {
        case MoveUp:
            --row;
            break;
        case MoveDown:
            ++row;
            break;
        case MovePageUp:
            row -= window_->page();
            break;
        case MovePageDown:
            row += window_->page();
            break;
        case MoveLeft:
            --column;
            break;
        case MoveRight:
            ++column;
            break;
        case MoveHome:
            column = 0;
            if (control)
                row = 0;
            break;
        case MoveEnd:
            column = columns - 1;
            if (control)
                row = rows - 1;
            break;
        case MoveNext:
            if (++column == columns && row < rows - 1) {
                column = 0;
                ++row;
            }
            break;
        case MovePrevious:
            if (--column < 0 && row > 0) {
                column = columns - 1;
                --row;
            }
            break;
    }
    return {std::clamp(row, 0, rows - 1), std::clamp(column, 0, columns - 1)};
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // On focus Qt would make the next cell current; the current record stays as it is.
    if (focusing_ || !source_ || source_->rowCount() == 0 || source_->columnCount() == 0)
        return {};
    const auto [row, column] = cellAfter(action, modifiers);
    // A page key turns the page: the current record keeps its place in sight when it had one.
    const int from = source_->currentRow();
    if ((action == MovePageUp || action == MovePageDown) && window_->showsWhole(from))
        window_->scrollTo(window_->first() + row - from);
    scrollToTableRow(row);
    return indexOfTableRow(row, column);
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    focusing_ = true;
    QTableView::focusInEvent(event);
    focusing_ = false;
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
