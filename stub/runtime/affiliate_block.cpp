/*
 * Extracts the affiliate text from a block image, falling back to "AAAA" when the image is too
 * short or still unfilled.
 */
#include "stub/runtime/affiliate_block.h"

#include "common/embedded_table.h"

#include <algorithm>

namespace kv {

std::string ReadAffiliateBlock(std::span<const unsigned char> blockImage)
{
    constexpr std::size_t kPlaceholderTest = 50;
    if (blockImage.size() < affiliate::kTextOffset + affiliate::kTextSize)
        return "AAAA";
    const auto field = blockImage.subspan(affiliate::kTextOffset, affiliate::kTextSize);
    // A field with no zero byte is taken whole, all 100 characters.
    const std::string text(field.begin(), std::find(field.begin(), field.end(), 0));
    if (text.compare(0, kPlaceholderTest, PlaceholderDigits().substr(0, kPlaceholderTest)) == 0)
        return "AAAA";
    return text;
}

} // namespace kv
