#pragma once
// The AffiliateBlock: an affiliate identifier substituted for "AAAA" in every
// extracted page. Layout inside the image: marker (60), text field (100),
// marker (60), one zero byte.

#include <cstddef>
#include <span>
#include <string>

namespace kv {

namespace affiliate {
inline constexpr std::size_t kTextOffset = 60; // in the block image
inline constexpr std::size_t kTextSize = 100;
inline constexpr std::size_t kMarkerDistance = 160;
inline constexpr std::size_t kImageSize = 221;
} // namespace affiliate

// The text field up to its terminator; "AAAA" while the field still begins
// with the 50 placeholder digits, so the substitution leaves pages unchanged.
// An image shorter than the table reads as the placeholder.
std::string ReadAffiliateBlock(std::span<const unsigned char> blockImage);

} // namespace kv
