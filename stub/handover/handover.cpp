#include "stub/handover/handover.h"

#include "common/brand_table.h"
#include "common/byte_order.h"
#include "common/package_table.h"
#include "stub/runtime/affiliate_block.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

constexpr std::array<unsigned char, 4> kTag = {'K', 'V', 'H', '1'};
constexpr std::size_t kHeaderSize = kTag.size() + 3 * 4;

} // namespace

std::vector<unsigned char> EncodeHandover(const StubTables& tables)
{
    std::vector<unsigned char> message(kHeaderSize);
    std::copy(kTag.begin(), kTag.end(), message.begin());
    const std::vector<unsigned char>* images[] = {&tables.brandTable, &tables.packageTable, &tables.affiliateBlock};
    std::size_t at = kTag.size();
    for (const auto* image : images) {
        WriteLe32(message.data() + at, static_cast<std::uint32_t>(image->size()));
        at += 4;
    }
    for (const auto* image : images)
        message.insert(message.end(), image->begin(), image->end());
    return message;
}

std::optional<StubTables> DecodeHandover(std::span<const unsigned char> message)
{
    if (message.size() < kHeaderSize || !std::equal(kTag.begin(), kTag.end(), message.begin()))
        return std::nullopt;
    const std::size_t sizes[] = {ReadLe32(message.data() + 4), ReadLe32(message.data() + 8),
                                 ReadLe32(message.data() + 12)};
    if (sizes[0] != brand::kImageSize || sizes[1] != pkg::kImageSize || sizes[2] != affiliate::kImageSize ||
        message.size() != kHeaderSize + sizes[0] + sizes[1] + sizes[2])
        return std::nullopt;
    StubTables tables;
    auto at = message.begin() + kHeaderSize;
    tables.brandTable.assign(at, at + static_cast<std::ptrdiff_t>(sizes[0]));
    at += static_cast<std::ptrdiff_t>(sizes[0]);
    tables.packageTable.assign(at, at + static_cast<std::ptrdiff_t>(sizes[1]));
    at += static_cast<std::ptrdiff_t>(sizes[1]);
    tables.affiliateBlock.assign(at, at + static_cast<std::ptrdiff_t>(sizes[2]));
    return tables;
}

bool DebugLoggingWanted()
{
    const char* value = std::getenv(kDebugVariable);
    return value != nullptr && std::string_view(value) == "1";
}

} // namespace kv
