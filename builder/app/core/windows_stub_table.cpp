/*
 * Turns a stub's offset and length into a raw data area and back, as little-endian 32-bit numbers
 * beside a flag word where zero means merged.
 */
#include "builder/app/core/windows_stub_table.h"

#include "common/byte_order.h"

#include <algorithm>

namespace kv {

CompilerTable ReadWindowsStubTable(std::span<const unsigned char> data)
{
    CompilerTable table;
    // The size is tested first, so a short span is never read; it gives the same default record as
    // a nonzero flag.
    if (data.size() < winstub::kDataSize || ReadLe32(data.data() + winstub::kNotMergedOffset) != 0)
        return table;
    table.merged = true;
    table.stubOffset = ReadLe32(data.data() + winstub::kStubOffsetOffset);
    table.stubLength = ReadLe32(data.data() + winstub::kStubLengthOffset);
    return table;
}

void WriteWindowsStubTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength)
{
    // The caller must pass at least kDataSize bytes. Zeroing also clears the flag, which marks the
    // area merged, and must precede the two writes or it would wipe them.
    std::fill_n(data.begin(), winstub::kDataSize, static_cast<unsigned char>(0));
    WriteLe32(data.data() + winstub::kStubOffsetOffset, stubOffset);
    WriteLe32(data.data() + winstub::kStubLengthOffset, stubLength);
}

} // namespace kv
