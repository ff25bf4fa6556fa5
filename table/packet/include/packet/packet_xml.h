#pragma once
// The XML form of a data packet; docs/file-format.md is the contract.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "packet/data_packet.h"
#include "system/open_budget.h"

namespace table {

// Appends the packet's XML form (UTF-8, with an XML declaration) to `out`. Throws
// EPacketError, before appending anything, when a field cannot be stored in a table file.
void writePacketXml(const PacketRef& packet, std::string& out);

// Writes the packet's XML form, handing it to `sink` in consecutive pieces of at least
// `pieceBytes` bytes (the last may be shorter). The sink may keep a piece by swapping it with
// a string of its own, which is then filled with the next piece. Throws as writePacketXml
// does, before handing on anything.
void writePacketXmlInPieces(const PacketRef& packet, std::size_t pieceBytes,
                            const std::function<void(std::string&)>& sink);

// Told by the reader, as it goes, where it has got to in the bytes it reads: it looks at the
// bytes before that place again only to report an error, and they must stay readable. What it
// throws ends the read and comes out of it as it is.
using ReadProgress = std::function<void(const char* passed)>;

// Parses a packet from the bytes of a table file: UTF-8 with or without a byte-order mark,
// UTF-16 with one, or windows-1251 (declared, or detected because the bytes are not valid
// UTF-8). No DTD and no entity beyond XML's own is expanded. Throws EPacketError whose text
// names `fileName` and, for malformed XML, the line and column; the result is either a
// whole, consistent packet or an exception. What `budget` does not allow, a file in another
// encoding than UTF-8 or records too large, is refused before it takes the memory.
// `progress`, when given, is told where the reader has got to every megabyte or so.
DataPacket readPacketXml(std::string_view bytes, const std::string& fileName,
                         const OpenBudget& budget = OpenBudget::of(SystemCalls::system()),
                         const ReadProgress& progress = {});

}  // namespace table
