#pragma once
// Where the running program's own file is: a package reads its stored files
// from it, a builder its stub.

#include <string>
#include <string_view>

namespace kv {

// The path the platform reports for the running executable; "" when unknown.
std::string OwnExecutablePath();

// What OwnExecutablePath reads, named in a failure message.
inline constexpr std::string_view kOwnExecutableLink = "/proc/self/exe";

} // namespace kv
