// Change logs in which a record changed more than once: each file's records open as their
// newest versions, a record whose chain ends deleted is gone, and no ID of any version is
// handed out again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file/packet_file.h"
#include "file_test_support.h"

namespace {

using file_testing::dataFile;
using file_testing::rowsOf;
using table::Variant;

TEST(ChangeLogChains, EachRecordOpensAsItsNewestVersion) {
    using Rows = std::vector<std::vector<Variant>>;
    const Rows anna = {{1, "Anna", "111"}};
    struct Case {
        const char* file;
        Rows rows;
        std::int64_t nextId;  // the least the counter must reach
    } cases[] = {
        {"chain-insert-edit.xml", {{1, "Anna", "111"}, {2, "Boris", "test2"}}, 1},
        // A field a later version lacks keeps the value the one before gave it.
        {"chain-edit-edit.xml", {{1, "Anna", "111"}, {2, "Borya", "333"}}, 1},
        {"chain-edit-delete.xml", anna, 3},
        {"chain-insert-delete.xml", anna, 6},
        {"chain-insert-edit-edit-delete.xml", anna, 10},
    };
    for (const Case& c : cases) {
        table::DataPacket packet = *table::readPacketFile(dataFile(std::string("good/") + c.file));
        EXPECT_EQ(rowsOf(packet), c.rows) << c.file;
        EXPECT_EQ(packet.rows.liveCount(), c.rows.size()) << c.file;
        EXPECT_GE(packet.params.autoIncValue.value_or(1), c.nextId) << c.file;
        // Merged: a save writes neither states nor a log.
        const std::string xml = file_testing::xmlOf(packet);
        EXPECT_EQ(xml.find("RowState"), std::string::npos) << c.file;
        EXPECT_EQ(xml.find("CHANGE_LOG"), std::string::npos) << c.file;
    }
}

}  // namespace
