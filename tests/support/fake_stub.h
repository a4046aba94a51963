#pragma once
// A viewer stub as the viewer's build ships it, and the table images it is
// made of: program bytes (filler that holds no marker) around the shipped
// BrandTable, PackageTable and AffiliateBlock.

#include "common/table_images.h"

#include <cstddef>
#include <string>

namespace kv {

inline std::string BrandTableImage() { return std::string(KV_BRAND_TABLE_INITIALISER, KV_BRAND_TABLE_IMAGE_SIZE); }
inline std::string PackageTableImage()
{
    return std::string(KV_PACKAGE_TABLE_INITIALISER, KV_PACKAGE_TABLE_IMAGE_SIZE);
}
inline std::string AffiliateBlockImage()
{
    return std::string(KV_AFFILIATE_BLOCK_INITIALISER, KV_AFFILIATE_BLOCK_IMAGE_SIZE);
}
inline std::string CompilerTableImage()
{
    return std::string(KV_COMPILER_TABLE_INITIALISER, KV_COMPILER_TABLE_IMAGE_SIZE);
}

// Bytes that hold no marker.
inline std::string Filler(std::size_t size, char seed = 'a')
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i % 23);
    return s;
}

inline std::string FakeStub()
{
    return "\x7f" "ELF" + Filler(3000) + BrandTableImage() + Filler(500, 'A') + PackageTableImage() +
           AffiliateBlockImage() + Filler(2000);
}

} // namespace kv
