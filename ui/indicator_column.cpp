#include "indicator_column.h"

TIndicatorColumn::TIndicatorColumn(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setSectionsClickable(true);
    setHighlightSections(false);
    fitToFont();
}

QSize TIndicatorColumn::sizeHint() const {
    return QSize(width(), defaultSectionSize());
}

void TIndicatorColumn::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, &QAbstractItemModel::rowsRemoved, this, &TIndicatorColumn::rowsRemoved);
    QHeaderView::setModel(model);
    if (!model)
        return;
    // Qt's own handler is reached by its name alone; where a Qt names it otherwise, it stays
    // and this one is not added, so that no removal is ever counted twice.
    if (disconnect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this,
                   SLOT(_q_sectionsRemoved(QModelIndex, int, int))))
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TIndicatorColumn::rowsRemoved);
}

void TIndicatorColumn::rowsRemoved(const QModelIndex& parent, int first, int last) {
    // With no row hidden or moved, the rows after `first` are gone and nothing else changes:
    // the header is cut to `first` rows, the same as Qt's header arrives at.
    if (!parent.isValid() && first > 0 && last == count() - 1 && hiddenSectionCount() == 0 &&
        !sectionsMoved()) {
        initializeSections(first - 1, first - 1);
        return;
    }
    QMetaObject::invokeMethod(this, "_q_sectionsRemoved", Qt::DirectConnection,
                              Q_ARG(QModelIndex, parent), Q_ARG(int, first), Q_ARG(int, last));
}

void TIndicatorColumn::fitToFont() {
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 4;
    setMinimumSectionSize(rowHeight);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(metrics.height() + 6);
}

void TIndicatorColumn::repaintRow(int row) {
    if (row >= 0 && row < count())
        viewport()->update(0, sectionViewportPosition(row), viewport()->width(), sectionSize(row));
}
