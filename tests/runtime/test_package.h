#pragma once
// Package files for the viewer's tests, written with the shared format code:
// stub bytes (carrying a table image), then the stored files back to back.

#include "common/byte_order.h"
#include "common/embedded_table.h"
#include "common/package_table.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

struct StoredFile {
    std::string name;
    std::string bytes;
};

struct BuiltPackage {
    std::vector<unsigned char> table; // the 20800-byte data area
    std::string file;                 // the whole package file

    // Marker, data area, marker, zero byte: the table as the image carries it.
    std::vector<unsigned char> TableImage() const
    {
        const std::string marker = PackageTableMarker();
        std::vector<unsigned char> image(marker.begin(), marker.end());
        image.insert(image.end(), table.begin(), table.end());
        image.insert(image.end(), marker.begin(), marker.end());
        image.push_back(0);
        return image;
    }
    void Reseal() { WriteHeaderWord(table, pkg::kChecksumWord, PackageChecksum(table)); }
    // Raw bytes of a slot's 92-byte name field, for names the builder never writes.
    void SetRawName(std::size_t slot, const std::string& bytes)
    {
        unsigned char* field = table.data() + pkg::kDirectoryOffset + slot * pkg::kSlotSize + pkg::kNameFieldOffset;
        std::memset(field, 0, pkg::kNameFieldSize);
        std::memcpy(field, bytes.data(), std::min(bytes.size(), pkg::kNameFieldSize));
        Reseal();
    }
    void SetOffsetAndSize(std::size_t slot, std::uint32_t offset, std::uint32_t size)
    {
        unsigned char* p = table.data() + pkg::kDirectoryOffset + slot * pkg::kSlotSize;
        WriteLe32(p, offset);
        WriteLe32(p + 4, size);
        Reseal();
    }
};

inline constexpr std::uint32_t kTestPackageId = 1780000000;

inline BuiltPackage BuildTestPackage(const std::vector<StoredFile>& files, std::uint32_t days = 7,
                                     std::uint32_t packageId = kTestPackageId)
{
    BuiltPackage package;
    package.table.assign(pkg::kDataSize, 0);
    std::string stub = "\x7f" "ELF pretend stub ";
    stub.resize(4096, '\0');
    const std::size_t stubSize = stub.size() + pkg::kImageSize;

    std::string stored;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
        WritePackageEntry(package.table, slot, static_cast<std::uint32_t>(stubSize + stored.size()),
                          static_cast<std::uint32_t>(files[slot].bytes.size()), files[slot].name);
        stored += files[slot].bytes;
    }
    WriteHeaderWord(package.table, pkg::kEntryCountWord, static_cast<std::uint32_t>(files.size()));
    WriteHeaderWord(package.table, pkg::kConstantOneWord, 1);
    WriteHeaderWord(package.table, pkg::kPackageIdWord, packageId);
    WriteHeaderWord(package.table, pkg::kDaysBetweenPartsWord, days);
    package.Reseal();

    const auto image = package.TableImage();
    package.file = stub + std::string(image.begin(), image.end()) + stored;
    return package;
}

// The contents page as the builder writes it, around the placeholder.
inline const std::string kContentsTemplate = "<html><body>AAAA<p>REPLACEPRODUCTS</p></body></html>";

} // namespace kv
