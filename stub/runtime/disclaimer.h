#pragma once
// The liability disclaimer every package asks the reader to accept once.

#include <string>
#include <string_view>

namespace kv {

// The fixed text (1435 characters) without the question.
std::string_view DisclaimerText();
inline constexpr std::string_view kDisclaimerQuestion =
    "\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)";
// Text and question as shown.
std::string DisclaimerMessage();

} // namespace kv
