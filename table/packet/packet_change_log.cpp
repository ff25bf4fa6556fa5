// The change log of a packet being built: checking that it adds up and applying it, once all
// rows are read (docs/file-format.md, "The change log").

#include <optional>
#include <string>
#include <vector>

#include "packet_builder.h"
#include "packet_format.h"

namespace table {
namespace pf = packet_format;

// Declared [[noreturn]] in the header, so the checks below need no return after it and each later
// step relies on the conditions tested before it.
void PacketBuilder::failChangeLog(const std::string& what) const {
    source_.fail(changeLogOffset_, "the change log does not add up: " + what);
}

// Rows are numbered from 1 in the log and in replacedBy, where 0 means none, while the vectors
// count from 0; hence the many "- 1". The first loop tests each entry against the rows, the second
// looks for rows the log leaves out, the third walks the chains. Nothing is changed here, so
// applyChangeLog can follow the links without testing them again.
PacketBuilder::ChangeLogLinks PacketBuilder::checkChangeLog() const {
    const std::size_t rows = slots_.size();
    auto row = [](std::uint64_t position) { return "row " + std::to_string(position); };
    auto state = [&](std::uint64_t position) { return std::to_string(rowState(position - 1)); };
    std::vector<bool> listed(rows), replacesOne(rows);
    std::vector<std::uint64_t> replacedBy(rows, 0);
    for (const ChangeLogEntry& e : changeLog_) {
        if (e.row == 0)
            failChangeLog("an entry names row 0, but rows count from 1");
        // A `replaces` of 0 passes, as it means that no row is replaced. This bound must come
        // before rowState, listed and replacedBy are indexed with either position.
        for (std::uint64_t position : {e.row, e.replaces}) {
            if (position > rows) {
                failChangeLog("an entry names " + row(position) + ", but <ROWDATA> holds " +
                              std::to_string(rows) + " rows");
            }
        }
        if (e.state != rowState(e.row - 1)) {
            failChangeLog("it gives " + row(e.row) + " the RowState " + std::to_string(e.state) +
                          ", but the row has the RowState " + state(e.row));
        }
        // The state has to be exactly one of the three: 12, inserted and modified at once, is
        // refused. An original is therefore never listed itself; it only appears as the row
        // another one replaces.
        if (e.state != pf::kRowDeleted && e.state != pf::kRowInserted &&
            e.state != pf::kRowModified) {
            failChangeLog("an entry lists " + row(e.row) + " of RowState " + state(e.row) +
                          "; entries list rows of RowState 2, 4 or 8");
        }
        if (listed[e.row - 1])
            failChangeLog(row(e.row) + " is listed twice");
        listed[e.row - 1] = true;
        if (e.state == pf::kRowModified && e.replaces == 0)
            failChangeLog(row(e.row) + " is modified (RowState 8) but replaces no row");
        if (e.state == pf::kRowInserted && e.replaces != 0) {
            failChangeLog(row(e.row) + " is inserted (RowState 4) but replaces " + row(e.replaces) +
                          "; an inserted record has no earlier version");
        }
        // What gets here with 0 is an inserted row, or a deleted one that holds its record's only
        // version.
        if (e.replaces == 0)
            continue;
        replacesOne[e.row - 1] = true;
        if (e.replaces == e.row)
            failChangeLog(row(e.row) + " replaces itself");
        // A deleted row cannot be replaced, so a deletion is always the last version in its chain.
        // A row without a RowState is refused here too.
        const unsigned replacedState = rowState(e.replaces - 1);
        if (replacedState != pf::kRowOriginal && replacedState != pf::kRowInserted &&
            replacedState != pf::kRowModified) {
            failChangeLog(row(e.row) + " replaces " + row(e.replaces) +
                          ", which has the RowState " + state(e.replaces) +
                          ", not an earlier version of a record (1, 4 or 8)");
        }
        // With one entry per row and one replacement per row, the links form separate chains or
        // closed loops, never branches.
        if (replacedBy[e.replaces - 1] != 0)
            failChangeLog(row(e.replaces) + " is replaced twice");
        replacedBy[e.replaces - 1] = e.row;
    }
    for (std::size_t i = 0; i < rowStates_.size(); ++i) {
        if (rowStates_[i] == pf::kRowOriginal && replacedBy[i] == 0)
            failChangeLog(row(i + 1) + " is an original (RowState 1) that no row replaces");
        if (rowStates_[i] != 0 && rowStates_[i] != pf::kRowOriginal && !listed[i]) {
            failChangeLog(row(i + 1) + " has the RowState " + state(i + 1) +
                          ", but no entry lists it");
        }
    }
    // Every version is reached from the first of its record, a row of a RowState that replaces
    // nothing (an original, or a row the log lists without an earlier version): any other lies
    // on a loop of replacements.
    std::vector<bool> first(rows), reached(rows);
    // With row 1 an original and row 3 replacing it, the walk from row 1 marks 1 and 3. Rows 1 and
    // 2 replacing each other give no first version, so neither is marked. The walk ends because
    // its start replaces nothing and no two rows lead to the same one.
    for (std::size_t i = 0; i < rows; ++i) {
        first[i] = rowState(i) != 0 && !replacesOne[i];
        if (!first[i])
            continue;
        for (std::uint64_t at = i + 1; at != 0; at = replacedBy[at - 1])
            reached[at - 1] = true;
    }
    for (const ChangeLogEntry& e : changeLog_) {
        if (!reached[e.row - 1])
            failChangeLog(row(e.row) + " lies on a loop of rows that replace one another");
    }
    return {std::move(replacedBy), std::move(first)};
}

// Needs the links checkChangeLog returned for the same slots_, as it follows them unchecked.
void PacketBuilder::applyChangeLog(const ChangeLogLinks& links) {
    const std::vector<std::uint64_t>& replacedBy = links.replacedBy;
    RecordStore& store = packet_.rows;
    const std::size_t fieldCount = packet_.fields.size();
    int id = -1;
    for (std::size_t f = 0; f < fieldCount && id < 0; ++f) {
        if (packet_.fields[f].DataType == TFieldType::ftAutoInc)
            id = static_cast<int>(f);
    }
    // A removed version's ID is never handed out again either.
    auto forget = [&](Slot slot) {
        // The kind is tested only when there is an auto-increment field, since id is -1 otherwise.
        // With a next value of 10, removing ID 12 makes it 13, while ID 9 leaves it at 10.
        // INT64_MAX has no successor, so it leaves the value alone. The ID must be read before the
        // slot is removed.
        auto idField = static_cast<std::size_t>(id);
        if (id >= 0 && store.kind(slot, idField) == VarType::Integer) {
            std::int64_t value = store.integer(slot, idField);
            std::optional<std::int64_t>& next = packet_.params.autoIncValue;
            if (value < INT64_MAX && value >= next.value_or(value))
                next = value + 1;
        }
        store.remove(slot);
    };
    // Each record that has versions keeps its first one's slot, every later version laid over
    // it in turn; a record whose last version is a deletion is gone.
    std::vector<bool> kept(slots_.size(), true);
    // Rows without a RowState are not first versions and stay as they are.
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (!links.first[i])
            continue;
        const unsigned state = rowState(i);
        const Slot record = slots_[i];
        bool deleted = state == pf::kRowDeleted;
        for (std::uint64_t at = replacedBy[i]; at != 0; at = replacedBy[at - 1]) {
            const Slot version = slots_[at - 1];
            kept[at - 1] = false;
            if (rowState(at - 1) == pf::kRowDeleted) {
                deleted = true;
            } else {
                for (std::size_t f = 0; f < fieldCount; ++f) {
                    // A null cell in a later version leaves the earlier value: A=5, B=6 followed
                    // by a version with only B=7 gives A=5, B=7.
                    if (store.kind(version, f) != VarType::Null)
                        store.set(record, f, store.get(version, f));
                }
            }
            // Only now, after its values are copied, may the version's slot go.
            forget(version);
        }
        if (deleted) {
            kept[i] = false;
            forget(record);
        }
    }
    // The remaining slots keep file order. From here on slots_ no longer lines up with rowStates_
    // or the log's row numbers, so the log can be applied only once.
    std::vector<Slot> left;
    left.reserve(slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (kept[i])
            left.push_back(slots_[i]);
    }
    slots_ = std::move(left);
}

}  // namespace table
