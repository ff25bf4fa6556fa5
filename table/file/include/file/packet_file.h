#pragma once
// Table files on disk: whole-file reads, and saves that never leave a damaged target.

#include <optional>
#include <string>

#include "packet/data_packet.h"

namespace table {

// The fully expanded form of `fileName` (absolute, "." and ".." resolved), as messages show it.
std::string expandFileName(const std::string& fileName);

// Reads the packet in `fileName`. Returns nullopt for a zero-length file. Throws EFOpenError
// ("Cannot open file "%s". %s") when the file cannot be opened or read, EPacketError when its
// content is not a packet.
std::optional<DataPacket> readPacketFile(const std::string& fileName);

// Writes the packet's XML form to `fileName`: into a temporary file in the same folder,
// flushed to disk and renamed over the target, keeping an existing target's permissions.
// Throws EFCreateError ("Cannot create file "%s". %s") when the file cannot be created, and
// an equally explicit EFCreateError when a later step fails; either way the target is left
// as it was and no temporary file remains.
void writePacketFile(const std::string& fileName, const PacketRef& packet);

}  // namespace table
