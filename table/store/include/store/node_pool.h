#pragma once
// Nodes of one kind for a tree, named by 32-bit ids that stay valid while the node lives.
//
// Nodes sit in blocks of kPerBlock, so a node never moves and an id is a block and an index:
// cheaper to keep and to follow than a pointer through a table of pointers. Freed ids are
// handed out again; blocks are kept until clear(). A new or reused node is
// default-initialised: what its members' initialisers set, and nothing else, so a block of
// large nodes costs no writes up front. The blocks come from a BlockPool, so a large tree,
// reached at random like the records, gets huge pages as they do.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "store/block_pool.h"

namespace table {

template <class Node, std::size_t kPerBlock>
class NodePool {
    static_assert((kPerBlock & (kPerBlock - 1)) == 0, "kPerBlock must be a power of two");
    static_assert(std::is_trivially_destructible_v<Node>, "blocks are dropped without destructors");

public:
    using Id = std::uint32_t;

    NodePool() = default;
    NodePool(const NodePool& other) : freeIds_(other.freeIds_), count_(other.count_) {
        blocks_.reserve(other.blocks_.size());
        for (const Node* block : other.blocks_)
            std::copy(block, block + kPerBlock, newBlock());
    }
    NodePool& operator=(const NodePool& other) {
        if (this != &other)
            *this = NodePool(other);
        return *this;
    }
    NodePool(NodePool&&) noexcept = default;
    NodePool& operator=(NodePool&&) noexcept = default;

    Node& operator[](Id id) { return blocks_[id / kPerBlock][id % kPerBlock]; }
    const Node& operator[](Id id) const { return blocks_[id / kPerBlock][id % kPerBlock]; }

    Id allocate() {
        if (!freeIds_.empty()) {
            Id id = freeIds_.back();
            freeIds_.pop_back();
            new (&(*this)[id]) Node;
            return id;
        }
        if (count_ == blocks_.size() * kPerBlock)
            newBlock();
        return static_cast<Id>(count_++);
    }
    void release(Id id) { freeIds_.push_back(id); }
    // Makes room for `nodes` more nodes in one piece of memory.
    void reserve(std::size_t nodes) { memory_.reserve((nodes / kPerBlock + 1) * kBlockBytes); }
    void clear() {
        blocks_.clear();
        memory_ = BlockPool();
        freeIds_.clear();
        count_ = 0;
    }

private:
    static constexpr std::size_t kBlockBytes = kPerBlock * sizeof(Node);

    Node* newBlock() {
        auto* block = static_cast<Node*>(memory_.allocate(kBlockBytes));
        for (std::size_t i = 0; i < kPerBlock; ++i)
            new (block + i) Node;
        blocks_.push_back(block);
        return block;
    }

    BlockPool memory_;
    std::vector<Node*> blocks_;
    std::vector<Id> freeIds_;
    std::size_t count_ = 0;  // ids handed out so far, live or free
};

}  // namespace table
