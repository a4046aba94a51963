#include "common/version_resource.h"

#include "common/text_encoding.h"
#include "common/version_slots.h"

#include <algorithm>
#include <ctime>
#include <vector>

namespace kv {

namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
// Offsets inside VS_FIXEDFILEINFO.
constexpr std::size_t kFileVersionAt = 8;
constexpr std::size_t kProductVersionAt = 16;
constexpr std::size_t kFixedSize = 52;

std::uint16_t Word(std::span<const unsigned char> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t Long(std::span<const unsigned char> bytes, std::size_t at)
{
    return Word(bytes, at) | (static_cast<std::uint32_t>(Word(bytes, at + 2)) << 16);
}

void PutLong(std::span<unsigned char> bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

std::size_t Align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16 units of valid UTF-8 text; of other text, its windows-1252 reading.
std::u16string Utf16Of(std::string_view text)
{
    const std::string utf8 = ToUtf8FromUtf8OrWindows1252(text);
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string Utf8Of(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::vector<unsigned char> Utf16Bytes(std::u16string_view text)
{
    std::vector<unsigned char> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

// A zero-terminated UTF-16 text at at, up to end.
std::u16string TextAt(std::span<const unsigned char> bytes, std::size_t at, std::size_t end)
{
    std::u16string text;
    for (; at + 1 < end; at += 2) {
        const std::uint16_t unit = Word(bytes, at);
        if (unit == 0)
            break;
        text += static_cast<char16_t>(unit);
    }
    return text;
}

// The slot's place in block: its text with its terminator, in UTF-16.
std::optional<std::size_t> SlotAt(std::span<const unsigned char> block, std::string_view slot)
{
    std::vector<unsigned char> needle = Utf16Bytes(std::u16string(slot.begin(), slot.end()));
    needle.push_back(0);
    needle.push_back(0);
    const auto found = std::search(block.begin(), block.end(), needle.begin(), needle.end());
    if (found == block.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - block.begin());
}

// Writes text into the slot of capacity units (its terminator included),
// cut at a whole character, zeros after it.
void WriteSlot(std::span<unsigned char> block, std::size_t at, std::size_t capacity, std::string_view text)
{
    std::u16string units = Utf16Of(text);
    if (units.size() > capacity - 1) {
        units.resize(capacity - 1);
        if (!units.empty() && units.back() >= 0xD800 && units.back() < 0xDC00)
            units.pop_back(); // half a pair is no character
    }
    const std::vector<unsigned char> bytes = Utf16Bytes(units);
    std::fill_n(block.begin() + static_cast<std::ptrdiff_t>(at), capacity * 2, 0);
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string VersionText(const std::array<std::uint16_t, 4>& version)
{
    return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]) + "." +
           std::to_string(version[3]);
}

// The fixed part's place: after the key "VS_VERSION_INFO" and its padding.
std::optional<std::size_t> FixedAt(std::span<const unsigned char> block)
{
    constexpr std::size_t kKeyAt = 6;
    const std::size_t at = Align4(kKeyAt + (std::u16string_view(u"VS_VERSION_INFO").size() + 1) * 2);
    if (block.size() < at + kFixedSize || Word(block, 2) != kFixedSize || Long(block, at) != kFixedSignature)
        return std::nullopt;
    return at;
}

} // namespace

std::optional<VersionBlockPlace> FindVersionBlock(std::span<const unsigned char> bytes)
{
    std::vector<unsigned char> key = Utf16Bytes(u"VS_VERSION_INFO");
    key.push_back(0);
    key.push_back(0);
    for (auto found = std::search(bytes.begin(), bytes.end(), key.begin(), key.end()); found != bytes.end();
         found = std::search(found + 1, bytes.end(), key.begin(), key.end())) {
        const auto keyAt = static_cast<std::size_t>(found - bytes.begin());
        if (keyAt < 6)
            continue;
        const std::size_t at = keyAt - 6;
        const std::size_t size = Word(bytes, at);
        if (size < 6 || at + size > bytes.size())
            continue;
        if (FixedAt(bytes.subspan(at, size)))
            return VersionBlockPlace{at, size};
    }
    return std::nullopt;
}

bool FillVersionBlock(std::span<unsigned char> block, const VersionFields& fields)
{
    const std::optional<std::size_t> fixed = FixedAt(block);
    const std::string version = VersionText(fields.version);
    const std::pair<std::string_view, std::string_view> slots[] = {
        {KV_VERSION_PRODUCT_SLOT, fields.productName},
        {KV_VERSION_COMPANY_SLOT, fields.companyName},
        {KV_VERSION_DESCRIPTION_SLOT, fields.fileDescription},
        {KV_VERSION_FILE_VERSION_SLOT, version},
        {KV_VERSION_PRODUCT_VERSION_SLOT, version},
    };
    std::optional<std::size_t> places[std::size(slots)];
    for (std::size_t i = 0; i < std::size(slots); ++i)
        if (!(places[i] = SlotAt(block, slots[i].first)))
            return false;
    if (!fixed)
        return false;
    for (std::size_t i = 0; i < std::size(slots); ++i)
        WriteSlot(block, *places[i], slots[i].first.size() + 1, slots[i].second);
    const std::uint32_t high = (static_cast<std::uint32_t>(fields.version[0]) << 16) | fields.version[1];
    const std::uint32_t low = (static_cast<std::uint32_t>(fields.version[2]) << 16) | fields.version[3];
    for (const std::size_t at : {kFileVersionAt, kProductVersionAt}) {
        PutLong(block, *fixed + at, high);
        PutLong(block, *fixed + at + 4, low);
    }
    return true;
}

std::optional<std::string> VersionReading::String(std::string_view key) const
{
    const std::string head = std::string(key) + "\t";
    for (std::size_t at = 0; at < strings.size();) {
        const std::size_t end = strings.find('\n', at);
        const std::string_view line = std::string_view(strings).substr(at, end - at);
        if (line.starts_with(head))
            return std::string(line.substr(head.size()));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<VersionReading> ReadVersionBlock(std::span<const unsigned char> block)
{
    const std::optional<std::size_t> fixed = FixedAt(block);
    if (!fixed || Word(block, 0) > block.size())
        return std::nullopt;
    VersionReading reading;
    const auto versionAt = [&](std::size_t at) {
        return std::array<std::uint16_t, 4>{Word(block, at + 2), Word(block, at), Word(block, at + 6),
                                            Word(block, at + 4)};
    };
    reading.fileVersion = versionAt(*fixed + kFileVersionAt);
    reading.productVersion = versionAt(*fixed + kProductVersionAt);
    // Children: StringFileInfo > string table > strings. Each node is
    // wLength, wValueLength, wType, its key, padding, value, children.
    const std::size_t end = Word(block, 0);
    for (std::size_t at = Align4(*fixed + kFixedSize); at + 6 <= end;) {
        const std::size_t size = Word(block, at);
        if (size < 6 || at + size > end)
            return std::nullopt;
        if (TextAt(block, at + 6, at + size) == u"StringFileInfo") {
            const std::size_t tableAt = Align4(at + 6 + sizeof u"StringFileInfo");
            if (tableAt + 6 > at + size)
                break;
            const std::size_t tableEnd = tableAt + Word(block, tableAt);
            const std::u16string language = TextAt(block, tableAt + 6, tableEnd);
            for (std::size_t s = Align4(tableAt + 6 + (language.size() + 1) * 2); s + 6 <= tableEnd;) {
                const std::size_t stringSize = Word(block, s);
                if (stringSize < 6 || s + stringSize > tableEnd)
                    return std::nullopt;
                const std::u16string key = TextAt(block, s + 6, s + stringSize);
                const std::size_t valueAt = Align4(s + 6 + (key.size() + 1) * 2);
                const std::u16string value = Word(block, s + 2) == 0 ? u"" : TextAt(block, valueAt, s + stringSize);
                reading.strings += Utf8Of(key) + "\t" + Utf8Of(value) + "\n";
                s = Align4(s + stringSize);
            }
        }
        at = Align4(at + size);
    }
    return reading;
}

std::array<std::uint16_t, 4> VersionOfBuildTime(std::int64_t packageTime)
{
    const std::time_t t = static_cast<std::time_t>(packageTime);
    std::tm utc{};
#ifdef _WIN32
    if (::gmtime_s(&utc, &t) != 0)
        return {};
#else
    if (::gmtime_r(&t, &utc) == nullptr)
        return {};
#endif
    return {static_cast<std::uint16_t>(utc.tm_year + 1900), static_cast<std::uint16_t>(utc.tm_mon + 1),
            static_cast<std::uint16_t>(utc.tm_mday), static_cast<std::uint16_t>(utc.tm_hour * 100 + utc.tm_min)};
}

} // namespace kv
