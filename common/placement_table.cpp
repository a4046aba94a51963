/*
 * Decodes and encodes the placement record, in which a zero flag word means set.
 */
#include "common/placement_table.h"

#include "common/byte_order.h"

#include <algorithm>

namespace kv {

Placement ReadPlacement(std::span<const unsigned char> data)
{
    Placement placed;
    // The size is tested first, so a short span is not read and counts as not set.
    if (data.size() < placement::kDataSize || ReadLe32(data.data() + placement::kNotSetOffset) != 0)
        return placed;
    placed.set = true;
    placed.offset = ReadLe32(data.data() + placement::kOffsetOffset);
    placed.length = ReadLe32(data.data() + placement::kLengthOffset);
    return placed;
}

void WritePlacement(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length)
{
    // Zeroing also clears the not-set flag, which is what marks the table set.
    std::fill_n(data.begin(), placement::kDataSize, static_cast<unsigned char>(0));
    WriteLe32(data.data() + placement::kOffsetOffset, offset);
    WriteLe32(data.data() + placement::kLengthOffset, length);
}

} // namespace kv
