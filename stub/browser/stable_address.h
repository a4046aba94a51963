#pragma once
// Where browser mode listens. A page's storage (the modern pages keep the
// parts read there) belongs to its origin, the address and port it came
// from; a port the system picks anew each run would leave every run with
// an empty one. So a package first tries an address of its own, derived
// from what names it (its package id, kept by a new edition, and its
// title), in 127.0.0.0/8 beside 127.0.0.1: the same at every run, and
// another package's only by a chance of about one in 10^11. When that one
// is taken (another program, another user's squatter) or cannot be bound,
// the run falls back to 127.0.0.1 at a port the system picks, an origin no
// package ever derives, and the parts read this run are kept for it alone.
// The token still guards every page whichever address serves them.

#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

struct StubTables;

inline constexpr std::uint32_t kLoopbackHost = 0x7f000001; // 127.0.0.1

struct LoopbackAddress {
    std::uint32_t host = kLoopbackHost; // host byte order
    std::uint16_t port = 0;             // 0: the system picks
};

// Ports below both systems' ranges for outgoing connections (Linux from
// 32768, Windows from 49152), above the well-known ones.
inline constexpr std::uint16_t kFirstStablePort = 20000;
inline constexpr std::uint16_t kStablePorts = 12000;

// 127.A.B.C with A in 1..254 and C in 1..254, at a port of the range.
LoopbackAddress StableAddress(std::uint32_t packageId, std::string_view title);
// The same for the package these tables describe.
LoopbackAddress StableAddress(const StubTables& tables);

// "127.A.B.C".
std::string HostText(std::uint32_t host);

} // namespace kv
