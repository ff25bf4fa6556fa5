/*
 * Sizes a vertical header from its font's metrics alone, at construction and on each fitToFont
 * call, and repaints single rows.
 */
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

void TIndicatorColumn::fitToFont() {
    const QFontMetrics metrics(font());
    // A font 16 pixels high gives rows of 20 and a width of 22.
    const int rowHeight = metrics.height() + 4;
    setMinimumSectionSize(rowHeight);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(metrics.height() + 6);
}

void TIndicatorColumn::repaintRow(int row) {
    // A row of -1 or count() is ignored; update only schedules the paint, so repeated calls can
    // merge.
    if (row >= 0 && row < count())
        viewport()->update(0, sectionViewportPosition(row), viewport()->width(), sectionSize(row));
}
