#pragma once
// What a screen reader is told of the grid's current record after each change: once the
// change is over (the end of the event loop's turn that made it), when the current record
// is another one than the reader last heard of, or stands in another row,
// - the table announces that its selection changed (object:selection-changed) and the
//   current cell that it is selected, which Qt's view does by itself only when the selected
//   row changes;
// - the current cell is announced focused only while the grid has the keyboard focus (Qt's
//   table view would announce it whenever the current cell moves, focus or not);
// and when only the current record's values changed in place, their cells are announced
// renamed (by GridAccessible, for the cells a reader has met: the current record's always
// are). The work is a row's cells, whatever the table's size, and none while no assistive
// tool listens.

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QTableView;

class GridAnnouncer : public QObject {
public:
    explicit GridAnnouncer(QTableView* view);

    // Follows the changes of `model`, the view's model from now on (null for none).
    void watch(QAbstractItemModel* model);
    // The view's current cell moved: Qt's own announcement of it is left out.
    void currentMoved() { schedule(false); }
    // Qt's view announced `row` selected. Rows may come and go before the announcement,
    // and a reader heard of the row as it stood then.
    void selectionAnnounced(int row) { selectionHeardRow_ = row; }

private:
    void schedule(bool structural);
    void announce();
    // The accessible child index of the view's cell at `row` and `column`.
    int childIndex(int row, int column) const;

    QTableView* view_;
    QPointer<QAbstractItemModel> model_;
    bool pending_ = false;
    bool structural_ = false;     // rows came, went or moved since the last announcement
    int selectionHeardRow_ = -1;  // the row Qt's view last announced selected since then
    int heardRow_ = -1;           // the current row and its texts, as last announced
    QStringList heardTexts_;
};
