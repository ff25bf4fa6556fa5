// Fuzzes what the engine holds against what it saves. The input is a list of operations on a
// table of every field type (tests/data/good/typed-contacts.xml): insert, edit, delete, move,
// post, cancel, and setting a field to text or a number taken from the input. Then the table
// is saved to a file, which must read back, its fields and its records in the table's order
// being the table's. An error the engine gives for what it refuses is part of the game; any
// other exception escaping is a bug.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "dataset/client_dataset.h"
#include "file/packet_file.h"
#include "store/errors.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The input, read as operations and their operands; nothing once it is used up.
class Input {
public:
    explicit Input(std::string_view bytes) : bytes_(bytes) {}

    bool empty() const { return bytes_.empty(); }
    unsigned byte() {
        if (bytes_.empty())
            return 0;
        const auto value = static_cast<unsigned char>(bytes_.front());
        bytes_.remove_prefix(1);
        return value;
    }
    std::string text() {
        const std::size_t size = std::min<std::size_t>(byte() % 48, bytes_.size());
        std::string value(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return value;
    }

private:
    std::string_view bytes_;
};

const table::DataPacket& typedTable() {
    static const table::DataPacket packet = *table::readPacketFile(CONTACTS_TYPED_TABLE);
    return packet;
}

const std::string& savedFile() {
    static const std::string path = [] {
        char folder[] = "dataset-save-fuzz-XXXXXX";  // in the folder the fuzzer runs in
        if (mkdtemp(folder) == nullptr)
            fail("no temporary folder");
        return std::string(folder) + "/table.xml";
    }();
    return path;
}

void apply(table::TClientDataSet& t, Input& input) {
    const int fields = t.Fields.Count();
    switch (input.byte() % 8) {
        case 0:
            t.Insert();
            break;
        case 1:
            t.Edit();
            break;
        case 2:
            t.Delete();
            break;
        case 3:
            if (t.RecordCount() > 0)
                t.MoveTo(static_cast<int>(input.byte()) % t.RecordCount());
            break;
        case 4:
            t.Post();
            break;
        case 5:
            t.Cancel();
            break;
        case 6:
            t.Fields[static_cast<int>(input.byte()) % fields].SetValue(input.text());
            break;
        default:
            t.Fields[static_cast<int>(input.byte()) % fields].SetValue(
                static_cast<std::int64_t>(input.byte()) - 128);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    table::TClientDataSet t("ClientDataSet1");
    t.IndexName = "iName";
    t.SetData(typedTable());
    t.Open();
    Input input(std::string_view(reinterpret_cast<const char*>(data), size));
    while (!input.empty()) {
        try {
            apply(t, input);
        } catch (const table::Exception&) {
        }
    }
    try {
        t.SaveToFile(savedFile());
    } catch (const table::Exception&) {
        // A pending record the engine refuses to post (a required field left empty).
        t.Cancel();
        t.SaveToFile(savedFile());
    }
    table::TClientDataSet saved("ClientDataSet1");
    saved.IndexName = "iName";
    try {
        saved.LoadFromFile(savedFile());
    } catch (const table::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fail("a saved file does not read back");
    }
    if (saved.viewRowCount() != t.viewRowCount())
        fail("the file holds another number of records");
    if (saved.Fields.Count() != t.Fields.Count())
        fail("the file holds other fields");
    for (int row = 0; row < t.viewRowCount(); ++row) {
        for (int f = 0; f < t.Fields.Count(); ++f) {
            if (saved.viewValue(row, f) != t.viewValue(row, f))
                fail("a value reads back otherwise than the table holds it");
        }
    }
    return 0;
}
