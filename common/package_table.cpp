/*
 * Reads and writes the table in place, as 32-bit words and 100-byte slots at computed offsets.
 * Offsets go straight into pointers, so callers must pass the full data area and a valid slot. The
 * checksum covers the directory but not the header, so entries have to be written before the sum
 * is taken.
 */
#include "package_table.h"

#include "byte_order.h"
#include "embedded_table.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {
constexpr std::uint32_t kSeed = 0x5A17C0DEu;

// Odd weights: a change of any single byte always changes the sum.
constexpr std::uint32_t WeightOf(std::size_t word)
{
    return static_cast<std::uint32_t>(2 * (word % 8) + 1);
}
} // namespace

std::uint32_t PackageChecksum(std::span<const unsigned char> data)
{
    std::uint32_t sum = kSeed;
    // Starts at word 25, byte 100, where the directory begins, so a sum stored in header word 6
    // doesn't alter itself. Word 25 gets weight 2 * 1 + 1 = 3.
    for (std::size_t i = pkg::kHeaderWordCount; i < pkg::kWordCount; ++i)
        sum += ReadLe32(data.data() + 4 * i) * WeightOf(i);
    return sum;
}

bool IsNotMerged(std::span<const unsigned char> data)
{
    const std::string_view digits = PlaceholderDigits().substr(0, 50);
    return std::memcmp(data.data() + pkg::kDirectoryOffset, digits.data(), digits.size()) == 0;
}

std::uint32_t ReadHeaderWord(std::span<const unsigned char> data, std::size_t word)
{
    return ReadLe32(data.data() + 4 * word);
}

void WriteHeaderWord(std::span<unsigned char> data, std::size_t word, std::uint32_t value)
{
    WriteLe32(data.data() + 4 * word, value);
}

PackageEntry ReadPackageEntry(std::span<const unsigned char> data, std::size_t slot)
{
    const unsigned char* p = data.data() + pkg::kDirectoryOffset + slot * pkg::kSlotSize;
    PackageEntry entry;
    entry.offset = ReadLe32(p);
    entry.size = ReadLe32(p + 4);
    const unsigned char* name = p + pkg::kNameFieldOffset;
    const unsigned char* end = std::find(name, name + pkg::kNameFieldSize, 0);
    // Without a zero byte the search stops at the field's end, and the name is all 92 bytes.
    entry.terminated = end != name + pkg::kNameFieldSize;
    entry.name.assign(name, end);
    return entry;
}

void WritePackageEntry(std::span<unsigned char> data, std::size_t slot, std::uint32_t offset,
                       std::uint32_t size, std::string_view name)
{
    unsigned char* p = data.data() + pkg::kDirectoryOffset + slot * pkg::kSlotSize;
    WriteLe32(p, offset);
    WriteLe32(p + 4, size);
    // A longer name is cut to 90 bytes, which leaves two zero bytes for the reader to stop at.
    const std::size_t n = std::min(name.size(), pkg::kMaxNameLength);
    std::memset(p + pkg::kNameFieldOffset, 0, pkg::kNameFieldSize);
    std::memcpy(p + pkg::kNameFieldOffset, name.data(), n);
}

} // namespace kv
