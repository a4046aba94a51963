#pragma once
// Where one image lies inside a file. Two tables record it in this one
// layout: the launcher's ViewerTable (the window program within the stub)
// and the builder's WindowsStubTable (the Windows stub within the builder).
// Layout of the table image: marker (60), not-set flag (u32), offset (u32),
// length (u32), 88 zero bytes, marker (60), one zero byte.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace placement {
inline constexpr std::size_t kMarkerDistance = 160;
inline constexpr std::size_t kDataOffset = 60; // in the table image
inline constexpr std::size_t kDataSize = 100;
inline constexpr std::size_t kImageSize = 221;
// Data area offsets.
inline constexpr std::size_t kNotSetOffset = 0;
inline constexpr std::size_t kOffsetOffset = 4;
inline constexpr std::size_t kLengthOffset = 8;
} // namespace placement

struct Placement {
    bool set = false;         // false: the table is as shipped, nothing placed
    std::uint32_t offset = 0; // from the first byte of the file; 0 when not set
    std::uint32_t length = 0; // 0 when not set
};

// Reads the 100-byte data area. Always succeeds.
Placement ReadPlacement(std::span<const unsigned char> data);

// Marks the data area set with an image at offset, length bytes long; the
// rest of the data area is zeroed.
void WritePlacement(std::span<unsigned char> data, std::uint32_t offset, std::uint32_t length);

} // namespace kv
