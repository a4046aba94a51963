#pragma once
// A course written as one text file for an autoresponder: an introduction,
// then articles separated by runs of dashes, each opening with a greeting
// around the "autoresponder code here" marker.

#include <cstddef>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;

// The course file's text made ready for splitting: taken as windows-1252 and
// converted when it is not valid UTF-8 (once, so the author's name, which is
// UTF-8, can be put into it), then trimmed at both ends.
std::string PrepareSingleTextCourse(std::string_view fileText);

// Whether the one text file of a folder is a course to split: it holds the
// article start marker or an introduction marker, or it is blank (which the
// split refuses with its message). Any other text file is one article.
bool IsSplitCourseText(std::string_view fileText);

// The end of the course is a state of its own, so no article text (not even
// "END") can be taken for it.
enum class SplitStatus {
    Text,   // the article's text
    End,    // nothing is left after the position
    Failed, // the message has been shown; the build stops
};

struct SplitPart {
    SplitStatus status = SplitStatus::Failed;
    std::string text; // the article, when status is Text
};

// Article `part` (1, 2, ...) read from position on, which is advanced.
// yourName fills the name placeholders.
SplitPart SplitNextPart(IMessenger& messenger, std::string_view text, std::size_t& position, int part,
                        std::string_view yourName);

} // namespace kv
