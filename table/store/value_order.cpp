#include "store/value_order.h"

#include <compare>

#include "store/workers.h"
#include "text/utf8.h"

namespace table {
namespace {

int rank(VarType type) {
    switch (type) {
        case VarType::Null:
            return 0;
        case VarType::Integer:
        case VarType::Float:
            return 1;
        case VarType::String:
            return 2;
        default:
            break;  // not a cell's kind: see RecordStore::cellForm
    }
    return 3;
}

int sign(std::partial_ordering order) {
    if (order == std::partial_ordering::less)
        return -1;
    if (order == std::partial_ordering::greater)
        return 1;
    return 0;
}

// Both of rank 1.
int compareNumbers(VarType ta, std::int64_t ia, double fa, VarType tb, std::int64_t ib, double fb) {
    if (ta == VarType::Integer && tb == VarType::Integer)
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    double a = ta == VarType::Integer ? static_cast<double>(ia) : fa;
    double b = tb == VarType::Integer ? static_cast<double>(ib) : fb;
    return sign(a <=> b);
}

int compareText(std::string_view a, std::string_view b, KeyOrder order) {
    int c = order.caseInsensitive ? compareFolded(a, b) : a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int directed(int comparison, KeyOrder order) {
    return order.descending ? -comparison : comparison;
}

KeyPrefix summarise(VarType type, std::string_view text, KeyOrder order) {
    if (order.caseInsensitive)
        return {};
    if (type != VarType::String)
        return order.descending ? KeyPrefix{UINT64_MAX, UINT64_MAX} : KeyPrefix{};
    KeyPrefix prefix = summariseText(text);
    // Complemented, an exact summary no longer reads as exact: a descending index decides
    // its ties by the records.
    return order.descending ? KeyPrefix{~prefix.high, ~prefix.low} : prefix;
}

}  // namespace

KeyPrefix keyPrefix(const Variant& key, KeyOrder order) {
    return summarise(key.type(), key.type() == VarType::String ? key.string() : "", order);
}

KeyPrefix keyPrefix(const RecordStore& store, Slot slot, std::size_t field, KeyOrder order) {
    VarType type = store.kind(slot, field);
    return summarise(type, type == VarType::String ? store.string(slot, field) : "", order);
}

int compareKey(const Variant& key, const RecordStore& store, Slot slot, std::size_t field,
               KeyOrder order) {
    VarType tk = key.type();
    VarType tv = store.kind(slot, field);
    if (rank(tk) != rank(tv))
        return directed(rank(tk) < rank(tv) ? -1 : 1, order);
    switch (rank(tk)) {
        case 1:
            return directed(compareNumbers(tk, tk == VarType::Integer ? key.integer() : 0,
                                           tk == VarType::Float ? key.real() : 0, tv,
                                           tv == VarType::Integer ? store.integer(slot, field) : 0,
                                           tv == VarType::Float ? store.real(slot, field) : 0),
                            order);
        case 2:
            return directed(compareText(key.string(), store.string(slot, field), order), order);
        default:
            return 0;
    }
}

int compareSlots(const RecordStore& store, Slot a, Slot b, std::size_t field, KeyOrder order) {
    VarType ta = store.kind(a, field);
    VarType tb = store.kind(b, field);
    if (rank(ta) != rank(tb))
        return directed(rank(ta) < rank(tb) ? -1 : 1, order);
    switch (rank(ta)) {
        case 1:
            return directed(compareNumbers(ta, ta == VarType::Integer ? store.integer(a, field) : 0,
                                           ta == VarType::Float ? store.real(a, field) : 0, tb,
                                           tb == VarType::Integer ? store.integer(b, field) : 0,
                                           tb == VarType::Float ? store.real(b, field) : 0),
                            order);
        case 2:
            return directed(compareText(store.string(a, field), store.string(b, field), order),
                            order);
        default:
            return 0;
    }
}

bool keyPrefixesIfSorted(const RecordStore& store, const std::vector<Slot>& slots,
                         std::size_t field, KeyOrder order, KeyPrefix* prefixes) {
    // True when the values of slots[i - 1] and slots[i] are in order; prefixes[i - 1] and
    // prefixes[i] are theirs.
    auto inOrder = [&](std::size_t i) {
        const KeyPrefix& before = prefixes[i - 1];
        const KeyPrefix& prefix = prefixes[i];
        // Summaries that differ order as their values do; exact ones that tie are equal.
        return before < prefix ||
               (prefix == before &&
                (prefix.exact() || compareSlots(store, slots[i - 1], slots[i], field, order) <= 0));
    };
    // A large table is summarised and checked in parts, on threads of their own, and then
    // at the parts' borders.
    const std::size_t workers = workersFor(slots.size());
    std::vector<char> sorted(workers, 1);
    runOnWorkers(workers, [&](std::size_t worker) {
        const std::size_t begin = shareStart(slots.size(), worker, workers);
        const std::size_t end = shareStart(slots.size(), worker + 1, workers);
        for (std::size_t i = begin; i < end; ++i) {
            prefixes[i] = keyPrefix(store, slots[i], field, order);
            if (i > begin && !inOrder(i)) {
                sorted[worker] = 0;
                return;
            }
        }
    });
    for (std::size_t worker = 0; worker < workers; ++worker) {
        const std::size_t begin = shareStart(slots.size(), worker, workers);
        if (!sorted[worker] || (begin > 0 && !inOrder(begin)))
            return false;
    }
    return true;
}

}  // namespace table
