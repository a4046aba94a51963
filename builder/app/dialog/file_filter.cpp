/*
 * Turns a bar-separated filter list into Qt name filters and into default suffixes. Both public
 * functions cut the text with SplitBars and walk the same pairs, stopping at the first empty
 * description, so a suffix has the same index as its filter. The pieces in between are views into
 * the caller's text, copied into strings before they are returned.
 */
#include "builder/app/dialog/file_filter.h"

#include <vector>

namespace kv {

namespace {

// The loop runs one step past the end so that the last piece is stored too: "A|*.x||" gives "A",
// "*.x", "" and "".
std::vector<std::string_view> SplitBars(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '|') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The description without a trailing "(...)" it may carry.
std::string_view BareDescription(std::string_view description)
{
    description = TrimSpaces(description);
    if (!description.empty() && description.back() == ')') {
        // The last bracket is the one cut, so "Scans (old) (*.jpg)" keeps "Scans (old)".
        const auto open = description.rfind('(');
        if (open != std::string_view::npos)
            return TrimSpaces(description.substr(0, open));
    }
    return description;
}

std::string QtPatterns(std::string_view patterns)
{
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= patterns.size(); ++i) {
        if (i == patterns.size() || patterns[i] == ';') {
            const auto one = TrimSpaces(patterns.substr(start, i - start));
            start = i + 1;
            if (one.empty())
                continue;
            if (!out.empty())
                out += ' ';
            out += one == "*.*" ? std::string_view("*") : one;
        }
    }
    return out;
}

} // namespace

std::string ConvertFileFilter(std::string_view filter)
{
    const auto parts = SplitBars(filter);
    std::string out;
    // Pairs of description and patterns; an empty description ends the list
    // (the closing "||").
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        const auto patterns = QtPatterns(parts[i + 1]);
        if (!out.empty())
            out += ";;";
        const auto description = BareDescription(parts[i]);
        out += description;
        if (!description.empty())
            out += ' ';
        out += '(';
        // A pair without patterns shows all files, not an empty bracket.
        out += patterns.empty() ? std::string("*") : patterns;
        out += ')';
    }
    return out.empty() ? std::string("All Files (*)") : out;
}

std::vector<std::string> FilterSuffixes(std::string_view filter)
{
    const auto parts = SplitBars(filter);
    std::vector<std::string> suffixes;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty())
            break;
        const auto pattern = TrimSpaces(parts[i + 1]);
        // The searches start after "*.", so "*.exe" passes, while "*.tar.gz" fails on its second
        // dot and "*.*" on its second star.
        const bool one = pattern.starts_with("*.") && pattern.size() > 2 &&
                         pattern.find_first_of(";*?[ ", 2) == std::string_view::npos &&
                         pattern.find('.', 2) == std::string_view::npos;
        // An empty entry is still stored, or later suffixes would slip to the wrong filter.
        suffixes.emplace_back(one ? pattern.substr(2) : std::string_view());
    }
    return suffixes;
}

} // namespace kv
