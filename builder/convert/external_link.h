#pragma once
// Links the builder writes into pages carry a marker behind their scheme; the
// viewer cancels navigation to such an address and hands it, marker removed,
// to the reader's own browser.

#include "common/package_contract.h"

#include <string>
#include <string_view>

namespace kv {


// "https://x" -> "https://linkzxfrwpkf.x", "http://x" -> "http://linkzxfrwpkf.x",
// anything else (capitalised schemes included) -> "http://linkzxfrwpkf." + text.
std::string MarkExternalLink(std::string_view link);

} // namespace kv
