// Fuzzes the table-file reader. Beyond finding crashes, leaks and undefined behaviour, it
// checks three properties on every input: reading in small pieces, reading the rows after a
// sample of a few of them and reading the whole document agree (the same packet, or all fail);
// a packet read is consistent; and what the writer makes of it reads back as the same packet.
// Any other exception than the reader's own error escaping is a bug too.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "packet/packet_xml.h"
#include "packet_xml_internal.h"
#include "store/errors.h"
#include "text/utf8.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

void checkConsistent(const table::DataPacket& packet) {
    if (packet.rows.liveCount() != packet.order.size())
        fail("rows and order differ in size");
    packet.order.forEach([&](table::Slot slot) {
        for (std::size_t f = 0; f < packet.fields.size(); ++f) {
            table::VarType kind = packet.rows.kind(slot, f);
            if (kind == table::VarType::Null)
                continue;
            const table::VarType type = table::valueType(packet.fields[f].DataType);
            const bool isString = type == table::VarType::String;
            const table::VarType cell = isString || type == table::VarType::Bytes
                                            ? table::VarType::String
                                        : type == table::VarType::Float ? table::VarType::Float
                                                                        : table::VarType::Integer;
            if (kind != cell)
                fail("a value of the wrong type");
            if (isString && !table::isValidUtf8(packet.rows.string(slot, f))) {
                fail("text that is not UTF-8");
            }
        }
    });
}

// The packet's XML form, or nullopt when the reader refuses the bytes.
std::optional<std::string> readAndWrite(std::string_view bytes,
                                        const table::internal::PacketReadOptions& options) {
    try {
        table::DataPacket packet = table::internal::readPacketXml(bytes, "fuzz.xml", options);
        checkConsistent(packet);
        std::string xml;
        table::writePacketXml(packet.ref(), xml);
        return xml;
    } catch (const table::EPacketError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> inPieces = readAndWrite(bytes, {61, false});
    std::optional<std::string> whole = readAndWrite(bytes, {0, true});
    std::optional<std::string> afterSample =
        readAndWrite(bytes, {.chunkBytes = 61, .sampleBytes = 64});
    std::optional<std::string> inSteps = readAndWrite(
        bytes, {.chunkBytes = 61, .progress = [](const char*) {}, .progressBytes = 53});
    if (inPieces.has_value() != whole.has_value() || afterSample.has_value() != whole.has_value() ||
        inSteps.has_value() != whole.has_value())
        fail("the reading paths disagree");
    if (!inPieces)
        return 0;
    if (*inPieces != *whole || *afterSample != *whole || *inSteps != *whole)
        fail("the reading paths read different packets");
    std::optional<std::string> again = readAndWrite(*inPieces, {});
    if (!again)
        fail("a file the writer wrote does not read back");
    if (*again != *inPieces)
        fail("a written file reads back as another packet");
    return 0;
}
