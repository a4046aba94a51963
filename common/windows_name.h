#pragma once
// Which names Windows takes as exactly one file inside a folder. Plain
// text rules, so every platform can test them.

#include <string_view>

namespace kv {

// True for a name that Windows takes as exactly that file in the folder:
// no separator, no stream (":"), no wildcard or control character, no
// trailing dot or space (which Windows drops), not "." or "..", and no
// device name (CON, NUL, COM1, ... with any extension).
bool IsPlainWindowsName(std::string_view name);

} // namespace kv
