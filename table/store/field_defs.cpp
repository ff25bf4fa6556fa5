#include "store/field_defs.h"

namespace table {

const char* fieldTypeName(TFieldType type) {
    switch (type) {
        case TFieldType::ftString:
            return "string";
        case TFieldType::ftInteger:
            return "integer";
        case TFieldType::ftAutoInc:
            return "autoinc";
        case TFieldType::ftFloat:
            return "float";
    }
    return "unknown";
}

int findField(const TFieldDefs& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace table
