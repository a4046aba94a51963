#pragma once
// The PackageTable: header words and the directory of stored files, inside
// the stub image between two copies of its marker. Written by the builder,
// read by the viewer; this module is the only code that knows the layout.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

namespace pkg {
inline constexpr std::size_t kDataSize = 20800;
inline constexpr std::size_t kWordCount = 5200;
inline constexpr std::size_t kMarkerDistance = 20860; // opening to closing marker
inline constexpr std::size_t kDataOffset = 60;        // in the table image
inline constexpr std::size_t kImageSize = 20921;      // markers, data, one zero byte

// Header words.
inline constexpr std::size_t kEntryCountWord = 0;
inline constexpr std::size_t kAllowExtractWord = 2;
inline constexpr std::size_t kConstantOneWord = 3;
inline constexpr std::size_t kPackageIdWord = 4;
inline constexpr std::size_t kChecksumWord = 6;
inline constexpr std::size_t kDaysBetweenPartsWord = 7;
inline constexpr std::size_t kHeaderWordCount = 25;

// Directory.
inline constexpr std::size_t kDirectoryOffset = 100;
inline constexpr std::size_t kSlotCount = 207;
inline constexpr std::size_t kSlotSize = 100;
inline constexpr std::size_t kNameFieldOffset = 8;
inline constexpr std::size_t kNameFieldSize = 92;
inline constexpr std::size_t kMaxNameLength = 90;
} // namespace pkg

struct PackageEntry {
    std::uint32_t offset = 0; // from the first byte of the package file
    std::uint32_t size = 0;
    std::string name;         // up to the terminator
    bool terminated = true;   // false: no zero byte within the 92-byte field
};

// All functions take the 20800-byte data area.
std::uint32_t PackageChecksum(std::span<const unsigned char> data);

// A stub never made into a package still holds the placeholder digits in
// directory slot 0. Tested before EntryCount is trusted.
bool IsNotMerged(std::span<const unsigned char> data);

std::uint32_t ReadHeaderWord(std::span<const unsigned char> data, std::size_t word);
void WriteHeaderWord(std::span<unsigned char> data, std::size_t word, std::uint32_t value);

// slot < pkg::kSlotCount.
PackageEntry ReadPackageEntry(std::span<const unsigned char> data, std::size_t slot);
// The name must be at most pkg::kMaxNameLength bytes; the rest of the field is zeroed.
void WritePackageEntry(std::span<unsigned char> data, std::size_t slot, std::uint32_t offset,
                       std::uint32_t size, std::string_view name);


} // namespace kv
