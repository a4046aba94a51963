#pragma once
// The WindowsStubTable: the builder's record of where the Windows stub lies
// in the builder's own file. The Linux stub follows the builder, as the
// CompilerTable says; the Windows stub, when the builder carries one,
// follows the Linux stub. The merge tool writes this table, the builder
// reads it. Its layout is the placement table's (common/placement_table.h).

#include "builder/app/core/compiler_table.h"
#include "common/placement_table.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace winstub {
inline constexpr std::size_t kMarkerDistance = placement::kMarkerDistance;
inline constexpr std::size_t kDataOffset = placement::kDataOffset;
inline constexpr std::size_t kDataSize = placement::kDataSize;
} // namespace winstub

// Reads the 100-byte data area into the same record the CompilerTable gives
// for the Linux stub: merged (a Windows stub is carried) with its offset and
// length, or not merged with both 0. Always succeeds.
inline CompilerTable ReadWindowsStubTable(std::span<const unsigned char> data)
{
    const Placement placed = ReadPlacement(data);
    CompilerTable table;
    table.merged = placed.set;
    table.stubOffset = placed.offset;
    table.stubLength = placed.length;
    if (placed.set)
        table.places = ReadStubTablePlaces(data);
    return table;
}

// Marks the data area merged with the Windows stub at offset, length bytes
// long; the rest of the data area is zeroed.
inline void WriteWindowsStubTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength)
{
    WritePlacement(data, stubOffset, stubLength);
}

} // namespace kv
