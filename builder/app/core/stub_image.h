#pragma once
// The viewer stub carried inside the builder's own file, copied out into
// memory with its BrandTable and PackageTable data areas found and cleared.
// A build fills those areas and appends the course files behind it.

#include "builder/app/core/compiler_table.h"
#include "common/file_io.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

inline constexpr std::size_t kStubImageSlack = 10; // zero bytes kept behind the stub

struct StubImage {
    FileBuffer buffer;            // length bytes, then zero slack
    std::size_t length = 0;       // the stub's (later the package's) length
    std::size_t brandData = 0;    // first byte of the BrandTable data area
    std::size_t packageData = 0;  // first byte of the PackageTable data area

    std::span<unsigned char> Bytes() { return {buffer.data(), length}; }
    std::span<const unsigned char> Bytes() const { return {buffer.data(), length}; }
    std::span<unsigned char> BrandData();    // 1000 bytes
    std::span<unsigned char> BrandFallback(); // 100 bytes after the closing marker
    std::span<unsigned char> PackageData();  // 20800 bytes
};


// Takes the stub out of the builder file at ownPath ("" = could not be
// determined). Messages in order: not merged, path unknown, "Unable to read
// file: %s", outside the file, memory, Brander table, PM table.
std::optional<StubImage> ExtractStubImage(const CompilerTable& table, const std::string& ownPath,
                                          IMessenger& messenger);

// The same over a builder file already in memory (ownPath unused).
std::optional<StubImage> ExtractStubImage(const CompilerTable& table,
                                          std::span<const unsigned char> builderFile,
                                          IMessenger& messenger);

} // namespace kv
