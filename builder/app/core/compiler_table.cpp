/*
 * Reads and writes the little-endian words that tell the builder where a stub lies in its own file
 * and, if recorded, where the stub's two tables lie. WriteCompilerTable clears the whole data
 * area, so WriteStubTablePlaces must come after it or its words are lost.
 */
#include "builder/app/core/compiler_table.h"

#include "common/byte_order.h"

#include <algorithm>

namespace kv {

CompilerTable ReadCompilerTable(std::span<const unsigned char> data)
{
    CompilerTable table;
    if (data.size() < compiler::kDataSize)
        return table;
    // The flag is inverted: 0 means merged, any other value leaves the table at its defaults.
    if (ReadLe32(data.data() + compiler::kNotMergedOffset) != 0)
        return table; // not merged: offset and length count as 0
    table.merged = true;
    table.stubOffset = ReadLe32(data.data() + compiler::kStubOffsetOffset);
    table.stubLength = ReadLe32(data.data() + compiler::kStubLengthOffset);
    table.places = ReadStubTablePlaces(data);
    return table;
}

std::optional<StubTablePlaces> ReadStubTablePlaces(std::span<const unsigned char> data)
{
    // The size is tested first, as it guards the read after it. Only a flag of exactly 1 makes the
    // places count.
    if (data.size() < compiler::kPackagePlaceOffset + 4 || ReadLe32(data.data() + compiler::kPlacesRecordedOffset) != 1)
        return std::nullopt;
    return StubTablePlaces{ReadLe32(data.data() + compiler::kBrandPlaceOffset),
                           ReadLe32(data.data() + compiler::kPackagePlaceOffset)};
}

void WriteStubTablePlaces(std::span<unsigned char> data, const StubTablePlaces& places)
{
    WriteLe32(data.data() + compiler::kPlacesRecordedOffset, 1);
    WriteLe32(data.data() + compiler::kBrandPlaceOffset, places.brand);
    WriteLe32(data.data() + compiler::kPackagePlaceOffset, places.package);
}

void WriteCompilerTable(std::span<unsigned char> data, std::uint32_t stubOffset, std::uint32_t stubLength)
{
    // Zeroing also clears the recorded flag, so places of an earlier stub do not outlive it. The
    // size is not checked: data must hold at least kDataSize bytes.
    std::fill_n(data.begin(), compiler::kDataSize, static_cast<unsigned char>(0));
    WriteLe32(data.data() + compiler::kNotMergedOffset, 0);
    WriteLe32(data.data() + compiler::kStubOffsetOffset, stubOffset);
    WriteLe32(data.data() + compiler::kStubLengthOffset, stubLength);
}

} // namespace kv
