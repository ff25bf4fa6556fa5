#pragma once
// Maintained aggregates: whole-table functions of one field, such as "Sum(ID)", kept up
// to date by the table on every change without walking its records.

#include <cstdint>
#include <deque>
#include <string>

#include "store/variant.h"

namespace table {

class TClientDataSet;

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
    bool InUse() const { return inUse_; }
    // The current value: null when not in use, or when every value summed is null. The
    // sum over no records is 0.
    Variant Value() const;

private:
    friend class TClientDataSet;
    friend class TAggregates;
    enum class Function { Sum, Count, Avg };

    explicit TAggregate(TClientDataSet* owner) : owner_(owner) {}
    // Takes the given field value into the result, or back out of it.
    void add(const Variant& value);
    void subtract(const Variant& value);

    TClientDataSet* owner_;
    std::string name_;
    std::string expression_;
    bool active_ = false;
    bool visible_ = false;

    // Set by the table while in use.
    bool inUse_ = false;
    Function function_ = Function::Sum;
    int field_ = -1;
    std::int64_t count_ = 0;                 // non-null values taken in
    __extension__ __int128 integerSum_ = 0;  // exact for any number of 64-bit values
    double floatSum_ = 0;
    bool floating_ = false;  // some value taken in was a float, or the field is one
};

class TAggregates {
public:
    explicit TAggregates(TClientDataSet* owner) : owner_(owner) {}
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

private:
    TClientDataSet* owner_;
    std::deque<TAggregate> items_;
};

}  // namespace table
