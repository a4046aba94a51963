#pragma once
// The ViewerTable: the launcher's record of where the window program lies in
// the package file. The stub the builders carry is the first program, the
// window program and the launcher deflated (boot_table.h); the join step
// (kv_join_stub) writes this table into the launcher before deflating it, the
// launcher reads it. The builder leaves it as it is, and since a package
// begins with the stub, the offset holds in every package too. Its layout is
// the placement table's (placement_table.h).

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
} // namespace viewer

struct ViewerTable {
    bool joined = false;      // false: the launcher travels alone
    std::uint32_t offset = 0; // from the first byte of the file; 0 when not joined
    std::uint32_t length = 0; // 0 when not joined
};

// Reads the 100-byte data area. Always succeeds.
inline ViewerTable ReadViewerTable(std::span<const unsigned char> data)
{
    const Placement placed = ReadPlacement(data);
    return {placed.set, placed.offset, placed.length};
}

// Marks the data area joined with the window program at offset, length
// bytes long; the rest of the data area is zeroed.
inline void WriteViewerTable(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length)
{
    WritePlacement(data, offset, length);
}

} // namespace kv
