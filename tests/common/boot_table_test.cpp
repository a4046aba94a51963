/*
 * Checks that the initialiser's image has its marker pair at the start and reads as not joined,
 * and that a table written into a data area comes back with the same numbers at fixed byte
 * positions. The read and write functions work on the data area, which begins after the first
 * marker, not on the whole image.
 */
#include "common/boot_table.h"
#include "common/embedded_table.h"
#include "common/table_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace kv {

namespace {

const unsigned char kShipped[KV_BOOT_TABLE_IMAGE_SIZE] = KV_BOOT_TABLE_INITIALISER;

} // namespace

TEST(BootTable, ShippedImageHasItsMarkersAndReadsAsNotJoined)
{
    const std::span<const unsigned char> image(kShipped, sizeof kShipped);
    const auto at = FindMarkerPair(image, BootTableMarker(), KV_BOOT_MARKER_DISTANCE);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, 0u);
    EXPECT_EQ(KV_BOOT_DATA_OFFSET, kMarkerLength);
    EXPECT_EQ(kShipped[sizeof kShipped - 1], 0);
    const kv_boot_table table = kv_read_boot_table(kShipped + KV_BOOT_DATA_OFFSET);
    EXPECT_EQ(table.joined, 0);
    EXPECT_EQ(table.packedOffset, 0u);
    EXPECT_EQ(table.launcherLength, 0u);
}

TEST(BootTable, NumbersRoundTripAtTheirOffsets)
{
    std::array<unsigned char, KV_BOOT_DATA_SIZE> data{};
    // Starting from 0xEE instead of zero shows that writing clears the bytes after the last
    // number.
    data.fill(0xee);
    kv_boot_table written{};
    written.joined = 1;
    written.packedOffset = 303'616;
    // Four different bytes reveal the order: 0x04 must come first and 0x01 last.
    written.packedLength = 0x01020304;
    written.launcherLength = 1'238'520;
    written.brandAt = 1'100'001;
    written.packageAt = 1'101'221;
    written.affiliateAt = 0xfffffffe;
    kv_write_boot_table(data.data(), &written);

    // The stored word has the opposite sense of the field: joined = 1 is written as 0.
    EXPECT_EQ(kv_boot_get_u32(data.data(), KV_BOOT_NOT_JOINED_AT), 0u);
    EXPECT_EQ(data[KV_BOOT_PACKED_LENGTH_AT], 0x04);
    EXPECT_EQ(data[KV_BOOT_PACKED_LENGTH_AT + 3], 0x01);
    for (std::size_t i = KV_BOOT_AFFILIATE_AT + 4; i < data.size(); ++i)
        EXPECT_EQ(data[i], 0) << i;

    const kv_boot_table read = kv_read_boot_table(data.data());
    EXPECT_EQ(read.joined, 1);
    EXPECT_EQ(read.packedOffset, written.packedOffset);
    EXPECT_EQ(read.packedLength, written.packedLength);
    EXPECT_EQ(read.launcherLength, written.launcherLength);
    EXPECT_EQ(read.brandAt, written.brandAt);
    EXPECT_EQ(read.packageAt, written.packageAt);
    EXPECT_EQ(read.affiliateAt, written.affiliateAt);
}

} // namespace kv
