#pragma once
// A viewer stub as the viewer's build ships it, a Windows stub likewise,
// and the table images they are made of: program bytes (filler that holds no marker) around the shipped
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
inline std::string WindowsStubTableImage()
{
    return std::string(KV_WINDOWS_STUB_TABLE_INITIALISER, KV_WINDOWS_STUB_TABLE_IMAGE_SIZE);
}

// Bytes that hold no marker.
inline std::string Filler(std::size_t size, char seed = 'a')
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i % 23);
    return s;
}

// A Windows stub as the Windows build ships it: an MZ header whose PE
// offset (at 0x3C) points to "PE\0\0", then the same tables between other
// program bytes than the Linux stub's.
inline std::string FakeWindowsStub()
{
    std::string header = "MZ" + Filler(0x3C - 2, 'm');
    header += std::string("\x80\0\0\0", 4);
    header += Filler(0x80 - header.size(), 'p');
    header += std::string("PE\0\0", 4);
    return header + Filler(1200, 'W') + BrandTableImage() + Filler(64, 'B') + PackageTableImage() +
           Filler(32, 'C') + AffiliateBlockImage() + Filler(900, 'Z');
}

inline std::string FakeStub()
{
    return "\x7f" "ELF" + Filler(3000) + BrandTableImage() + Filler(500, 'A') + PackageTableImage() +
           AffiliateBlockImage() + Filler(2000);
}

} // namespace kv
