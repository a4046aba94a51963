#pragma once
// The per-user store of the Windows programs: the registry under
// HKEY_CURRENT_USER\Software\Kestravale\<application>\<section>, one value
// per key. Integers are REG_DWORD (a REG_QWORD where the value does not fit
// in 32 bits unsigned; either is read), strings REG_SZ. A value of another
// type reads as the default.

#include "common/profile_store.h"
// So that a later <windows.h> cannot rename the methods below.
#include "common/win32/windows_api.h"

#include <string>

namespace kv {

class RegistryProfileStore final : public IProfileStore {
public:
    // application is the program's or the package's title; it names one key
    // under Kestravale and never a place outside it (see ProfileApplicationName).
    explicit RegistryProfileStore(const std::string& application);

    // The key of the application, relative to HKEY_CURRENT_USER.
    const std::wstring& KeyPath() const { return m_keyPath; }

    std::int64_t GetProfileInt(const std::string& section, const std::string& key,
                               std::int64_t defaultValue) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value) override;

    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) override;
    bool WriteProfileString(const std::string& section, const std::string& key,
                            const std::string& value) override;

private:
    // Empty when the application has no usable key.
    std::wstring m_keyPath;
};

} // namespace kv
