#pragma once
// The per-user store keeps one file per package, named after the package's
// title, in the organisation's settings folder. A title comes from the package
// file, so it must never name a folder or a place outside that folder.

#include <string>
#include <string_view>

namespace kv {

// The application name the store is opened with (its file is <name>.conf).
// An ordinary title is the name as it stands. A title holding "/", "\", ".."
// or a control character (bytes 0-31 and 127) is percent-encoded instead:
// each of those bytes, each "." and each "%" becomes "%" and two upper-case
// hex digits, so "a/b" is "a%2Fb" and "../x" is "%2E%2E%2Fx".
std::string ProfileApplicationName(std::string_view title);

} // namespace kv
