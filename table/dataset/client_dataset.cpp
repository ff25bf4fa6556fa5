/*
 * Holds a table as a packet while closed and as an OpenTable while open, and moves the data
 * between the two. Opening checks everything it can against the packet, takes over its rows, sorts
 * them by the active index and starts the aggregates; closing moves the data back into kept_, from
 * where it can be opened again. One record at a time may be pending in a buffer, apart from the
 * store, until Post writes it or Cancel drops it. Listeners hear of inserted, moved and removed
 * rows in begin and end pairs around the change.
 */
#include "dataset/client_dataset.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <system_error>

#include "file/packet_file.h"
#include "locate_matcher.h"
#include "locate_scan.h"
#include "packet/storable_text.h"
#include "store/errors.h"
#include "store/key_sort.h"
#include "store/kinds/kind_table.h"
#include "store/value_order.h"
#include "text/ascii.h"
#include "text/collation.h"
#include "text/encoding.h"
#include "text/numbers.h"
#include "text/utf8.h"

namespace table {

// The data of an open table: the packet it was opened from, turned into a live table.
struct TClientDataSet::OpenTable {
    TFieldDefs fields;
    PacketParams params;
    // Cells are addressed by slot. A record keeps its slot when its row in `order` changes, so a
    // slot can be used to follow it.
    RecordStore store;
    RowOrder order;                              // sorted by keyField when keyField >= 0
    int keyField = -1;                           // the active index's field
    // keyOrder holds a bare pointer to this object, so it must live as long as keyOrder is used.
    std::shared_ptr<const Collation> collation;  // the index's order of texts
    KeyOrder keyOrder;                           // how it orders, by `collation`
    int autoIncField = -1;                       // the field that numbers new records
    // The ID the next posted insert gets; it is also what a save or a close stores as the counter.
    std::int64_t nextId = 1;
    int current = -1;             // row in `order` of the current record; -1 when empty
    // View rows count the pending new record, rows in `order` do not; see pendingValue for the
    // conversion.
    int insertRow = -1;           // view row of the pending new record, in insert state
    std::vector<Variant> buffer;  // field values of the record being inserted or edited
    // Set by setFieldValue; it decides whether CheckBrowseMode posts the pending record or drops
    // it.
    bool modified = false;
    // The aggregates in use, with their running results.
    std::vector<std::pair<const TAggregate*, AggregateAccumulator>> aggregates;

    Slot slotAt(int row) const { return order.at(static_cast<std::size_t>(row)); }
    // What keeps the order's summaries through a change of `slot`'s key, now in the store;
    // none, so that they are dropped, when the order has no key or that key has no summary.
    // The order asks it only for the slot that changed, so the summary is made once, here.
    RowOrder::FenceOf fenceOf(Slot slot) const {
        if (keyField < 0)
            return {};
        std::optional<KeyPrefix> summary =
            keyPrefix(store, slot, static_cast<std::size_t>(keyField), keyOrder);
        if (!summary)
            return {};
        // The summary is captured by value, so the function stays valid after this call returns.
        return [key = *summary](Slot) { return key; };
    }
    // What keeps them through a removal, which adds no key.
    RowOrder::FenceOf fenceOfRemoval() const {
        if (keyField < 0)
            return {};
        return [](Slot) { return KeyPrefix{}; };
    }
    // Calls f(slot) for every record, in memory order: for work that needs no row order.
    template <class F>
    void forEachRecord(F&& f) const {
        // Slots below the limit may belong to no record, hence the test against the order.
        for (Slot slot = 0; slot < store.slotLimit(); ++slot) {
            if (order.contains(slot))
                f(slot);
        }
    }
    // Reads past the buffer: for a record being edited this is still the old value. `row` is a row
    // in `order`, not a view row.
    Variant postedValue(int row, int field) const {
        return store.get(slotAt(row), static_cast<std::size_t>(field));
    }
};

namespace {

const char* const kMissingData = "Missing data provider or data packet";

// The locale whose collation orders the table's texts: its file's LCID where that names one,
// else the desktop's.
std::string collationLocale(const PacketParams& params) {
    std::optional<std::string_view> id = windowsLocaleId(params);
    std::string locale = id ? localeOfWindowsId(*id) : std::string();
    return locale.empty() ? desktopCollationLocale() : locale;
}

std::string fieldNotFound(const std::string& name) {
    return "Field '" + name + "' not found";
}

// Refuses a text that a table file cannot hold as it is, naming the field, rather than keep
// what a save would write otherwise.
void checkStorableText(const TFieldDef& def, const Variant& value) {
    // Blanks, numbers and bytes pass without a check.
    if (value.type() != VarType::String)
        return;
    const std::string why = whyNoTableFileHolds(value.string());
    if (!why.empty()) {
        throw EConvertError("The value for the field '" + def.Name +
                            "' cannot be kept in a table file: " + why);
    }
}

}  // namespace

// ---- lifecycle ----

TClientDataSet::TClientDataSet(std::string name) : name_(std::move(name)) {}

// Defaulted here, where OpenTable is complete, because deleting open_ needs the full type.
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::fail(const std::string& message) const {
    throw EDatabaseError(name_, message);
}

// Guards the methods that go on to dereference open_.
void TClientDataSet::checkActive() const {
    if (!Active())
        fail("Cannot perform this operation on a closed dataset");
}

// Calls the listeners in the order they were added. The loop walks listeners_ itself, so a
// callback must not add or remove listeners.
template <class F>
void TClientDataSet::notify(F&& f) {
    for (TDataSetListener* listener : listeners_)
        f(*listener);
}

// The pointer is borrowed: a listener has to be removed before it is destroyed. One added twice is
// called twice, and a single removal takes out both entries.
void TClientDataSet::addListener(TDataSetListener* listener) {
    listeners_.push_back(listener);
}

void TClientDataSet::removeListener(TDataSetListener* listener) {
    std::erase(listeners_, listener);
}

void TClientDataSet::SetActive(bool active) {
    if (active) {
        Open();
    } else {
        Close();
    }
}

// The packet waits in incoming_ and goes before the kept one at the next opening.
void TClientDataSet::SetData(DataPacket packet) {
    if (Active())
        fail("Cannot perform this operation on an open dataset");
    incoming_ = std::move(packet);
}

// Running out of memory is reported under the table's name here; LoadFromFile calls openFromData
// itself so that it can name the file instead.
void TClientDataSet::Open() {
    if (Active())
        return;
    try {
        openFromData();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::opening(name_);
    }
}

// Works in three stages: check and plan while the packet is untouched, move its data into a new
// OpenTable, then publish that in open_. A failure in the first two leaves the table closed.
// Callers make sure that it is closed on entry.
void TClientDataSet::openFromData() {
    // A packet handed in is used once. The kept packet survives a failed opening, whatever
    // step fails: what was taken over from it is given back.
    const bool fromKept = !incoming_;
    std::optional<DataPacket>& source = fromKept ? kept_ : incoming_;
    if (!source)
        fail(kMissingData);
    DataPacket& packet = *source;

    std::unique_ptr<OpenTable> table;
    bool takenOver = false;
    try {
        // Opening the kept packet replaces nothing. New data will replace it, so the thread that
        // is to free the old packet is started now, before anything depends on it.
        if (fromKept) {
            replaced_.wait();
        } else {
            beginReplacing();
        }
        keptTree_.wait();
        // Built before anything is taken over, so that its failure leaves the rows kept.
        std::optional<RowOrder> keptOrder;
        // After shrinkKeptOrder the kept order exists as a plain list of slots, from which the
        // tree is built again here.
        if (fromKept && keptRows_) {
            keptOrder.emplace();
            keptOrder->assign(*keptRows_);
        }
        table = std::make_unique<OpenTable>();
        std::vector<std::pair<const TAggregate*, AggregateAccumulator>> plans;
        // Everything that can fail is checked before the packet's data is taken over.
        const TIndexDef* index = activeIndex(packet.params.indexDefs);
        if (index) {
            // An index on a field the packet lacks fails the opening instead of leaving the rows
            // unsorted.
            table->keyField = findIndexField(packet.fields, index->Fields);
            if (table->keyField < 0)
                fail(fieldNotFound(index->Fields));
            table->collation = Collation::of(collationLocale(packet.params),
                                             (index->Options & ixCaseInsensitive) != 0
                                                 ? Collation::Strength::caseBlind
                                                 : Collation::Strength::caseSensitive);
            table->keyOrder = {(index->Options & ixDescending) != 0, table->collation.get()};
        }
        // Planned here but fed later, once the rows are in the table: an expression that does not
        // suit these fields then fails while the packet is still whole.
        if (AggregatesActive) {
            for (TAggregate& aggregate : Aggregates) {
                if (aggregate.Active())
                    plans.emplace_back(&aggregate, planAggregate(aggregate, packet.fields, name_));
            }
        }
        // Copied rather than moved: `index` may point into the packet's own definitions, and the
        // kept packet needs its params again if the opening fails.
        table->params = packet.params;
        // An index that came from the table's own IndexDefs is added to the params, so that a save
        // writes it with the data.
        if (index && std::find(table->params.indexDefs.begin(), table->params.indexDefs.end(),
                               *index) == table->params.indexDefs.end()) {
            // A file names an index's field by its row attribute.
            TIndexDef written = *index;
            // Has to happen before packet.fields is moved away below.
            written.Fields = packet.fields[static_cast<std::size_t>(table->keyField)].attrName();
            table->params.indexDefs.push_back(std::move(written));
        }

        table->fields = std::move(packet.fields);
        table->store = std::move(packet.rows);
        if (keptOrder) {
            table->order = std::move(*keptOrder);
            // From here the order lives in the tree alone. If a later step fails, the tree goes
            // back into the packet and the list is not needed.
            keptRows_.reset();
        } else {
            table->order = std::move(packet.order);
        }
        // Tells the handler below that the packet is now hollow and must get its parts back.
        takenOver = true;
        // Column types must be in place before prepare reads keys and IDs.
        for (std::size_t f = 0; f < table->fields.size(); ++f) {
            const TFieldDef& def = table->fields[f];
            table->store.setColumnType(f, valueType(def.DataType), def.Decimals);
        }
        prepare(*table);
        table->aggregates.reserve(plans.size());
        for (auto& [aggregate, accumulator] : plans)
            startAggregate(*table, *aggregate, accumulator);
        // Comes last in the block, when the field definitions have reached their final place in
        // the table.
        Fields.assign(this, table->fields);
    } catch (...) {
        // Fields may already refer to the table that is about to be destroyed.
        Fields.clear();
        if (takenOver) {
            // The order is as it was: a sort that fails leaves it so.
            packet.fields = std::move(table->fields);
            packet.rows = std::move(table->store);
            packet.order = std::move(table->order);
        }
        // A handed-in packet that fails to open is dropped, so the next Open falls back on kept_.
        // This is how the earlier records return after a failed load.
        if (!fromKept)
            incoming_.reset();
        replaced_.wait();
        throw;
    }

    // The new data replaces what was kept: only a failed opening needs the old records back.
    incoming_.reset();
    // Hands the old packet over if beginReplacing got its thread; otherwise the resets below free
    // it here.
    if (replaced_.awaiting())
        replaced_.hand({std::move(*kept_), std::move(keptRows_)});
    kept_.reset();
    keptRows_.reset();
    // Views see the swap as one reset. The notices about the current record and the state follow
    // once open_ and state_ agree.
    notify([](TDataSetListener& l) { l.beginReset(); });
    open_ = std::move(table);
    state_ = TDataSetState::dsBrowse;
    notify([](TDataSetListener& l) { l.endReset(); });
    notify([this](TDataSetListener& l) { l.currentChanged(open_->current); });
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

// Does nothing lasting on failure: a thread that cannot be started costs speed, not the opening.
void TClientDataSet::beginReplacing() {
    if (!kept_) {
        replaced_.wait();
        return;
    }
    try {
        replaced_.begin();
    } catch (const std::system_error&) {
        // No thread to spare: the kept packet is freed on this one instead.
    }
}

// Swaps the kept order's tree for a flat list of its slots and passes the tree on to be freed. The
// list is made and the thread started before kept_ is touched, so a failure in either leaves the
// kept packet as it was. Afterwards keptRows_ holds the order and kept_->order is empty.
void TClientDataSet::shrinkKeptOrder() {
    if (!kept_ || keptRows_)
        return;
    std::vector<Slot> rows = kept_->order.toVector();
    RowOrder tree;
    try {
        keptTree_.begin();
    } catch (const std::system_error&) {
        return;  // no thread to spare: the tree stays
    }
    std::swap(tree, kept_->order);
    keptRows_ = std::move(rows);
    keptTree_.hand(std::move(tree));
}

// The data's own definitions are searched first, so a file's index wins over one of the same name
// in IndexDefs. With no name set or none found the result is null, and the rows stay in the
// packet's order. The pointer belongs to the list it was found in.
const TIndexDef* TClientDataSet::activeIndex(const TIndexDefs& fromData) const {
    if (IndexName.empty())
        return nullptr;
    for (const TIndexDefs* defs : {&fromData, &IndexDefs}) {
        for (const TIndexDef& def : *defs) {
            if (def.Name == IndexName)
                return &def;
        }
    }
    return nullptr;
}

void TClientDataSet::prepare(OpenTable& table) {
    // The first auto-increment field numbers the records; any later one is ignored.
    for (std::size_t f = 0; f < table.fields.size(); ++f) {
        if (table.fields[f].DataType == TFieldType::ftAutoInc) {
            table.autoIncField = static_cast<int>(f);
            break;
        }
    }
    if (table.keyField >= 0)
        orderByKey(table.store, static_cast<std::size_t>(table.keyField), table.keyOrder,
                   table.order);
    // A new ID follows both the packet's counter and every ID present, so none repeats.
    std::int64_t next = table.params.autoIncValue.value_or(1);
    // With a counter of 3 and IDs 1 and 7 the next ID is 8; with a counter of 10 it is 10. Blank
    // IDs are passed over, and INT64_MAX is skipped because adding 1 to it would overflow.
    if (table.autoIncField >= 0) {
        auto id = static_cast<std::size_t>(table.autoIncField);
        table.forEachRecord([&](Slot slot) {
            if (table.store.kind(slot, id) == VarType::Integer) {
                std::int64_t value = table.store.integer(slot, id);
                if (value < INT64_MAX)
                    next = std::max(next, value + 1);
            }
        });
    }
    table.nextId = next;
    table.current = table.order.empty() ? -1 : 0;
}

// Moves the data into kept_ for a later Open. A pending record is not settled first: its buffer
// goes away with open_. The running aggregates go too, while their items stay active and are
// started again at the next opening.
void TClientDataSet::Close() {
    if (!Active())
        return;
    notify([](TDataSetListener& l) { l.beginReset(); });
    DataPacket packet;
    packet.fields = std::move(open_->fields);
    packet.params = std::move(open_->params);
    // The live counter is stored, so that the IDs of deleted records are not given out again after
    // reopening.
    packet.params.autoIncValue = open_->nextId;
    packet.rows = std::move(open_->store);
    packet.order = std::move(open_->order);
    // A list left from earlier would be taken for the order of the packet now being kept.
    keptRows_.reset();
    kept_ = std::move(packet);
    open_.reset();
    state_ = TDataSetState::dsInactive;
    Fields.clear();
    notify([](TDataSetListener& l) { l.endReset(); });
    notify([](TDataSetListener& l) { l.currentChanged(-1); });
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

// ---- aggregates ----

void TClientDataSet::startAggregate(OpenTable& t, const TAggregate& aggregate,
                                    AggregateAccumulator accumulator) {
    // Runs once over the stored records; a pending record counts when it is posted. The
    // accumulator is listed after the whole pass, so a failure midway leaves none half filled.
    std::size_t field = accumulator.field();
    t.forEachRecord([&](Slot slot) { accumulator.add(t.store.get(slot, field)); });
    t.aggregates.emplace_back(&aggregate, accumulator);
}

// With the table closed or AggregatesActive off, nothing is planned or checked yet; that is left
// to the next opening.
void TClientDataSet::aggregateActivated(const TAggregate& aggregate) {
    if (Active() && AggregatesActive)
        startAggregate(*open_, aggregate, planAggregate(aggregate, open_->fields, name_));
}

void TClientDataSet::aggregateDeactivated(const TAggregate& aggregate) {
    if (open_)
        std::erase_if(open_->aggregates, [&](const auto& a) { return a.first == &aggregate; });
}

// Null means the aggregate is not in use. The pointer holds until the list of aggregates changes.
const AggregateAccumulator* TClientDataSet::accumulatorOf(const TAggregate& aggregate) const {
    if (!open_)
        return nullptr;
    for (const auto& [item, accumulator] : open_->aggregates) {
        if (item == &aggregate)
            return &accumulator;
    }
    return nullptr;
}

// ---- records ----

int TClientDataSet::RecordCount() const {
    // Leaves out a pending insert, which viewRowCount includes: with 3 records and one being
    // inserted, this gives 3 and viewRowCount gives 4.
    return open_ ? static_cast<int>(open_->order.size()) : 0;
}

bool TClientDataSet::CanModify() const {
    return Active() && !ReadOnly && !open_->params.readOnly;
}

// A view row, or -1 when the table is closed or has no current record.
int TClientDataSet::RecNo() const {
    if (!open_)
        return -1;
    return state_ == TDataSetState::dsInsert ? open_->insertRow : open_->current;
}

int TClientDataSet::viewRowCount() const {
    if (!open_)
        return 0;
    return RecordCount() + (state_ == TDataSetState::dsInsert ? 1 : 0);
}

// Returns the buffered value if `row` is the pending record; otherwise null, with `row` turned
// from a view row into a row of `order`. With a new record pending at row 1, view row 0 stays 0,
// row 1 reads the buffer and row 2 becomes 1. The table must be open.
const Variant* TClientDataSet::pendingValue(int& row, std::size_t field) const {
    const OpenTable& t = *open_;
    if (state_ == TDataSetState::dsInsert) {
        if (row == t.insertRow)
            return &t.buffer[field];
        if (row > t.insertRow)
            --row;
    } else if (state_ == TDataSetState::dsEdit && row == t.current) {
        return &t.buffer[field];
    }
    return nullptr;
}

// The call may lower `row`, so the line after it reads the right stored record. Neither the row
// nor the field is checked here.
Variant TClientDataSet::viewValue(int row, int field) const {
    if (const Variant* pending = pendingValue(row, static_cast<std::size_t>(field)))
        return *pending;
    return open_->postedValue(row, field);
}

// Gives the text without copying it, so the view must be used before the cell or the buffer
// changes. Values that are not text give nullopt.
std::optional<std::string_view> TClientDataSet::viewText(int row, int field) const {
    const OpenTable& t = *open_;
    const auto f = static_cast<std::size_t>(field);
    if (const Variant* pending = pendingValue(row, f)) {
        if (pending->type() == VarType::String)
            return std::string_view(pending->string());
        // The store keeps bytes in string cells, so pending bytes are shown as text too, as they
        // will be once posted.
        if (pending->type() == VarType::Bytes)
            return std::string_view(pending->bytes().data);
        return std::nullopt;
    }
    const Slot slot = t.slotAt(row);
    if (t.store.kind(slot, f) != VarType::String)
        return std::nullopt;
    return t.store.string(slot, f);
}

// The pending value during an insert or edit, else that of the current record; blank on a closed
// or empty table.
Variant TClientDataSet::fieldValue(int field) const {
    if (!open_)
        return {};
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit) {
        return open_->buffer[static_cast<std::size_t>(field)];
    }
    return open_->current < 0 ? Variant() : open_->postedValue(open_->current, field);
}

void TClientDataSet::MoveTo(int row) {
    checkActive();
    // A row out of range is ignored, and so is the row already current: asking for the pending
    // record's own row does not post it.
    if (row < 0 || row >= viewRowCount() || row == RecNo())
        return;
    if (state_ == TDataSetState::dsBrowse) {
        setCurrent(row);
        return;
    }
    // Settling may post or drop the pending record and shift rows, so follow the record.
    int posted = row;
    // With a new record pending at row 1, view row 3 is row 2 of the order.
    if (state_ == TDataSetState::dsInsert && row > open_->insertRow)
        --posted;
    Slot target = open_->slotAt(posted);
    // May throw when the pending record is refused; the record then stays pending and the move
    // does not happen.
    CheckBrowseMode();
    setCurrent(static_cast<int>(open_->order.rowOf(target)));
}

// Stays silent when the row is unchanged, so listeners get no needless notice.
void TClientDataSet::setCurrent(int row) {
    if (row == open_->current)
        return;
    open_->current = row;
    notify([row](TDataSetListener& l) { l.currentChanged(row); });
}

void TClientDataSet::checkCanModify() const {
    if (!CanModify())
        fail("Cannot modify a read-only dataset");
}

// Opens a blank record in the buffer at the current row, pushing the current one down in the view.
// Store, order and `current` stay as they are until Post, which is what lets Cancel simply forget
// it. Another pending record is settled first.
void TClientDataSet::Insert() {
    checkActive();
    CheckBrowseMode();
    checkCanModify();
    if (open_->params.disableInserts)
        fail("Inserts are not allowed");
    OpenTable& t = *open_;
    // Refused before the record is begun, so that no record is left pending that no post
    // could ever store.
    if (t.autoIncField >= 0) {
        const TFieldDef& id = t.fields[static_cast<std::size_t>(t.autoIncField)];
        if (t.nextId > id.MaxValue) {
            fail("The next ID, " + std::to_string(t.nextId) + ", does not fit the field '" +
                 id.Name + "', whose type holds numbers up to " + std::to_string(id.MaxValue) +
                 ": no more records can be added to this table");
        }
    }
    // On an empty table current is -1, and the new record goes to row 0.
    int row = std::max(t.current, 0);
    notify([row](TDataSetListener& l) { l.beginInsertRow(row); });
    // insertRow and state_ together make the view one row longer, so both change between the begin
    // and end notices.
    t.insertRow = row;
    t.buffer.assign(t.fields.size(), Variant());
    t.modified = false;
    state_ = TDataSetState::dsInsert;
    notify([](TDataSetListener& l) { l.endInsertRow(); });
    notify([row](TDataSetListener& l) { l.currentChanged(row); });
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

void TClientDataSet::Edit() {
    checkActive();
    // A record already pending is carried on with, and its changes are kept.
    if (state_ == TDataSetState::dsInsert || state_ == TDataSetState::dsEdit)
        return;
    if (IsEmpty()) {
        Insert();
        return;
    }
    checkCanModify();
    if (open_->params.disableEdits)
        fail("Modifications are not allowed");
    OpenTable& t = *open_;
    t.buffer.clear();
    Slot slot = t.slotAt(t.current);
    // Every field is copied, since Post writes the whole buffer back, not just what was changed.
    for (std::size_t f = 0; f < t.fields.size(); ++f)
        t.buffer.push_back(t.store.get(slot, f));
    t.modified = false;
    state_ = TDataSetState::dsEdit;
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

void TClientDataSet::setFieldValue(int field, const Variant& value) {
    checkActive();
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit) {
        fail("Dataset not in edit or insert mode");
    }
    OpenTable& t = *open_;
    const TFieldDef& def = t.fields[static_cast<std::size_t>(field)];
    if (def.readOnly())
        fail("Field '" + def.Name + "' cannot be modified");
    // Conversion and check come before the buffer is touched, so a refused value leaves the
    // earlier one in place.
    Variant converted = fieldValueOf(def, value);
    checkStorableText(def, converted);
    t.buffer[static_cast<std::size_t>(field)] = std::move(converted);
    t.modified = true;
    int row = RecNo();
    notify([row](TDataSetListener& l) { l.rowChanged(row); });
}

void TClientDataSet::Post() {
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        postInsert();
    } else if (state_ == TDataSetState::dsEdit) {
        postEdit();
    } else {
        fail("Dataset not in edit or insert mode");
    }
}

// Writes the buffer to a new slot and enters it in the order. The refusal and the search come
// first, while nothing has changed and the record can stay pending.
void TClientDataSet::postInsert() {
    OpenTable& t = *open_;
    // Handing out this number would make nextId overflow.
    if (t.autoIncField >= 0 && t.nextId == INT64_MAX) {
        fail("No more IDs can be given out: the counter is exhausted");
    }
    int from = t.insertRow;
    int to = from;
    // Without an index the record stays where it was inserted. With one it goes after the records
    // of equal key; as the pending record is not in the order yet, the row found is also its final
    // one.
    if (t.keyField >= 0) {
        auto key = static_cast<std::size_t>(t.keyField);
        to = upperBound(t.store.cellForm(key, t.buffer[key]));
    }
    if (from != to)
        notify([&](TDataSetListener& l) { l.beginMoveRow(from, to); });
    // The number is taken here and not in Insert, so a cancelled insert uses none up.
    if (t.autoIncField >= 0)
        t.buffer[static_cast<std::size_t>(t.autoIncField)] = t.nextId++;
    Slot slot = t.store.add();
    for (std::size_t f = 0; f < t.fields.size(); ++f)
        t.store.set(slot, f, t.buffer[f]);
    for (auto& [aggregate, accumulator] : t.aggregates)
        accumulator.add(t.buffer[accumulator.field()]);
    // fenceOf reads the key from the store, so the cells have to be written before this.
    t.order.insert(static_cast<std::size_t>(to), slot, t.fenceOf(slot));
    finishPost(to, from != to);
}

// Writes the buffer over the record's slot and moves its row if the key changed. The target row
// and the aggregates both need the old cells, so the store is written after them.
void TClientDataSet::postEdit() {
    OpenTable& t = *open_;
    int from = t.current;
    Slot slot = t.slotAt(from);
    int to = from;
    if (t.keyField >= 0) {
        auto key = static_cast<std::size_t>(t.keyField);
        const Variant cellKey = t.store.cellForm(key, t.buffer[key]);
        // With an unchanged key the record keeps its place, even among others of the same key.
        if (compareKey(cellKey, t.store, slot, key, t.keyOrder) != 0) {
            // The record still stands at `from` under its old key while we search.
            int bound = upperBound(cellKey);
            // The old row still counts in the search. With keys A, C, E and row 0 changed from A
            // to D, the bound is 2; once row 0 is taken out, that is row 1, between C and E.
            to = bound > from ? bound - 1 : bound;
        }
    }
    if (from != to)
        notify([&](TDataSetListener& l) { l.beginMoveRow(from, to); });
    // Takes the old value out and puts the new one in; the old one is still in the store at this
    // point.
    for (auto& [aggregate, accumulator] : t.aggregates) {
        accumulator.subtract(t.store.get(slot, accumulator.field()));
        accumulator.add(t.buffer[accumulator.field()]);
    }
    for (std::size_t f = 0; f < t.fields.size(); ++f)
        t.store.set(slot, f, t.buffer[f]);
    if (from != to) {
        // `to` is counted without the record, so it has to be taken out before it is put back.
        t.order.erase(static_cast<std::size_t>(from), t.fenceOfRemoval());
        t.order.insert(static_cast<std::size_t>(to), slot, t.fenceOf(slot));
    } else {
        // The row is the same but its key may differ, so the order's summaries must still follow
        // the new value.
        t.order.keyChanged(static_cast<std::size_t>(from), t.fenceOf(slot));
    }
    finishPost(to, from != to);
}

// Common end of both posts. The table is back in browse state before any notice goes out, so
// listeners read the stored record. `moved` must match whether the caller sent beginMoveRow, which
// is closed here.
void TClientDataSet::finishPost(int row, bool moved) {
    OpenTable& t = *open_;
    t.current = row;
    t.insertRow = -1;
    t.buffer.clear();
    t.modified = false;
    state_ = TDataSetState::dsBrowse;
    if (moved)
        notify([](TDataSetListener& l) { l.endMoveRow(); });
    notify([row](TDataSetListener& l) { l.rowChanged(row); });
    notify([row](TDataSetListener& l) { l.currentChanged(row); });
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

// The row after the last record whose key is not greater: for B among A, B, B, C it is 3. Needs an
// active index and a key in the store's cell form. A key without a summary is searched by full
// comparison alone.
int TClientDataSet::upperBound(const Variant& key) const {
    const OpenTable& t = *open_;
    auto field = static_cast<std::size_t>(t.keyField);
    auto keyBefore = [&](Slot slot) {
        return compareKey(key, t.store, slot, field, t.keyOrder) < 0;
    };
    std::optional<KeyPrefix> summary = keyPrefix(key, t.keyOrder);
    return static_cast<int>(summary ? t.order.upperBound(*summary, keyBefore)
                                    : t.order.upperBound(keyBefore));
}

void TClientDataSet::Cancel() {
    if (!Active())
        return;
    OpenTable& t = *open_;
    if (state_ == TDataSetState::dsInsert) {
        int row = t.insertRow;
        notify([row](TDataSetListener& l) { l.beginRemoveRow(row); });
        t.insertRow = -1;
        t.buffer.clear();
        state_ = TDataSetState::dsBrowse;
        notify([](TDataSetListener& l) { l.endRemoveRow(); });
        // `current` was not touched by Insert, so it still names the record that was current
        // before.
        notify([&t](TDataSetListener& l) { l.currentChanged(t.current); });
    } else if (state_ == TDataSetState::dsEdit) {
        t.buffer.clear();
        state_ = TDataSetState::dsBrowse;
        notify([&t](TDataSetListener& l) { l.rowChanged(t.current); });
    } else {
        // With nothing pending there is nothing to announce.
        return;
    }
    t.modified = false;
    notify([](TDataSetListener& l) { l.stateChanged(); });
}

// Settles a pending record: posted if a field was set, dropped if not. On return the table is in
// browse state; if the post is refused, the error passes through and the record stays pending.
void TClientDataSet::CheckBrowseMode() {
    checkActive();
    if (state_ != TDataSetState::dsInsert && state_ != TDataSetState::dsEdit)
        return;
    if (open_->modified) {
        Post();
    } else {
        Cancel();
    }
}

// During an insert this just drops the new record and deletes nothing stored. Otherwise a pending
// edit is settled first, which may move the record, so the row is read after that. Deleting the
// only record leaves current at min(0, -1) = -1.
void TClientDataSet::Delete() {
    checkActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (IsEmpty())
        fail("Cannot perform this operation on an empty dataset");
    CheckBrowseMode();
    checkCanModify();
    if (open_->params.disableDeletes)
        fail("Deletes are not allowed");
    OpenTable& t = *open_;
    int row = t.current;
    Slot slot = t.slotAt(row);
    // The values must be read before the slot is given up below.
    for (auto& [aggregate, accumulator] : t.aggregates)
        accumulator.subtract(t.store.get(slot, accumulator.field()));
    notify([row](TDataSetListener& l) { l.beginRemoveRow(row); });
    t.order.erase(static_cast<std::size_t>(row), t.fenceOfRemoval());
    t.store.remove(slot);
    // The next record takes the place; after the last one, the one before it.
    t.current = std::min(row, static_cast<int>(t.order.size()) - 1);
    notify([](TDataSetListener& l) { l.endRemoveRow(); });
    notify([&t](TDataSetListener& l) { l.currentChanged(t.current); });
}

// Looks for one field's value from the first row on, wherever the current record is. A pending
// record is settled first, even if nothing is found; with no match the current record stays
// current.
bool TClientDataSet::Locate(const std::string& keyFields, const Variant& keyValue,
                            unsigned options) {
    checkActive();
    CheckBrowseMode();
    const OpenTable& t = *open_;
    int field = findField(t.fields, keyFields);
    if (field < 0)
        fail(fieldNotFound(keyFields));
    const TFieldDef& def = t.fields[static_cast<std::size_t>(field)];
    // A key that is no value of the field's kind matches no record.
    const std::optional<Variant> key = locateKey(def, keyValue);
    if (!key)
        return false;
    LocateMatcher matcher(def, *key, options);
    std::size_t row = firstMatchingRow(matcher, t.store, t.order, static_cast<std::size_t>(field));
    // The size of the order stands for "no match", being one past the last row.
    if (row == t.order.size())
        return false;
    setCurrent(static_cast<int>(row));
    return true;
}

// ---- files ----

void TClientDataSet::SaveToFile(const std::string& fileName, TDataPacketFormat format) {
    // Saving a closed table does nothing and leaves the file alone.
    if (!Active())
        return;
    if (format != TDataPacketFormat::dfXML) {
        throw EFCreateError("Cannot save \"" + expandFileName(fileName) +
                            "\": only the XML form of table files is supported");
    }
    // A pending record is settled only once the file is there to take it, so that a save
    // that cannot even create its file leaves the record pending.
    PacketParams params;
    // params is declared outside the function because the returned PacketRef refers to it and is
    // used after the function has ended.
    writePacketFile(fileName, [&] {
        CheckBrowseMode();
        params = open_->params;
        // The packet's own counter dates from the opening; the live one covers the records added
        // since.
        params.autoIncValue = open_->nextId;
        return PacketRef{open_->fields, params, open_->store, open_->order};
    });
}

// Closing first keeps the present records in kept_, so if reading or opening fails the table is
// closed but a later Open brings them back.
void TClientDataSet::LoadFromFile(const std::string& fileName) {
    try {
        Close();
        shrinkKeptOrder();
        std::optional<DataPacket> packet = readPacketFile(fileName);
        // When the read gives no packet, the opening uses the data already held.
        if (packet)
            incoming_ = std::move(packet);
        openFromData();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory::opening(expandFileName(fileName));
    }
}

}  // namespace table
