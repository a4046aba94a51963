#pragma once
// The small page that forwards the reader's default browser to an address,
// used when neither the default handler nor a browser program took it.

#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kRedirectPageName = "temp_webtool_help.html";
// Where the page goes when the temporary folder cannot be determined.
inline constexpr std::string_view kFallbackRedirectPage = "/tmp/temp_webtool_help.html";

// The whole page text for address, both places filled with the escaped form.
std::string MakeRedirectPage(std::string_view address);

} // namespace kv
