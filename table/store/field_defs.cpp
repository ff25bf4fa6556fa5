/*
 * Answers questions about a field type from its fieldKind entry, and finds fields by linear
 * search, where names match exactly and the first match wins.
 */
#include "store/field_defs.h"

#include "store/kinds/kind_table.h"

namespace table {

const char* fieldTypeName(TFieldType type) {
    return fieldKind(type).name;
}

VarType valueType(TFieldType type) {
    return fieldKind(type).kind->value;
}

bool isNumericField(TFieldType type) {
    return fieldKind(type).numeric;
}

int findField(const TFieldDefs& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].Name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int findIndexField(const TFieldDefs& fields, const std::string& name) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].attrName() == name)
            return static_cast<int>(i);
    }
    // A field with an AttrName of its own is missed above by its Name, and found here.
    return findField(fields, name);
}

}  // namespace table
