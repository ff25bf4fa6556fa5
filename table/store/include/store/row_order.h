#pragma once
// The active order of a table: the sequence of record members, row 0 first.
//
// A B+ tree counted by rows: leaves hold up to kLeafSlots members in row order and are linked
// in that order; an inner node holds up to kFanout children, with the number of rows under
// each and the slot of each child's last row. Every slot knows its leaf, and every node its
// parent. So finding row k, inserting, erasing and finding the row of a slot each touch one
// node per level and move at most one node's entries: O(log n) whatever the table's size,
// splits and merges included. Walking the rows in order follows the leaves.
//
// An order sorted by a key can carry keys: the KeyPrefix of each slot's key, in its leaf
// beside the slot, and of each child's last key (its fence), in the inner node beside the
// child. The search for a key's place then reads small contiguous arrays, and records only
// where two prefixes tie. They hold while every change passes the owner's FenceOf; a change
// without one, or assign() without keys, drops them, and searches then read records
// throughout.
//
// Invariants: the root is an inner node, and is the only node that may be empty (when the
// order is); height_ inner levels lie above the leaves; leafOf_[s] names the leaf holding
// slot s, for every slot in the order (a slot that appears more than once has no defined
// row, see rowOf); each inner entry's rows and lastSlot are those of its child; when
// fenced_, every key and fence is the FenceOf of its slot.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "store/key_prefix.h"
#include "store/node_pool.h"
#include "store/record_store.h"

namespace table {

class RowOrder {
public:
    static constexpr std::size_t kLeafSlots = 64;
    static constexpr std::size_t kFanout = 32;
    // The KeyPrefix of a slot's key as it stands in the store.
    using FenceOf = std::function<KeyPrefix(Slot)>;

    RowOrder() { clear(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // REQUIRES: row < size().
    Slot at(std::size_t row) const;
    // REQUIRES: row <= size() < UINT32_MAX. With a `fenceOf`, the keys (if any) are kept.
    void insert(std::size_t row, Slot slot, const FenceOf& fenceOf = {});
    // REQUIRES: row < size(). Returns the slot that was there. With a `fenceOf`, the keys
    // (if any) are kept.
    Slot erase(std::size_t row, const FenceOf& fenceOf = {});
    // Tells the order that the key of the slot in `row` changed while it stays in its row;
    // without a `fenceOf`, the keys are dropped. REQUIRES: row < size().
    void keyChanged(std::size_t row, const FenceOf& fenceOf);
    // Makes keys for the whole order from the keys of the rows in row order: keys[i] is row
    // i's. REQUIRES: keys.size() == size(), and the keys are sorted.
    void setFences(std::span<const KeyPrefix> keys);
    // Forgets the keys, so that searches read records throughout.
    void dropFences() { fenced_ = false; }
    // The row holding `slot`. REQUIRES: `slot` is in the order exactly once.
    std::size_t rowOf(Slot slot) const;
    // True when `slot` is in the order.
    bool contains(Slot slot) const { return slot < leafOf_.size() && leafOf_[slot] != kNone; }
    // Replaces the whole order with `rows`, row 0 first. REQUIRES: rows.size() < UINT32_MAX.
    void assign(const std::vector<Slot>& rows);
    // The same, with keys: keys[i] is the KeyPrefix of rows[i]'s key.
    // REQUIRES: keys.size() == rows.size(), and the rows are sorted by that key.
    void assign(const std::vector<Slot>& rows, std::span<const KeyPrefix> keys);
    // The same, with the keys as runs of rows that share one: rows runStarts[r] to
    // runStarts[r + 1] - 1 have the key runKeys[r]. REQUIRES: runStarts.size() ==
    // runKeys.size() + 1, runStarts rising from 0 to rows.size(), and the runs' keys sorted.
    void assign(const std::vector<Slot>& rows, std::span<const std::uint32_t> runStarts,
                std::span<const KeyPrefix> runKeys);
    void clear();
    std::vector<Slot> toVector() const;

    // Calls f(slot) for each row in order.
    template <class F>
    void forEach(F&& f) const {
        for (NodeId id = firstLeaf_; id != kNone; id = leaves_[id].next) {
            const Leaf& leaf = leaves_[id];
            for (std::uint32_t i = 0; i < leaf.count; ++i)
                f(leaf.members[i]);
        }
    }

    // Calls f(slot) for each row from 0 until f returns true; returns that row, or size()
    // when f never did.
    template <class F>
    std::size_t findIf(F&& f) const {
        std::size_t row = 0;
        for (NodeId id = firstLeaf_; id != kNone; id = leaves_[id].next) {
            const Leaf& leaf = leaves_[id];
            for (std::uint32_t i = 0; i < leaf.count; ++i, ++row) {
                if (f(leaf.members[i]))
                    return row;
            }
        }
        return row;
    }

    // The first row whose slot `keyLess(slot)` calls greater than the key, for an order
    // sorted by that key: equal keys come before the returned row. `key` is the key's
    // KeyPrefix, used when the order has keys.
    template <class KeyLess>
    std::size_t upperBound(const KeyPrefix& key, KeyLess&& keyLess) const {
        return search(fenced_ ? &key : nullptr, keyLess);
    }
    template <class KeyLess>
    std::size_t upperBound(KeyLess&& keyLess) const {
        return search(nullptr, keyLess);
    }

private:
    using NodeId = std::uint32_t;
    static constexpr NodeId kNone = UINT32_MAX;
    // Deeper than any tree of fewer than 2^32 rows can grow (see mergeIfSmall).
    static constexpr std::size_t kMaxHeight = 24;

    // The arrays are left unset until written, and read only where written: keys and
    // fences are written, and read, only while the order has keys.
    struct Leaf {
        std::uint32_t count = 0;
        NodeId parent = kNone;
        NodeId prev = kNone;
        NodeId next = kNone;
        std::array<Slot, kLeafSlots> members;
        std::array<KeyPrefix, kLeafSlots> keys;  // when fenced_
    };
    struct Inner {
        std::uint32_t count = 0;
        NodeId parent = kNone;
        std::array<NodeId, kFanout> children;  // leaves on the lowest inner level
        std::array<std::uint32_t, kFanout> rows;
        std::array<Slot, kFanout> lastSlots;
        std::array<KeyPrefix, kFanout> fences;  // when fenced_
    };
    // One inner node on the way down from the root, and the entry taken there.
    struct Step {
        NodeId node;
        std::uint32_t index;
    };
    using Path = std::array<Step, kMaxHeight>;

    // upperBound, by the fences and keys when `key` is given.
    template <class KeyLess>
    std::size_t search(const KeyPrefix* key, KeyLess& keyLess) const {
        std::size_t row = 0;
        NodeId id = root_;
        for (std::size_t level = 0; level < height_; ++level) {
            const Inner& node = inners_[id];
            std::uint32_t index =
                key != nullptr
                    ? tiedUpperBound(node.fences.data(), node.count, *key,
                                     [&](std::uint32_t i) { return keyLess(node.lastSlots[i]); })
                    : partitionPoint(node.count,
                                     [&](std::uint32_t i) { return !keyLess(node.lastSlots[i]); });
            if (index == node.count)
                return row + rowsUnder(node, index);
            row += rowsUnder(node, index);
            id = node.children[index];
        }
        const Leaf& leaf = leaves_[id];
        return row +
               (key != nullptr
                    ? tiedUpperBound(leaf.keys.data(), leaf.count, *key,
                                     [&](std::uint32_t i) { return keyLess(leaf.members[i]); })
                    : partitionPoint(leaf.count,
                                     [&](std::uint32_t i) { return !keyLess(leaf.members[i]); }));
    }

    // The first index below `count` for which below(i) is false, where below is true for
    // a prefix of the indices.
    template <class Below>
    static std::uint32_t partitionPoint(std::uint32_t count, Below&& below) {
        std::uint32_t first = 0;
        while (count > 0) {
            std::uint32_t half = count / 2;
            if (below(first + half)) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return first;
    }

    // The first index of `prefixes` (count of them, sorted) whose key is above the one
    // summarised as `key`; above(i) compares the keys themselves, and is asked only where
    // prefixes tie. The last of a run of ties is asked first: a key equal to a run of equal
    // keys then costs one record.
    template <class Above>
    static std::uint32_t tiedUpperBound(const KeyPrefix* prefixes, std::uint32_t count,
                                        const KeyPrefix& key, Above&& above) {
        std::uint32_t tieEnd =
            partitionPoint(count, [&](std::uint32_t i) { return !(key < prefixes[i]); });
        if (tieEnd == 0 || prefixes[tieEnd - 1] != key)
            return tieEnd;
        std::uint32_t last = tieEnd - 1;
        if (!above(last))
            return last + 1;
        std::uint32_t first =
            partitionPoint(last, [&](std::uint32_t i) { return prefixes[i] < key; });
        return first +
               partitionPoint(last - first, [&](std::uint32_t i) { return !above(first + i); });
    }

    static std::size_t rowsUnder(const Inner& node, std::uint32_t entries);
    // The leaf holding `row` (row may equal size() for appending) and the row's offset in
    // it; the steps taken on the way, root first, go into `path` unless it is null.
    std::pair<NodeId, std::uint32_t> descend(std::size_t row, Path* path) const;
    // Rewrites every entry on `path` from its child, lowest first.
    void refreshPath(const Path& path);
    // Sets entry `index` of `node` from its child `child` on the given level (height_ - 1
    // is the lowest inner level, whose children are leaves).
    void refreshEntry(Inner& node, std::uint32_t index, NodeId child, std::size_t level);
    // Rewrites every entry under node `id` on `level`, from the leaves up.
    void refreshAll(NodeId id, std::size_t level);
    // Puts `child` into `node` as entry `index`, moving later entries up. REQUIRES: the node
    // has room.
    void insertEntry(NodeId node, std::uint32_t index, NodeId child, std::size_t level);
    void removeEntry(Inner& node, std::uint32_t index);
    // Splits the full leaf `id` in halves; returns the new right half.
    NodeId splitLeaf(NodeId id);
    // Splits the full inner node `id` on `level` in halves; returns the new right half.
    NodeId splitInner(NodeId id, std::size_t level);
    // After an erase below entry `index` of the node at path step `level`: merges that
    // child with a neighbour when it has fallen below a quarter and both fit in
    // three quarters, so a tree of n rows stays O(log n) deep and its nodes reasonably full.
    void mergeIfSmall(Inner& node, std::uint32_t index, std::size_t level);
    void mergeLeaves(Inner& node, std::uint32_t left, std::size_t level);
    void mergeInners(Inner& node, std::uint32_t left, std::size_t level);
    // The keys that build() gives the rows: none, one per row, or one per run of rows.
    struct BuildKeys {
        const KeyPrefix* perRow = nullptr;
        std::span<const std::uint32_t> runStarts;
        std::span<const KeyPrefix> runKeys;

        bool any() const { return perRow != nullptr || !runStarts.empty(); }
        // Writes the keys of rows begin to end - 1 to `to`.
        void copy(std::size_t begin, std::size_t end, KeyPrefix* to) const;
    };
    // Builds the tree over the rows of `rows` (and their keys, when given).
    void build(const std::vector<Slot>& rows, const BuildKeys& keys);
    void setLeafOf(Slot slot, NodeId leaf);

    NodePool<Leaf, 32> leaves_;  // blocks of about 40 KB
    NodePool<Inner, 16> inners_;
    std::vector<NodeId> leafOf_;  // slot -> its leaf, kNone when absent
    NodeId root_ = kNone;
    NodeId firstLeaf_ = kNone;
    std::size_t height_ = 1;  // inner levels
    std::size_t size_ = 0;
    bool fenced_ = false;
};

}  // namespace table
