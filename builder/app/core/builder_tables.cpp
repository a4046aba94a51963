/*
 * Holds the builder's three embedded tables as global byte arrays and reads them back at run time.
 * Each reader first copies the bytes it needs into a local array through CopyEmbeddedBytes, then
 * hands that copy to the matching parser.
 */
#include "builder/app/core/builder_tables.h"

#include "common/embedded_table.h"
#include "common/messenger.h"
#include "common/table_images.h"

#include <array>
#include <string>

namespace kv {

extern "C" {
__attribute__((used)) unsigned char g_abBrandTable[KV_BRAND_TABLE_IMAGE_SIZE] = KV_BRAND_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abCompilerTable[KV_COMPILER_TABLE_IMAGE_SIZE] =
    KV_COMPILER_TABLE_INITIALISER;
__attribute__((used)) unsigned char g_abWindowsStubTable[KV_WINDOWS_STUB_TABLE_IMAGE_SIZE] =
    KV_WINDOWS_STUB_TABLE_INITIALISER;
}

BrandReading ReadOwnBrandTable()
{
    std::array<unsigned char, brand::kImageSize> image{};
    CopyEmbeddedBytes(g_abBrandTable, image.size(), image.data());
    return CheckBrandTableImage(image);
}

bool CheckOwnBrandTable(IMessenger& messenger)
{
    // Only CheckFailed stops the program; every other status passes without a message.
    if (ReadOwnBrandTable().status != BrandStatus::CheckFailed)
        return true;
    messenger.ShowError(std::string(kBrandingCheckFailure));
    return false;
}

CompilerTable ReadOwnCompilerTable()
{
    std::array<unsigned char, compiler::kDataSize> data{};
    // Starting at byte 60 skips the leading marker, so the copy covers bytes 60 to 1059 and
    // neither marker.
    CopyEmbeddedBytes(g_abCompilerTable + compiler::kDataOffset, data.size(), data.data());
    return ReadCompilerTable(data);
}

CompilerTable ReadOwnWindowsStubTable()
{
    std::array<unsigned char, winstub::kDataSize> data{};
    CopyEmbeddedBytes(g_abWindowsStubTable + winstub::kDataOffset, data.size(), data.data());
    return ReadWindowsStubTable(data);
}

} // namespace kv
