#pragma once
// Which navigations leave the course window. The builder puts a marker in
// front of every web link it writes; the view cancels a navigation to such an
// address and hands the address, marker taken out, to the reader's browser.

#include "common/package_contract.h"
#include "stub/runtime/stub_platform.h"

#include <functional>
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

// The stored name of the file address names directly inside the course
// folder, whose own address is folderAddress (ending in "/"): compared and
// returned percent-decoded, query and fragment left out; nullopt for an
// address elsewhere or in a folder below it.
std::optional<std::string> GetCourseFileName(std::string_view address, std::string_view folderAddress);

// What the view shows instead of loading address: the page lockedPart gives
// for the course file address names, however the navigation came about (a
// link, a script, history); nullopt when the view loads the address.
std::optional<std::string> GetLockedPartPage(std::string_view address, std::string_view folderAddress,
                                             const LockedPartLookup& lockedPart);

} // namespace kv
