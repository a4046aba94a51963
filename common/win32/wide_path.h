#pragma once
// Our paths are UTF-8; Windows takes UTF-16 in its wide calls.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// nullopt when text is not valid UTF-8.
std::optional<std::wstring> WideFromNarrow(std::string_view text);
// "" when text is not valid UTF-16.
std::string NarrowFromWide(std::wstring_view text);

} // namespace kv
