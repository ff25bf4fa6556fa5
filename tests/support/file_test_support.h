#pragma once
// Helpers for the table-file tests: a real temporary folder, whole-file reads and writes, the
// files of tests/data, and packets compared by what they hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "contact_packets.h"
#include "packet/data_packet.h"
#include "packet/packet_xml.h"

namespace file_testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "contacts-file-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file of tests/data, such as "good/example.xml".
inline std::string dataFile(const std::string& name) {
    return std::string(CONTACTS_TEST_DATA_DIR) + "/" + name;
}

inline std::string xmlOf(const table::DataPacket& packet) {
    std::string out;
    table::writePacketXml(packet.ref(), out);
    return out;
}

// A table whose save takes several pieces, those after the first written by a thread of their own,
// with texts that need escapes wherever a piece ends.
inline table::DataPacket tableOfManyPieces() {
    std::vector<testing_support::ContactRow> rows;
    for (int i = 0; i < 90000; ++i)
        rows.push_back({i, "Name " + std::to_string(i) + (i % 3 == 0 ? " & <Co>" : ""), "+7 900"});
    return testing_support::contactPacket(rows);
}

// The packet's rows in its order, each as its values in field order.
inline std::vector<std::vector<table::Variant>> rowsOf(const table::DataPacket& packet) {
    std::vector<std::vector<table::Variant>> rows;
    packet.order.forEach([&](table::Slot slot) {
        std::vector<table::Variant> row;
        for (std::size_t f = 0; f < packet.fields.size(); ++f) {
            row.push_back(packet.rows.get(slot, f));
        }
        rows.push_back(std::move(row));
    });
    return rows;
}

// The fields as the program defines them: without the declaration a file gave them, and the
// range of a whole number that its declared type implies.
inline table::TFieldDefs asDefined(table::TFieldDefs fields) {
    for (table::TFieldDef& field : fields) {
        field.Declared = {};
        field.MinValue = table::TFieldDef().MinValue;
        field.MaxValue = table::TFieldDef().MaxValue;
    }
    return fields;
}

// Fields read back equal those written; a field the program defined, which a file then
// declared, equals it as defined.
inline void expectSamePacket(const table::DataPacket& actual, const table::DataPacket& expected) {
    const bool defined = std::all_of(expected.fields.begin(), expected.fields.end(),
                                     [](const table::TFieldDef& f) { return f.Declared.empty(); });
    if (defined)
        EXPECT_EQ(asDefined(actual.fields), asDefined(expected.fields));
    else
        EXPECT_EQ(actual.fields, expected.fields);
    EXPECT_EQ(actual.params, expected.params);
    EXPECT_EQ(rowsOf(actual), rowsOf(expected));
    EXPECT_EQ(actual.rows.liveCount(), actual.order.size());
}

}  // namespace file_testing
