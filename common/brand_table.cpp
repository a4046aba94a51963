/*
 * Fills and reads a fixed-layout data area whose title is guarded by a 32-bit check value in its
 * last word. Filling writes the flag and title first and the check value after them, because the
 * value covers both. Reading goes flag, check value, title, so no text is taken from an area that
 * fails the check. The fallback field lies outside the checked bytes and serves only when the
 * checked title is empty.
 */
#include "brand_table.h"

#include "byte_order.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

constexpr std::uint32_t kSeed = 0x4B565354u;
constexpr std::uint32_t kWeightOffset = 7; // weights 7..255 never reach 256
constexpr std::uint32_t kDivisor = 65521u;
constexpr std::uint32_t kQuotientMultiplier = 40503u;
constexpr std::uint32_t kRemainderMultiplier = 2654435761u;
constexpr std::uint32_t kAddend = 0x1D872B41u;

// Zero-terminated text of a field, never reading past its width.
std::string FieldText(std::span<const unsigned char> field)
{
    const auto end = std::find(field.begin(), field.end(), 0);
    return std::string(field.begin(), end);
}

void WriteField(unsigned char* field, std::size_t width, std::string_view text)
{
    // One byte is kept for the terminator, so width must be at least 1: a 70-byte title in a
    // 60-byte field keeps 59 bytes.
    const std::size_t n = std::min(text.size(), width - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

} // namespace

std::uint32_t BrandCheckValue(std::span<const unsigned char> data)
{
    std::uint32_t sum = kSeed;
    // Word 249, at byte 996, holds the check value itself and stays out of the sum. Sums and
    // products wrap modulo 2^32.
    for (std::uint32_t i = 0; i < brand::kCheckedWordCount; ++i)
        sum += ReadLe32(data.data() + 4 * i) * (i + kWeightOffset);
    // A sum of 140000 splits into quotient 2 and remainder 8958.
    const std::uint32_t quotient = sum / kDivisor;
    const std::uint32_t remainder = sum % kDivisor;
    return quotient * kQuotientMultiplier + remainder * kRemainderMultiplier + kAddend;
}

BrandReading CheckBrandTable(std::span<const unsigned char> data,
                             std::span<const unsigned char> fallback)
{
    BrandReading reading;
    if (ReadLe32(data.data() + brand::kIsBrandedOffset) != 0)
        return reading; // not filled: the fallback is not consulted

    if (BrandCheckValue(data) != ReadLe32(data.data() + brand::kCheckValueOffset)) {
        reading.status = BrandStatus::CheckFailed;
        return reading;
    }
    reading.status = BrandStatus::Filled;
    reading.title = FieldText(data.subspan(brand::kTitleOffset, brand::kTitleSize));
    if (reading.title.empty()) {
        std::string fallbackTitle = FieldText(fallback.first(brand::kFallbackSize));
        // compare stops at the end of a shorter text, so a fallback of "1234" differs and becomes
        // the title.
        if (fallbackTitle.compare(0, 5, "12345") != 0)
            reading.title = std::move(fallbackTitle);
    }
    return reading;
}

BrandReading CheckBrandTableImage(std::span<const unsigned char> image)
{
    return CheckBrandTable(image.subspan(brand::kDataOffset, brand::kDataSize),
                           image.subspan(brand::kFallbackOffset, brand::kFallbackSize));
}

void FillBrandTable(std::span<unsigned char> data, std::span<unsigned char> fallback,
                    std::string_view title)
{
    std::memset(data.data(), 0, brand::kDataSize);
    WriteLe32(data.data() + brand::kIsBrandedOffset, 0);
    WriteField(data.data() + brand::kTitleOffset, brand::kTitleSize, title);
    WriteLe32(data.data() + brand::kCheckValueOffset, BrandCheckValue(data));
    WriteField(fallback.data(), brand::kFallbackSize, title);
}

} // namespace kv
