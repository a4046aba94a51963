#include "builder/app/core/settings_file.h"

#include "builder/app/core/silent_messenger.h"
#include "builder/convert/builder_state.h"
#include "common/byte_order.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/profile_store.h"
#include "common/text_encoding.h"
#include "common/text_ops.h"

#include <array>
#include <cstddef>
#include <optional>

namespace kv {

namespace {

// One integer setting, stored as four bytes in the file. The default is used only when loading
// from the profile store.
struct IntField {
    const char* key;
    int BuilderState::*member;
    int defaultValue;
};

// Order of the file and of the store writes.
constexpr std::array<IntField, 3> kIntFields{{
    {"UseFrontPage", &BuilderState::UseFrontPage, 1},
    {"AllowExtract", &BuilderState::AllowExtract, 0},
    {"ShowDisclaimer", &BuilderState::ShowDisclaimer, 1},
}};

struct StringField {
    const char* key;                      // nullptr: reserved, written empty
    std::string BuilderState::*member;    // nullptr for reserved
    const char* defaultValue;
    // Must not fall from one row to the next, because decoding stops at the first row newer than
    // the file.
    std::uint32_t sinceVersion; // read when the file's version is at least this
    // Left null for a field whose source is not tracked.
    ValueOrigin BuilderState::*origin = nullptr; // for paths: marked as read from a folder's file
};

// Fields 5 to 18 are read whatever the version says, even 0.
constexpr std::array<StringField, 20> kStringFields{{
    {"ProductName", &BuilderState::ProductName, "", 0},
    {"WebAdvert", &BuilderState::WebAdvert, "", 0},
    {"WebLink", &BuilderState::WebLink, "", 0},
    {"WebName", &BuilderState::WebName, "", 0},
    {"AdvertLink", &BuilderState::AdvertLink, "", 0},
    {"AdvertLinkText", &BuilderState::AdvertLinkText, "Show Me The Details", 0},
    {"AdvertText", &BuilderState::AdvertText, "", 0},
    {"AdvertTitle", &BuilderState::AdvertTitle, "", 0},
    {"AdvertImage", &BuilderState::AdvertImagePath, "", 0, &BuilderState::AdvertImageOrigin},
    {"AdvertLink2", &BuilderState::AdvertLink2, "", 0},
    {"AdvertLinkText2", &BuilderState::AdvertLinkText2, "Show Me The Details", 0},
    {"AdvertText2", &BuilderState::AdvertText2, "", 0},
    {"AdvertTitle2", &BuilderState::AdvertTitle2, "", 0},
    {"AdvertImage2", &BuilderState::AdvertImagePath2, "", 0, &BuilderState::AdvertImageOrigin2},
    {"AffilSignupPage", &BuilderState::AffilSignupPage, "", 2},
    {"YourName", &BuilderState::YourName, "", 3},
    {nullptr, nullptr, "", 3},
    {nullptr, nullptr, "", 3},
    {nullptr, nullptr, "", 3},
    {"DaysApart", &BuilderState::DaysApart, "1", 3},
}};

// 0xFF itself is excluded because as a first byte it announces a longer prefix.
constexpr std::size_t kShortLengthLimit = 0xFF;   // below: one byte
// 0xFFFF is taken as the marker for a 32-bit length. A length of 0xFFFE is also written in the
// 32-bit form, though the reader accepts it as a u16 too.
constexpr std::size_t kMediumLengthLimit = 0xFFFE; // below: 0xFF and a u16
constexpr unsigned char kLongerLength = 0xFF;
constexpr std::uint16_t kLongestLength = 0xFFFF;

void AppendLe32(std::string& out, std::uint32_t value)
{
    unsigned char word[4];
    WriteLe32(word, value);
    out.append(reinterpret_cast<const char*>(word), 4);
}

void AppendLe16(std::string& out, std::uint16_t value)
{
    unsigned char half[2];
    WriteLe16(half, value);
    out.append(reinterpret_cast<const char*>(half), 2);
}

// Writes the shortest prefix form the limits allow, then the bytes with no terminator. A length of
// 254 gives FE, 300 gives FF 2C 01, and 70000 gives FF FF FF 70 11 01 00.
void AppendString(std::string& out, std::string_view text)
{
    const std::size_t n = text.size();
    if (n < kShortLengthLimit) {
        out.push_back(static_cast<char>(n));
    } else if (n < kMediumLengthLimit) {
        out.push_back(static_cast<char>(kLongerLength));
        AppendLe16(out, static_cast<std::uint16_t>(n));
    } else {
        out.push_back(static_cast<char>(kLongerLength));
        AppendLe16(out, kLongestLength);
        AppendLe32(out, static_cast<std::uint32_t>(n));
    }
    out.append(text);
}

// Reads the file front to back; every read is checked against what is left,
// so a length prefix can never reach past the end.
class SettingsReader {
public:
    // The reader keeps only a view, so the bytes must outlive it.
    explicit SettingsReader(std::span<const unsigned char> bytes) : m_bytes(bytes) {}

    // The fixed-size reads move the position only on success.
    std::optional<std::uint32_t> Le32()
    {
        if (Remaining() < 4)
            return std::nullopt;
        const std::uint32_t v = ReadLe32(m_bytes.data() + m_pos);
        m_pos += 4;
        return v;
    }
    std::optional<std::uint16_t> Le16()
    {
        if (Remaining() < 2)
            return std::nullopt;
        const std::uint16_t v = ReadLe16(m_bytes.data() + m_pos);
        m_pos += 2;
        return v;
    }
    std::optional<std::uint8_t> Byte()
    {
        if (Remaining() < 1)
            return std::nullopt;
        return m_bytes[m_pos++];
    }
    // Undoes AppendString by widening the prefix step by step. On failure the prefix may already
    // be consumed, so the caller has to give up on the file rather than read on.
    std::optional<std::string> String()
    {
        auto first = Byte();
        if (!first)
            return std::nullopt;
        std::size_t length = *first;
        if (length == kLongerLength) {
            auto medium = Le16();
            if (!medium)
                return std::nullopt;
            length = *medium;
            if (length == kLongestLength) {
                auto longest = Le32();
                if (!longest)
                    return std::nullopt;
                length = *longest;
            }
        }
        // Compared with what is left instead of added to the position, so a huge length cannot
        // overflow the sum.
        if (length > Remaining())
            return std::nullopt;
        std::string_view raw(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
        m_pos += length;
        // Files written on Windows hold windows-1252 text.
        return ToUtf8FromUtf8OrWindows1252(raw);
    }

private:
    // Cannot wrap below zero, since each read checks the remainder before it advances m_pos.
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

    std::span<const unsigned char> m_bytes;
    std::size_t m_pos = 0;
};

// The names are derived from the paths and not stored, so a load has to set them again once the
// paths are in.
void SetImageNames(BuilderState& state)
{
    state.AdvertImageName = GetFileNameOfPath(state.AdvertImagePath);
    state.AdvertImageName2 = GetFileNameOfPath(state.AdvertImagePath2);
}

// A picture inside the course folder is stored relative to it, so that the
// folder can be moved or copied to another machine with its settings.
std::string StoredImagePath(const BuilderState& state, const std::string& path)
{
    if (state.SourcePath.empty() || path.empty())
        return path;
    const std::string folder = GetFolderOfPath(state.SourcePath);
    if (folder.empty() || !path.starts_with(folder) || path.size() == folder.size())
        return path;
    const std::string inside = path.substr(folder.size());
    if (inside.starts_with("../") || inside == ".." || Contains(inside, "/../") || inside.ends_with("/.."))
        return path;
    return inside;
}

// A relative path read from the file names a file of the course folder.
std::string ReadImagePath(const BuilderState& state, std::string_view path)
{
    if (path.empty() || path.starts_with('/') || state.SourcePath.empty())
        return std::string(path);
    return GetFolderOfPath(state.SourcePath) + std::string(path);
}

} // namespace

std::string SettingsFilePath(const BuilderState& state)
{
    return GetFolderOfPath(state.SourcePath) + std::string(kSettingsFileName);
}

std::string EncodeSettingsFile(const BuilderState& state)
{
    std::string out;
    AppendLe32(out, kSettingsVersion);
    for (const auto& field : kIntFields)
        AppendLe32(out, static_cast<std::uint32_t>(state.*field.member));
    for (const auto& field : kStringFields) {
        if (field.origin)
            AppendString(out, StoredImagePath(state, state.*field.member));
        else
            AppendString(out, field.member ? std::string_view(state.*field.member) : std::string_view());
    }
    return out;
}

bool DecodeSettingsFile(std::span<const unsigned char> bytes, BuilderState& state)
{
    SettingsReader reader(bytes);
    const auto version = reader.Le32();
    if (!version)
        return false;
    for (const auto& field : kIntFields) {
        const auto value = reader.Le32();
        if (!value)
            return false;
        state.*field.member = static_cast<int>(*value);
    }
    for (const auto& field : kStringFields) {
        if (*version < field.sinceVersion)
            break;
        auto value = reader.String();
        if (!value)
            return false;
        if (field.origin) {
            state.*field.member = ReadImagePath(state, *value);
            state.*field.origin = ValueOrigin::FolderSettings;
        } else if (field.member) {
            state.*field.member = std::move(*value);
        }
    }
    return true;
}

// The keys are views of the table's string literals and stay valid; the values are copies,
// independent of state.
std::vector<PersistedValue> PersistedValues(const BuilderState& state)
{
    std::vector<PersistedValue> values;
    for (const auto& field : kIntFields)
        values.push_back({field.key, std::to_string(state.*field.member)});
    for (const auto& field : kStringFields)
        if (field.key)
            values.push_back({field.key, state.*field.member});
    return values;
}

void SaveSettings(const BuilderState& state, IProfileStore& profile)
{
    const std::string section(kSettingsSection);
    for (const auto& field : kIntFields)
        profile.WriteProfileInt(section, field.key, state.*field.member);
    for (const auto& field : kStringFields)
        if (field.key)
            profile.WriteProfileString(section, field.key, state.*field.member);
    // Only the builder's own store keeps the layout: the folder's file has
    // a fixed format that earlier versions read.
    profile.WriteProfileString(std::string(kLayoutSection), std::string(kLayoutKey), std::string(LayoutName(state.Layout)));

    // The settings are a convenience: a folder that cannot take the file
    // does not stop the build, and nobody is told.
    if (state.SourcePath.empty())
        return;
    // A file that already holds these values is left as it is: its time
    // tells when they last changed, and the write's flushes cost every build.
    const std::string path = SettingsFilePath(state);
    const std::string bytes = EncodeSettingsFile(state);
    if (!FileHoldsBytes(path, bytes))
        WriteFileAtomically(path, bytes, 0666);
}

void LoadSettingsFromProfile(BuilderState& state, IProfileStore& profile)
{
    const std::string section(kSettingsSection);
    for (const auto& field : kIntFields)
        state.*field.member = static_cast<int>(profile.GetProfileInt(section, field.key, field.defaultValue));
    for (const auto& field : kStringFields) {
        if (field.key)
            state.*field.member = profile.GetProfileString(section, field.key, field.defaultValue);
        // The store holds what an earlier Create of this author accepted.
        if (field.origin)
            state.*field.origin = ValueOrigin::Author;
    }
    const std::string layout =
        profile.GetProfileString(std::string(kLayoutSection), std::string(kLayoutKey), std::string(kClassicLayoutName));
    state.Layout = ParseLayoutName(layout).value_or(PageLayout::Classic);
    SetImageNames(state);
}

// The question is asked only when the file exists, and state is not touched until the author
// agrees. The outcome tells the caller whether the controls need refreshing.
SettingsLoad LoadSettingsFromFile(BuilderState& state, IMessenger& messenger)
{
    const std::string path = SettingsFilePath(state);
    if (!FileExists(path))
        return SettingsLoad::NoFile;
    if (!messenger.AskYesNo(std::string(kLoadSettingsQuestion), true))
        return SettingsLoad::Declined;

    // ReadWholeFile would report its own failure; this load has its own message.
    SilentMessenger silent;
    const auto file = ReadWholeFile(silent, path);
    // Decoding is tried only if the read succeeded; both failures end in the same message, which
    // names the path.
    if (!file || !DecodeSettingsFile(file->bytes(), state)) {
        messenger.ShowError(std::string(kUnableToLoadSettings) + path);
        return SettingsLoad::Failed;
    }
    SetImageNames(state);
    return SettingsLoad::Loaded;
}

} // namespace kv
