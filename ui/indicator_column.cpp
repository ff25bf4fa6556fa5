/*
 * Paints and hit-tests the indicator column by row arithmetic instead of header sections. The
 * model is kept in source_ and withheld from QHeaderView, so painting, presses and tool tips all
 * take the row count from source_ and the row positions from the shared UniformRows. A negative
 * row from rowAt() means that no row lies there.
 */
#include "indicator_column.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "uniform_rows.h"

TIndicatorColumn::TIndicatorColumn(QWidget* parent, const UniformRows& rows)
    : QHeaderView(Qt::Vertical, parent), rows_(rows) {
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultAlignment(Qt::AlignCenter);
    setHighlightSections(false);
    fitToFont();
}

QSize TIndicatorColumn::sizeHint() const {
    // The width is the one fitToFont() fixed, and the height is a single row's, so no row is
    // measured.
    return QSize(width(), defaultSectionSize());
}

void TIndicatorColumn::setModel(QAbstractItemModel* model) {
    // The base class is not called: it would set up a section for each row and follow the model's
    // row signals.
    source_ = model;
    viewport()->update();
}

// The grid hands its selection model on to its header; this one selects nothing of its own.
void TIndicatorColumn::setSelectionModel(QItemSelectionModel* selectionModel) {
    // Qt refuses, with a warning, a selection model that works on another model than the view's
    // own, and the base class never received the grid's.
    if (selectionModel && selectionModel->model() == QHeaderView::model())
        QHeaderView::setSelectionModel(selectionModel);
}

int TIndicatorColumn::rowCount() const {
    return source_ ? source_->rowCount() : 0;
}

void TIndicatorColumn::fitToFont() {
    const QFontMetrics metrics(font());
    // A font 16 pixels high gives rows of 20 and a column 22 wide.
    const int rowHeight = metrics.height() + 4;
    setMinimumSectionSize(rowHeight);
    setDefaultSectionSize(rowHeight);
    setFixedWidth(metrics.height() + 6);
}

void TIndicatorColumn::repaintRow(int row) {
    if (row >= 0 && row < rowCount())
        viewport()->update(0, rows_.rowTop(row), viewport()->width(), rows_.height());
}

// Each row is drawn as Qt's header draws a section, and the room below the last row as its
// empty area.
void TIndicatorColumn::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const int rows = rowCount();
    const QRect area = event->rect();
    const int width = viewport()->width();
    const bool active = window()->isActiveWindow();
    // Only rows touching the dirty area are drawn. With 3 rows of 20 pixels from the top, an area
    // from 0 to 99 has no row at its bottom, so last becomes 2; an area from 70 to 99 gives first
    // 3 and last 2, and the loop draws nothing. Without rows, first is 0 and last is -1.
    int first = rows_.rowAt(std::max(area.top(), 0), rows);
    int last = rows_.rowAt(area.bottom(), rows);
    if (last < 0)
        last = rows - 1;
    if (first < 0)
        first = rows;  // the area lies below the last row
    for (int row = first; row <= last; ++row) {
        QStyleOptionHeader option;
        initStyleOption(&option);
        if (active)
            option.state |= QStyle::State_Active;
        option.rect = QRect(0, rows_.rowTop(row), width, rows_.height());
        option.section = row;
        // source_ is not null here, since without a model rowCount() is 0 and the loop does not
        // run.
        option.text = source_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
        option.textAlignment = defaultAlignment();
        option.iconAlignment = Qt::AlignVCenter;
        // The single row is tested first, as it is also row 0 and would otherwise be drawn as a
        // beginning.
        option.position = rows == 1         ? QStyleOptionHeader::OnlyOneSection
                          : row == 0        ? QStyleOptionHeader::Beginning
                          : row == rows - 1 ? QStyleOptionHeader::End
                                            : QStyleOptionHeader::Middle;
        option.selectedPosition = QStyleOptionHeader::NotAdjacent;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
    // The top of the row after the last is where the rows end; the clamping to 0 below keeps the
    // empty area inside the viewport.
    const int end = rows_.rowTop(rows);
    if (end <= area.bottom()) {
        QStyleOption option;
        option.initFrom(this);
        option.state &= ~QStyle::State_Horizontal;
        option.rect = QRect(0, std::max(end, 0), width, viewport()->height() - std::max(end, 0));
        style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, this);
    }
}

void TIndicatorColumn::mousePressEvent(QMouseEvent* event) {
    const int row = rows_.rowAt(event->position().toPoint().y(), rowCount());
    if (event->button() == Qt::LeftButton && row >= 0)
        emit rowPressed(row);
    // Accepted even where no row was hit, so the press does not go on to the parent widget; the
    // base class, which works by sections, never sees it.
    event->accept();
}

// Its rows are neither moved nor resized by the mouse.
void TIndicatorColumn::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void TIndicatorColumn::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void TIndicatorColumn::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

bool TIndicatorColumn::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = rows_.rowAt(help->pos().y(), rowCount());
    // A row of 0 or more implies a model with rows, so source_ can be used without a check.
    const QString tip =
        row >= 0 ? source_->headerData(row, Qt::Vertical, Qt::ToolTipRole).toString() : QString();
    // An empty tip takes down the one still showing from another row.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}
