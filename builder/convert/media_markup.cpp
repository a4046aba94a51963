/*
 * Raw HTML is read tag by tag and written anew, so input text reaches the result only after a
 * check. SafeMediaMarkup walks the text once with an index that ReadTag and its helpers take by
 * reference and move forward, so each call starts where the last one stopped. ReadTag turns one
 * tag into a Tag, and WriteOpening turns an opening one back into text. The first thing that does
 * not fit refuses the whole input, so a caller never gets half of it.
 */
#include "builder/convert/media_markup.h"

#include "common/text_ops.h"

#include <algorithm>
#include <vector>

namespace kv {

namespace {

struct Attribute {
    std::string name; // lower case
    std::string value;
    // Tells a bare src, which is refused, from one written with an equals sign.
    bool hasValue = false;
};

struct Tag {
    std::string name; // lower case, without "/"
    bool closing = false;
    std::vector<Attribute> attributes;
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':';
}

void SkipSpace(std::string_view html, std::size_t& i)
{
    while (i < html.size() && IsSpace(html[i]))
        ++i;
}

// Returns an empty name and leaves i alone when no name character is there; ReadTag takes that as
// a refusal.
std::string ReadName(std::string_view html, std::size_t& i)
{
    const std::size_t start = i;
    while (i < html.size() && IsNameChar(html[i]))
        ++i;
    return ToLowerAscii(html.substr(start, i - start));
}

// One tag from html[i] == '<'; nullopt for anything that is not a plain tag
// (comments, declarations, a tag without its ">").
std::optional<Tag> ReadTag(std::string_view html, std::size_t& i)
{
    Tag tag;
    ++i;
    if (i < html.size() && html[i] == '/') {
        tag.closing = true;
        ++i;
    }
    tag.name = ReadName(html, i);
    if (tag.name.empty())
        return std::nullopt;
    // Each turn returns or consumes at least one name character, so the loop ends. A stray slash
    // gives an empty name and is refused.
    for (;;) {
        SkipSpace(html, i);
        if (i >= html.size())
            return std::nullopt;
        if (html[i] == '>') {
            ++i;
            return tag;
        }
        // The slash is not recorded: a self-closed video counts as open, as it does in HTML, until
        // its closing tag.
        if (html[i] == '/' && i + 1 < html.size() && html[i + 1] == '>') {
            i += 2;
            return tag;
        }
        Attribute attribute;
        attribute.name = ReadName(html, i);
        if (attribute.name.empty())
            return std::nullopt;
        SkipSpace(html, i);
        if (i < html.size() && html[i] == '=') {
            ++i;
            SkipSpace(html, i);
            if (i >= html.size())
                return std::nullopt;
            attribute.hasValue = true;
            if (html[i] == '"' || html[i] == '\'') {
                const std::size_t close = html.find(html[i], i + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                attribute.value = std::string(html.substr(i + 1, close - i - 1));
                i = close + 1;
            } else {
                const std::size_t start = i;
                // A slash belongs to an unquoted value: src=a.mp4/ right before the closing
                // bracket reads as "a.mp4/" and does not match a stored "a.mp4".
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>')
                    ++i;
                attribute.value = std::string(html.substr(start, i - start));
            }
        }
        if (!tag.closing)
            tag.attributes.push_back(std::move(attribute));
    }
}

bool IsStored(std::string_view value, std::span<const std::string> storedNames)
{
    // Compares the raw text, with no entity or percent decoding: "a%20b.mp4" does not match a
    // stored "a b.mp4".
    return std::find(storedNames.begin(), storedNames.end(), value) != storedNames.end();
}

bool IsSize(std::string_view value)
{
    // all_of is true for an empty text, hence the first test. "640" passes; "100%" and "640px" do
    // not, and then just that attribute is left out.
    return !value.empty() && value.size() <= 5 &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The opening tag as we write it, or nullopt when its src is not stored.
std::optional<std::string> WriteOpening(const Tag& tag, std::span<const std::string> storedNames)
{
    std::string out = "<" + tag.name;
    bool hasSource = false;
    for (const Attribute& attribute : tag.attributes) {
        if (attribute.name == "src" || attribute.name == "poster") {
            if (!attribute.hasValue || !IsStored(attribute.value, storedNames))
                return std::nullopt;
            hasSource = hasSource || attribute.name == "src";
            out += " " + attribute.name + "=\"" + EscapeHtmlAttribute(attribute.value) + "\"";
        } else if (attribute.name == "controls" && tag.name != "source") {
            // Written bare whatever its value, since its presence alone turns the controls on.
            out += " controls";
        } else if ((attribute.name == "width" || attribute.name == "height") && tag.name == "video" &&
                   IsSize(attribute.value)) {
            out += " " + attribute.name + "=\"" + attribute.value + "\"";
        }
    }
    // A source names its file; a player may leave that to its sources.
    if (tag.name == "source" && !hasSource)
        return std::nullopt;
    return out + ">";
}

} // namespace

std::optional<std::string> SafeMediaMarkup(std::string_view html, std::span<const std::string> storedNames)
{
    std::string out;
    // Holds one name at most, because a player inside a player is refused below.
    std::vector<std::string> open;
    std::size_t i = 0;
    bool anyTag = false;
    for (;;) {
        const std::size_t start = i;
        SkipSpace(html, i);
        if (i > start && !out.empty())
            out += '\n';
        if (i >= html.size())
            break;
        if (html[i] != '<')
            return std::nullopt;
        const std::optional<Tag> tag = ReadTag(html, i);
        if (!tag)
            return std::nullopt;
        const bool player = tag->name == "video" || tag->name == "audio";
        if (!player && tag->name != "source")
            return std::nullopt;
        anyTag = true;
        if (tag->closing) {
            // An audio closing tag inside a video, or any closing source tag, is dropped without
            // refusing the rest.
            if (player && !open.empty() && open.back() == tag->name) {
                out += "</" + tag->name + ">";
                open.pop_back();
            }
            continue;
        }
        // A source outside a player, or a player inside a player, is not
        // what the author meant; it is left out rather than guessed at.
        if (player == !open.empty())
            return std::nullopt;
        const std::optional<std::string> opening = WriteOpening(*tag, storedNames);
        if (!opening)
            return std::nullopt;
        out += *opening;
        if (player)
            open.push_back(tag->name);
    }
    // A closing tag counts too: a lone closing video tag gives an empty string, while empty or
    // blank input gives nullopt.
    if (!anyTag)
        return std::nullopt;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        out += "</" + *it + ">";
    return out;
}

} // namespace kv
