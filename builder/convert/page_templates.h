#pragma once
// The built-in pages and the page background, constant data of the builder.
// Lines end in CR LF; the pages declare UTF-8.

#include <array>
#include <cstddef>
#include <string_view>

namespace kv {

extern const std::string_view kArticlePageTemplate;
extern const std::string_view kContentsPageTemplate;
extern const std::string_view kHelpPageTemplate;

// The background every built-in page names: a 20 x 20 GIF89a of one-pixel
// stripes, #EFEFEF on even rows and #DEDEDE on odd ones.
inline constexpr std::size_t kBackgroundImageSize = 82;
extern const std::array<unsigned char, kBackgroundImageSize> kBackgroundImage;

} // namespace kv
