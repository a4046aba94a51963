#pragma once
// The per-user store over QSettings in its native format: on Linux the file
// $XDG_CONFIG_HOME/<organisation>/<application>.conf, a section per group.

#include "common/profile_store.h"

#include <QSettings>

#include <string>

namespace kv {

class QtProfileStore final : public IProfileStore {
public:
    // application is the program's or package's title; a title that would name a folder or
    // leave the organisation's folder is mapped (profile_file_name.h).
    QtProfileStore(const std::string& organisation, const std::string& application);
    // The store in the given file, same format; for a caller that has worked
    // out the folder itself (the viewer does, when HOME is unset).
    explicit QtProfileStore(const std::string& fileName);

    // The file the store reads and writes.
    std::string FileName() const;

    std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                               std::int64_t defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override;

private:
    bool Store(const std::string& section, const std::string& key, const QVariant& value);

    QSettings m_settings;
};

} // namespace kv
