#pragma once
// Nodes of one kind for a tree, named by 32-bit ids that stay valid while the node lives.
//
// Nodes sit in blocks of kPerBlock, so a node never moves and an id is a block and an index:
// cheaper to keep and to follow than a pointer through a table of pointers. Freed ids are
// handed out again. A new or reused node is default-initialised: what its members'
// initialisers set, and nothing else, so a block of large nodes costs no writes up front.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace table {

template <class Node, std::size_t kPerBlock>
class NodePool {
    static_assert((kPerBlock & (kPerBlock - 1)) == 0, "kPerBlock must be a power of two");

public:
    using Id = std::uint32_t;

    NodePool() = default;
    NodePool(const NodePool& other) : freeIds_(other.freeIds_), count_(other.count_) {
        blocks_.reserve(other.blocks_.size());
        for (const auto& block : other.blocks_) {
            blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kPerBlock));
            std::copy(block.get(), block.get() + kPerBlock, blocks_.back().get());
        }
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
            Node* node = &(*this)[id];
            node->~Node();
            new (node) Node;
            return id;
        }
        if (count_ == blocks_.size() * kPerBlock)
            blocks_.push_back(std::make_unique_for_overwrite<Node[]>(kPerBlock));
        return static_cast<Id>(count_++);
    }
    void release(Id id) { freeIds_.push_back(id); }
    void clear() {
        blocks_.clear();
        freeIds_.clear();
        count_ = 0;
    }

    std::size_t memoryBytes() const {
        return blocks_.size() * kPerBlock * sizeof(Node) + freeIds_.capacity() * sizeof(Id);
    }

private:
    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::vector<Id> freeIds_;
    std::size_t count_ = 0;  // ids handed out so far, live or free
};

}  // namespace table
