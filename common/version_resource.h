#pragma once
// The version resource of the Windows stub (VS_VERSIONINFO), which Explorer
// shows as the program's properties: the stub carries it with slots of
// fixed size (common/version_slots.h), and the builder fills a copy per
// package, as it fills the tables, without moving a byte of the resource.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// What a package's version resource says. Texts are UTF-8; each is cut, at
// a whole character, to what its slot holds.
struct VersionFields {
    std::string productName;     // the course title
    std::string companyName;     // the author's name; "" for none
    std::string fileDescription;
    std::array<std::uint16_t, 4> version{}; // also written as "a.b.c.d"
};

// Where the block lies in a stub: its first byte and its wLength.
struct VersionBlockPlace {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// The stub's version block, found by its key "VS_VERSION_INFO"; nullopt
// when there is none, or it runs past the bytes.
std::optional<VersionBlockPlace> FindVersionBlock(std::span<const unsigned char> bytes);

// Fills a block as the stub carries it (its slots unfilled). False, and the
// block unchanged, when a slot or the fixed version is missing.
bool FillVersionBlock(std::span<unsigned char> block, const VersionFields& fields);

// Reads a block back: the strings of its first string table by key, and the
// file version of its fixed part. nullopt when it is not a version block.
struct VersionReading {
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::optional<std::string> String(std::string_view key) const;
    std::string strings; // "key\tvalue\n" per string, in block order
};
std::optional<VersionReading> ReadVersionBlock(std::span<const unsigned char> block);

// The version a package built at packageTime (seconds since 1970, UTC) gets:
// year, month, day, hours * 100 + minutes, so a later build has a higher one.
std::array<std::uint16_t, 4> VersionOfBuildTime(std::int64_t packageTime);

} // namespace kv
