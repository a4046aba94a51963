#pragma once
// Course pages ask for Verdana, Arial or Tahoma, which a Linux desktop rarely
// has; the browser engine then falls back to its standard face, a serif one.
// The view makes its standard face the sans-serif family the machine has.

#include <optional>
#include <string>

namespace kv {

// The family fontconfig picks for "sans-serif" (what `fc-match sans-serif`
// names); nullopt when it finds none.
std::optional<std::string> FindSansSerifFamily();

// The same for any fontconfig pattern ("serif", "Verdana:bold").
std::optional<std::string> FindFontFamily(const std::string& pattern);

} // namespace kv
