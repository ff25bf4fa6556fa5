/*
 * Owns the field objects of a dataset, rebuilt from its definitions by assign and found by
 * position or by exact name.
 */
#include "dataset/fields.h"

#include "store/errors.h"

namespace table {

TField& TFields::operator[](int index) {
    if (index < 0 || index >= Count())
        throw EListError(index);
    return *fields_[static_cast<std::size_t>(index)];
}

TField* TFields::FindField(const std::string& name) {
    for (auto& field : fields_) {
        if (field->FieldName() == name)
            return field.get();
    }
    return nullptr;
}

void TFields::assign(FieldValues* values, const TFieldDefs& defs) {
    // Destroys the earlier field objects, so pointers and references obtained from them end here.
    fields_.clear();
    for (std::size_t f = 0; f < defs.size(); ++f) {
        fields_.push_back(
            std::unique_ptr<TField>(new TField(values, static_cast<int>(f), defs[f])));
    }
}

}  // namespace table
