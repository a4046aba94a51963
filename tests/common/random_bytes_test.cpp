// The random source behind folder names and the browser's token: every
// byte asked for is filled, however many, and two fills differ.
#include "common/random_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kv {
namespace {

TEST(FillRandomBytes, FillsAllItIsAskedForAndNeverTheSameTwice)
{
    // Past 256 bytes the source may answer in parts.
    for (const std::size_t size : {std::size_t{0}, std::size_t{8}, std::size_t{1} << 20}) {
        std::vector<unsigned char> first(size, 0), second(size, 0);
        ASSERT_TRUE(FillRandomBytes(first));
        ASSERT_TRUE(FillRandomBytes(second));
        if (size == 0)
            continue;
        EXPECT_NE(first, second) << size;
        // The end of a large fill is as random as its start: no tail left zero.
        const auto tail = first.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, 64));
        EXPECT_TRUE(std::any_of(tail, first.end(), [](unsigned char c) { return c != 0; })) << size;
    }
}

} // namespace
} // namespace kv
