/*
 * Keeps integers and strings in a QSettings file, addressed by section and key. Reads take the
 * value from m_settings and fall back to the caller's default; both write methods go through
 * Store, which pushes the change to disk before it reports success.
 */
#include "common/qt/qt_profile_store.h"

#include "common/profile_file_name.h"

namespace kv {

namespace {

// Section "Window" and key "Left" give "Window/Left"; QSettings takes the part before the slash as
// the group.
QString KeyOf(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

} // namespace

QtProfileStore::QtProfileStore(const std::string& organisation, const std::string& application)
    : m_settings(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(organisation),
                 QString::fromStdString(ProfileApplicationName(application)))
{
}

QtProfileStore::QtProfileStore(const std::string& fileName)
    : m_settings(QString::fromStdString(fileName), QSettings::NativeFormat)
{
}

std::string QtProfileStore::FileName() const
{
    return m_settings.fileName().toStdString();
}

std::int64_t QtProfileStore::GetProfileInt(const std::string& section, const std::string& key,
                                           std::int64_t defaultValue)
{
    // A missing key yields an invalid QVariant, which leaves ok false just as text that is no
    // number does. A stored "12" reads as 12, "abc" as the default.
    const QVariant value = m_settings.value(KeyOf(section, key));
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    return ok ? number : defaultValue;
}

bool QtProfileStore::WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value)
{
    return Store(section, key, QVariant::fromValue(static_cast<qlonglong>(value)));
}

std::string QtProfileStore::GetProfileString(const std::string& section, const std::string& key,
                                             const std::string& defaultValue)
{
    const QVariant value = m_settings.value(KeyOf(section, key));
    // Testing isValid rather than emptiness lets a stored empty string come back as empty, not as
    // the default.
    return value.isValid() ? value.toString().toStdString() : defaultValue;
}

bool QtProfileStore::WriteProfileString(const std::string& section, const std::string& key,
                                        const std::string& value)
{
    return Store(section, key, QString::fromStdString(value));
}

bool QtProfileStore::Store(const std::string& section, const std::string& key, const QVariant& value)
{
    // Written through at once, so a value stored at start-up survives a
    // crash or a kill later in the run.
    m_settings.setValue(KeyOf(section, key), value);
    m_settings.sync();
    // setValue only changes memory, so a write error can show in the status only after sync.
    return m_settings.status() == QSettings::NoError;
}

} // namespace kv
