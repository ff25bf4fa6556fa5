#pragma once
// Internal to the packet reader; for tests and the fuzz target only. The reader normally
// parses the rows of a file in pieces, and falls back to one tree of the whole document for any
// file not laid out the way the writer lays it out; these options drive each path whatever the
// file's size, so that tests can check all give the same packet and the same errors.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "packet/data_packet.h"
#include "packet/packet_xml.h"
#include "system/open_budget.h"

namespace table::internal {

struct PacketReadOptions {
    // About how many bytes of row data each piece holds: small enough for the tree of a
    // piece to stay in the processor's cache, which makes reading faster than parsing the
    // whole document at once.
    std::size_t chunkBytes = std::size_t{16} << 10;
    // Parses the whole document as one tree from the start.
    bool wholeDocument = false;
    // The memory the open may take.
    OpenBudget budget = OpenBudget::of(SystemCalls::system());
    // Rows scanned before the records are reserved for as many more as the rest holds.
    std::size_t sampleBytes = std::size_t{64} << 10;
    // Told where the reader has got to, every progressBytes of rows or so.
    ReadProgress progress = nullptr;
    std::size_t progressBytes = std::size_t{1} << 20;
};

// readPacketXml with the given options.
DataPacket readPacketXml(std::string_view bytes, const std::string& fileName,
                         const PacketReadOptions& options);

}  // namespace table::internal
