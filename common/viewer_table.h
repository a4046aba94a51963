#pragma once
// The ViewerTable: the launcher's record of where the window program lies in
// the package file. The stub the builders carry is the first program, the
// window program and the launcher deflated (boot_table.h); the join step
// (kv_join_stub) writes this table into the launcher before deflating it, the
// launcher reads it. The builder leaves it as it is, and since a package
// begins with the stub, the offset holds in every package too. Its layout is
// the placement table's (placement_table.h), with one more word: the window
// program's length once inflated, when it is stored deflated (0: stored as
// it is).

#include "common/byte_order.h"
#include "common/placement_table.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace viewer {
inline constexpr std::size_t kMarkerDistance = placement::kMarkerDistance;
inline constexpr std::size_t kDataOffset = placement::kDataOffset;
inline constexpr std::size_t kDataSize = placement::kDataSize;
inline constexpr std::size_t kImageSize = placement::kImageSize;
inline constexpr std::size_t kInflatedLengthOffset = 12; // in the data area
} // namespace viewer

struct ViewerTable {
    bool joined = false;      // false: the launcher travels alone
    std::uint32_t offset = 0; // from the first byte of the file; 0 when not joined
    std::uint32_t length = 0; // 0 when not joined
    std::uint32_t inflatedLength = 0; // 0: stored as it is; else deflated, this long once inflated
};

// Reads the 100-byte data area. Always succeeds.
inline ViewerTable ReadViewerTable(std::span<const unsigned char> data)
{
    const Placement placed = ReadPlacement(data);
    if (!placed.set)
        return {};
    return {true, placed.offset, placed.length, ReadLe32(data.data() + viewer::kInflatedLengthOffset)};
}

// Marks the data area joined with the window program at offset, length
// bytes long (inflatedLength once inflated, 0 when stored as it is); the
// rest of the data area is zeroed.
inline void WriteViewerTable(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length,
                             std::uint32_t inflatedLength = 0)
{
    WritePlacement(data, offset, length);
    WriteLe32(data.data() + viewer::kInflatedLengthOffset, inflatedLength);
}

} // namespace kv
