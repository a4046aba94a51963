/*
 * Turns a package id and title into a loopback host and port, so that the same pair gives the same
 * address on each run. One StableAddress reads the pair out of the stub's tables and passes it to
 * the other, which hashes it and cuts the bits into address parts; HostText writes a host as
 * dotted text.
 */
#include "stub/browser/stable_address.h"

#include "stub/runtime/loftmere_app.h"

#include "common/brand_table.h"
#include "common/package_table.h"

#include <span>

namespace kv {

namespace {

// FNV-1a: stable across builds and systems, which std::hash is not.
std::uint64_t Fnv1a(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) {
        // The cast keeps a byte such as 0xC3 from being sign-extended where char is signed, which
        // would change the hash between systems.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

} // namespace

LoopbackAddress StableAddress(std::uint32_t packageId, std::string_view title)
{
    const char id[4] = {static_cast<char>(packageId & 0xff), static_cast<char>((packageId >> 8) & 0xff),
                        static_cast<char>((packageId >> 16) & 0xff), static_cast<char>(packageId >> 24)};
    std::uint64_t hash = Fnv1a(0xcbf29ce484222325ULL, std::string_view(id, sizeof id));
    hash = Fnv1a(hash, title);
    // The id's four bytes alone would leave the high bits of the hash
    // poorly mixed for a short title: one more round of multiplication.
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 32;
    const std::uint32_t a = 1 + static_cast<std::uint32_t>((hash & 0xffff) % 254);
    const std::uint32_t b = static_cast<std::uint32_t>((hash >> 16) & 0xff);
    const std::uint32_t c = 1 + static_cast<std::uint32_t>(((hash >> 24) & 0xffff) % 254);
    LoopbackAddress address;
    address.host = (127u << 24) | (a << 16) | (b << 8) | c;
    address.port = static_cast<std::uint16_t>(kFirstStablePort + (hash >> 40) % kStablePorts);
    return address;
}

LoopbackAddress StableAddress(const StubTables& tables)
{
    // A table that is too short leaves the id 0 or the title empty, and an address is still
    // derived.
    std::uint32_t packageId = 0;
    if (tables.packageTable.size() >= pkg::kDataOffset + pkg::kDataSize)
        packageId = ReadHeaderWord(
            std::span<const unsigned char>(tables.packageTable).subspan(pkg::kDataOffset, pkg::kDataSize),
            pkg::kPackageIdWord);
    std::string title;
    if (tables.brandTable.size() >= brand::kImageSize)
        title = CheckBrandTableImage(tables.brandTable).title;
    return StableAddress(packageId, title);
}

std::string HostText(std::uint32_t host)
{
    return std::to_string(host >> 24) + "." + std::to_string((host >> 16) & 0xff) + "." +
           std::to_string((host >> 8) & 0xff) + "." + std::to_string(host & 0xff);
}

} // namespace kv
