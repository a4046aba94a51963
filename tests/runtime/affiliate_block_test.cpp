/*
 * Builds block images in memory with different texts in the field and compares the identifier that
 * ReadAffiliateBlock returns for each. Placeholder digits read as AAAA, while other text comes
 * back unchanged.
 */
#include "stub/runtime/affiliate_block.h"

#include "common/embedded_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kv {

namespace {

// The image starts as zeros, so the rest of a short field stays zero, and a field longer than
// kTextSize is cut there. One copy of the marker goes to offset 0, another to kMarkerDistance.
std::vector<unsigned char> Block(const std::string& field)
{
    std::vector<unsigned char> image(affiliate::kImageSize, 0);
    const std::string marker = AffiliateBlockMarker();
    std::memcpy(image.data(), marker.data(), marker.size());
    std::memcpy(image.data() + affiliate::kTextOffset, field.data(),
                std::min(field.size(), affiliate::kTextSize));
    std::memcpy(image.data() + affiliate::kMarkerDistance, marker.data(), marker.size());
    return image;
}

struct AffiliateCase {
    const char* name;
    std::string field;
    std::string id;
};

void PrintTo(const AffiliateCase& c, std::ostream* os) { *os << c.name; }

class AffiliateBlockTest : public testing::TestWithParam<AffiliateCase> {};

TEST_P(AffiliateBlockTest, ReadsTheIdentifier)
{
    EXPECT_EQ(ReadAffiliateBlock(Block(GetParam().field)), GetParam().id);
}

// Fifty placeholder digits are enough to read as AAAA even with other text after them; forty-nine
// are returned as they are.
INSTANTIATE_TEST_SUITE_P(
    Fields, AffiliateBlockTest,
    testing::Values(AffiliateCase{"AsShipped", std::string(PlaceholderDigits()), "AAAA"},
                    AffiliateCase{"StartsWithFiftyDigits",
                                  std::string(PlaceholderDigits().substr(0, 50)) + "partner", "AAAA"},
                    AffiliateCase{"FortyNineDigits", std::string(PlaceholderDigits().substr(0, 49)),
                                  std::string(PlaceholderDigits().substr(0, 49))},
                    AffiliateCase{"OwnText", "partner-42", "partner-42"},
                    AffiliateCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
