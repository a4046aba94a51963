#pragma once
// The CompilerTable: the builder's record of where the viewer stub lies in
// the builder's own file. Layout of the table image: marker (60), not-merged
// flag (u32), offset (u32), length (u32), 988 zero bytes, marker (60).
// The merge tool writes it, the builder reads it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace compiler {
inline constexpr std::size_t kMarkerDistance = 1060;
inline constexpr std::size_t kDataOffset = 60; // in the table image
inline constexpr std::size_t kDataSize = 1000;
// Data area offsets.
inline constexpr std::size_t kNotMergedOffset = 0;
inline constexpr std::size_t kStubOffsetOffset = 4;
inline constexpr std::size_t kStubLengthOffset = 8;
} // namespace compiler

struct CompilerTable {
    bool merged = false;
    std::uint32_t stubOffset = 0; // 0 when not merged
    std::uint32_t stubLength = 0; // 0 when not merged
};

// Reads the 1000-byte data area. Always succeeds.
CompilerTable ReadCompilerTable(std::span<const unsigned char> data);

// Marks the data area merged with the stub at offset, length bytes long; the
// rest of the data area is zeroed.
void WriteCompilerTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength);

} // namespace kv
