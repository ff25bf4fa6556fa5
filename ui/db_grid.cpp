#include "db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "application.h"
#include "data_source.h"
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

    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fitRowsToFont();
}

void TDBGrid::fitRowsToFont() {
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 4;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setFixedWidth(metrics.height() + 6);
}

void TDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fitRowsToFont();
        fitColumns();
    }
}

void TDBGrid::SetDataSource(TDataSource* source) {
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    setModel(source);
    if (!source)
        return;
    connect(source, &TDataSource::currentRowChanged, this, &TDBGrid::followCurrent);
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
        const int text = displayChars(field) * metrics.averageCharWidth();
        const int title = metrics.horizontalAdvance(QString::fromStdString(field.FieldName()));
        setColumnWidth(column, std::max(text, title) + padding);
    }
}

void TDBGrid::followCurrent(int row) {
    following_ = true;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex target = model()->index(row, std::max(currentIndex().column(), 0));
        const int top = rowViewportPosition(row);
        if (top < 0 || top + rowHeight(row) > viewport()->height())
            scrollTo(target, QAbstractItemView::PositionAtCenter);
        selectionModel()->setCurrentIndex(
            target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    following_ = false;
}

void TDBGrid::moveTableTo(int row) {
    if (following_ || !source_ || source_->changing() || row < 0)
        return;
    table::TClientDataSet* table = source_->DataSet();
    if (!table || !table->Active())
        return;
    runGuarded([&] { table->MoveTo(row); });
    // A move the table refused, or one that shifted rows, leaves the selection elsewhere.
    // Put it back once Qt has finished the selection change in progress.
    if (currentIndex().row() != table->RecNo()) {
        QTimer::singleShot(0, this, [this] {
            if (source_)
                followCurrent(source_->currentRow());
        });
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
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
    if (askOkCancel(QStringLiteral("Delete record?")))
        table->Delete();
}
