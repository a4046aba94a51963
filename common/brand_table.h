#pragma once
// The BrandTable: a program copy's identity (title) guarded by a check value.
// Layout inside the image: opening marker (60), data area (1000, read as 250
// little-endian words), closing marker (60), TitleFallback (100).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv {

namespace brand {
inline constexpr std::size_t kDataSize = 1000;
inline constexpr std::size_t kWordCount = 250;
inline constexpr std::size_t kCheckedWordCount = 249; // words 0 to 248
inline constexpr std::size_t kMarkerDistance = 1060;  // opening to closing marker
inline constexpr std::size_t kDataOffset = 60;        // in the image
inline constexpr std::size_t kFallbackOffset = 1120;  // in the image
inline constexpr std::size_t kFallbackSize = 100;
inline constexpr std::size_t kImageSize = 1220;

// Data area offsets.
inline constexpr std::size_t kIsBrandedOffset = 0;
inline constexpr std::size_t kWord1Offset = 4;
inline constexpr std::size_t kWord2Offset = 8;
inline constexpr std::size_t kTitleOffset = 40;
inline constexpr std::size_t kTitleSize = 60;
inline constexpr std::size_t kBrandNameOffset = 100;
inline constexpr std::size_t kBrandLinkOffset = 200;
inline constexpr std::size_t kBrandTextOffset = 300;
inline constexpr std::size_t kTextFieldSize = 100;
inline constexpr std::size_t kCheckValueOffset = 996;
} // namespace brand

// Check value over data words 0 to 248; data must hold at least 1000 bytes.
std::uint32_t BrandCheckValue(std::span<const unsigned char> data);

enum class BrandStatus {
    NotFilled,   // IsBranded non-zero: no title, no check
    Filled,      // check value matches
    CheckFailed, // filled and altered since
};

struct BrandReading {
    BrandStatus status = BrandStatus::NotFilled;
    std::string title; // empty unless Filled; TitleFallback already applied
};

// Reads a table from its 1000 data bytes and its 100 fallback bytes.
BrandReading CheckBrandTable(std::span<const unsigned char> data,
                             std::span<const unsigned char> fallback);

// The same from a whole 1220-byte table image.
BrandReading CheckBrandTableImage(std::span<const unsigned char> image);

// Fills a table for a package: data zeroed, IsBranded 0, Title, CheckValue,
// then TitleFallback zeroed and the title written again. A title longer than a
// field is cut to keep its terminator.
void FillBrandTable(std::span<unsigned char> data, std::span<unsigned char> fallback,
                    std::string_view title);

inline constexpr std::string_view kBrandingCheckFailure = "Branding check failure (software corrupted)";

} // namespace kv
