#include "stub/launcher/stub_tables.h"

#include "common/embedded_table.h"
#include "common/table_images.h"

namespace kv {

// The builder finds these arrays in the package file by their markers and
// fills them; "used" keeps them in the image even though nothing reads them
// directly.
extern "C" {
__attribute__((used)) unsigned char g_abBrandTable[KV_BRAND_TABLE_IMAGE_SIZE] =
    KV_BRAND_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abPackageTable[KV_PACKAGE_TABLE_IMAGE_SIZE] =
    KV_PACKAGE_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abAffiliateBlock[KV_AFFILIATE_BLOCK_IMAGE_SIZE] =
    KV_AFFILIATE_BLOCK_INITIALISER;
// Filled by the join step, which appends the window program.
__attribute__((used)) unsigned char g_abViewerTable[KV_VIEWER_TABLE_IMAGE_SIZE] = KV_VIEWER_TABLE_INITIALISER;
}

namespace {

std::vector<unsigned char> CopyTable(const volatile unsigned char* table, std::size_t size)
{
    std::vector<unsigned char> copy(size);
    CopyEmbeddedBytes(table, size, copy.data());
    return copy;
}

} // namespace

std::vector<unsigned char> CopyBrandTableImage()
{
    return CopyTable(g_abBrandTable, sizeof g_abBrandTable);
}

std::vector<unsigned char> CopyPackageTableImage()
{
    return CopyTable(g_abPackageTable, sizeof g_abPackageTable);
}

std::vector<unsigned char> CopyAffiliateBlockImage()
{
    return CopyTable(g_abAffiliateBlock, sizeof g_abAffiliateBlock);
}

StubTables ReadStubTables()
{
    return StubTables{CopyBrandTableImage(), CopyPackageTableImage(), CopyAffiliateBlockImage()};
}

ViewerTable ReadOwnViewerTable()
{
    const std::vector<unsigned char> image = CopyTable(g_abViewerTable, sizeof g_abViewerTable);
    return ReadViewerTable(std::span<const unsigned char>(image).subspan(viewer::kDataOffset, viewer::kDataSize));
}

} // namespace kv
