/*
 * Turns message boxes into single lines on a stream. Errors, information and questions all pass
 * through OneLine and are flushed at once, so each shows before the program goes on. A question
 * gets No even when its default is Yes.
 */
#include "builder/app/cli/cli_messenger.h"

#include <ostream>

namespace kv {

std::string OneLine(std::string_view text)
{
    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::string line;
    line.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isBreak(text[i])) {
            line += text[i++];
            continue;
        }
        // A run of line ends and the blanks around them becomes one separator.
        std::size_t lineEnds = 0;
        bool sawReturn = false;
        // "folder \n\n/x" has two line ends, so it becomes "folder - /x"; the blank before them is
        // trimmed below.
        for (; i < text.size() && (isBreak(text[i]) || isBlank(text[i])); ++i) {
            lineEnds += text[i] == '\n' ? 1 : 0;
            sawReturn = sawReturn || text[i] == '\r';
        }
        if (lineEnds == 0 && sawReturn)
            lineEnds = 1;
        while (!line.empty() && isBlank(line.back()))
            line.pop_back();
        // A run at the start or end of the text adds no separator.
        if (!line.empty() && i < text.size())
            line += lineEnds >= 2 ? " - " : " ";
    }
    return line;
}

void StreamMessenger::ShowError(const std::string& text)
{
    m_out << kCliMessagePrefix << OneLine(text) << '\n' << std::flush;
}

void StreamMessenger::ShowInformation(const std::string& text)
{
    m_out << OneLine(text) << '\n' << std::flush;
}

bool StreamMessenger::AskYesNo(const std::string& text, bool)
{
    m_out << OneLine(text) << " (answered No)\n" << std::flush;
    return false;
}

} // namespace kv
