/*
 * Keeps a sequence of slots as a tree whose inner entries count the rows beneath them, so a row
 * number leads to its slot, and a slot to its row, without a scan of the whole sequence. Lookups
 * by row go down from root_ by those counts; rowOf starts at leafOf_ and goes up by the parent
 * links. An edit therefore has to keep the counts, the parent links, leafOf_ and the chain of
 * leaves in step. insert and erase record the way down in a Path, change one leaf, then repair the
 * entries from the bottom up. Levels count from 0 at the root, and the nodes at level height_ - 1
 * have leaves for children. Key prefixes follow the same route while fenced_ holds.
 */
#include "store/row_order.h"
#include "store/workers.h"

#include <algorithm>
#include <stdexcept>

namespace table {

// Sums the first `entries` counts only; with node.count it gives the total that a parent stores
// for this node.
std::size_t RowOrder::rowsUnder(const Inner& node, std::uint32_t entries) {
    std::size_t rows = 0;
    for (std::uint32_t i = 0; i < entries; ++i)
        rows += node.rows[i];
    return rows;
}

// Finds the leaf of a row and the offset in it, by taking off the rows of each entry passed over.
// With counts 5, 3, 4 and row 6, the first entry leaves 1, which is below 3, so the way goes on in
// the second child with row 1.
std::pair<RowOrder::NodeId, std::uint32_t> RowOrder::descend(std::size_t row, Path* path) const {
    NodeId id = root_;
    for (std::size_t level = 0; level < height_; ++level) {
        const Inner& node = inners_[id];
        std::uint32_t index = 0;
        // The last entry is taken without a test of its count. A row equal to size_ thus ends in
        // the last leaf, one past its last member, which is where insert appends.
        while (index + 1 < node.count && row >= node.rows[index])
            row -= node.rows[index++];
        if (path != nullptr)
            (*path)[level] = {id, index};
        id = node.children[index];
    }
    return {id, static_cast<std::uint32_t>(row)};
}

Slot RowOrder::at(std::size_t row) const {
    auto [leaf, offset] = descend(row, nullptr);
    return leaves_[leaf].members[offset];
}

// The slot must be in the order, as leafOf_ is indexed unchecked. Its place in the leaf is the
// start; each ancestor adds the rows of the entries left of the child climbed from.
std::size_t RowOrder::rowOf(Slot slot) const {
    NodeId child = leafOf_[slot];
    const Leaf& leaf = leaves_[child];
    auto row = static_cast<std::size_t>(
        std::find(leaf.members.begin(), leaf.members.begin() + leaf.count, slot) -
        leaf.members.begin());
    for (NodeId parent = leaf.parent; parent != kNone;) {
        const Inner& node = inners_[parent];
        // No bound is tested: the loop ends because a node holds each child that names it as
        // parent. A stale parent link would run it past the entries.
        for (std::uint32_t i = 0; node.children[i] != child; ++i)
            row += node.rows[i];
        child = parent;
        parent = node.parent;
    }
    return row;
}

void RowOrder::setLeafOf(Slot slot, NodeId leaf) {
    if (slot >= leafOf_.size()) {
        // Growing to at least twice the capacity keeps a run of rising slots from reallocating at
        // each one. With capacity 100, slot 100 reserves max(101, 200) = 200.
        if (slot >= leafOf_.capacity())
            leafOf_.reserve(std::max(std::size_t{slot} + 1, leafOf_.capacity() * 2));
        leafOf_.resize(std::size_t{slot} + 1, kNone);
    }
    leafOf_[slot] = leaf;
}

// Makes one entry agree with its child: row count, last slot and, while fenced_, last key. `level`
// is that of `node` and decides whether the child is a leaf. The child must not be empty, since
// its last element is read at count - 1, and an inner child must have correct entries already.
void RowOrder::refreshEntry(Inner& node, std::uint32_t index, NodeId child, std::size_t level) {
    node.children[index] = child;
    if (level + 1 == height_) {
        const Leaf& leaf = leaves_[child];
        node.rows[index] = leaf.count;
        node.lastSlots[index] = leaf.members[leaf.count - 1];
        if (fenced_)
            node.fences[index] = leaf.keys[leaf.count - 1];
    } else {
        const Inner& inner = inners_[child];
        node.rows[index] = static_cast<std::uint32_t>(rowsUnder(inner, inner.count));
        node.lastSlots[index] = inner.lastSlots[inner.count - 1];
        if (fenced_)
            node.fences[index] = inner.fences[inner.count - 1];
    }
}

// Goes from the lowest level to the root, because each entry is computed from the node beneath it.
void RowOrder::refreshPath(const Path& path) {
    for (std::size_t level = height_; level-- > 0;) {
        Inner& node = inners_[path[level].node];
        refreshEntry(node, path[level].index, node.children[path[level].index], level);
    }
}

// Recomputes the entries of a whole subtree, children before their parent, and leaves its shape
// alone.
void RowOrder::refreshAll(NodeId id, std::size_t level) {
    Inner& node = inners_[id];
    for (std::uint32_t i = 0; i < node.count; ++i) {
        if (level + 1 < height_)
            refreshAll(node.children[i], level + 1);
        refreshEntry(node, i, node.children[i], level);
    }
}

// Puts a child in at `index` and makes this node its parent. The node must have a free entry, and
// its own entry one level up is left for the caller to refresh.
void RowOrder::insertEntry(NodeId id, std::uint32_t index, NodeId child, std::size_t level) {
    Inner& node = inners_[id];
    auto shiftUp = [&](auto& entries) {
        // The ranges overlap with the target one higher, so the copy has to run from the back;
        // from the front it would overwrite entries not yet moved.
        std::copy_backward(entries.begin() + index, entries.begin() + node.count,
                           entries.begin() + node.count + 1);
    };
    shiftUp(node.children);
    shiftUp(node.rows);
    shiftUp(node.lastSlots);
    shiftUp(node.fences);
    ++node.count;
    refreshEntry(node, index, child, level);
    if (level + 1 == height_)
        leaves_[child].parent = id;
    else
        inners_[child].parent = id;
}

// Only closes the gap. Releasing the child and refreshing the entry above are up to the caller,
// and the node may be left with no entries.
void RowOrder::removeEntry(Inner& node, std::uint32_t index) {
    auto shiftDown = [&](auto& entries) {
        std::copy(entries.begin() + index + 1, entries.begin() + node.count,
                  entries.begin() + index);
    };
    shiftDown(node.children);
    shiftDown(node.rows);
    shiftDown(node.lastSlots);
    shiftDown(node.fences);
    --node.count;
}

// Moves all past the first half of a leaf to a new right neighbour and mends the chain and
// leafOf_. The new leaf is not yet an entry of any node: the caller must insert it just after the
// old one.
RowOrder::NodeId RowOrder::splitLeaf(NodeId id) {
    NodeId rightId = leaves_.allocate();
    Leaf& left = leaves_[id];
    Leaf& right = leaves_[rightId];
    constexpr std::uint32_t half = kLeafSlots / 2;
    right.count = left.count - half;
    std::copy(left.members.begin() + half, left.members.begin() + left.count,
              right.members.begin());
    std::copy(left.keys.begin() + half, left.keys.begin() + left.count, right.keys.begin());
    left.count = half;
    // Holds only until insertEntry sets the parent anew, which may be another node if the parent
    // has to split too.
    right.parent = left.parent;
    right.prev = id;
    right.next = left.next;
    if (left.next != kNone)
        leaves_[left.next].prev = rightId;
    left.next = rightId;
    for (std::uint32_t i = 0; i < right.count; ++i)
        leafOf_[right.members[i]] = rightId;
    return rightId;
}

// `level` is the level of the node being split, and tells whether its children are leaves. As with
// splitLeaf, the new node still has to be entered above.
RowOrder::NodeId RowOrder::splitInner(NodeId id, std::size_t level) {
    NodeId rightId = inners_.allocate();
    Inner& left = inners_[id];
    Inner& right = inners_[rightId];
    constexpr std::uint32_t half = kFanout / 2;
    right.count = left.count - half;
    auto moveTail = [&](auto& from, auto& to) {
        std::copy(from.begin() + half, from.begin() + left.count, to.begin());
    };
    moveTail(left.children, right.children);
    moveTail(left.rows, right.rows);
    moveTail(left.lastSlots, right.lastSlots);
    moveTail(left.fences, right.fences);
    left.count = half;
    right.parent = left.parent;
    // The moved children must name their new parent, or rowOf would look for them in the left
    // node.
    for (std::uint32_t i = 0; i < right.count; ++i) {
        if (level + 1 == height_)
            leaves_[right.children[i]].parent = rightId;
        else
            inners_[right.children[i]].parent = rightId;
    }
    return rightId;
}

// Places the slot before the row now at `row`, or at the end when `row` equals size_. A full leaf
// is split first; then the way back up refreshes the counts and enters the new siblings.
void RowOrder::insert(std::size_t row, Slot slot, const FenceOf& fenceOf) {
    // Without a function to give the new slot's key the stored keys would be incomplete, so fences
    // are given up until setFences or a build supplies them again.
    if (!fenceOf)
        fenced_ = false;
    KeyPrefix key = fenced_ ? fenceOf(slot) : KeyPrefix{};
    // descend needs a child to go to, so the first leaf is hung directly under the root, which for
    // an empty order has no entries and height 1.
    if (size_ == 0) {
        NodeId id = leaves_.allocate();
        Leaf& leaf = leaves_[id];
        leaf.count = 1;
        leaf.members[0] = slot;
        leaf.keys[0] = key;
        leaf.prev = leaf.next = kNone;
        firstLeaf_ = id;
        setLeafOf(slot, id);
        insertEntry(root_, 0, id, 0);
        size_ = 1;
        return;
    }
    Path path;
    auto [id, offset] = descend(row, &path);
    NodeId sibling = kNone;
    if (leaves_[id].count == kLeafSlots) {
        sibling = splitLeaf(id);
        // An offset of exactly half stays left and appends there; one more than half becomes
        // offset 1 on the right. Either half has room after the split.
        if (offset > kLeafSlots / 2) {
            id = sibling;
            offset -= kLeafSlots / 2;
        }
    }
    Leaf& leaf = leaves_[id];
    std::copy_backward(leaf.members.begin() + offset, leaf.members.begin() + leaf.count,
                       leaf.members.begin() + leaf.count + 1);
    std::copy_backward(leaf.keys.begin() + offset, leaf.keys.begin() + leaf.count,
                       leaf.keys.begin() + leaf.count + 1);
    leaf.members[offset] = slot;
    leaf.keys[offset] = key;
    ++leaf.count;
    setLeafOf(slot, id);
    ++size_;
    // Each level takes the new sibling from below, if any, and may split in turn.
    for (std::size_t level = height_; level-- > 0;) {
        Step step = path[level];
        Inner& node = inners_[step.node];
        // Comes before any split of this node, since splitInner copies the entries as they stand.
        // It is needed even without a sibling, because the count below has grown by one.
        refreshEntry(node, step.index, node.children[step.index], level);
        if (sibling == kNone)
            continue;
        NodeId target = step.node;
        std::uint32_t index = step.index + 1;
        NodeId split = kNone;
        if (node.count == kFanout) {
            split = splitInner(step.node, level);
            // `index` is at least 1, the place after the child that was split. As in the leaf,
            // exactly half goes to the end of the left node.
            if (index > kFanout / 2) {
                target = split;
                index -= kFanout / 2;
            }
        }
        insertEntry(target, index, sibling, level);
        sibling = split;
    }
    // The root itself was split, so a new root takes both halves and the tree grows by one level.
    if (sibling != kNone) {
        if (height_ + 1 >= kMaxHeight)
            throw std::length_error("The row order is too deep");
        NodeId oldRoot = root_;
        root_ = inners_.allocate();
        inners_[root_].parent = kNone;
        // Must precede the two insertions: they compare the level with height_ to tell leaves from
        // inner nodes, and the children of the new root are inner nodes.
        ++height_;
        insertEntry(root_, 0, oldRoot, 0);
        insertEntry(root_, 1, sibling, 0);
    }
}

// Empties the right leaf into the left one, which must have room for both. `level` is that of
// `node`, the parent. The right leaf is released only after its members, keys and next link have
// been read.
void RowOrder::mergeLeaves(Inner& node, std::uint32_t left, std::size_t level) {
    NodeId leftId = node.children[left];
    NodeId rightId = node.children[left + 1];
    Leaf& into = leaves_[leftId];
    Leaf& from = leaves_[rightId];
    std::copy(from.members.begin(), from.members.begin() + from.count,
              into.members.begin() + into.count);
    std::copy(from.keys.begin(), from.keys.begin() + from.count, into.keys.begin() + into.count);
    for (std::uint32_t i = 0; i < from.count; ++i)
        leafOf_[from.members[i]] = leftId;
    into.count += from.count;
    into.next = from.next;
    if (from.next != kNone)
        leaves_[from.next].prev = leftId;
    leaves_.release(rightId);
    removeEntry(node, left + 1);
    refreshEntry(node, left, leftId, level);
}

void RowOrder::mergeInners(Inner& node, std::uint32_t left, std::size_t level) {
    NodeId leftId = node.children[left];
    NodeId rightId = node.children[left + 1];
    Inner& into = inners_[leftId];
    Inner& from = inners_[rightId];
    auto append = [&](auto& to, const auto& entries) {
        std::copy(entries.begin(), entries.begin() + from.count, to.begin() + into.count);
    };
    append(into.children, from.children);
    append(into.rows, from.rows);
    append(into.lastSlots, from.lastSlots);
    append(into.fences, from.fences);
    for (std::uint32_t i = 0; i < from.count; ++i) {
        // `level` belongs to the parent, so the children being moved lie two levels below it. With
        // height_ 2 and level 0 the merged nodes are at level 1 and their children are leaves.
        if (level + 2 == height_)
            leaves_[from.children[i]].parent = leftId;
        else
            inners_[from.children[i]].parent = leftId;
    }
    into.count += from.count;
    inners_.release(rightId);
    removeEntry(node, left + 1);
    refreshEntry(node, left, leftId, level);
}

// Joins the child at `index` to a neighbour under the same parent, the left one by preference. For
// a capacity of 64, a child with 15 members merges with a neighbour of up to 33, for 48 together;
// if neither neighbour is that small, it stays as it is.
void RowOrder::mergeIfSmall(Inner& node, std::uint32_t index, std::size_t level) {
    const bool leavesBelow = level + 1 == height_;
    const std::size_t capacity = leavesBelow ? kLeafSlots : kFanout;
    auto countOf = [&](std::uint32_t i) -> std::size_t {
        return leavesBelow ? leaves_[node.children[i]].count : inners_[node.children[i]].count;
    };
    const std::size_t count = countOf(index);
    if (count >= capacity / 4)
        return;
    // Merged, the node stays a quarter short of full, so the next inserts do not split it.
    auto merge = [&](std::uint32_t left) {
        if (leavesBelow)
            mergeLeaves(node, left, level);
        else
            mergeInners(node, left, level);
    };
    if (index > 0 && count + countOf(index - 1) <= capacity * 3 / 4)
        merge(index - 1);
    else if (index + 1 < node.count && count + countOf(index + 1) <= capacity * 3 / 4)
        merge(index);
}

// Takes out the row and returns the slot it held. The row must exist: descend accepts size_ too,
// but no member stands there.
Slot RowOrder::erase(std::size_t row, const FenceOf& fenceOf) {
    if (!fenceOf)
        fenced_ = false;
    Path path;
    auto [id, offset] = descend(row, &path);
    Leaf& leaf = leaves_[id];
    Slot slot = leaf.members[offset];
    std::copy(leaf.members.begin() + offset + 1, leaf.members.begin() + leaf.count,
              leaf.members.begin() + offset);
    std::copy(leaf.keys.begin() + offset + 1, leaf.keys.begin() + leaf.count,
              leaf.keys.begin() + offset);
    --leaf.count;
    // If the slot was inserted again in another leaf, setLeafOf has already pointed it there, and
    // that entry must stay.
    if (leafOf_[slot] == id)
        leafOf_[slot] = kNone;
    --size_;
    if (size_ == 0) {
        // clear() drops the fenced state, but an order emptied row by row keeps it, so that the
        // next insert still stores its key.
        bool fenced = fenced_;
        clear();
        fenced_ = fenced;
        return slot;
    }
    // An empty leaf cannot stay, as refreshEntry reads a last member. It leaves the chain here,
    // and its entry goes in the loop below.
    bool childGone = leaf.count == 0;
    if (childGone) {
        if (leaf.prev != kNone)
            leaves_[leaf.prev].next = leaf.next;
        else
            firstLeaf_ = leaf.next;
        if (leaf.next != kNone)
            leaves_[leaf.next].prev = leaf.prev;
        leaves_.release(id);
    }
    for (std::size_t level = height_; level-- > 0;) {
        Step step = path[level];
        Inner& node = inners_[step.node];
        if (childGone) {
            removeEntry(node, step.index);
            // A node that loses its last entry goes as well, and the level above removes it in
            // turn. The root is not reached this way, since rows remain.
            childGone = node.count == 0;
            if (childGone)
                inners_.release(step.node);
        } else {
            refreshEntry(node, step.index, node.children[step.index], level);
            // The merge may release the child on the path, which the loop has finished with; the
            // steps still to come name only ancestors.
            mergeIfSmall(node, step.index, level);
        }
    }
    // A root with one child adds a level and no choice, so the child takes its place. Height 1 is
    // the floor, because the root is an inner node even over a single leaf.
    while (height_ > 1 && inners_[root_].count == 1) {
        NodeId child = inners_[root_].children[0];
        inners_.release(root_);
        root_ = child;
        inners_[root_].parent = kNone;
        --height_;
    }
    return slot;
}

void RowOrder::keyChanged(std::size_t row, const FenceOf& fenceOf) {
    if (!fenceOf) {
        fenced_ = false;
        return;
    }
    if (!fenced_)
        return;
    Path path;
    auto [id, offset] = descend(row, &path);
    Leaf& leaf = leaves_[id];
    leaf.keys[offset] = fenceOf(leaf.members[offset]);
    // Entries above hold only the last key of a leaf, so a change at another offset does not reach
    // them.
    if (offset + 1 == leaf.count)
        refreshPath(path);
}

// Takes one key for each row, in row order, and hands them out along the chain of leaves.
void RowOrder::setFences(std::span<const KeyPrefix> keys) {
    const KeyPrefix* next = keys.data();
    for (NodeId id = firstLeaf_; id != kNone; id = leaves_[id].next) {
        Leaf& leaf = leaves_[id];
        std::copy_n(next, leaf.count, leaf.keys.begin());
        next += leaf.count;
    }
    // Set before refreshAll, because refreshEntry copies fences only while it holds.
    fenced_ = true;
    if (size_ > 0)
        refreshAll(root_, 0);
}

void RowOrder::BuildKeys::copy(std::size_t begin, std::size_t end, KeyPrefix* to) const {
    if (perRow != nullptr) {
        std::copy(perRow + begin, perRow + end, to);
        return;
    }
    // Finds the run that `begin` falls in. With starts 0, 4, 9 and rows 3 to 6 (6 excluded), run 0
    // gives one key and run 1 two. runStarts[run + 1] is read for the last run too, so the starts
    // must close with an end at or past the last row.
    auto run = static_cast<std::size_t>(
        std::upper_bound(runStarts.begin(), runStarts.end(), begin) - runStarts.begin() - 1);
    for (std::size_t row = begin; row < end; ++run) {
        const std::size_t until = std::min<std::size_t>(runStarts[run + 1], end);
        to = std::fill_n(to, until - row, runKeys[run]);
        row = until;
    }
}

void RowOrder::build(const std::vector<Slot>& rows, const BuildKeys& keys) {
    // A build that fails leaves the order as it was: the sort of a failed opening gives back
    // the order it was handed. A new tree is built apart from the old one when that holds
    // rows, and an old tree is filled again only once all it needs is allocated.
    if (rows.empty()) {
        *this = RowOrder();
        fenced_ = keys.any();
        return;
    }
    // Nodes count their rows in 32 bits.
    if (rows.size() >= UINT32_MAX)
        throw std::length_error("Too many rows for one order");
    // Leaves start seven-eighths full, so that most inserts do not split them at once while
    // an opened table keeps little more than its rows; inner nodes, a small part of the
    // whole, three-quarters. They are filled evenly: no node is left with a remainder.
    auto groupsOf = [](std::size_t items, std::size_t fill) { return (items + fill - 1) / fill; };
    const std::size_t leafCount = groupsOf(rows.size(), kLeafSlots * 7 / 8);
    // Leaf sizes differ by at most one: 10 rows over 3 leaves are cut at 0, 3, 6 and 10, giving 3,
    // 3 and 4.
    auto rowsOfLeaf = [&](std::size_t g) {
        return std::pair(rows.size() * g / leafCount, rows.size() * (g + 1) / leafCount);
    };
    std::size_t height = 1;
    constexpr std::size_t innerFill = kFanout * 3 / 4;
    for (std::size_t nodes = groupsOf(leafCount, innerFill); nodes > 1;
         nodes = groupsOf(nodes, innerFill))
        ++height;
    if (height >= kMaxHeight)
        throw std::length_error("The row order is too deep");

    // A tree of the shape this one would take, as that of a table just opened whose rows
    // are now sorted, is filled again in place: its nodes, tens of megabytes in a large
    // table, are neither given back nor taken anew, each fresh page a fault.
    std::vector<NodeId> level;
    level.reserve(leafCount);
    // Walks the old chain and compares each leaf's count with the share it would get, gathering
    // the ids on the way. Inner nodes need only the same height, since refreshAll keeps whatever
    // children they have.
    bool inPlace = size_ == rows.size() && height_ == height;
    for (NodeId id = firstLeaf_; inPlace && id != kNone; id = leaves_[id].next) {
        const auto [begin, end] = rowsOfLeaf(level.size());
        inPlace = level.size() < leafCount && leaves_[id].count == end - begin;
        level.push_back(id);
    }
    inPlace = inPlace && level.size() == leafCount;
    if (!inPlace && size_ > 0) {
        // The inner call finds an empty order and so builds directly, without coming here again.
        // If it throws, this order is untouched.
        RowOrder fresh;
        fresh.build(rows, keys);
        *this = std::move(fresh);
        return;
    }
    if (!inPlace) {
        clear();
        // clear() has just allocated an empty root; it is dropped, as the levels built below end
        // in a root of their own.
        inners_.clear();
        height_ = height;
        leaves_.reserve(leafCount);
        inners_.reserve(groupsOf(leafCount, innerFill) * 2);
        // The leaves are taken here, in order, and filled in parts on the workers: a large
        // table's slots and keys are tens of megabytes to write, and its slots' leaves a
        // scatter over the whole of leafOf_ when the rows are not in slot order.
        level.resize(leafCount);
        for (NodeId& id : level)
            id = leaves_.allocate();
    }
    const std::size_t slots = *std::max_element(rows.begin(), rows.end()) + std::size_t{1};
    // Reserving first means that the assign does not allocate: if memory runs out for this, the
    // old entries are still there.
    leafOf_.reserve(slots);
    leafOf_.assign(slots, kNone);
    fenced_ = keys.any();
    std::size_t workers = workersFor(rows.size());
    // Workers share no target: each has its own range of leaves, and a slot occurs once in `rows`,
    // so the writes to leafOf_ differ too. The links come from `level`, not from neighbouring
    // leaves that another worker may be filling.
    runOnWorkers(workers, [&](std::size_t worker) {
        const std::size_t last = shareStart(leafCount, worker + 1, workers);
        for (std::size_t g = shareStart(leafCount, worker, workers); g < last; ++g) {
            const auto [begin, end] = rowsOfLeaf(g);
            Leaf& leaf = leaves_[level[g]];
            leaf.count = static_cast<std::uint32_t>(end - begin);
            std::copy(rows.begin() + static_cast<std::ptrdiff_t>(begin),
                      rows.begin() + static_cast<std::ptrdiff_t>(end), leaf.members.begin());
            if (fenced_)
                keys.copy(begin, end, leaf.keys.data());
            for (std::uint32_t i = 0; i < leaf.count; ++i)
                leafOf_[leaf.members[i]] = level[g];
            leaf.prev = g > 0 ? level[g - 1] : kNone;
            leaf.next = g + 1 < leafCount ? level[g + 1] : kNone;
        }
    });
    // The leaves were refilled in their old chain and under their old parents, so only the entries
    // above them are out of date.
    if (inPlace) {
        refreshAll(root_, 0);
        return;
    }
    firstLeaf_ = level.front();
    // Builds the inner levels from the leaves up. insertEntry reads finished children and sets
    // their parent, so a node's kNone lasts until the next round, and for the root it stays.
    for (std::size_t depth = height_; depth-- > 0;) {
        std::size_t count = depth == 0 ? 1 : groupsOf(level.size(), innerFill);
        std::vector<NodeId> above;
        above.reserve(count);
        for (std::size_t g = 0; g < count; ++g) {
            NodeId id = inners_.allocate();
            inners_[id].parent = kNone;
            std::size_t begin = level.size() * g / count;
            std::size_t end = level.size() * (g + 1) / count;
            for (std::size_t i = begin; i < end; ++i)
                insertEntry(id, static_cast<std::uint32_t>(i - begin), level[i], depth);
            above.push_back(id);
        }
        level = std::move(above);
    }
    root_ = level.front();
    size_ = rows.size();
}

void RowOrder::assign(const std::vector<Slot>& rows) {
    build(rows, {});
}

void RowOrder::assign(const std::vector<Slot>& rows, std::span<const KeyPrefix> keys) {
    build(rows, {.perRow = keys.data(), .runStarts = {}, .runKeys = {}});
}

void RowOrder::assign(const std::vector<Slot>& rows, std::span<const std::uint32_t> runStarts,
                      std::span<const KeyPrefix> runKeys) {
    build(rows, {.perRow = nullptr, .runStarts = runStarts, .runKeys = runKeys});
}

// Leaves an empty root at height 1 rather than no node at all, as insert into an empty order
// expects.
void RowOrder::clear() {
    leaves_.clear();
    inners_.clear();
    leafOf_.clear();
    root_ = inners_.allocate();
    inners_[root_].parent = kNone;
    firstLeaf_ = kNone;
    height_ = 1;
    size_ = 0;
    fenced_ = false;
}

std::vector<Slot> RowOrder::toVector() const {
    std::vector<Slot> slots;
    slots.reserve(size_);
    forEach([&](Slot s) { slots.push_back(s); });
    return slots;
}

}  // namespace table
