// The kinds' table: what a save writes for a field of each type reads back as that type.

#include "store/kinds/kind_table.h"

#include <gtest/gtest.h>

#include "contact_packets.h"
#include "file_test_support.h"
#include "packet/packet_xml.h"

namespace table {
namespace {

// The loop walks the type codes from 0 to ftGraphic, so a type added after ftGraphic is not
// covered until the bound is moved.
TEST(KindTable, TheCodeWrittenForEachTypeReadsBackAsThatType) {
    TFieldDefs fields;
    for (int t = 0; t <= static_cast<int>(TFieldType::ftGraphic); ++t) {
        const auto type = static_cast<TFieldType>(t);
        const FieldKind& kind = fieldKind(type);
        // Catches a table entry out of step with its type.
        EXPECT_EQ(kind.type, type);
        TFieldDef field{.Name = "F" + std::to_string(t), .DataType = type};
        // Kinds that declare a width or digits get plausible ones here, so that the packet written
        // is a complete declaration.
        if (kind.declares == Declares::characters)
            field.Size = 20;
        if (kind.declares == Declares::digits) {
            field.Size = 10;
            field.Decimals = 2;
        }
        fields.push_back(field);
    }
    const DataPacket read =
        readPacketXml(file_testing::xmlOf(testing_support::packetOf(fields, {})), "kinds.xml");
    // The loop below indexes both lists by the same position, so a missing field must stop the
    // test first.
    ASSERT_EQ(read.fields.size(), fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f)
        EXPECT_EQ(read.fields[f].DataType, fields[f].DataType)
            << fieldKind(fields[f].DataType).name;
}

}  // namespace
}  // namespace table
