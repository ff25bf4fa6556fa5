/*
 * Gathers the changes of one event loop turn into a single announcement. The watched model's
 * signals and the view's cursor moves all end in schedule(), which notes whether rows may now hold
 * other records and posts announce() once. announce() compares the current row and its texts with
 * those last heard to tell another record from an edit in place.
 */
#include "grid_announcer.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QTableView>
#include <QTimer>

#include "grid_accessible.h"
#include "selection_signal.h"

GridAnnouncer::GridAnnouncer(QTableView* view) : QObject(view), view_(view) {}

void GridAnnouncer::watch(QAbstractItemModel* model) {
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    heardRow_ = -1;
    heardTexts_.clear();
    if (!model)
        return;
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A change over several rows can put another record in the current row without a
                // row coming or going, so it counts as structural; a one-row change counts as an
                // edit.
                schedule(topLeft.row() != bottomRight.row());
            });
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { schedule(true); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { schedule(true); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { schedule(true); });
}

void GridAnnouncer::schedule(bool structural) {
    if (!QAccessible::isActive())
        return;  // no one listens: nothing to work out
    // Kept until announce() takes it, so a plain cursor move later in the same turn cannot clear
    // it.
    structural_ = structural_ || structural;
    if (std::exchange(pending_, true))
        return;
    QTimer::singleShot(0, this, [this] { announce(); });
}

int GridAnnouncer::childIndex(int row, int column) const {
    // The added ones step over the title row and indicator column: with 4 fields, row 2, column 1
    // gives 3 * 5 + 2 = 17.
    return GridAccessible::childIndex(row + 1, column + 1, view_->model()->columnCount());
}

void GridAnnouncer::announce() {
    // Cleared before anything is announced, so a change made meanwhile posts a new turn.
    pending_ = false;
    const bool structural = std::exchange(structural_, false);
    const int selectionHeardRow = std::exchange(selectionHeardRow_, -1);
    const QAbstractItemModel* model = view_->model();
    const QModelIndex current = view_->currentIndex();
    QAccessibleInterface* table =
        QAccessible::isActive() ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    if (!model || !current.isValid() || !table) {
        heardRow_ = -1;
        heardTexts_.clear();
        return;
    }
    QStringList texts;
    for (int column = 0; column < model->columnCount(); ++column)
        texts << model->index(current.row(), column).data().toString();
    const bool moved = current.row() != heardRow_;
    // With row 3 current and removed, row 3 stays current but its texts differ: another record.
    // The same difference without a structural change is an edit.
    const bool otherRecord = moved || (structural && texts != heardTexts_);
    heardRow_ = current.row();
    heardTexts_ = texts;
    const int cell = childIndex(current.row(), current.column());
    if (otherRecord) {
        announceSelectionChanged(table);
        if (selectionHeardRow != current.row()) {
            QAccessibleEvent selected(view_, QAccessible::SelectionAdd);
            selected.setChild(cell);
            QAccessible::updateAccessibility(&selected);
        }
        if (view_->hasFocus()) {
            QAccessibleEvent focus(view_, QAccessible::Focus);
            focus.setChild(cell);
            QAccessible::updateAccessibility(&focus);
        }
    }
    // The current record's cells exist from now on, so that a change of its values in place
    // is announced as their new names.
    for (int column = 0; column < model->columnCount(); ++column)
        table->child(childIndex(current.row(), column));
}
