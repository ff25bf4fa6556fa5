/*
 * Turns an expression such as SUM(ID) into a running result that follows the table's records.
 * planAggregate parses the text, checks it against the fields and returns an accumulator; the
 * dataset feeds that accumulator with add and subtract as records come and go, and value works out
 * the answer when asked. The aggregate item holds no result itself: activation and reading go
 * through the owning dataset, which keeps the accumulators. Whole and decimal sums stay exact
 * integers until they are read, and turn into a double when they outgrow 64 bits.
 */
#include "dataset/aggregates.h"

#include "store/errors.h"
#include "store/kinds/kind_table.h"
#include "text/ascii.h"

namespace table {
namespace {

// While valid is false, both texts are empty.
struct ParsedAggregate {
    bool valid = false;
    std::string function;  // upper case
    std::string field;
};

// "FUNCTION(FIELD)", blanks allowed around each part, function name in any case.
ParsedAggregate parseAggregateExpression(const std::string& expression) {
    auto trim = trimXmlSpace;
    std::string_view text = trim(expression);
    std::size_t open = text.find('(');
    if (open == std::string_view::npos || text.empty() || text.back() != ')')
        return {};
    std::string_view function = trim(text.substr(0, open));
    // In "sum( ID )" the bracket is at 3 and the size is 9, so 4 characters from position 4 are
    // taken and trimmed to "ID". The length cannot go below zero, as the closing bracket stands
    // after the opening one.
    std::string_view field = trim(text.substr(open + 1, text.size() - open - 2));
    // Refuses nested brackets such as "SUM((ID))", whose field part would be "(ID)".
    if (function.empty() || field.empty() || field.find_first_of("()") != std::string_view::npos) {
        return {};
    }
    return {true, toUpperAscii(function), std::string(field)};
}

// The prefix keeps pedantic builds from complaining about a type outside the standard.
__extension__ typedef __int128 Int128;

double pow10(int scale) {
    double power = 1;
    for (int i = 0; i < scale; ++i)
        power *= 10;
    return power;
}

bool fitsInt64(Int128 value) {
    return value >= INT64_MIN && value <= INT64_MAX;
}

// The sum of `units` of 10^-scale as a Decimal. While its unscaled value does not fit 64
// bits, digits after the point are dropped towards zero; one that was not zero leaves its
// mark in the last digit kept (a 0 or 5 there becomes 1 or 6), so that rounding the result to
// a whole number, half to even, still rounds the exact sum. Past 64 bits of whole units, a
// double as for whole sums.
Variant decimalSum(Int128 units, int scale) {
    // Example: 92233720368547758051 at scale 2 loses its 1 and becomes 9223372036854775805 at
    // scale 1. The last digit kept is 5, so it is raised to 6: the exact sum lies above the half,
    // and a plain 5 could round down to the even number.
    bool dropped = false;
    while (!fitsInt64(units) && scale > 0) {
        dropped = dropped || units % 10 != 0;
        units /= 10;
        --scale;
    }
    if (!fitsInt64(units))
        return static_cast<double>(units);
    // The remainder takes the sign of units, so it is flipped for negative sums. Stepping away
    // from zero cannot overflow: the 64-bit limits end in 7 and 8, and the step starts from a 0 or
    // a 5.
    const Int128 last = units < 0 ? -(units % 10) : units % 10;
    if (dropped && scale > 0 && (last == 0 || last == 5))
        units += units < 0 ? -1 : 1;
    return Variant(Decimal{static_cast<std::int64_t>(units), scale});
}

}  // namespace

// Works from the definitions alone and reads no record, so a bad expression is refused before any
// summing starts. Both helpers below throw, which is why the checks after them need no return.
AggregateAccumulator planAggregate(const TAggregate& aggregate, const TFieldDefs& fields,
                                   const std::string& tableName) {
    auto fail = [&](const std::string& message) { throw EDatabaseError(tableName, message); };
    auto cannot = [&](const std::string& why) {
        fail("Cannot evaluate aggregate '" + aggregate.AggregateName() + "' (" +
             aggregate.Expression() + "): " + why);
    };
    ParsedAggregate parsed = parseAggregateExpression(aggregate.Expression());
    if (!parsed.valid)
        cannot("write it as SUM, COUNT or AVG of one field, such as SUM(ID)");
    AggregateFunction function = AggregateFunction::Sum;
    if (parsed.function == "SUM") {
        function = AggregateFunction::Sum;
    } else if (parsed.function == "COUNT") {
        function = AggregateFunction::Count;
    } else if (parsed.function == "AVG") {
        function = AggregateFunction::Avg;
    } else {
        cannot("unknown function " + parsed.function + "; use SUM, COUNT or AVG");
    }
    int field = findField(fields, parsed.field);
    if (field < 0)
        fail("Field '" + parsed.field + "' not found");
    TFieldType type = fields[static_cast<std::size_t>(field)].DataType;
    const ValueKind& kind = *fieldKind(type).kind;
    // COUNT takes a field of any type, since it needs no arithmetic. Text has its own message;
    // other types that cannot be summed are named in the next one.
    if (function != AggregateFunction::Count && kind.cell == CellForm::text)
        cannot("field " + parsed.field + " holds text, not numbers");
    if (function != AggregateFunction::Count && kind.sum == SumForm::none)
        cannot("field " + parsed.field + " holds " + fieldTypeName(type) + " values, not numbers");
    return AggregateAccumulator(function, static_cast<std::size_t>(field), kind.sum,
                                fields[static_cast<std::size_t>(field)].Decimals);
}

// Blank values count as records but not as values. After 5, blank and 7, records_ has grown by 3,
// count_ by 2 and the sum by 12, so COUNT gives 2 and AVG gives 6.
void AggregateAccumulator::add(const Variant& value) {
    ++records_;
    if (value.isNull())
        return;
    switch (sum_) {
        case SumForm::whole:
            integerSum_ += value.integer();
            break;
        case SumForm::real:
            floatSum_ += value.real();
            break;
        case SumForm::units:
            integerSum_ += value.decimal().unscaled;  // a field's values have its scale
            break;
        case SumForm::none:
            break;  // counted only: other fields are refused for SUM and AVG
    }
    ++count_;
}

// Mirrors add, and must be given the value that was added for the record, so callers read it
// before the store changes.
void AggregateAccumulator::subtract(const Variant& value) {
    --records_;
    if (value.isNull())
        return;
    switch (sum_) {
        case SumForm::whole:
            integerSum_ -= value.integer();
            break;
        case SumForm::real:
            floatSum_ -= value.real();
            break;
        case SumForm::units:
            integerSum_ -= value.decimal().unscaled;
            break;
        case SumForm::none:
            break;
    }
    --count_;
}

Variant AggregateAccumulator::value() const {
    switch (function_) {
        case AggregateFunction::Count:
            return Variant(count_);
        case AggregateFunction::Avg:
            // With no values the average is blank, which also avoids dividing by zero.
            if (count_ == 0)
                return {};
            // Unscaled units are brought back to real size first: 1250 at scale 2 over 5 values
            // gives 12.5 / 5 = 2.5.
            if (sum_ == SumForm::units) {
                return static_cast<double>(integerSum_) / pow10(decimalScale_) /
                       static_cast<double>(count_);
            }
            // An accumulator has one sum form and so adds to one of these two sums; adding them
            // together serves both forms.
            return (static_cast<double>(integerSum_) + floatSum_) / static_cast<double>(count_);
        case AggregateFunction::Sum:
            if (count_ == 0) {
                // An empty table sums to 0; records whose values are all blank sum to blank.
                return records_ == 0 ? Variant(0) : Variant();
            }
            if (sum_ == SumForm::units)
                return decimalSum(integerSum_, decimalScale_);
            if (sum_ == SumForm::real)
                return static_cast<double>(integerSum_) + floatSum_;
            if (integerSum_ < INT64_MIN || integerSum_ > INT64_MAX)
                return static_cast<double>(integerSum_);
            return Variant(static_cast<std::int64_t>(integerSum_));
    }
    return {};
}

// The text is not parsed here. A bad one is reported when the aggregate is planned: on activation
// if the table is open with AggregatesActive set, else at the next opening.
void TAggregate::SetExpression(std::string expression) {
    if (active_) {
        throw EDatabaseError(owner_->tableName(),
                             "Property may not be modified while aggregate is active");
    }
    expression_ = std::move(expression);
}

// Setting the state already in force does nothing, so an item is not started twice.
void TAggregate::SetActive(bool active) {
    if (active == active_)
        return;
    if (active) {
        owner_->aggregateActivated(*this);  // throws, leaving the item inactive, when it cannot
        active_ = true;
    } else {
        active_ = false;
        owner_->aggregateDeactivated(*this);
    }
}

// Blank while the owner keeps no accumulator for this item, as on a closed table.
Variant TAggregate::Value() const {
    const AggregateAccumulator* accumulator = owner_->accumulatorOf(*this);
    return accumulator ? accumulator->value() : Variant();
}

// The dataset knows active items by address, so growing items_ must leave the existing ones where
// they are.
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
