#include "store/block_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace table {
namespace {

// Blocks of the sizes a store asks for, past the point where the pool carves regions, with
// and without a reservation: none may overlap another, and all must survive a move.
TEST(BlockPoolTest, BlocksStayDistinctAcrossRegionsAndMoves) {
    for (bool reserved : {false, true}) {
        SCOPED_TRACE(reserved ? "reserved" : "growing");
        BlockPool pool;
        constexpr std::size_t kBlockBytes = 9216;
        constexpr std::size_t kCount = 3 * BlockPool::kLargeBytes / kBlockBytes;
        if (reserved)
            pool.reserve(kCount * kBlockBytes);
        std::vector<unsigned char*> blocks;
        for (std::size_t i = 0; i < kCount; ++i) {
            // Every tenth block is odd-sized, so blocks do not all tile a region evenly.
            std::size_t bytes = i % 10 == 0 ? 1000 : kBlockBytes;
            auto* block = static_cast<unsigned char*>(pool.allocate(bytes));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
            std::memset(block, static_cast<int>(i % 251), bytes);
            blocks.push_back(block);
        }
        EXPECT_GE(pool.bytesHeld(), kCount * kBlockBytes * 9 / 10);
        BlockPool moved(std::move(pool));
        BlockPool assigned;
        assigned.allocate(10);
        assigned = std::move(moved);
        for (std::size_t i = 0; i < kCount; ++i) {
            std::size_t bytes = i % 10 == 0 ? 1000 : kBlockBytes;
            for (std::size_t at = 0; at < bytes; at += 250)
                ASSERT_EQ(blocks[i][at], i % 251) << "block " << i << ", byte " << at;
            ASSERT_EQ(blocks[i][bytes - 1], i % 251) << "block " << i;
        }
    }
}

}  // namespace
}  // namespace table
