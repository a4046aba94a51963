#pragma once
// The WindowsStubTable: the builder's record of where the Windows stub lies
// in the builder's own file. The Linux stub follows the builder, as the
// CompilerTable says; the Windows stub, when the builder carries one,
// follows the Linux stub. The merge tool writes this table, the builder
// reads it. Layout of the table image: marker (60), not-merged flag (u32),
// offset (u32), length (u32), 88 zero bytes, marker (60), one zero byte.

#include "builder/app/core/compiler_table.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kv {

namespace winstub {
inline constexpr std::size_t kMarkerDistance = 160;
inline constexpr std::size_t kDataOffset = 60; // in the table image
inline constexpr std::size_t kDataSize = 100;
// Data area offsets.
inline constexpr std::size_t kNotMergedOffset = 0;
inline constexpr std::size_t kStubOffsetOffset = 4;
inline constexpr std::size_t kStubLengthOffset = 8;
} // namespace winstub

// Reads the 100-byte data area into the same record the CompilerTable gives
// for the Linux stub: merged (a Windows stub is carried) with its offset and
// length, or not merged with both 0. Always succeeds.
CompilerTable ReadWindowsStubTable(std::span<const unsigned char> data);

// Marks the data area merged with the Windows stub at offset, length bytes
// long; the rest of the data area is zeroed.
void WriteWindowsStubTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength);

} // namespace kv
