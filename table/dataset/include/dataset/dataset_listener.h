#pragma once
// What a table tells a view about its changes. Rows are view rows (see
// TClientDataSet::viewRowCount): each change comes as a begin/end pair around the change
// itself, so a listener can show the old rows until the end call; rowChanged, currentChanged
// and stateChanged come after the fact.

namespace table {

class TDataSetListener {
public:
    virtual ~TDataSetListener() = default;

    // Opened, closed or replaced: fields and rows may all differ.
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
    virtual void beginInsertRow(int row) = 0;
    virtual void endInsertRow() = 0;
    virtual void beginRemoveRow(int row) = 0;
    virtual void endRemoveRow() = 0;
    // After the move the row stands at `to`; `to` != `from`.
    virtual void beginMoveRow(int from, int to) = 0;
    virtual void endMoveRow() = 0;
    // A value shown in `row` changed.
    virtual void rowChanged(int row) = 0;
    // The current record is now view row `row`, -1 for none.
    virtual void currentChanged(int row) = 0;
    // The table entered another state (browse, insert, edit, closed).
    virtual void stateChanged() = 0;
};

}  // namespace table
