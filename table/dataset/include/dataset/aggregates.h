#pragma once
// Maintained aggregates: whole-table functions of one field, such as "Sum(ID)", kept up
// to date by the table on every change without walking its records.
//
// TAggregate is what a user sets (name, expression, active) and reads (in use, value);
// the running result of an aggregate in use is an AggregateAccumulator that its table
// holds. An aggregate reaches its table only through AggregateOwner.

#include <cstdint>
#include <deque>
#include <string>

#include "store/field_defs.h"
#include "store/kinds/value_kind.h"
#include "store/variant.h"

namespace table {

class TAggregate;

enum class AggregateFunction { Sum, Count, Avg };

// The running result of one aggregate over the records of a table: each record's value of
// the aggregate's field is taken in when the record comes and taken out when it goes.
class AggregateAccumulator {
public:
    // REQUIRES: `function` is Count or `field` holds numbers its kind sums as `sum`;
    // `decimalScale` is the scale of a decimal field's values.
    AggregateAccumulator(AggregateFunction function, std::size_t field, SumForm sum,
                         int decimalScale = 0)
        : function_(function), field_(field), sum_(sum), decimalScale_(decimalScale) {}

    // The field whose values are taken in.
    std::size_t field() const { return field_; }

    // Takes one record's value into the result, or back out of it. Null counts as a
    // record but not as a value.
    void add(const Variant& value);
    void subtract(const Variant& value);

    // SUM: the sum, 0 over no records, null when every value is null; over exact decimals a
    // decimal of the field's scale, exact while its unscaled value fits 64 bits (see
    // decimalSum). COUNT: the non-null values. AVG: their mean, null when there are none.
    Variant value() const;

private:
    AggregateFunction function_;
    std::size_t field_;
    SumForm sum_;
    int decimalScale_;                       // theirs: integerSum_ counts units of 10^-scale
    std::int64_t records_ = 0;               // records taken in
    std::int64_t count_ = 0;                 // non-null values taken in
    __extension__ __int128 integerSum_ = 0;  // exact for any number of 64-bit values
    double floatSum_ = 0;
};

// Parses `aggregate`'s expression, "FUNCTION(FIELD)" with SUM, COUNT or AVG in any case,
// and checks it against `fields`; the result has taken in no record yet. Throws
// EDatabaseError prefixed with `tableName` when the expression cannot be evaluated over
// these fields.
AggregateAccumulator planAggregate(const TAggregate& aggregate, const TFieldDefs& fields,
                                   const std::string& tableName);

// What an aggregate asks of its table.
class AggregateOwner {
public:
    // The table's name, for the prefix of its errors.
    virtual const std::string& tableName() const = 0;
    // `aggregate` is being activated: an open table builds it at once. Throws when it
    // cannot, and the aggregate then stays inactive.
    virtual void aggregateActivated(const TAggregate& aggregate) = 0;
    // `aggregate` was deactivated and leaves use.
    virtual void aggregateDeactivated(const TAggregate& aggregate) = 0;
    // The running result of `aggregate` while in use, else nullptr.
    virtual const AggregateAccumulator* accumulatorOf(const TAggregate& aggregate) const = 0;

protected:
    ~AggregateOwner() = default;
};

class TAggregate {
public:
    const std::string& AggregateName() const { return name_; }
    void SetAggregateName(std::string name) { name_ = std::move(name); }

    const std::string& Expression() const { return expression_; }
    // Throws EDatabaseError "Property may not be modified while aggregate is active"
    // when Active().
    void SetExpression(std::string expression);

    bool Active() const { return active_; }
    // Activating an aggregate of an open table builds it at once.
    void SetActive(bool active);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

    // True while the table is open and has built this aggregate.
    bool InUse() const { return owner_->accumulatorOf(*this) != nullptr; }
    // The current value: null when not in use, else AggregateAccumulator::value().
    Variant Value() const;

private:
    friend class TAggregates;
    explicit TAggregate(AggregateOwner* owner) : owner_(owner) {}

    AggregateOwner* owner_;
    std::string name_;
    std::string expression_;
    bool active_ = false;
    bool visible_ = false;
};

class TAggregates {
public:
    explicit TAggregates(AggregateOwner* owner) : owner_(owner) {}
    TAggregates(const TAggregates&) = delete;
    TAggregates& operator=(const TAggregates&) = delete;

    // Appends a new, inactive, invisible item and returns it. References stay valid.
    TAggregate& Add();
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws EListError when `index` is out of range.
    TAggregate& operator[](int index);
    const TAggregate& operator[](int index) const;

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    AggregateOwner* owner_;
    std::deque<TAggregate> items_;
};

}  // namespace table
