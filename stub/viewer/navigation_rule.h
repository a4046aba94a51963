#pragma once
// Which navigations leave the course window. The builder puts a marker in
// front of every web link it writes; the view cancels a navigation to such an
// address and hands the address, marker taken out, to the reader's browser.

#include "common/package_contract.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv {


// The address for the reader's browser when address carries a marker at its
// very start (byte for byte, case-sensitive, tested on the address without
// its query part); nullopt when the view loads the address itself. The query
// part, if any, goes along to the reader's browser, so a marked search link
// opens as written.
std::optional<std::string> GetExternalLinkTarget(std::string_view address);

} // namespace kv
