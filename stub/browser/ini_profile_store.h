#pragma once
// The per-user store without Qt, in the very file and format the window
// mode's QSettings uses (native format on Linux: an INI file), so a reader
// who changes modes keeps the acceptance record and its schedule:
// <config folder>/<organisation>/<application mapped by
// ProfileApplicationName>.conf, a [group] per section, key=value lines.

#include "common/profile_store.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// QSettings' spelling of a group or key name in the file: letters, digits,
// "_", "-" and "." stay; "/" becomes "\"; any other character becomes
// "%XX" (or "%UXXXX" beyond U+00FF). name is UTF-8.
std::string EscapeIniKey(std::string_view name);
// QSettings' spelling of a string value: C-style escapes, "\xHHHH" for
// control characters, quotes around a value holding ";", "," or "=" or
// starting or ending with a space. text is UTF-8 and so is the file.
std::string EscapeIniString(std::string_view text);
// The string a raw value stands for; nullopt for what QSettings reads as a
// list (an unquoted ",") or a typed "@" value.
std::optional<std::string> UnescapeIniString(std::string_view raw);

// The raw value of key in group of an INI text; nullopt when absent.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view group, std::string_view key);
// The text with key in group set to rawValue: the line replaced where it
// stands, else added at the end of its group, else a new group at the end.
// Every other line stays as it was.
std::string SetIniValue(std::string_view text, std::string_view group, std::string_view key,
                        std::string_view rawValue);

class IniProfileStore final : public IProfileStore {
public:
    // configFolder from UserConfigFolder (stub/desktop/posix/user_folders.h),
    // the window program's rule; application is the package title.
    IniProfileStore(const std::string& configFolder, const std::string& organisation,
                    const std::string& application);

    const std::string& FileName() const { return m_file; }

    std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                               std::int64_t defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override;

private:
    std::optional<std::string> ReadRaw(const std::string& section, const std::string& key);
    bool WriteRaw(const std::string& section, const std::string& key, const std::string& raw);

    std::string m_folderPath;
    std::string m_file;
};

} // namespace kv
