#pragma once
// A data packet: a whole table as one value, independent of any file format. It is what
// opening a table consumes and what closing it produces; table files hold one packet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/field_defs.h"
#include "store/record_store.h"
#include "store/row_order.h"

namespace table {

// Table-wide settings a packet carries besides fields and rows.
struct PacketParams {
    // The ID the next new record receives; when absent, one past the largest ID.
    std::optional<std::int64_t> autoIncValue;
    TIndexDefs indexDefs;
    bool disableInserts = false;
    bool disableEdits = false;
    bool disableDeletes = false;
    bool readOnly = false;
    // Parameters the program does not interpret, as name and value in file order: kept, and
    // written back by every save.
    std::vector<std::pair<std::string, std::string>> otherParams;
    friend bool operator==(const PacketParams&, const PacketParams&) = default;
};

// The LCID parameter as the file has it, the Windows locale id of the table's language; none
// when the packet has no such parameter. It stays among otherParams, written back unchanged.
std::optional<std::string_view> windowsLocaleId(const PacketParams& params);

// A read-only view of a packet: what a writer needs, whether the packet stands alone or
// is the live content of an open table. Rows are written in `order`.
struct PacketRef {
    const TFieldDefs& fields;
    const PacketParams& params;
    const RecordStore& rows;
    const RowOrder& order;
};

struct DataPacket {
    TFieldDefs fields;
    PacketParams params;
    RecordStore rows;  // one cell per field of `fields`
    RowOrder order;    // every live slot of `rows`, in the packet's row order

    PacketRef ref() const { return {fields, params, rows, order}; }
};

}  // namespace table
