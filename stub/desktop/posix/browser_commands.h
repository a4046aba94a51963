#pragma once
// The one rule for finding the reader's browser on a POSIX desktop, asked
// by the launcher ("is there one at all?") and by browser mode (start it):
// the desktop's opener, then the reader's $BROWSER, then the usual browser
// programs. No shell ever sees a command: each is a list of words.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// One way of starting a browser: the program (a bare name looked up on the
// search path, or an absolute path) and its arguments. A word holding "%s"
// gets the address there; a command with no "%s" gets it as its last word.
struct BrowserCommand {
    std::vector<std::string> words;
    bool operator==(const BrowserCommand&) const = default;
};

// $BROWSER as the desktop's convention has it: commands separated by ":",
// each split into words at blanks (single and double quotes keep blanks in
// a word), "%%" a plain "%". Entries that name no program, or a relative
// path, are left out: they would run whatever the current folder holds.
std::vector<BrowserCommand> ParseBrowserVariable(std::string_view value);

// xdg-open, then browserVariable's commands ($BROWSER; null when unset),
// then kBrowserPrograms.
std::vector<BrowserCommand> BrowserCommands(const char* browserVariable);

// The words to run for address.
std::vector<std::string> CommandWords(const BrowserCommand& command, const std::string& address);

// The program as it would be run: an absolute path as it is, a bare name
// from the absolute folders of pathVariable ($PATH; null when unset: the
// usual folders), when it is an executable plain file.
std::optional<std::string> FindProgramOnPath(const std::string& name, const char* pathVariable);

// Whether one of commands' programs can be found on pathVariable.
bool AnyBrowserFound(const std::vector<BrowserCommand>& commands, const char* pathVariable);

// The same rule over this process's environment.
bool ReaderHasBrowser();

} // namespace kv
