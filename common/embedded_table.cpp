#include "embedded_table.h"

#include <algorithm>
#include <functional>

namespace kv {

namespace {

// Shared tail of the brand and package markers.
constexpr const char kTableTail[] = "axr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843";
constexpr const char kAffiliateTail[] = "iliatebrandblock[457j673b4230345p567v623zp3435t565kq7567]";
constexpr const char kCompilerTail[] = "iler095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843";
constexpr const char kViewerTail[] = "ertable[8q2m9x4k1v8c3n6b5z0p7w2r9t4y1u8i3o6a5s0d7f2g9h4]";
constexpr const char kBootTail[] = "table[3h8d1k6w2q9z5m0x7c4v1b8n3p6r0t5y2u9i4o7a1s6d3f8j2]";
constexpr const char kWindowsStubTail[] = "stubtable[5k2w8r1m6q3z9c4v7b0n5x2p8t1y6u3i9o4a7s0d5f2g8h]";
constexpr const char kDigits[] =
    "123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789";

std::string Join(const char* head, const char* tail)
{
    // Built at run time on purpose; see the header.
    std::string marker(head);
    // Both lengths must add up to kMarkerLength: "db" gives 2 characters and its tail 58.
    marker += tail;
    return marker;
}

} // namespace

std::string BrandTableMarker() { return Join("db", kTableTail); }
std::string PackageTableMarker() { return Join("pm", kTableTail); }
std::string AffiliateBlockMarker() { return Join("aff", kAffiliateTail); }
std::string CompilerTableMarker() { return Join("comp", kCompilerTail); }
std::string ViewerTableMarker() { return Join("view", kViewerTail); }
std::string WindowsStubTableMarker() { return Join("win", kWindowsStubTail); }
std::string BootTableMarker() { return Join("boot", kBootTail); }

std::string_view PlaceholderDigits() { return {kDigits, sizeof kDigits - 1}; }

std::optional<std::size_t> FindMarkerPair(std::span<const unsigned char> image,
                                          std::string_view marker, std::size_t distance)
{
    // An empty marker would match at every position, so it counts as not found.
    if (marker.empty() || image.size() < marker.size())
        return std::nullopt;
    const auto* needle = reinterpret_cast<const unsigned char*>(marker.data());
    std::boyer_moore_horspool_searcher searcher(needle, needle + marker.size());

    auto first = std::search(image.begin(), image.end(), searcher);
    if (first == image.end())
        return std::nullopt;
    // The search resumes one byte on, not past the whole marker, so an overlapping copy would
    // count as the second match.
    auto second = std::search(first + 1, image.end(), searcher);
    if (second == image.end())
        return std::nullopt;
    // With distance 1060, matches at 100, 500 and 1160 give nullopt: only the first two are
    // compared, although the outer two fit.
    if (static_cast<std::size_t>(second - first) != distance)
        return std::nullopt;
    return static_cast<std::size_t>(first - image.begin());
}

void CopyEmbeddedBytes(const volatile unsigned char* source, std::size_t length,
                       unsigned char* target)
{
    for (std::size_t i = 0; i < length; ++i)
        target[i] = source[i];
}

} // namespace kv
