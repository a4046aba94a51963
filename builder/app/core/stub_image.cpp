#include "builder/app/core/stub_image.h"

#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/messenger.h"
#include "common/own_executable.h"
#include "common/package_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

std::span<unsigned char> StubImage::BrandData() { return {buffer.data() + brandData, brand::kDataSize}; }

std::span<unsigned char> StubImage::BrandFallback()
{
    // The fallback field follows the closing marker, 1060 bytes after the opening one.
    return {buffer.data() + brandData - brand::kDataOffset + brand::kFallbackOffset, brand::kFallbackSize};
}

std::span<unsigned char> StubImage::PackageData() { return {buffer.data() + packageData, pkg::kDataSize}; }

namespace {

// Finds the tables in a stub already copied into stub.buffer and clears
// their data areas.
std::optional<StubImage> FindTables(StubImage stub, IMessenger& messenger)
{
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

// A buffer for the stub, or nullopt after the memory message.
std::optional<StubImage> AllocateStub(const CompilerTable& table, IMessenger& messenger)
{
    auto buffer = FileBuffer::Allocate(std::size_t{table.stubLength} + kStubImageSlack);
    if (!buffer) {
        messenger.ShowError(std::string(kInsufficientMemory));
        return std::nullopt;
    }
    StubImage stub;
    stub.buffer = std::move(*buffer);
    stub.length = table.stubLength;
    return stub;
}

} // namespace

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
    auto stub = AllocateStub(table, messenger);
    if (!stub)
        return std::nullopt;
    std::copy_n(builderFile.data() + table.stubOffset, table.stubLength, stub->buffer.data());
    return FindTables(std::move(*stub), messenger);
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
    // Only the stub's own bytes are read, once, straight into its buffer:
    // the rest of the builder's file (debug data included) stays on disk.
    const int fd = ::open(ownPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        ShowFormattedError(messenger, kUnableToReadFile, ownPath);
        return std::nullopt;
    }
    std::optional<StubImage> stub;
    if (std::uint64_t{table.stubOffset} + table.stubLength > static_cast<std::uint64_t>(st.st_size)) {
        messenger.ShowError(std::string(kStubOutsideFile));
    } else if ((stub = AllocateStub(table, messenger)) &&
               !ReadAllBytesAt(fd, table.stubOffset, {stub->buffer.data(), stub->length})) {
        ShowFormattedError(messenger, kUnableToReadFile, ownPath);
        stub.reset();
    }
    ::close(fd);
    if (!stub)
        return std::nullopt;
    return FindTables(std::move(*stub), messenger);
}

} // namespace kv
