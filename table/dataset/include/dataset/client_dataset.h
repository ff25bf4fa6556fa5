#pragma once
// TClientDataSet: an in-memory table of records kept in the order of its active index.
//
// The table is closed until it is opened from a data packet (a file just read, or the
// packet it kept when it was last closed). While open it is in one of the states browse,
// insert or edit, has a current record (none when it holds no records), keeps its active
// aggregates up to date, and tells its listeners about every change. Errors of the table
// itself are EDatabaseError, prefixed with the table's Name.
//
// Rows as a view sees them ("view rows") are the records in index order plus, in insert
// state, the pending new record at the row where it was begun.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset/aggregates.h"
#include "dataset/dataset_listener.h"
#include "dataset/fields.h"
#include "dataset/locate_options.h"
#include "packet/data_packet.h"
#include "store/background_release.h"
#include "store/field_defs.h"
#include "store/variant.h"

namespace table {

enum class TDataSetState { dsInactive, dsBrowse, dsInsert, dsEdit };

// Packet formats for SaveToFile.
enum class TDataPacketFormat { dfBinary = 0, dfXML = 1 };

using TParams = std::vector<std::pair<std::string, Variant>>;

class TClientDataSet : private FieldValues, private AggregateOwner {
public:
    explicit TClientDataSet(std::string name);
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;
    ~TClientDataSet();

    const std::string& Name() const { return name_; }

    // Stored definition. Opening takes the field list from the data, not from FieldDefs;
    // IndexDefs supply the active index when the data lacks it.
    TFieldDefs FieldDefs;
    TIndexDefs IndexDefs;
    std::string IndexName;
    bool AggregatesActive = false;
    TAggregates Aggregates{this};
    TParams Params;
    bool StoreDefs = false;
    bool ReadOnly = false;

    // Lifecycle.
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    // true: opens a closed table from the data it has (see Open); false: Close().
    void SetActive(bool active);
    // Opens from the packet handed in by SetData or LoadFromFile, else from the packet kept
    // at the last close; throws "Missing data provider or data packet" with neither. No
    // effect when already open.
    void Open();
    // Keeps the current data as a packet, takes every aggregate out of use. No effect when
    // closed. A pending insert or edit is discarded.
    void Close();
    TDataSetState State() const { return state_; }

    // Hands in a packet for the next opening; the table must be closed.
    void SetData(DataPacket packet);

    // Records.
    TFields Fields;
    // Posted records; a pending insert is not counted.
    int RecordCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    // True when inserts, edits or deletes may be attempted at all.
    bool CanModify() const;

    // The current record as a view row, -1 when there is none or the table is closed.
    int RecNo() const;
    // Makes view row `row` current, settling a pending change first.
    void MoveTo(int row);

    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts a modified pending record, cancels an unmodified one.
    void CheckBrowseMode();
    // Searches from the first row in index order for the first record whose `keyFields`
    // (one field name) equals `keyValue`; a match becomes current. Settles a pending change
    // first.
    bool Locate(const std::string& keyFields, const Variant& keyValue, unsigned options);

    // Files (see packet_file.h for the format and the guarantees of a save).
    void SaveToFile(const std::string& fileName,
                    TDataPacketFormat format = TDataPacketFormat::dfXML);
    void LoadFromFile(const std::string& fileName);

    // Views.
    void addListener(TDataSetListener* listener);
    void removeListener(TDataSetListener* listener);
    int viewRowCount() const;
    int viewFieldCount() const { return Fields.Count(); }
    // REQUIRES: row < viewRowCount(), field < viewFieldCount().
    Variant viewValue(int row, int field) const;
    // The bytes of a text or bytes value of viewValue's, without copying them: a grid shows
    // only their beginning, and a value may be megabytes long. Valid until the table changes;
    // nullopt for null and for values of other kinds. REQUIRES: as for viewValue.
    std::optional<std::string_view> viewText(int row, int field) const;

private:
    struct OpenTable;

    // The edit buffer's value of `field` where view row `row` is the record being inserted or
    // edited; otherwise null, `row` made the posted record's row.
    const Variant* pendingValue(int& row, std::size_t field) const;

    // FieldValues and AggregateOwner: what the fields and aggregates ask of the table.
    Variant fieldValue(int field) const override;
    void setFieldValue(int field, const Variant& value) override;
    const std::string& tableName() const override { return name_; }
    void aggregateActivated(const TAggregate& aggregate) override;
    void aggregateDeactivated(const TAggregate& aggregate) override;
    const AggregateAccumulator* accumulatorOf(const TAggregate& aggregate) const override;

    void fail(const std::string& message) const;
    void checkActive() const;
    void checkCanModify() const;
    const TIndexDef* activeIndex(const TIndexDefs& fromData) const;
    // Open() but for its out-of-memory message, which names the file when one is read.
    void openFromData();
    // Starts the thread that frees the kept packet once an opening replaces it; without a
    // kept packet, waits for the one before. The thread's start is the step that can fail.
    void beginReplacing();
    // Holds the kept order as its rows and frees its tree off this thread.
    void shrinkKeptOrder();
    static void prepare(OpenTable& table);
    static void startAggregate(OpenTable& table, const TAggregate& aggregate,
                               AggregateAccumulator accumulator);
    void setCurrent(int row);
    void postInsert();
    void postEdit();
    void finishPost(int row, bool moved);
    // The row before which a record with `key`, in its cells' form (RecordStore::cellForm),
    // goes: after every record with an equal key.
    int upperBound(const Variant& key) const;
    template <class F>
    void notify(F&& f);

    std::string name_;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::optional<DataPacket> incoming_;  // handed in, not yet opened
    std::optional<DataPacket> kept_;      // kept at the last close
    std::unique_ptr<OpenTable> open_;
    std::vector<TDataSetListener*> listeners_;
    // While a file is read to replace the kept packet, the kept order is held as its rows
    // alone, an eighth of its tree, and the tree is freed: a failed opening gives the packet
    // back with that order, which the next opening of it builds again.
    std::optional<std::vector<Slot>> keptRows_;
    // The kept packet that an opening replaced, with its rows, and the kept order's tree,
    // freed off the caller's thread; waited for before the next opening and at destruction.
    BackgroundRelease<std::pair<DataPacket, std::optional<std::vector<Slot>>>> replaced_;
    BackgroundRelease<RowOrder> keptTree_;
};

}  // namespace table
