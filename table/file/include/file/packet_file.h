#pragma once
// Table files on disk: whole-file reads, and saves that never leave a damaged target.

#include <functional>
#include <optional>
#include <string>

#include "packet/data_packet.h"
#include "system/system_calls.h"

namespace table {

// The fully expanded form of `fileName` (absolute, "." and ".." resolved), as messages show it.
std::string expandFileName(const std::string& fileName, SystemCalls& calls = SystemCalls::system());

// Reads the packet in `fileName`. Returns nullopt for a zero-length file. Throws EFOpenError
// ("Cannot open file "%s". %s") when the file cannot be opened or read, or is not a regular
// file (a pipe or a device is refused before anything is read from it), EPacketError when its
// content is not a packet.
std::optional<DataPacket> readPacketFile(const std::string& fileName,
                                         SystemCalls& calls = SystemCalls::system());

// Writes the packet's XML form to `fileName`, as docs/file-format.md ("Saving") describes:
// into a temporary file in the same folder, flushed to disk and renamed over the target,
// keeping an existing target's permissions and owner. Throws EFCreateError ("Cannot create
// file "%s". %s", or "Cannot write file "%s". %s" when writing fails); the target is then as
// it was and no temporary file remains. The one exception is a target overwritten in place,
// whose folder allows no new file: a failure while writing may leave it incomplete, and its
// message says so. When only the folder cannot be flushed at the end, the file is in place
// and the EFCreateError says it was saved but is not yet known to be on disk. `settle` gives the
// packet, and is called only once the file to write exists, so that a save that cannot create its
// file changes nothing.
void writePacketFile(const std::string& fileName, const std::function<PacketRef()>& settle,
                     SystemCalls& calls = SystemCalls::system());
void writePacketFile(const std::string& fileName, const PacketRef& packet,
                     SystemCalls& calls = SystemCalls::system());

}  // namespace table
