/*
 * Finds the links and pictures in a course's articles, reports those that lead to no file of the
 * course, and rewrites article links to the pages made from them. ForEachLinkAttribute is the one
 * HTML walk behind both FindLinkTargets and RewriteArticleLinks; Markdown's own link forms are
 * added by a second pass over the text. CheckCourse and RewriteArticleLinks both pass a target
 * through IsRelativeTarget and then FileOfTarget, so the check and the rewriting agree on which
 * file a link names.
 */
#include "builder/app/core/course_check.h"

#include "builder/app/core/silent_messenger.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/file_io.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <filesystem>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>

namespace kv {

namespace {

constexpr std::string_view kNoSuchFileLink = "the link to \"%s\" leads to no file of the course";
constexpr std::string_view kNoSuchPicture = "the picture \"%s\" is no file of the course";
constexpr std::string_view kCaseDiffers = " (the course has \"%s\": letter case counts)";
constexpr std::string_view kInSubFolder =
    "\"%s\" lies in a sub-folder, which the build does not read: put the file beside the articles and name it "
    "without the folder";

// Plain ASCII tests, here and in the two functions below: unlike those of <cctype> they do not
// depend on the locale and accept negative char values, as bytes of UTF-8 text can be.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is lowered, so word must be given in lower case. Text too short for the word is no
// match.
bool StartsWithWord(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(text[at + i]) != word[i])
            return false;
    return true;
}

// One href or src attribute value inside a tag: [begin, end) of the value.
struct AttributeValue {
    // FindLinkTargets counts lines up to here, so a finding names the line on which the attribute
    // starts.
    std::size_t name; // where the attribute's name starts
    std::size_t begin;
    std::size_t end;
    bool source; // src
};

// Walks the tags of HTML text once, front to back, and hands over each href
// and src value. Text between tags and quoted values are skipped with memchr.
template <typename Take>
void ForEachLinkAttribute(std::string_view text, Take&& take)
{
    const char* const base = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const void* open = std::memchr(base + i, '<', size - i);
        if (open == nullptr)
            return;
        i = static_cast<std::size_t>(static_cast<const char*>(open) - base) + 1;
        // Only a letter after "<" opens a tag. "</a>", "<!--" and the "<" of "a < b" are passed
        // over, and the search goes on from the next character.
        if (i >= size || !IsLetter(base[i]))
            continue;
        // Inside a tag, up to its ">".
        for (; i < size; ++i) {
            const char c = base[i];
            if (c == '>')
                break;
            // A quoted value is jumped over whole, so a ">" or the text "href=" inside it is not
            // taken for markup. The loop's own step then passes the closing quote. Without a
            // closing quote the rest of the text cannot be told apart, and the walk ends.
            if (c == '"' || c == '\'') {
                const void* close = std::memchr(base + i + 1, c, size - i - 1);
                if (close == nullptr)
                    return;
                i = static_cast<std::size_t>(static_cast<const char*>(close) - base);
                continue;
            }
            if (!IsSpace(c))
                continue;
            // An attribute's name starts after white space.
            const std::size_t name = i + 1;
            bool source = false;
            std::size_t after = 0;
            if (StartsWithWord(text, name, "href"))
                after = name + 4;
            else if (StartsWithWord(text, name, "src"))
                after = name + 3, source = true;
            else
                continue;
            std::size_t at = after;
            while (at < size && IsSpace(base[at]) && base[at] != '\n')
                ++at;
            // Longer names drop out here: after the "href" of "hreflang" comes "l", and after the
            // "src" of "srcset" comes "s", not "=".
            if (at >= size || base[at] != '=')
                continue;
            ++at;
            while (at < size && IsSpace(base[at]) && base[at] != '\n')
                ++at;
            if (at >= size)
                return;
            std::size_t begin = at;
            std::size_t end = at;
            if (base[at] == '"' || base[at] == '\'') {
                const char q = base[at];
                begin = at + 1;
                end = text.find(q, begin);
                if (end == std::string_view::npos)
                    return;
            } else {
                // An unquoted value runs to the next white space or ">", so "href=a.htm>" gives
                // "a.htm".
                while (end < size && !IsSpace(base[end]) && base[end] != '>')
                    ++end;
            }
            take(AttributeValue{name, begin, end, source});
            // The loop steps on by one from here. After a quoted value that passes the closing
            // quote. After an unquoted one it lands on the character that ended the value, which
            // has to be seen again: white space may start the next attribute, and ">" ends the
            // tag.
            i = end < size && (base[end] == '"' || base[end] == '\'') ? end : end - 1;
        }
        ++i; // past the ">"
    }
}

// A target that names a file beside the page: no scheme, no absolute path,
// not only a fragment.
bool IsRelativeTarget(std::string_view target)
{
    if (target.empty() || target.front() == '#' || target.front() == '/' || target.front() == '?' ||
        target.front() == '\\')
        return false;
    // A scheme is a ":" before any "/", "?" or "#".
    for (const char c : target) {
        // The first of these characters decides: "mailto:x" has a scheme, while "a.htm#b:c" is
        // relative because the "#" comes before the ":".
        if (c == ':')
            return false;
        if (c == '/' || c == '?' || c == '#')
            return true;
    }
    return true;
}

// The file a relative target names ("02%20next.md#x" -> "02 next.md") and
// what follows the name ("#x").
struct NamedFile {
    std::string name;
    // A view into the target passed to FileOfTarget, valid only as long as that text lives.
    std::string_view rest;
};

NamedFile FileOfTarget(std::string_view target)
{
    // npos is the largest value, so the minimum is the first mark present, or npos when there is
    // none, and then the whole target is the path. "a.md?x#y" is cut at the "?".
    const std::size_t cut = std::min(target.find('#'), target.find('?'));
    const std::string_view path = target.substr(0, cut);
    NamedFile file{DecodePercents(path), cut == std::string_view::npos ? std::string_view() : target.substr(cut)};
    // HTML writes "&amp;" for "&" inside an attribute.
    file.name = ReplaceAll(file.name, "&amp;", "&");
    return file;
}

// Escapes the bytes that would end the attribute's value or change the link's meaning, such as a
// quote, "#" or "%". Bytes above 0x7F stay as they are, so UTF-8 names are kept.
std::string EncodeForLink(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // As a signed char, a byte above 0x7F would be negative and pass the test for control
        // characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '%' ||
            c == '#' || c == '?' || c == '&') {
            out += '%';
            // The high half of the byte, then the low half: a space, 0x20, becomes "%20".
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Markdown's link targets: "](target", and a line "[label]: target".
void FindMarkdownTargets(std::string_view text, std::vector<LinkTarget>& targets)
{
    int line = 0;
    bool fenced = false;
    std::size_t start = 0;
    // The last row has no line break after it; start then becomes text.size() + 1, which ends the
    // loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view row = text.substr(start, end - start);
        ++line;
        start = end + 1;
        // A blank row has no such character; npos is then cut to the row's size and trimmed is
        // empty.
        const std::string_view trimmed = row.substr(std::min(row.find_first_not_of(" \t"), row.size()));
        // A fence line opens or closes a code block. Rows inside one are counted but not searched,
        // so sample links in code give no findings.
        if (trimmed.starts_with("```") || trimmed.starts_with("~~~")) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            continue;
        // Reads one target from position at of the row. In angle brackets it runs to the ">" and
        // may hold spaces; otherwise it stops at white space or ")", which leaves a title out:
        // "(a.md "Next")" gives "a.md". An empty target is not added.
        auto readTarget = [&](std::size_t at, bool picture) {
            while (at < row.size() && (row[at] == ' ' || row[at] == '\t'))
                ++at;
            const bool angled = at < row.size() && row[at] == '<';
            if (angled)
                ++at;
            std::size_t stop = at;
            while (stop < row.size() && (angled ? row[stop] != '>' : !IsSpace(row[stop]) && row[stop] != ')'))
                ++stop;
            if (stop > at)
                targets.push_back({std::string(row.substr(at, stop - at)), line, picture});
        };
        // "[label]: target" at the start of a line; "[^1]: ..." is a
        // footnote's text, not a target.
        if (trimmed.starts_with("[") && !trimmed.starts_with("[^")) {
            const std::size_t close = trimmed.find("]:");
            if (close != std::string_view::npos && close > 1) {
                // The position is found in trimmed but read in row, so the indent is added. In "
                // [a]: b.md" the indent is 2 and close is 2, so reading starts at 6, the space
                // before "b.md".
                readTarget(static_cast<std::size_t>(trimmed.data() - row.data()) + close + 2, false);
                continue;
            }
        }
        bool code = false;
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            // Backticks switch inline code on and off within one row, and links between them are
            // skipped. The state starts afresh on the next row.
            if (row[i] == '`')
                code = !code;
            if (code || row[i] != ']' || row[i + 1] != '(')
                continue;
            // Looks back for the "[" that opens the label; a "!" right before it makes this a
            // picture, as in "![jar](jar.png)".
            const std::size_t open = row.rfind('[', i);
            const bool picture = open != std::string_view::npos && open > 0 && row[open - 1] == '!';
            readTarget(i + 2, picture);
        }
    }
}

bool IsArticleFile(const std::string& name)
{
    const SourceKind kind = ClassifySourceFile(name);
    const std::string extension = GetExtensionOfPath(name);
    return kind == SourceKind::TextArticle || kind == SourceKind::MarkdownArticle || extension == ".htm" ||
           extension == ".html";
}

// Reads an article without showing messages. One that cannot be opened or read, or is larger than
// kMaxCheckedBytes, gives nullopt, and CheckCourse passes over it without a finding.
std::optional<FileBuffer> ReadArticle(const GatheredCourse& course, const std::string& name)
{
    SilentMessenger silent;
    SourceFileTable folder;
    folder.SourceFolder = course.folder;
    folder.held = course.held;
    const int fd = course.held ? OpenSourceFile(silent, folder, name)
                               : OpenFileInsideFolder(silent, course.folder + name, course.folder);
    if (fd < 0)
        return std::nullopt;
    std::optional<FileBuffer> file = ReadOpenFile(fd);
    // Closed before the result is looked at, so the early return below leaves no descriptor open.
    CloseDescriptor(fd);
    if (!file || file->bytes().size() > kMaxCheckedBytes)
        return std::nullopt;
    return file;
}

} // namespace

std::string FindingLine(const CourseFinding& finding)
{
    if (finding.line > 0)
        return finding.file + ":" + std::to_string(finding.line) + ": " + finding.text;
    return finding.file + ": " + finding.text;
}

std::vector<LinkTarget> FindLinkTargets(std::string_view text, bool markdown)
{
    std::vector<LinkTarget> targets;
    // Lines are counted from one value to the next, so the text is counted once.
    int line = 1;
    std::size_t counted = 0;
    ForEachLinkAttribute(text, [&](const AttributeValue& value) {
        line += static_cast<int>(CountByte(text.substr(counted, value.name - counted), '\n'));
        counted = value.name;
        targets.push_back({std::string(text.substr(value.begin, value.end - value.begin)), line, value.source});
    });
    if (markdown)
        FindMarkdownTargets(text, targets);
    // The Markdown targets were added after all the HTML ones, so the two runs are merged by line.
    // A stable sort keeps the order in which targets of one line were found.
    std::stable_sort(targets.begin(), targets.end(),
                     [](const LinkTarget& a, const LinkTarget& b) { return a.line < b.line; });
    return targets;
}

// Replaces only the file name in a link and keeps what follows it. With "02 next.md" mapped to "02
// next.htm", the value "02%20next.md#x" becomes "02%20next.htm#x". Links to files that are not in
// pageOf stay untouched.
std::string RewriteArticleLinks(std::string page, const std::map<std::string, std::string>& pageOf)
{
    const std::string_view view = page;
    std::string out;
    std::size_t copied = 0;
    ForEachLinkAttribute(view, [&](const AttributeValue& value) {
        const std::string_view target = view.substr(value.begin, value.end - value.begin);
        if (!IsRelativeTarget(target))
            return;
        const NamedFile file = FileOfTarget(target);
        const auto found = pageOf.find(file.name);
        if (found == pageOf.end())
            return;
        // Copies the text between the last replaced value and this one unchanged. This relies on
        // the walk going front to back, and on page not changing while view points into it.
        out.append(view.substr(copied, value.begin - copied));
        out += EncodeForLink(found->second);
        out.append(file.rest);
        copied = value.end;
    });
    // A replaced value ends past position 0, so 0 here means that no link was changed.
    if (copied == 0)
        return page;
    out.append(view.substr(copied));
    return out;
}

std::vector<CourseFinding> CheckCourse(const GatheredCourse& course)
{
    std::vector<CourseFinding> findings;
    const std::set<std::string> stored(course.stored.begin(), course.stored.end());
    // Looks for a name that matches when ASCII letter case is ignored, first among the stored
    // files, then among the article sources. An empty result means there is none.
    auto storedWithOtherCase = [&](const std::string& name) -> std::string {
        const std::string lower = ToLowerAscii(name);
        for (const std::string& candidate : stored)
            if (ToLowerAscii(candidate) == lower)
                return candidate;
        for (const auto& [source, page] : course.pageOf)
            if (ToLowerAscii(source) == lower)
                return source;
        return {};
    };
    for (const std::string& name : course.files) {
        if (!IsArticleFile(name))
            continue;
        const std::optional<FileBuffer> article = ReadArticle(course, name);
        if (!article)
            continue;
        const bool markdown = ClassifySourceFile(name) == SourceKind::MarkdownArticle;
        for (const LinkTarget& link : FindLinkTargets(article->text(), markdown)) {
            if (!IsRelativeTarget(link.target))
                continue;
            const NamedFile file = FileOfTarget(link.target);
            // Nothing to look up when no file name is left after decoding.
            if (file.name.empty())
                continue;
            if (file.name.find_first_of("/\\") != std::string::npos) {
                const std::string first = file.name.substr(0, file.name.find_first_of("/\\"));
                std::error_code ec;
                // The sub-folder message is kept for a folder that really exists in the course.
                // "../a.htm", "./a.htm" and names under an unknown folder get the general message
                // below. With the error code the test does not throw.
                if (first != ".." && first != "." &&
                    std::filesystem::is_directory(course.folder + first, ec)) {
                    findings.push_back({name, link.line, FormatMessageText(kInSubFolder, file.name)});
                    continue;
                }
            } else if (stored.count(file.name) != 0 || course.pageOf.count(file.name) != 0) {
                continue;
            }
            // The message quotes the target as the author wrote it; the search for another letter
            // case uses the decoded name.
            std::string text = FormatMessageText(link.picture ? kNoSuchPicture : kNoSuchFileLink, link.target);
            if (const std::string other = storedWithOtherCase(file.name); !other.empty())
                text += FormatMessageText(kCaseDiffers, other);
            findings.push_back({name, link.line, std::move(text)});
        }
    }
    return findings;
}

} // namespace kv
