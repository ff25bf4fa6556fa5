#include "dataset/aggregates.h"

#include "dataset/client_dataset.h"
#include "store/errors.h"

namespace table {

void TAggregate::SetExpression(std::string expression) {
    if (active_) {
        throw EDatabaseError(owner_->Name(),
                             "Property may not be modified while aggregate is active");
    }
    expression_ = std::move(expression);
}

void TAggregate::SetActive(bool active) {
    if (active == active_)
        return;
    if (!active) {
        active_ = false;
        inUse_ = false;
        return;
    }
    if (owner_->Active() && owner_->AggregatesActive) {
        owner_->buildAggregate(*this);  // throws, leaving the item inactive, when it cannot
    }
    active_ = true;
}

void TAggregate::add(const Variant& value) {
    switch (value.type()) {
        case VarType::Null:
            return;
        case VarType::Integer:
            integerSum_ += value.integer();
            break;
        case VarType::Float:
            floatSum_ += value.real();
            floating_ = true;
            break;
        case VarType::String:
            return;  // text fields are refused when the item is built
    }
    ++count_;
}

void TAggregate::subtract(const Variant& value) {
    switch (value.type()) {
        case VarType::Null:
            return;
        case VarType::Integer:
            integerSum_ -= value.integer();
            break;
        case VarType::Float:
            floatSum_ -= value.real();
            break;
        case VarType::String:
            return;
    }
    --count_;
}

Variant TAggregate::Value() const {
    if (!inUse_)
        return {};
    switch (function_) {
        case Function::Count:
            return Variant(count_);
        case Function::Avg:
            if (count_ == 0)
                return {};
            return (static_cast<double>(integerSum_) + floatSum_) / static_cast<double>(count_);
        case Function::Sum:
            if (count_ == 0) {
                // An empty table sums to 0; records whose values are all blank sum to blank.
                return owner_->RecordCount() == 0 ? Variant(0) : Variant();
            }
            if (floating_)
                return static_cast<double>(integerSum_) + floatSum_;
            if (integerSum_ < INT64_MIN || integerSum_ > INT64_MAX) {
                return static_cast<double>(integerSum_);
            }
            return Variant(static_cast<std::int64_t>(integerSum_));
    }
    return {};
}

TAggregate& TAggregates::Add() {
    items_.push_back(TAggregate(owner_));
    return items_.back();
}

TAggregate& TAggregates::operator[](int index) {
    if (index < 0 || index >= Count())
        throw EListError(index);
    return items_[static_cast<std::size_t>(index)];
}

const TAggregate& TAggregates::operator[](int index) const {
    if (index < 0 || index >= Count())
        throw EListError(index);
    return items_[static_cast<std::size_t>(index)];
}

}  // namespace table
