/*
 * Builds an ordered list of candidate browser commands, turns a chosen one into the words to run,
 * and checks which programs exist. Parsing keeps the "%s" and "%%" marks in the words; they are
 * resolved only when CommandWords gets an address. The lookup works on plain strings passed in,
 * and only ReaderHasBrowser reads the environment. Nothing here starts a program.
 */
#include "stub/desktop/posix/browser_commands.h"

#include "stub/desktop/browser_hand_off.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr std::string_view kAddressPlace = "%s";

// One entry's words; false when a quote is left open.
bool SplitWords(std::string_view entry, std::vector<std::string>& words)
{
    std::string word;
    // Kept apart from word being empty, so that a quoted empty string such as '' still counts as a
    // word.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        const char c = entry[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            // A quote does not start a new word: a"b c"d becomes the single word "ab cd".
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return quote == 0;
}

// "%s" becomes address and "%%" a "%"; true when a "%s" was there.
bool FillWord(const std::string& word, const std::string& address, std::string& filled)
{
    bool placed = false;
    filled.clear();
    for (std::size_t i = 0; i < word.size(); ++i) {
        // A "%" at the end or before another character stays as it is. Pairs are consumed from the
        // left, so "%%s" gives a literal "%s" and does not count as a place for the address.
        if (word[i] == '%' && i + 1 < word.size() && (word[i + 1] == 's' || word[i + 1] == '%')) {
            placed = placed || word[i + 1] == 's';
            // The address goes straight to the output and is not scanned again, so a "%s" or "%%"
            // inside it survives.
            filled += word[i + 1] == 's' ? address : std::string("%");
            ++i;
        } else {
            filled += word[i];
        }
    }
    return placed;
}

} // namespace

std::vector<BrowserCommand> ParseBrowserVariable(std::string_view value)
{
    std::vector<BrowserCommand> commands;
    std::size_t begin = 0;
    // The "<=" lets the loop reach an empty last entry, which is dropped for having no words. For
    // "a:b" begin takes the values 0, 2 and 4, and 4 ends the loop.
    while (begin <= value.size()) {
        std::size_t end = value.find(':', begin);
        if (end == std::string_view::npos)
            end = value.size();
        BrowserCommand command;
        // Entries are cut at colons before quotes are looked at, so a colon inside quotes still
        // separates. The words of an entry with an open quote are discarded here.
        if (SplitWords(value.substr(begin, end - begin), command.words) && !command.words.empty()) {
            const std::string& program = command.words.front();
            if (!program.empty() && (program.front() == '/' || program.find('/') == std::string::npos))
                commands.push_back(std::move(command));
        }
        begin = end + 1;
    }
    return commands;
}

std::vector<BrowserCommand> BrowserCommands(const char* browserVariable)
{
    std::vector<BrowserCommand> commands = {BrowserCommand{{"xdg-open"}}};
    if (browserVariable != nullptr)
        for (BrowserCommand& command : ParseBrowserVariable(browserVariable))
            commands.push_back(std::move(command));
    for (const std::string_view name : kBrowserPrograms)
        commands.push_back(BrowserCommand{{std::string(name)}});
    return commands;
}

std::vector<std::string> CommandWords(const BrowserCommand& command, const std::string& address)
{
    std::vector<std::string> words;
    bool placed = false;
    for (std::size_t i = 0; i < command.words.size(); ++i) {
        std::string word = command.words[i];
        // The program's own name is never filled in.
        if (i > 0 && command.words[i].find('%') != std::string::npos) {
            std::string filled;
            // FillWord stands on the left of "||" so that it runs for each such word, even after
            // an earlier one has taken the address.
            placed = FillWord(word, address, filled) || placed;
            word = std::move(filled);
        }
        words.push_back(std::move(word));
    }
    // A command {"prog", "-n"} becomes {"prog", "-n", address}, while {"prog", "--url=%s"} gets
    // the address inside its second word and nothing appended.
    if (!placed)
        words.push_back(address);
    return words;
}

std::optional<std::string> FindProgramOnPath(const std::string& name, const char* pathVariable)
{
    const auto runnable = [](const std::string& path) {
        struct stat st {};
        // Folders usually carry the execute permission too, hence the test for a regular file.
        // stat follows symbolic links, so a link to an executable is accepted.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty())
        return std::nullopt;
    if (name.front() == '/')
        return runnable(name) ? std::optional<std::string>(name) : std::nullopt;
    if (name.find('/') != std::string::npos)
        return std::nullopt;
    // An empty variable is treated like an unset one.
    const std::string folders =
        pathVariable != nullptr && *pathVariable != '\0' ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= folders.size()) {
        std::size_t end = folders.find(':', begin);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(begin, end - begin);
        // An empty or relative entry would run whatever the current folder holds.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (runnable(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return std::nullopt;
}

bool AnyBrowserFound(const std::vector<BrowserCommand>& commands, const char* pathVariable)
{
    // front() needs at least one word in each command; the lists made by BrowserCommands guarantee
    // that.
    for (const BrowserCommand& command : commands)
        if (FindProgramOnPath(command.words.front(), pathVariable))
            return true;
    return false;
}

bool ReaderHasBrowser()
{
    return AnyBrowserFound(BrowserCommands(std::getenv("BROWSER")), std::getenv("PATH"));
}

} // namespace kv
