#pragma once
// The one kind of raw HTML a Markdown article keeps: its pictures' moving
// cousins. "<video>", "<audio>" and "<source>" naming a file the course
// stores are written again as markup of our own, with only the attributes
// below; any other HTML stays out of the page.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// Our markup for html when it holds nothing but white space and the tags
// "<video>", "<audio>", "<source>", "</video>" and "</audio>" (any case),
// each with a src that names one of storedNames exactly; nullopt when
// anything else is in it. Kept attributes: src and poster (a stored file),
// controls, and width and height (up to 5 digits). Elements left open are
// closed at the end, closing tags with nothing open are dropped, so what
// follows in the page is never taken into a player.
std::optional<std::string> SafeMediaMarkup(std::string_view html, std::span<const std::string> storedNames);

} // namespace kv
