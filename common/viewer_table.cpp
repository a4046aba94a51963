/*
 * Reads and writes the launcher's record of where the window program lies. A short area or a
 * nonzero flag word reads as not joined, with offset and length 0.
 */
#include "common/viewer_table.h"

#include "common/byte_order.h"

#include <algorithm>

namespace kv {

ViewerTable ReadViewerTable(std::span<const unsigned char> data)
{
    ViewerTable table;
    if (data.size() < viewer::kDataSize || ReadLe32(data.data() + viewer::kNotJoinedOffset) != 0)
        return table;
    table.joined = true;
    table.offset = ReadLe32(data.data() + viewer::kOffsetOffset);
    table.length = ReadLe32(data.data() + viewer::kLengthOffset);
    return table;
}

void WriteViewerTable(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length)
{
    // Zeroing also clears the flag word, which is what marks the table joined.
    std::fill_n(data.begin(), viewer::kDataSize, static_cast<unsigned char>(0));
    WriteLe32(data.data() + viewer::kOffsetOffset, offset);
    WriteLe32(data.data() + viewer::kLengthOffset, length);
}

} // namespace kv
