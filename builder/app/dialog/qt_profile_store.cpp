/*
 * Reads and writes per-user settings through one QSettings object. Reads fall back to the caller's
 * default when the key is absent; both write calls go through Write, which flushes and reports the
 * outcome.
 */
#include "builder/app/dialog/qt_profile_store.h"

namespace kv {

namespace {

// QSettings takes the slash as a group separator, so section "LU" and key "Name" address entry
// "Name" in group "LU". Reads and writes must both build keys here to meet at the same entry.
QString KeyOf(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

} // namespace

QtProfileStore::QtProfileStore(const QString& organisation, const QString& application)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, organisation, application)
{
}

std::int64_t QtProfileStore::GetProfileInt(const std::string& section, const std::string& key,
                                           std::int64_t defaultValue)
{
    const QVariant value = m_settings.value(KeyOf(section, key));
    if (!value.isValid())
        return defaultValue;
    // Some native formats hand numbers back as text, so the value is converted; text such as "abc"
    // fails and yields the default.
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? number : defaultValue;
}

std::string QtProfileStore::GetProfileString(const std::string& section, const std::string& key,
                                             const std::string& defaultValue)
{
    const QVariant value = m_settings.value(KeyOf(section, key));
    if (!value.isValid())
        return defaultValue;
    // A stored empty string is a valid value and is returned as such, not replaced by the default.
    return value.toString().toStdString();
}

bool QtProfileStore::WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value)
{
    return Write(section, key, QVariant(static_cast<qlonglong>(value)));
}

bool QtProfileStore::WriteProfileString(const std::string& section, const std::string& key,
                                        const std::string& value)
{
    return Write(section, key, QVariant(QString::fromStdString(value)));
}

bool QtProfileStore::Write(const std::string& section, const std::string& key, const QVariant& value)
{
    m_settings.setValue(KeyOf(section, key), value);
    // Flushed at once: the program may end right after a write (a package
    // written, then the dialog closes), and a failure must be told here.
    m_settings.sync();
    // True means that QSettings reports no error after the flush, so the caller can tell the user
    // when it is false.
    return m_settings.status() == QSettings::NoError;
}

} // namespace kv
