#include "builder/app/core/stub_image.h"

#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/messenger.h"
#include "common/own_executable.h"
#include "common/package_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace kv {

std::span<unsigned char> StubImage::BrandData() { return {buffer.data() + brandData, brand::kDataSize}; }

std::span<unsigned char> StubImage::BrandFallback()
{
    // The fallback field follows the closing marker, 1060 bytes after the opening one.
    return {buffer.data() + brandData - brand::kDataOffset + brand::kFallbackOffset, brand::kFallbackSize};
}

std::span<unsigned char> StubImage::PackageData() { return {buffer.data() + packageData, pkg::kDataSize}; }

std::optional<StubImage> ExtractStubImage(const CompilerTable& table, std::span<const unsigned char> builderFile,
                                          IMessenger& messenger)
{
    if (!table.merged) {
        messenger.ShowError(std::string(kLoaderNotMerged));
        return std::nullopt;
    }
    const std::uint64_t end = std::uint64_t{table.stubOffset} + table.stubLength;
    if (end > builderFile.size()) {
        messenger.ShowError(std::string(kStubOutsideFile));
        return std::nullopt;
    }

    auto buffer = FileBuffer::Allocate(std::size_t{table.stubLength} + kStubImageSlack);
    if (!buffer) {
        messenger.ShowError(std::string(kInsufficientMemory));
        return std::nullopt;
    }
    std::copy_n(builderFile.data() + table.stubOffset, table.stubLength, buffer->data());

    StubImage stub;
    stub.buffer = std::move(*buffer);
    stub.length = table.stubLength;
    const std::span<const unsigned char> image(stub.buffer.data(), stub.length);

    // Both pairs must also leave room for their fields behind the closing
    // marker, or filling them would write past the stub.
    const auto brandAt = FindMarkerPair(image, BrandTableMarker(), brand::kMarkerDistance);
    if (!brandAt || *brandAt + brand::kImageSize > stub.length) {
        messenger.ShowError(std::string(kNoBranderTable));
        return std::nullopt;
    }
    stub.brandData = *brandAt + brand::kDataOffset;
    std::fill_n(stub.buffer.data() + stub.brandData, brand::kDataSize, static_cast<unsigned char>(0));

    const auto packageAt = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
    if (!packageAt) {
        messenger.ShowError(std::string(kNoPmTable));
        return std::nullopt;
    }
    stub.packageData = *packageAt + pkg::kDataOffset;
    std::fill_n(stub.buffer.data() + stub.packageData, pkg::kDataSize, static_cast<unsigned char>(0));
    return stub;
}

std::optional<StubImage> ExtractStubImage(const CompilerTable& table, const std::string& ownPath,
                                          IMessenger& messenger)
{
    if (!table.merged) {
        messenger.ShowError(std::string(kLoaderNotMerged));
        return std::nullopt;
    }
    if (ownPath.empty()) {
        ShowFormattedError(messenger, kOwnPathUnknown, kOwnExecutableLink);
        return std::nullopt;
    }
    const auto file = ReadWholeFile(messenger, ownPath);
    if (!file)
        return std::nullopt;
    return ExtractStubImage(table, file->bytes(), messenger);
}

} // namespace kv
