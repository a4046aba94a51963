#pragma once
// The viewer stub carried inside the builder's own file, with its BrandTable
// and PackageTable data areas found and cleared in memory. A build fills
// those areas and appends the course files behind it.

#include "builder/app/core/compiler_table.h"
#include "common/file_io.h"
#include "common/owned_fd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IMessenger;

inline constexpr std::string_view kLoaderNotMerged = "Loader has not been merged with stub";
inline constexpr std::string_view kOwnPathUnknown =
    "Windows Error - cannot determine file path \n\nHelp path is: %s";
inline constexpr std::string_view kNoBranderTable = "The stub file is corrupt (no Brander table)";
inline constexpr std::string_view kNoPmTable = "The stub file is corrupt (no PM table)";
// Our own: the table points outside the file it was read from.
inline constexpr std::string_view kStubOutsideFile =
    "The builder file is corrupt (the stub lies outside the file)";

inline constexpr std::size_t kStubImageSlack = 10; // zero bytes kept behind a stub held whole

// The builder's own file, held open for as long as its stub is used.
class StubSourceFile {
public:
    StubSourceFile() = default;
    explicit StubSourceFile(int fd) : m_fd(fd) {}
    int fd() const { return m_fd.Get(); }

private:
    OwnedFd m_fd;
};

// Memory holds one window of the stub, the part from the first table's
// opening marker to the end of the last one; the rest stays in the
// builder's file and is copied from there, inside the kernel, when a
// package is written. A stub taken from memory is held whole (window from
// 0, no file).
struct StubImage {
    FileBuffer buffer;            // the window's bytes (then zero slack when held whole)
    std::size_t windowStart = 0;  // the window's first byte in the stub
    std::size_t length = 0;       // the stub's length
    std::size_t brandData = 0;    // first byte of the BrandTable data area, in the stub
    std::size_t packageData = 0;  // first byte of the PackageTable data area, in the stub
    StubSourceFile file;          // the builder's file; fd -1 when held whole
    std::uint64_t fileOffset = 0; // the stub's first byte in it

    std::span<unsigned char> BrandData();    // 1000 bytes
    std::span<unsigned char> BrandFallback(); // 100 bytes after the closing marker
    std::span<unsigned char> PackageData();  // 20800 bytes
    // The stub as pieces of a file being written, tables as filled (and
    // the version block, when one was taken, as filled).
    void AppendPieces(std::vector<FilePiece>& pieces) const;

    // A Windows stub's version resource (common/version_resource.h): where
    // it lies in the stub, its bytes as carried, and as this build filled
    // them (empty until filled: the stub's own bytes are written).
    std::size_t versionBlockAt = 0;
    std::vector<unsigned char> versionBlock;
    std::vector<unsigned char> filledVersionBlock;
};


// Takes the stub out of the builder file at ownPath ("" = could not be
// determined): its bytes are read once, a piece at a time, to find the
// tables; memory keeps only their window, and the file stays open. Messages
// in order: not merged, path unknown, "Unable to read
// file: %s", outside the file, memory, Brander table, PM table.
std::optional<StubImage> ExtractStubImage(const CompilerTable& table, const std::string& ownPath,
                                          IMessenger& messenger);

// The same over a builder file already in memory (ownPath unused).
std::optional<StubImage> ExtractStubImage(const CompilerTable& table,
                                          std::span<const unsigned char> builderFile,
                                          IMessenger& messenger);

} // namespace kv
