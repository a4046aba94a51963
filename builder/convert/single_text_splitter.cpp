/*
 * Cuts a prepared course text into articles, one per call. The caller holds all the state: it
 * passes the same text each time, starts with position 0 and part 1, and raises part after each
 * Text result until End or Failed comes back. A call may pass over several segments, since
 * introductions and blank stretches are skipped without using up a part number.
 */
#include "builder/convert/single_text_splitter.h"

#include "common/messenger.h"
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <array>

namespace kv {

namespace {

// Searched for anywhere in the text, not only at the start of a line, so a run this long inside an
// article splits it. A shorter run stays in the article.
constexpr std::string_view kSeparator = "-----------------------------------------------";
constexpr std::array<std::string_view, 3> kIntroductionMarkers = {
    "Below you will find your customizable ecourse",
    "Conformation message:",
    "Confirmation message:",
};
constexpr std::string_view kStartMarker = "\"autoresponder code here\",";
constexpr std::string_view kEndMarker = "===============================";

constexpr std::string_view kBlankFile = "The ecourse single text file is blank";
constexpr std::string_view kNoSeparator =
    "The ecourse is in a single text file, but the file does not use the required separator (a line of "
    "dashes) between the articles\n\nPlease manually convert the single ecourse text file into a set of "
    "individual article text files";
constexpr std::string_view kNoArticles =
    "The ecourse is in a single text file, but the tool was unable to find any articles\n\nPlease manually "
    "convert the single ecourse text file into a set of individual article text files";
constexpr std::string_view kMissingStartMarker =
    "The ecourse is in a single text file, but the file does not contain the required text at the start "
    "of all the articles:\n\nHello \"autoresponder code here\",\n\nThis text is missing from part %d of the "
    "course\n\nPlease correct the problem with the text file\n\nAlternatively, you can manually convert "
    "the single ecourse text file into a set of individual article text files";
// An article with nothing after its greeting is reported rather than
// built as an empty page.
constexpr std::string_view kEmptyArticle =
    "The ecourse is in a single text file, but part %d of the course has no text after the required text "
    "at its start\n\nPlease correct the problem with the text file";

bool IsIntroduction(std::string_view segment)
{
    for (std::string_view marker : kIntroductionMarkers)
        if (segment.find(marker) != std::string_view::npos)
            return true;
    return false;
}

// The quotes belong to the placeholders and vanish with them. The first form puts the name on a
// new line; the e-mail and URL forms are simply removed, which can leave an article blank.
std::string FillNamePlaceholders(std::string article, std::string_view yourName)
{
    std::string nameOnNewLine = "\r\n";
    nameOnNewLine += yourName;
    ReplaceAllInPlace(article, "\"your name here\"", nameOnNewLine);
    ReplaceAllInPlace(article, "\"add your name here\"", yourName);
    ReplaceAllInPlace(article, "\"your first name here\"", yourName);
    ReplaceAllInPlace(article, "\"your email address\"", "");
    ReplaceAllInPlace(article, "\"your URL here\"", "");
    return article;
}

SplitPart Failed(IMessenger& messenger, std::string text)
{
    messenger.ShowError(text);
    return SplitPart{SplitStatus::Failed, {}};
}

} // namespace

bool IsSplitCourseText(std::string_view fileText)
{
    // This can search the raw file before any conversion, because the markers are plain ASCII and
    // have the same bytes in UTF-8 and windows-1252.
    return Trim(fileText).empty() || fileText.find(kStartMarker) != std::string_view::npos ||
           IsIntroduction(fileText);
}

std::string PrepareSingleTextCourse(std::string_view fileText)
{
    return Trim(ToUtf8FromUtf8OrWindows1252(fileText));
}

SplitPart SplitNextPart(IMessenger& messenger, std::string_view text, std::size_t& position, int part,
                        std::string_view yourName)
{
    if (text.empty())
        return Failed(messenger, std::string(kBlankFile));
    for (;;) {
        // Also reached after the loop has skipped blank segments, so dashes after the last article
        // end the course instead of giving an empty part.
        if (position >= text.size())
            return SplitPart{SplitStatus::End, {}};

        const std::size_t separator = text.find(kSeparator, position);
        if (separator == std::string_view::npos && position == 0)
            return Failed(messenger, std::string(kNoSeparator));
        // Part 1 must have a separator after it. From part 2 on, a missing separator means the
        // last article, which runs to the end of the text.
        if (separator == std::string_view::npos && part == 1)
            return Failed(messenger, std::string(kNoArticles));

        std::string_view segment;
        if (separator == std::string_view::npos) {
            segment = text.substr(position);
            position = text.size();
        } else {
            segment = text.substr(position, separator - position);
            // A longer run of dashes is one separator.
            position = separator;
            while (position < text.size() && text[position] == '-')
                ++position;
        }

        // Checked for part 1 only: in later parts the same phrases are ordinary article text.
        if (part == 1 && IsIntroduction(segment))
            continue;
        std::string article = Trim(segment);
        if (article.empty())
            continue;

        const std::size_t start = article.find(kStartMarker);
        if (start == std::string::npos)
            return Failed(messenger, ReplaceAll(kMissingStartMarker, "%d", std::to_string(part)));
        // Everything up to and including the marker goes, so "Hello" before it is dropped too.
        article.erase(0, start + kStartMarker.size());
        // Searched after the greeting is cut, so a row of equals signs above the greeting cannot
        // end the article.
        const std::size_t end = article.find(kEndMarker);
        if (end != std::string::npos)
            article.resize(end);
        // Trimmed again because removed placeholders can leave blank ends. An article holding only
        // "your URL here" in its quotes becomes empty here and is refused by the next check.
        article = Trim(FillNamePlaceholders(std::move(article), yourName));
        if (article.empty())
            return Failed(messenger, ReplaceAll(kEmptyArticle, "%d", std::to_string(part)));
        return SplitPart{SplitStatus::Text, std::move(article)};
    }
}

} // namespace kv
