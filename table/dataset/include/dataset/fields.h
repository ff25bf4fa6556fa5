#pragma once
// The fields of an open table (TField, TFields), each bound to the table's current record.
//
// A field reads and writes through FieldValues, the one thing it needs of its table, so it
// knows nothing else of it. The table rebuilds its field list on every opening and empties
// it on closing; a TField& stays valid until then.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/field_defs.h"
#include "store/variant.h"

namespace table {

class TClientDataSet;

// What a field asks of its table. Fields are numbered in field order.
class FieldValues {
public:
    // The current record's value of `field`; null when there is no current record.
    virtual Variant fieldValue(int field) const = 0;
    // REQUIRES the table in insert or edit state (throws EDatabaseError otherwise).
    virtual void setFieldValue(int field, const Variant& value) = 0;

protected:
    ~FieldValues() = default;
};

// One field of an open table, bound to its current record.
class TField {
public:
    const std::string& FieldName() const { return def_.Name; }
    TFieldType DataType() const { return def_.DataType; }
    int Size() const { return def_.Size; }
    bool ReadOnly() const { return def_.readOnly(); }
    int Index() const { return index_; }

    // The current record's value; null when there is no current record.
    Variant Value() const { return values_->fieldValue(index_); }
    std::string AsString() const { return Value().toString(); }
    // REQUIRES the table in insert or edit state. Text for a numeric field is parsed;
    // text longer than Size() characters is cut to Size(). Text a table file cannot hold as
    // it is (bytes that are not UTF-8, characters XML does not allow) is refused with an
    // EConvertError naming the field, rather than saved otherwise than it is kept.
    void SetValue(const Variant& value) { values_->setFieldValue(index_, value); }

private:
    friend class TFields;
    TField(FieldValues* values, int index, TFieldDef def)
        : values_(values), index_(index), def_(std::move(def)) {}

    FieldValues* values_;
    int index_;
    TFieldDef def_;
};

// The field list of an open table, in field order; empty while the table is closed.
class TFields {
public:
    int Count() const { return static_cast<int>(fields_.size()); }
    // Throws EListError "List index out of bounds (%d)" when `index` is out of range.
    TField& operator[](int index);
    // nullptr when there is no such field.
    TField* FindField(const std::string& name);

private:
    friend class TClientDataSet;
    // One field per definition, reading and writing through `values`.
    void assign(FieldValues* values, const TFieldDefs& defs);
    void clear() { fields_.clear(); }

    std::vector<std::unique_ptr<TField>> fields_;
};

}  // namespace table
