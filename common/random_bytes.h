#pragma once
// Unguessable bytes, for names and tokens nobody else may make first.

#include <span>

namespace kv {

// Fills out from the system's random source (getrandom, BCryptGenRandom);
// false when it cannot, and then nothing read may be used.
bool FillRandomBytes(std::span<unsigned char> out);

} // namespace kv
