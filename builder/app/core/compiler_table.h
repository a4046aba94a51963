#pragma once
// The CompilerTable: the builder's record of where the viewer stub lies in
// the builder's own file. Layout of the table image: marker (60), not-merged
// flag (u32), offset (u32), length (u32), 988 zero bytes, marker (60).
// The merge tool writes it, the builder reads it.

#include <cstddef>
#include <cstdint>
#include <optional>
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
// The same three words follow in the WindowsStubTable's data area.
inline constexpr std::size_t kPlacesRecordedOffset = 12;
inline constexpr std::size_t kBrandPlaceOffset = 16;
inline constexpr std::size_t kPackagePlaceOffset = 20;
// The merge tool starts each stub on a page of the builder's file, so the
// kernel copies it into a package without a pass through a buffer.
inline constexpr std::uint32_t kStubAlignment = 4096;
} // namespace compiler

// Where the stub's BrandTable and PackageTable (their opening markers) lie
// in the stub, as the merge tool found them by the first-two-markers rule;
// the builder then reads them there instead of scanning the stub.
struct StubTablePlaces {
    std::uint32_t brand = 0;
    std::uint32_t package = 0;
};

struct CompilerTable {
    bool merged = false;
    std::uint32_t stubOffset = 0; // 0 when not merged
    std::uint32_t stubLength = 0; // 0 when not merged
    std::optional<StubTablePlaces> places = std::nullopt; // unset: not recorded, found by scanning
};

// Reads the 1000-byte data area. Always succeeds.
CompilerTable ReadCompilerTable(std::span<const unsigned char> data);

// Marks the data area merged with the stub at offset, length bytes long; the
// rest of the data area is zeroed.
void WriteCompilerTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength);

// The recorded places in a CompilerTable's or WindowsStubTable's data area
// (at least 24 bytes).
std::optional<StubTablePlaces> ReadStubTablePlaces(std::span<const unsigned char> data);
void WriteStubTablePlaces(std::span<unsigned char> data, const StubTablePlaces& places);

} // namespace kv
