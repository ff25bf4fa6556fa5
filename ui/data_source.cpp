#include "data_source.h"

#include "cell_text.h"
#include "shown_text.h"
#include "store/kinds/kind_table.h"

namespace {

using table::TDataSetState;

// The indicator's mark, as it is shown, and what it means, in the words of its tool tip and
// of its accessible name: a screen reader says the words, never the symbol.
QString indicatorMark(TDataSetState state) {
    switch (state) {
        case TDataSetState::dsInsert:
            return QStringLiteral("\u2731");  // heavy asterisk
        case TDataSetState::dsEdit:
            return QStringLiteral("\u270E");  // pencil
        default:
            return QStringLiteral("\u25B6");  // right-pointing triangle
    }
}

QString indicatorText(TDataSetState state) {
    switch (state) {
        case TDataSetState::dsInsert:
            return QStringLiteral("Новая запись");
        case TDataSetState::dsEdit:
            return QStringLiteral("Запись изменяется");
        default:
            return QStringLiteral("Текущая запись");
    }
}

}  // namespace

TDataSource::TDataSource(QObject* parent, const QString& name) : QAbstractTableModel(parent) {
    setObjectName(name);
}

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->removeListener(this);
}

void TDataSource::SetDataSet(table::TClientDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    beginResetModel();
    if (dataSet_)
        dataSet_->removeListener(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addListener(this);
    currentRow_ = dataSet_ ? dataSet_->RecNo() : -1;
    rows_ = tableRows();
    endResetModel();
    emit currentRowChanged(currentRow_);
}

int TDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TDataSource::tableRows() const {
    return isOpen() ? dataSet_->viewRowCount() : 0;
}

int TDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || !isOpen() ? 0 : dataSet_->viewFieldCount();
}

QVariant TDataSource::data(const QModelIndex& index, int role) const {
    // A row the model still counts while it signals that the table lost it has no values.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.row() >= tableRows())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return shownCellText(index.row(), index.column());
        case Qt::AccessibleTextRole:
            return cellText(dataSet_->Fields[index.column()].DataType(),
                            dataSet_->viewValue(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            if (table::isNumericField(dataSet_->Fields[index.column()].DataType()))
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant TDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role != Qt::DisplayRole || section < 0 || section >= columnCount())
            return {};
        return shownText(QString::fromStdString(dataSet_->Fields[section].FieldName()));
    }
    if (section != currentRow_ || section < 0 || section >= rowCount())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return indicatorMark(dataSet_->State());
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return indicatorText(dataSet_->State());
        default:
            return {};
    }
}

// Only the bytes that the cut keeps are read and decoded, so a cell of a value megabytes long
// paints as fast as a short one.
QString TDataSource::shownCellText(int row, int column) const {
    const table::TFieldType type = dataSet_->Fields[column].DataType();
    if (const std::optional<std::string_view> bytes = dataSet_->viewText(row, column)) {
        const bool utf16 = table::fieldKind(type).note == table::NoteText::utf16le;
        return shownText(cellTextOfHead(type, shownBytes(*bytes, utf16), bytes->size()));
    }
    return shownText(cellText(type, dataSet_->viewValue(row, column)));
}

Qt::ItemFlags TDataSource::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TDataSource::beginReset() {
    beginResetModel();
}

void TDataSource::endReset() {
    currentRow_ = dataSet_->RecNo();
    rows_ = tableRows();
    endResetModel();
}

// Each change of the table's rows is Qt's change of the same rows, begun before the table
// changes and ended after, so that Qt's views, selections and persistent indexes follow the
// records. The model keeps its own row count, which lags the table's only while a change is
// being signalled.
void TDataSource::beginInsertRow(int row) {
    beginInsertRows({}, row, row);
}

void TDataSource::endInsertRow() {
    ++rows_;
    endInsertRows();
}

void TDataSource::beginRemoveRow(int row) {
    beginRemoveRows({}, row, row);
}

void TDataSource::endRemoveRow() {
    --rows_;
    endRemoveRows();
}

// Qt names the place a row moves to by the row it goes before, as counted before the move.
void TDataSource::beginMoveRow(int from, int to) {
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
}

void TDataSource::endMoveRow() {
    endMoveRows();
}

void TDataSource::rowChanged(int row) {
    const int last = columnCount() - 1;
    if (last >= 0)
        emit dataChanged(index(row, 0), index(row, last), {Qt::DisplayRole});
}

void TDataSource::currentChanged(int row) {
    const int previous = currentRow_;
    currentRow_ = row;
    if (row != previous) {
        signalIndicator(previous);
        signalIndicator(row);
    }
    emit currentRowChanged(row);
}

void TDataSource::stateChanged() {
    signalIndicator(currentRow_);
}

void TDataSource::signalIndicator(int row) {
    if (row >= 0 && row < rowCount())
        emit indicatorChanged(row);
}
