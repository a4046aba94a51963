#pragma once
// The ViewerTable: the launcher's record of where the window program lies in
// the package file. The stub the builders carry is the launcher followed by
// the window program; the join step (kv_join_stub) writes this table, the
// launcher reads it. The builder leaves it as it is, and since a package
// begins with the stub, the offset holds in every package too.
// Layout of the table image: marker (60), not-joined flag (u32), offset
// (u32), length (u32), 88 zero bytes, marker (60), one zero byte.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace viewer {
inline constexpr std::size_t kMarkerDistance = 160;
inline constexpr std::size_t kDataOffset = 60; // in the table image
inline constexpr std::size_t kDataSize = 100;
inline constexpr std::size_t kImageSize = 221;
// Data area offsets.
inline constexpr std::size_t kNotJoinedOffset = 0;
inline constexpr std::size_t kOffsetOffset = 4;
inline constexpr std::size_t kLengthOffset = 8;
} // namespace viewer

struct ViewerTable {
    bool joined = false;      // false: the launcher travels alone
    std::uint32_t offset = 0; // from the first byte of the file; 0 when not joined
    std::uint32_t length = 0; // 0 when not joined
};

// Reads the 100-byte data area. Always succeeds.
ViewerTable ReadViewerTable(std::span<const unsigned char> data);

// Marks the data area joined with the window program at offset, length
// bytes long; the rest of the data area is zeroed.
void WriteViewerTable(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length);

} // namespace kv
