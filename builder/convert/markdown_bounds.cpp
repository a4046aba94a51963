#include "builder/convert/markdown_bounds.h"

#include "common/messenger.h"

namespace kv {

namespace {

constexpr std::string_view kTooLarge =
    "Markdown article \"%s\" is larger than %d MB\n\nPlease split it into smaller articles";
constexpr std::string_view kTooManyBrackets =
    "Markdown article \"%s\" has more than %d \"[\" in the paragraph that starts on line %d\n\n"
    "Please split the paragraph";
constexpr std::string_view kTooDeep = "Markdown article \"%s\" nests quotes more than %d deep on line %d";

// The format with %s as the file and each %d as the next of the numbers.
std::string Fill(std::string_view format, std::string_view file, std::size_t first, std::size_t second)
{
    std::string text;
    int numbers = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
            text += format[i + 1] == 's' ? std::string(file) : std::to_string(numbers++ == 0 ? first : second);
            ++i;
            continue;
        }
        text += format[i];
    }
    return text;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line that starts a block of its own, ending the paragraph before it:
// blank, a heading, or a list item ("-", "*", "+" or a number with "." or
// ")", then a space, a tab or the line end).
bool StartsBlock(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '>'))
        ++i;
    if (i == line.size())
        return true;
    if (line[i] == '#')
        return true;
    std::size_t marker = i;
    if (line[i] == '-' || line[i] == '*' || line[i] == '+') {
        marker = i + 1;
    } else {
        while (marker < line.size() && marker - i < 9 && line[marker] >= '0' && line[marker] <= '9')
            ++marker;
        if (marker == i || marker == line.size() || (line[marker] != '.' && line[marker] != ')'))
            return false;
        ++marker;
    }
    return marker == line.size() || IsBlank(line[marker]);
}

std::size_t QuoteDepth(std::string_view line)
{
    std::size_t depth = 0;
    for (char c : line) {
        if (c == '>')
            ++depth;
        else if (!IsBlank(c))
            break;
    }
    return depth;
}

} // namespace

bool CheckMarkdownSize(IMessenger& messenger, std::string_view fileName, std::uint64_t size)
{
    if (size <= kMaxMarkdownBytes)
        return true;
    messenger.ShowError(Fill(kTooLarge, fileName, kMaxMarkdownBytes / (1024 * 1024), 0));
    return false;
}

bool CheckMarkdownBounds(IMessenger& messenger, std::string_view fileName, std::string_view markdown)
{
    if (!CheckMarkdownSize(messenger, fileName, markdown.size()))
        return false;
    std::size_t brackets = 0;
    std::size_t paragraphLine = 1;
    std::size_t lineNumber = 1;
    for (std::size_t start = 0; start < markdown.size(); ++lineNumber) {
        // CR LF, LF and a lone CR each end a line, as for cmark.
        std::size_t end = markdown.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = markdown.size();
        const std::string_view line = markdown.substr(start, end - start);
        start = end + (markdown.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (QuoteDepth(line) > kMaxMarkdownQuoteDepth) {
            messenger.ShowError(Fill(kTooDeep, fileName, kMaxMarkdownQuoteDepth, lineNumber));
            return false;
        }
        if (StartsBlock(line)) {
            brackets = 0;
            paragraphLine = lineNumber;
        }
        for (char c : line)
            brackets += c == '[' ? 1 : 0;
        if (brackets > kMaxMarkdownBracketsPerParagraph) {
            messenger.ShowError(Fill(kTooManyBrackets, fileName, kMaxMarkdownBracketsPerParagraph, paragraphLine));
            return false;
        }
    }
    return true;
}

} // namespace kv
