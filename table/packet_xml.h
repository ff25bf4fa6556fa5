#pragma once
// The XML form of a data packet; docs/file-format.md is the contract.

#include <string>
#include <string_view>

#include "data_packet.h"

namespace table {

// Appends the packet's XML form (UTF-8, with an XML declaration) to `out`. Throws
// EPacketError, before appending anything, when a field cannot be stored in a table file.
void writePacketXml(const PacketRef& packet, std::string& out);

// Parses a packet from the bytes of a table file: UTF-8 with or without a byte-order mark,
// UTF-16 with one, or windows-1251 (declared, or detected because the bytes are not valid
// UTF-8). No DTD and no entity beyond XML's own is expanded. Throws EPacketError whose text
// names `fileName` and, for malformed XML, the line and column; the result is either a
// whole, consistent packet or an exception.
DataPacket readPacketXml(std::string_view bytes, const std::string& fileName);

}  // namespace table
