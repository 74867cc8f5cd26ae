#include "TarvikPlatform/GrowingBuffer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Bytes that differ from their neighbours, so that a piece copied to the wrong place shows.
std::string patterned(std::size_t offset, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((offset + i) * 31 % 251);
    return bytes;
}

// Pieces that fill the buffer exactly, cross its growth by a byte, and run past several
// megabytes so that the hand-over gives memory back piece by piece and ends mid-piece.
TEST(GrowingBuffer, HandsOverEverythingAppendedInOrder)
{
    const std::vector<std::vector<std::size_t>> cases = {
        {},
        {1},
        {65536},
        {65535, 2},
        {0, 70000, 0, 3},
        {1 << 20, 1 << 20},
        std::vector<std::size_t>(50, 65536 + 17),
        {5'000'000},
    };
    for (const auto& pieces : cases) {
        tarvik::GrowingBuffer buffer;
        std::string expected;
        for (std::size_t size : pieces) {
            const std::string piece = patterned(expected.size(), size);
            buffer.append(piece);
            expected += piece;
            ASSERT_EQ(buffer.size(), expected.size());
        }
        SCOPED_TRACE(expected.size());
        EXPECT_EQ(buffer.take(), expected);
        EXPECT_EQ(buffer.size(), 0u);
        // Taken, it starts again from nothing.
        EXPECT_EQ(buffer.take(), "");
        buffer.append("again");
        EXPECT_EQ(buffer.take(), "again");
    }
}

} // namespace
