// The brand table reader on arbitrary bytes: it must never read outside the
// table, whatever the fields hold.
#include "common/brand_table.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kv {

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<unsigned char> image(brand::kImageSize, 0);
    if (size > 0)
        std::memcpy(image.data(), data, size < image.size() ? size : image.size());
    const BrandReading reading = CheckBrandTableImage(image);
    // A field without its terminator is read to the field's end, no further.
    if (reading.title.size() > brand::kFallbackSize)
        __builtin_trap();
    // Refill from what was read and check that the round trip holds.
    if (reading.status == BrandStatus::Filled) {
        std::vector<unsigned char> again(brand::kImageSize, 0);
        FillBrandTable({again.data() + brand::kDataOffset, brand::kDataSize},
                       {again.data() + brand::kFallbackOffset, brand::kFallbackSize}, reading.title);
        if (CheckBrandTableImage(again).status != BrandStatus::Filled)
            __builtin_trap();
    }
    return 0;
}

} // namespace kv
