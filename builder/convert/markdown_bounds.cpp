#include "builder/convert/markdown_bounds.h"

#include "common/messenger.h"

#include <algorithm>

namespace kv {

namespace {

constexpr std::string_view kTooLarge =
    "Markdown article \"%s\" is larger than %d MB\n\nPlease split it into smaller articles";
constexpr std::string_view kTooManyBrackets =
    "Markdown article \"%s\" has more than %d \"[\" in the paragraph that starts on line %d\n\n"
    "Please split the paragraph";
constexpr std::string_view kTooDeep = "Markdown article \"%s\" nests quotes more than %d deep on line %d";
constexpr std::string_view kTooManyColumns = "Markdown article \"%s\" has a table of more than %d columns on line %d";
constexpr std::string_view kTooManyCells =
    "Markdown article \"%s\" has tables of more than %d cells in all by line %d (a row counts as many as its "
    "table's header)\n\nPlease split the article";
constexpr std::string_view kTableTooFarDown =
    "Markdown article \"%s\" has a line like a table's \"---\" row on line %d, too far below the blank line "
    "before it\n\nPlease put a blank line before the table";
constexpr std::string_view kTooManyFootnotes =
    "Markdown article \"%s\" has more than %d footnote marks (\"[^\") by line %d";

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

// A line seen without its quote markers: how deep it is quoted, how far its
// text is indented (a tab counts as one column, and tabBefore tells), and
// the text.
struct LineShape {
    std::size_t quotes = 0;
    std::size_t indent = 0;
    bool tabBefore = false;
    std::string_view text;
};

LineShape ShapeOf(std::string_view line)
{
    LineShape shape;
    std::size_t i = 0;
    std::size_t indentStart = 0;
    while (i < line.size() && (IsBlank(line[i]) || line[i] == '>')) {
        if (line[i] == '>') {
            ++shape.quotes;
            indentStart = i + 1;
        }
        ++i;
    }
    shape.indent = i - indentStart;
    shape.tabBefore = line.substr(indentStart, i - indentStart).find('\t') != std::string_view::npos;
    shape.text = line.substr(i);
    return shape;
}

// A list item's marker at the start of text: its width, 0 when there is none.
// Only items with text after the marker count: an empty item cannot end a
// paragraph.
struct ListMarker {
    std::size_t width = 0;
    bool ordered = false;
    bool one = false; // "1." or "1)", which may start a list below a paragraph
    char delimiter = 0;
};

ListMarker MarkerOf(std::string_view text)
{
    ListMarker marker;
    std::size_t end = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '*' || text[0] == '+')) {
        end = 1;
        marker.delimiter = text[0];
    } else {
        while (end < text.size() && end < 9 && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == 0 || end == text.size() || (text[end] != '.' && text[end] != ')'))
            return {};
        marker.ordered = true;
        marker.one = text.substr(0, end).find_first_not_of('0') == end - 1 && text[end - 1] == '1';
        marker.delimiter = text[end];
        ++end;
    }
    if (end == text.size() || !IsBlank(text[end]) || text.find_first_not_of(" \t", end) == std::string_view::npos)
        return {};
    marker.width = end;
    return marker;
}

bool IsAtxHeading(std::string_view text)
{
    const std::size_t hashes = std::min(text.find_first_not_of('#'), text.size());
    return hashes >= 1 && hashes <= 6 && (hashes == text.size() || IsBlank(text[hashes]));
}

// Where the paragraph cmark is in surely ends, for counting brackets. Lines
// that only may end it (a list item with another number, a heading indented
// four more columns than its paragraph, a line quoted to another depth) do
// not: cmark may read them as more of the same paragraph, so the count goes on.
class ParagraphRun {
public:
    // True when line starts a run of its own. A blank line does; the line
    // after it is where the next run's text stands.
    bool Next(const LineShape& line)
    {
        if (line.text.empty()) {
            m_afterBlank = true;
            return true;
        }
        const ListMarker marker = MarkerOf(line.text);
        if (m_afterBlank) {
            m_afterBlank = false;
            Start(line, marker);
            return false;
        }
        const bool startsBlock = marker.width > 0 || IsAtxHeading(line.text);
        if (!startsBlock || line.tabBefore || line.quotes != m_quotes || !Ends(line, marker))
            return false;
        Start(line, marker);
        return true;
    }

private:
    bool Ends(const LineShape& line, const ListMarker& marker) const
    {
        // Another number continues the same list only beside its sibling.
        if (marker.ordered && !marker.one)
            return m_ordered && marker.delimiter == m_delimiter && line.indent == m_indent;
        // Four columns past the text it would interrupt, it is that text.
        return m_item ? line.indent <= m_indent + m_markerWidth + 1 + 3 : line.indent <= m_indent;
    }

    void Start(const LineShape& line, const ListMarker& marker)
    {
        m_quotes = line.quotes;
        m_indent = line.tabBefore ? 0 : line.indent;
        m_item = marker.width > 0;
        m_ordered = marker.ordered;
        m_delimiter = marker.delimiter;
        m_markerWidth = marker.width;
    }

    bool m_afterBlank = true;
    std::size_t m_quotes = 0;
    std::size_t m_indent = 0;
    bool m_item = false;
    bool m_ordered = false;
    char m_delimiter = 0;
    std::size_t m_markerWidth = 0;
};

// A line cmark-gfm may take for a table's delimiter row: "|", "-", ":" and
// blanks with at least one "-".
bool IsDelimiterRow(std::string_view text)
{
    return !text.empty() && text.find('-') != std::string_view::npos &&
           text.find_first_not_of("|-: \t") == std::string_view::npos;
}

// The cells cmark-gfm reads in a delimiter row: pipes not escaped by "\"
// part them, a leading pipe and a last, blank cell after a trailing one do
// not count.
std::size_t CountCells(std::string_view text)
{
    std::size_t i = text.starts_with('|') ? 1 : 0;
    std::size_t cells = 0;
    std::size_t cellStart = i;
    for (; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
            ++i;
        } else if (text[i] == '|') {
            ++cells;
            cellStart = i + 1;
        }
    }
    const bool lastBlank = text.find_first_not_of(" \t", cellStart) == std::string_view::npos;
    return cells + (lastBlank ? 0 : 1);
}

std::size_t CountFootnoteMarks(std::string_view line)
{
    std::size_t marks = 0;
    for (std::size_t at = line.find("[^"); at != std::string_view::npos; at = line.find("[^", at + 2))
        ++marks;
    return marks;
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
    auto refuse = [&](std::string_view format, std::size_t limit, std::size_t line) {
        messenger.ShowError(Fill(format, fileName, limit, line));
        return false;
    };
    ParagraphRun paragraph;
    std::size_t brackets = 0;
    std::size_t paragraphLine = 1;
    // Since the last blank line: what cmark-gfm reads again at a delimiter
    // row, and the widest table begun there, whose rows it makes as wide.
    std::uint64_t runLines = 0;
    std::uint64_t runBytes = 0;
    std::uint64_t headerWork = 0;
    std::size_t tableColumns = 0;
    std::size_t tableCells = 0;
    std::size_t footnoteMarks = 0;
    std::size_t lineNumber = 1;
    for (std::size_t start = 0; start < markdown.size(); ++lineNumber) {
        // CR LF, LF and a lone CR each end a line, as for cmark.
        std::size_t end = markdown.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = markdown.size();
        const std::string_view line = markdown.substr(start, end - start);
        start = end + (markdown.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        const LineShape shape = ShapeOf(line);
        if (shape.quotes > kMaxMarkdownQuoteDepth)
            return refuse(kTooDeep, kMaxMarkdownQuoteDepth, lineNumber);

        if (paragraph.Next(shape)) {
            brackets = 0;
            paragraphLine = lineNumber;
        }
        brackets += static_cast<std::size_t>(std::count(line.begin(), line.end(), '['));
        if (brackets > kMaxMarkdownBracketsPerParagraph)
            return refuse(kTooManyBrackets, kMaxMarkdownBracketsPerParagraph, paragraphLine);

        footnoteMarks += CountFootnoteMarks(line);
        if (footnoteMarks > kMaxMarkdownFootnoteMarks)
            return refuse(kTooManyFootnotes, kMaxMarkdownFootnoteMarks, lineNumber);

        if (shape.text.empty()) {
            runLines = runBytes = 0;
            tableColumns = 0;
            continue;
        }
        if (IsDelimiterRow(shape.text)) {
            headerWork += runLines * runBytes;
            if (headerWork > kMaxMarkdownTableHeaderWork)
                return refuse(kTableTooFarDown, lineNumber, 0);
            const std::size_t columns = CountCells(shape.text);
            if (columns > kMaxMarkdownTableColumns)
                return refuse(kTooManyColumns, kMaxMarkdownTableColumns, lineNumber);
            tableColumns = std::max(tableColumns, columns);
        }
        // The header above a delimiter row, and every line after it.
        tableCells += tableColumns;
        if (tableCells > kMaxMarkdownTableCells)
            return refuse(kTooManyCells, kMaxMarkdownTableCells, lineNumber);
        ++runLines;
        runBytes += line.size() + 1;
    }
    return true;
}

} // namespace kv
