#pragma once
// Internal to the packet reader and writer; for saving, tests and the fuzz target only. The
// reader normally parses the rows of a file in pieces and falls back to one tree of the whole
// document for any file not laid out the way the writer lays it out; these options drive
// either path, so that tests can check both give the same packet and the same errors. The
// writer hands its output on in pieces, so that a save needs no buffer as large as the file.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "data_packet.h"

namespace table::internal {

struct PacketReadOptions {
    // About how many bytes of row data each piece holds: small enough for the tree of a
    // piece to stay in the processor's cache, which makes reading faster than parsing the
    // whole document at once.
    std::size_t chunkBytes = std::size_t{16} << 10;
    // Parses the whole document as one tree from the start.
    bool wholeDocument = false;
};

// readPacketXml with the given options.
DataPacket readPacketXml(std::string_view bytes, const std::string& fileName,
                         const PacketReadOptions& options);

// Writes the packet's XML form, handing it to `sink` in consecutive pieces of at least
// `pieceBytes` bytes (the last may be shorter). The sink may keep a piece by swapping it with
// a string of its own, which is then filled with the next piece. Throws as writePacketXml
// does, before handing on anything.
void writePacketXmlInPieces(const PacketRef& packet, std::size_t pieceBytes,
                            const std::function<void(std::string&)>& sink);

}  // namespace table::internal
