#include "builder/app/core/stub_image.h"

#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/messenger.h"
#include "common/own_executable.h"
#include "common/package_table.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kv {

std::span<unsigned char> StubImage::BrandData()
{
    return {buffer.data() + brandData - windowStart, brand::kDataSize};
}

std::span<unsigned char> StubImage::BrandFallback()
{
    // The fallback field follows the closing marker, 1060 bytes after the opening one.
    return {buffer.data() + brandData - windowStart - brand::kDataOffset + brand::kFallbackOffset,
            brand::kFallbackSize};
}

std::span<unsigned char> StubImage::PackageData()
{
    return {buffer.data() + packageData - windowStart, pkg::kDataSize};
}

namespace {

// Puts bytes in place of the stub's bytes from at on, in the stub's pieces
// from first on (which cover the stub from its first byte): the piece that
// holds them is split around them.
void SplicePieces(std::vector<FilePiece>& pieces, std::size_t first, std::size_t at,
                  std::span<const unsigned char> bytes)
{
    std::size_t start = 0; // the piece's first byte in the stub
    for (std::size_t i = first; i < pieces.size(); ++i) {
        const FilePiece piece = pieces[i];
        const std::size_t size = piece.fd >= 0 ? static_cast<std::size_t>(piece.length) : piece.bytes.size();
        if (at < start || at + bytes.size() > start + size) {
            start += size;
            continue;
        }
        const std::size_t before = at - start;
        const std::size_t after = size - before - bytes.size();
        const auto part = [&piece](std::size_t from, std::size_t count) {
            return piece.fd >= 0 ? FilePiece{{}, piece.fd, piece.offset + from, count}
                                 : FilePiece{piece.bytes.subspan(from, count)};
        };
        std::vector<FilePiece> split;
        if (before > 0)
            split.push_back(part(0, before));
        split.push_back(FilePiece{bytes});
        if (after > 0)
            split.push_back(part(before + bytes.size(), after));
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(i), split.begin(), split.end());
        return;
    }
}

} // namespace

void StubImage::AppendPieces(std::vector<FilePiece>& pieces) const
{
    const std::size_t first = pieces.size();
    if (file.fd() < 0) {
        pieces.push_back(FilePiece{{buffer.data(), length}});
    } else {
        const std::size_t windowEnd = windowStart + buffer.size();
        if (windowStart > 0)
            pieces.push_back(FilePiece{{}, file.fd(), fileOffset, windowStart});
        pieces.push_back(FilePiece{buffer.bytes()});
        if (windowEnd < length)
            pieces.push_back(FilePiece{{}, file.fd(), fileOffset + windowEnd, length - windowEnd});
    }
    if (!filledVersionBlock.empty())
        SplicePieces(pieces, first, versionBlockAt, filledVersionBlock);
}

namespace {

// Where the two tables' opening markers lie in the stub; unset when the
// marker pair is not there as it must be.
struct TablePlaces {
    std::optional<std::size_t> brand;
    std::optional<std::size_t> package;
};

// Checks the places as the messages tell, in their order, and clears the
// two data areas in the window. False after the message.
bool TakeTables(StubImage& stub, const TablePlaces& places, IMessenger& messenger)
{
    // The pair must also leave room for its fields behind the closing
    // marker, or filling them would write past the stub.
    if (!places.brand || *places.brand + brand::kImageSize > stub.length) {
        messenger.ShowError(std::string(kNoBranderTable));
        return false;
    }
    if (!places.package) {
        messenger.ShowError(std::string(kNoPmTable));
        return false;
    }
    stub.brandData = *places.brand + brand::kDataOffset;
    stub.packageData = *places.package + pkg::kDataOffset;
    std::fill_n(stub.BrandData().begin(), brand::kDataSize, static_cast<unsigned char>(0));
    std::fill_n(stub.PackageData().begin(), pkg::kDataSize, static_cast<unsigned char>(0));
    return true;
}

// The first two places of one marker seen so far, and where the search
// goes on.
struct MarkerSearch {
    std::string marker;
    std::size_t distance;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher;
    std::array<std::size_t, 2> found{};
    std::size_t count = 0;
    std::size_t next = 0; // the first place not yet ruled out

    MarkerSearch(std::string text, std::size_t pairDistance)
        : marker(std::move(text)), distance(pairDistance), searcher(marker.begin(), marker.end())
    {
    }

    // Looks at bytes [from, from + size) of the stub, held at data.
    void Look(const unsigned char* data, std::size_t from, std::size_t size)
    {
        const char* begin = reinterpret_cast<const char*>(data);
        const char* end = begin + size;
        while (count < found.size()) {
            const char* at = std::search(begin + (next - from), end, searcher);
            if (at == end) {
                // A marker can still start in the last bytes, cut off by the piece's end.
                next = std::max(next, from + size - std::min(size, marker.size() - 1));
                return;
            }
            found[count++] = from + static_cast<std::size_t>(at - begin);
            next = found[count - 1] + 1;
        }
    }

    // As FindMarkerPair tells it: the first two, the given distance apart.
    std::optional<std::size_t> Pair() const
    {
        if (count < 2 || found[1] - found[0] != distance)
            return std::nullopt;
        return found[0];
    }
};

// Reads the stub's bytes [0, length) from fd at offset a piece at a time,
// in one small buffer, and finds both tables. nullopt when a read fails.
std::optional<TablePlaces> FindTablesInFile(int fd, std::uint64_t offset, std::size_t length)
{
    constexpr std::size_t kPiece = 256u << 10;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kPiece + kMarkerLength]);
    if (!buffer)
        return std::nullopt;
    MarkerSearch brandSearch(BrandTableMarker(), brand::kMarkerDistance);
    MarkerSearch packageSearch(PackageTableMarker(), pkg::kMarkerDistance);
    std::size_t held = 0;  // bytes in the buffer
    std::size_t start = 0; // the stub's byte at the buffer's start
    while (start + held < length) {
        const std::size_t step = std::min(kPiece, length - start - held);
        if (!ReadAllBytesAt(fd, offset + start + held, {buffer.get() + held, step}))
            return std::nullopt;
        held += step;
        brandSearch.Look(buffer.get(), start, held);
        packageSearch.Look(buffer.get(), start, held);
        if (brandSearch.count == 2 && packageSearch.count == 2)
            break;
        // Keep the bytes a marker cut off by the piece's end could start in.
        const std::size_t keep = std::min(held, kMarkerLength - 1);
        std::memmove(buffer.get(), buffer.get() + held - keep, keep);
        start += held - keep;
        held = keep;
    }
    return TablePlaces{brandSearch.Pair(), packageSearch.Pair()};
}

enum class WindowRead { Read, NoTables, NoMemory };

// Reads the window from the first table's opening marker to the last one's
// end into memory, once. NoTables when the places do not both lie inside the
// stub (nothing read); nullopt when the read fails.
std::optional<WindowRead> ReadTableWindow(StubImage& stub, const TablePlaces& places)
{
    if (!places.brand || !places.package || *places.brand + brand::kImageSize > stub.length ||
        *places.package + pkg::kMarkerDistance + kMarkerLength > stub.length)
        return WindowRead::NoTables;
    stub.windowStart = std::min(*places.brand, *places.package);
    const std::size_t windowEnd =
        std::max(*places.brand + brand::kImageSize, *places.package + pkg::kMarkerDistance + kMarkerLength);
    auto window = FileBuffer::AllocateForFill(windowEnd - stub.windowStart);
    if (!window)
        return WindowRead::NoMemory;
    stub.buffer = std::move(*window);
    if (!ReadAllBytesAt(stub.file.fd(), stub.fileOffset + stub.windowStart, {stub.buffer.data(), stub.buffer.size()}))
        return std::nullopt;
    return WindowRead::Read;
}

// Whether both tables' marker pairs stand at the places in the window read.
bool MarkersAt(const StubImage& stub, const TablePlaces& places)
{
    const auto holds = [&stub](std::size_t at, const std::string& marker) {
        return std::memcmp(stub.buffer.data() + at - stub.windowStart, marker.data(), marker.size()) == 0;
    };
    const std::string brandMarker = BrandTableMarker();
    const std::string packageMarker = PackageTableMarker();
    return holds(*places.brand, brandMarker) && holds(*places.brand + brand::kMarkerDistance, brandMarker) &&
           holds(*places.package, packageMarker) && holds(*places.package + pkg::kMarkerDistance, packageMarker);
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
    auto buffer = FileBuffer::Allocate(std::size_t{table.stubLength} + kStubImageSlack);
    if (!buffer) {
        messenger.ShowError(std::string(kInsufficientMemory));
        return std::nullopt;
    }
    StubImage stub;
    stub.buffer = std::move(*buffer);
    stub.length = table.stubLength;
    std::copy_n(builderFile.data() + table.stubOffset, table.stubLength, stub.buffer.data());
    const std::span<const unsigned char> image(stub.buffer.data(), stub.length);
    const TablePlaces places{FindMarkerPair(image, BrandTableMarker(), brand::kMarkerDistance),
                             FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance)};
    if (!TakeTables(stub, places, messenger))
        return std::nullopt;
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
    StubImage stub;
    stub.file = StubSourceFile(::open(ownPath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (stub.file.fd() < 0 || ::fstat(stub.file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
        ShowFormattedError(messenger, kUnableToReadFile, ownPath);
        return std::nullopt;
    }
    if (std::uint64_t{table.stubOffset} + table.stubLength > static_cast<std::uint64_t>(st.st_size)) {
        messenger.ShowError(std::string(kStubOutsideFile));
        return std::nullopt;
    }
    stub.length = table.stubLength;
    stub.fileOffset = table.stubOffset;
    // Where the merge tool recorded the tables, only their window is read;
    // a record that does not hold (a builder changed after merging) falls
    // back to the scan and its messages.
    if (table.places) {
        const TablePlaces recorded{table.places->brand, table.places->package};
        const auto read = ReadTableWindow(stub, recorded);
        if (!read) {
            ShowFormattedError(messenger, kUnableToReadFile, ownPath);
            return std::nullopt;
        }
        if (*read == WindowRead::Read && MarkersAt(stub, recorded)) {
            if (!TakeTables(stub, recorded, messenger))
                return std::nullopt;
            return stub;
        }
    }
    const auto places = FindTablesInFile(stub.file.fd(), stub.fileOffset, stub.length);
    if (!places) {
        ShowFormattedError(messenger, kUnableToReadFile, ownPath);
        return std::nullopt;
    }
    // A table that is not there leaves its message to TakeTables.
    const auto read = ReadTableWindow(stub, *places);
    if (!read) {
        ShowFormattedError(messenger, kUnableToReadFile, ownPath);
        return std::nullopt;
    }
    if (*read == WindowRead::NoMemory) {
        messenger.ShowError(std::string(kInsufficientMemory));
        return std::nullopt;
    }
    if (!TakeTables(stub, *places, messenger))
        return std::nullopt;
    return stub;
}

} // namespace kv
