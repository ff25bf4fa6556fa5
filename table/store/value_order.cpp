/*
 * Defines how cells sort, both by full comparison and by a fixed-size prefix of the key.
 * Comparisons look at the rank of the two types first, then at the values within that rank, and
 * directed turns the result round for a descending order. The keyPrefix overloads fetch a type and
 * text from their different sources and share summarise, which yields no prefix for a text that
 * cannot be summarised.
 */
#include "store/value_order.h"

#include <compare>

#include "text_words.h"

namespace table {
namespace {

int sign(std::partial_ordering order) {
    if (order == std::partial_ordering::less)
        return -1;
    if (order == std::partial_ordering::greater)
        return 1;
    // Unordered ends here as well as equal, so a NaN ties with any number.
    return 0;
}

int sign(int comparison) {
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// Both of rank 1.
int compareNumbers(VarType ta, std::int64_t ia, double fa, VarType tb, std::int64_t ib, double fb) {
    // Two integers are compared as such, because a double cannot tell all of them apart:
    // 9007199254740993 would become 9007199254740992. A mixed pair is compared as doubles.
    if (ta == VarType::Integer && tb == VarType::Integer)
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    double a = ta == VarType::Integer ? static_cast<double>(ia) : fa;
    double b = tb == VarType::Integer ? static_cast<double>(ib) : fb;
    return sign(a <=> b);
}

int compareText(std::string_view a, std::string_view b, KeyOrder order) {
    // Identical texts are the common tie (names repeat), and the cheapest to settle.
    if (a == b)
        return 0;
    if (order.collation == nullptr)
        return sign(a.compare(b));
    int byCollation = order.collation->compare(a, b);
    // Texts that the collation holds equal but whose bytes differ are ordered by their bytes,
    // unless the collation is case-blind, where they must remain a tie.
    if (byCollation != 0 || order.collation->strength() == Collation::Strength::caseBlind)
        return byCollation;
    return sign(a.compare(b));
}

int directed(int comparison, KeyOrder order) {
    return order.descending ? -comparison : comparison;
}

// Gives nothing for a text without a collation, or one the collation declines to summarise. Values
// of other types share one prefix, so among them it decides nothing; descending complements it
// from the lowest to the highest.
std::optional<KeyPrefix> summarise(VarType type, std::string_view text, KeyOrder order) {
    unsigned char ranks[sizeof(KeyPrefix)] = {};  // all zero, the lowest, for every other value
    if (type == VarType::String &&
        (order.collation == nullptr || !order.collation->summarise(text, ranks, sizeof ranks)))
        return std::nullopt;
    return prefixOfRanks(ranks, order.descending);
}

}  // namespace

std::optional<KeyPrefix> keyPrefix(const Variant& key, KeyOrder order) {
    return summarise(key.type(), key.type() == VarType::String ? key.string() : "", order);
}

std::optional<KeyPrefix> keyPrefix(const RecordStore& store, Slot slot, std::size_t field,
                                   KeyOrder order) {
    VarType type = store.kind(slot, field);
    // The kind is tested first so that string() is asked only of a text cell; for other kinds
    // summarise ignores the text.
    return summarise(type, type == VarType::String ? store.string(slot, field) : "", order);
}

std::optional<KeyPrefix> keyPrefix(VarType kind, std::string_view text, KeyOrder order) {
    return summarise(kind, text, order);
}

// Negative when the key sorts before the cell in the given order, descending included.
int compareKey(const Variant& key, const RecordStore& store, Slot slot, std::size_t field,
               KeyOrder order) {
    VarType tk = key.type();
    VarType tv = store.kind(slot, field);
    if (cellRank(tk) != cellRank(tv))
        return directed(cellRank(tk) < cellRank(tv) ? -1 : 1, order);
    switch (cellRank(tk)) {
        case CellRank::Number:
            // Each side passes 0 for the number its type does not hold, and compareNumbers chooses
            // by type.
            return directed(compareNumbers(tk, tk == VarType::Integer ? key.integer() : 0,
                                           tk == VarType::Float ? key.real() : 0, tv,
                                           tv == VarType::Integer ? store.integer(slot, field) : 0,
                                           tv == VarType::Float ? store.real(slot, field) : 0),
                            order);
        case CellRank::Text:
            return directed(compareText(key.string(), store.string(slot, field), order), order);
        default:
            return 0;
    }
}

int compareSlots(const RecordStore& store, Slot a, Slot b, std::size_t field, KeyOrder order) {
    VarType ta = store.kind(a, field);
    VarType tb = store.kind(b, field);
    if (cellRank(ta) != cellRank(tb))
        return directed(cellRank(ta) < cellRank(tb) ? -1 : 1, order);
    switch (cellRank(ta)) {
        case CellRank::Number:
            return directed(compareNumbers(ta, ta == VarType::Integer ? store.integer(a, field) : 0,
                                           ta == VarType::Float ? store.real(a, field) : 0, tb,
                                           tb == VarType::Integer ? store.integer(b, field) : 0,
                                           tb == VarType::Float ? store.real(b, field) : 0),
                            order);
        case CellRank::Text:
            return directed(compareText(store.string(a, field), store.string(b, field), order),
                            order);
        // Two cells of the same rank that are neither numbers nor text tie.
        default:
            return 0;
    }
}

}  // namespace table
