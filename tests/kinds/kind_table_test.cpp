// The kinds' table: what a save writes for a field of each type reads back as that type.

#include "store/kinds/kind_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace table {
namespace {

// The type a reader makes of `code` with `subtype` (nullptr: none).
std::optional<TFieldType> typeRead(const char* code, const char* subtype) {
    for (const FileCode& known : fileCodes()) {
        if (std::strcmp(known.code, code) != 0 || !known.common)
            continue;
        if (subtype == nullptr)
            return known.type;
        for (const SubtypeCode& sub : subtypeCodes()) {
            if (std::strcmp(sub.code, code) == 0 && std::strcmp(sub.subtype, subtype) == 0)
                return sub.type;
        }
    }
    return std::nullopt;
}

TEST(KindTable, TheCodeWrittenForEachTypeReadsBackAsThatType) {
    for (int t = 0; t <= static_cast<int>(TFieldType::ftGraphic); ++t) {
        const auto type = static_cast<TFieldType>(t);
        if (type == TFieldType::ftAutoInc)
            continue;  // its SUBTYPE goes on any whole-number code
        const FieldKind& kind = fieldKind(type);
        EXPECT_EQ(kind.type, type);
        EXPECT_EQ(typeRead(kind.writtenCode, kind.writtenSubtype), type) << kind.name;
    }
}

}  // namespace
}  // namespace table
