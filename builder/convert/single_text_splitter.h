#pragma once
// A course written as one text file for an autoresponder: an introduction,
// then articles separated by runs of dashes, each opening with a greeting
// around the "autoresponder code here" marker.

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;

// What SplitNextPart returns once no text is left.
inline constexpr std::string_view kEndOfCourse = "END";

// The course file's text made ready for splitting: taken as windows-1252 and
// converted when it is not valid UTF-8 (once, so the author's name, which is
// UTF-8, can be put into it), then trimmed at both ends.
std::string PrepareSingleTextCourse(std::string_view fileText);

// The text of article `part` (1, 2, ...) read from position on, which is
// advanced; "END" when nothing is left; "" after an error message was shown.
// yourName fills the name placeholders.
std::string SplitNextPart(IMessenger& messenger, std::string_view text, std::size_t& position,
                          int part, std::string_view yourName);

} // namespace kv
