#pragma once
// The per-user store on QSettings in the platform's native format: one group
// per section, under organisation "Kestravale" and the program's name.

#include "common/profile_store.h"

#include <QSettings>

namespace kv {

class QtProfileStore : public IProfileStore {
public:
    QtProfileStore(const QString& organisation, const QString& application);

    std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                               std::int64_t defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value) override;
    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override;

private:
    bool Write(const std::string& section, const std::string& key, const QVariant& value);

    QSettings m_settings;
};

} // namespace kv
