#pragma once
// Text from files written on Windows arrives in windows-1252; everything this
// system writes is UTF-8.

#include <string>
#include <string_view>

namespace kv {

bool IsValidUtf8(std::string_view text);
std::string Windows1252ToUtf8(std::string_view text);
// The text itself when it is valid UTF-8, else its windows-1252 reading.
std::string ToUtf8FromUtf8OrWindows1252(std::string_view text);

} // namespace kv
