#pragma once
// Which names Windows takes as exactly one file inside a folder. Plain
// text rules, so every platform can test them.

#include <string>
#include <string_view>

namespace kv {

// True for a name that Windows takes as exactly that file in the folder:
// no separator, no stream (":"), no wildcard or control character, no
// trailing dot or space (which Windows drops), not "." or "..", and no
// device name (CON, NUL, COM1, ... with any extension).
bool IsPlainWindowsName(std::string_view name);

// Why Windows cannot hold name as one file of a folder, as words that follow
// "cannot be used on Windows: ", e.g. "it holds \"?\"". Also for a name that
// is not UTF-8 text (a Windows package turns names into UTF-16 from UTF-8).
// Empty for a name that Windows stores as it is.
std::string WhyNotWindowsName(std::string_view name);

// The name as Windows compares names in a folder: two names with the same
// key are one file there. Letters are folded to upper case: ASCII, and in
// UTF-8 text Latin-1, Latin Extended-A, Greek and Cyrillic.
std::string WindowsNameKey(std::string_view name);

} // namespace kv
