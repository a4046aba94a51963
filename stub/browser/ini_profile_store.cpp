/*
 * Reads and changes single values in the text of an INI file spelled the way QSettings spells it,
 * and puts typed getters and setters on top. Names go through EscapeIniKey and are compared in
 * their escaped form; values stay raw until UnescapeIniString decodes them. Both the lookup and
 * the edit walk the lines SplitLines cuts, so they agree on where a continued line ends. A getter
 * reads the raw value, decodes it and falls back to the caller's default when either step gives
 * nothing; a setter escapes the value first and hands it on raw. No parsed state is kept between
 * calls.
 */
#include "stub/browser/ini_profile_store.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace kv {

namespace {

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// UTF-8 to code points; a byte that starts no valid sequence stands for
// itself, as Latin-1.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text)
{
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length; 0 marks a stray continuation byte or a byte
        // such as 0xFF. For C3 A9 the length is 2, the point starts as 0x03, and (0x03 << 6) |
        // 0x29 gives 0xE9.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        std::uint32_t point = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            points.push_back(c);
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Expects at most 0x10FFFF; the digit loops in UnescapeIniString stop in time to keep to that.
// U+00E9 takes the second branch and becomes C3 A9.
void AppendUtf8(std::string& out, std::uint32_t point)
{
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// One line of the file as stored, with where it begins and ends.
struct Line {
    std::size_t begin;
    std::size_t end;  // past the line's last byte, the line feeds of continuations included
    std::size_t next; // first byte of the next line
    std::string_view text;
    // The file ends inside this line on a backslash, which takes the next
    // byte written after it as its own.
    bool openEscape = false;
};

// As QSettings reads a line: a backslash takes the byte after it, so a
// backslash before a line feed continues the line and "\\" does not.
std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = begin;
        bool openEscape = false;
        while (end < text.size() && text[end] != '\n') {
            if (text[end] == '\\') {
                if (end + 1 == text.size()) {
                    openEscape = true;
                    ++end;
                    break;
                }
                // Together with the step below this jumps the escaped byte, so a line feed there
                // does not end the line.
                ++end;
            }
            ++end;
        }
        // next equals end only when the text runs out before a line feed; SetIniValue relies on
        // that to spot an unfinished last line.
        const std::size_t next = end < text.size() ? end + 1 : end;
        lines.push_back({begin, end, next, text.substr(begin, end - begin), openEscape});
        begin = next;
    }
    return lines;
}

bool IsGroupLine(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.front() == '[';
}

bool IsGroup(std::string_view line, std::string_view escapedGroup)
{
    line = Trim(line);
    return line.size() == escapedGroup.size() + 2 && line.front() == '[' && line.back() == ']' &&
           line.substr(1, escapedGroup.size()) == escapedGroup;
}

// The raw value when line sets escapedKey.
std::optional<std::string_view> ValueOf(std::string_view line, std::string_view escapedKey)
{
    // The first "=" is the separator, since EscapeIniKey writes one inside a name as "%3D".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || Trim(line.substr(0, equals)) != escapedKey)
        return std::nullopt;
    return line.substr(equals + 1);
}

// QSettings' own groups: a key outside any group belongs to "General".
std::string GroupName(std::string_view group)
{
    return group.empty() ? std::string("General") : EscapeIniKey(group);
}

} // namespace

// Works on code points rather than bytes: é is two bytes in UTF-8 but comes out as the single
// "%E9", a space as "%20" and U+0416 as "%U0416". The result holds no "=", bracket, blank or line
// feed, so it can stand in a line or a group header without quoting.
std::string EscapeIniKey(std::string_view name)
{
    std::string escaped;
    for (const std::uint32_t point : DecodeUtf8(name)) {
        if (point == '/') {
            escaped += '\\';
        } else if ((point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z') ||
                   (point >= '0' && point <= '9') || point == '_' || point == '-' || point == '.') {
            escaped += static_cast<char>(point);
        } else if (point <= 0xFF) {
            escaped += '%';
            escaped += kUpperHex[point >> 4];
            escaped += kUpperHex[point & 0xF];
        } else {
            escaped += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                escaped += kUpperHex[(point >> shift) & 0xF];
        }
    }
    return escaped;
}

std::string EscapeIniString(std::string_view text)
{
    std::string escaped;
    // A string that starts with "@" would read as a typed value.
    if (!text.empty() && text.front() == '@')
        escaped += '@';
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        // The reader takes hex digits after "\x" for as long as they come, so a digit right after
        // such an escape must be escaped itself. Byte 01 followed by "ab" gives "\x1\x61\x62"; the
        // flag stays set through the run because each new escape is open-ended too.
        if (escapeNextIfDigit && IsHexDigit(c)) {
            escaped += "\\x";
            escaped += kLowerHex[(c >> 4) & 0xF];
            escaped += kLowerHex[c & 0xF];
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case '\0': escaped += "\\0"; escapeNextIfDigit = true; break;
        case '\a': escaped += "\\a"; break;
        case '\b': escaped += "\\b"; break;
        case '\f': escaped += "\\f"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        case '\v': escaped += "\\v"; break;
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) <= 0x1F) {
                escaped += "\\x";
                if (static_cast<unsigned char>(c) >= 0x10)
                    escaped += kLowerHex[c >> 4];
                escaped += kLowerHex[c & 0xF];
                escapeNextIfDigit = true;
            } else {
                escaped += c;
            }
        }
    }
    // Unquoted, ";" would start a comment, "," would make a list, and spaces at either end would
    // be dropped on reading. Tabs need no quotes, having become "\t" above.
    if (needsQuotes || (!escaped.empty() && (escaped.front() == ' ' || escaped.back() == ' ')))
        escaped = "\"" + escaped + "\"";
    return escaped;
}

// One pass with a growing result and a mark, keep, that moves past everything worth keeping:
// quoted text, escapes and non-blank characters. For "abc  ;note" the result is "abc  " at the
// semicolon while keep is still 3, so the string is "abc".
std::optional<std::string> UnescapeIniString(std::string_view raw)
{
    std::string result;
    bool quoted = false;
    std::size_t keep = 0; // unquoted trailing spaces from here on are dropped
    std::size_t i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    while (i < raw.size()) {
        const char c = raw[i];
        if (c == '\\') {
            if (++i >= raw.size())
                break;
            const char e = raw[i++];
            switch (e) {
            case 'a': result += '\a'; break;
            case 'b': result += '\b'; break;
            case 'f': result += '\f'; break;
            case 'n': result += '\n'; break;
            case 'r': result += '\r'; break;
            case 't': result += '\t'; break;
            case 'v': result += '\v'; break;
            case '"': case '?': case '\'': case '\\': result += e; break;
            case 'x': {
                std::uint32_t point = 0;
                // A further digit is taken only up to 0x10FFF, and 0x10FFF * 16 + 15 is 0x10FFFF,
                // the last code point.
                while (i < raw.size() && IsHexDigit(raw[i]) && point <= 0x10FFF)
                    point = point * 16 + static_cast<std::uint32_t>(HexValue(raw[i++]));
                AppendUtf8(result, point);
                break;
            }
            case '\n': case '\r':
                if (i < raw.size() && (raw[i] == '\n' || raw[i] == '\r') && raw[i] != e)
                    ++i;
                break;
            // Octal digits make a code point; before any other character the backslash and that
            // character are dropped together.
            default:
                if (e >= '0' && e <= '7') {
                    std::uint32_t point = static_cast<std::uint32_t>(e - '0');
                    while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7' && point <= 0xFFFF)
                        point = point * 8 + static_cast<std::uint32_t>(raw[i++] - '0');
                    AppendUtf8(result, point);
                }
                break;
            }
            keep = result.size();
        } else if (c == '"') {
            ++i;
            quoted = !quoted;
            // At a closing quote the spaces inside the quotes are kept and the blanks after it
            // skipped.
            if (!quoted) {
                keep = result.size();
                while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
                    ++i;
            }
        } else if (c == ',' && !quoted) {
            return std::nullopt; // a list
        } else if (c == ';' && !quoted) {
            break; // a comment
        } else {
            result += c;
            ++i;
            if (quoted || (c != ' ' && c != '\t' && c != '\r'))
                keep = result.size();
        }
    }
    result.resize(keep);
    // Typed values ("@Variant(...)") are read after the escapes, and "@@"
    // stands for a string that starts with "@".
    if (result.substr(0, 2) == "@@")
        return result.substr(1);
    if (!result.empty() && result.front() == '@')
        return std::nullopt;
    return result;
}

// Scans to the end rather than stopping at the first match, and so also picks up a group whose
// header appears more than once. The value is still raw; nothing after "=" is a found empty
// string, not nullopt.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view group, std::string_view key)
{
    const std::string escapedGroup = GroupName(group);
    const std::string escapedKey = EscapeIniKey(key);
    bool inGroup = false;
    std::optional<std::string> found;
    for (const Line& line : SplitLines(text)) {
        if (IsGroupLine(line.text)) {
            inGroup = IsGroup(line.text, escapedGroup);
            continue;
        }
        if (inGroup)
            if (const auto value = ValueOf(line.text, escapedKey))
                found = std::string(*value); // the last one wins, as in QSettings
    }
    return found;
}

// rawValue is written as it is, so the caller must have escaped it: a bare line feed in it would
// start a new line. The edit works on byte positions in the text, which keeps comments, blank
// lines and foreign entries untouched.
std::string SetIniValue(std::string_view text, std::string_view group, std::string_view key,
                        std::string_view rawValue)
{
    const std::string escapedGroup = GroupName(group);
    const std::string escapedKey = EscapeIniKey(key);
    const std::string newLine = escapedKey + "=" + std::string(rawValue);
    const std::vector<Line> lines = SplitLines(text);

    bool inGroup = false;
    std::optional<std::size_t> insertAt; // after the last non-empty line of the group
    bool insertAfterOpenLine = false;
    for (const Line& line : lines) {
        if (IsGroupLine(line.text)) {
            if (inGroup)
                break;
            inGroup = IsGroup(line.text, escapedGroup);
            if (inGroup) {
                // The header counts as the first place to insert, for a group that has no entries
                // yet.
                insertAt = line.next;
                insertAfterOpenLine = line.next == line.end;
            }
            continue;
        }
        if (!inGroup)
            continue;
        // Cutting at line.end leaves the old line feed in place behind the new line; a value
        // continued over several lines goes as a whole.
        if (ValueOf(line.text, escapedKey))
            return std::string(text.substr(0, line.begin)) + newLine + std::string(text.substr(line.end));
        // Blank lines do not move the mark, so the gap before the next group stays below the new
        // entry: adding y=2 to [A] in "[A]\nx=1\n\n[B]\n" inserts at byte 8, right after the line
        // x=1.
        if (!Trim(line.text).empty()) {
            insertAt = line.next;
            insertAfterOpenLine = line.next == line.end;
        }
    }

    // A last line without its line feed gets one first; one that ends on a
    // backslash gets a second, as the backslash takes the first.
    const bool openEscape = !lines.empty() && lines.back().openEscape;
    const std::string ending = openEscape ? "\n\n" : "\n";
    std::string result(text);
    if (insertAt) {
        result.insert(*insertAt, (insertAfterOpenLine ? ending : "") + newLine + "\n");
        return result;
    }
    if (!lines.empty() && lines.back().next == lines.back().end)
        result += ending;
    if (!result.empty())
        result += '\n';
    result += "[" + escapedGroup + "]\n" + newLine + "\n";
    return result;
}

// Only builds the two paths and touches no disk. application becomes the file name as it is given,
// so it must already be mapped, as PosixBrowserPlatform::OpenProfileStore does with
// ProfileApplicationName.
IniProfileStore::IniProfileStore(const std::string& configFolder, const std::string& organisation,
                                 const std::string& application)
    : m_folderPath(configFolder + "/" + organisation),
      m_file(m_folderPath + "/" + application + ".conf")
{
}

std::int64_t IniProfileStore::GetProfileInt(const std::string& section, const std::string& key,
                                            std::int64_t defaultValue)
{
    const std::optional<std::string> raw = ReadRaw(section, key);
    if (!raw)
        return defaultValue;
    const std::optional<std::string> text = UnescapeIniString(*raw);
    if (!text)
        return defaultValue;
    const std::string_view number = Trim(*text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole text must be one number in range: "12x" stops short of the end, and a value beyond
    // 64 bits gives an error, so both yield the default.
    if (error != std::errc() || end != number.data() + number.size() || number.empty())
        return defaultValue;
    return value;
}

bool IniProfileStore::WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value)
{
    return WriteRaw(section, key, std::to_string(value));
}

std::string IniProfileStore::GetProfileString(const std::string& section, const std::string& key,
                                              const std::string& defaultValue)
{
    const std::optional<std::string> raw = ReadRaw(section, key);
    if (!raw)
        return defaultValue;
    // A key set to nothing gives the empty string; a list or a typed value gives the default, as
    // if absent.
    return UnescapeIniString(*raw).value_or(defaultValue);
}

bool IniProfileStore::WriteProfileString(const std::string& section, const std::string& key,
                                         const std::string& value)
{
    return WriteRaw(section, key, EscapeIniString(value));
}

} // namespace kv
