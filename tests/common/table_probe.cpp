// Prints the title its BrandTable yields, or "unfilled" / "check failed".
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/table_images.h"

#include <cstdio>

namespace kv {

extern "C" {
// The C linkage leaves the array's symbol name unmangled, and the used attribute makes the
// compiler emit it even where it sees no need.
__attribute__((used)) unsigned char g_abProbeBrandTable[KV_BRAND_TABLE_IMAGE_SIZE] =
    KV_BRAND_TABLE_INITIALISER;
}


int ProgramMain()
{
    unsigned char image[KV_BRAND_TABLE_IMAGE_SIZE];
    CopyEmbeddedBytes(g_abProbeBrandTable, sizeof image, image);
    const BrandReading reading = CheckBrandTableImage(image);
    // All three outcomes end with exit status 0, so a caller has to read the printed line to tell
    // them apart.
    switch (reading.status) {
    case BrandStatus::NotFilled:
        std::printf("unfilled\n");
        break;
    case BrandStatus::CheckFailed:
        std::printf("check failed\n");
        break;
    case BrandStatus::Filled:
        std::printf("title=%s\n", reading.title.c_str());
        break;
    }
    return 0;
}

} // namespace kv

int main()
{
    return kv::ProgramMain();
}
