#include "common/win32/registry_profile_store.h"

#include "common/profile_file_name.h"
#include "common/win32/wide_path.h"

#include "common/win32/windows_api.h"

#include <cstring>
#include <limits>
#include <optional>

namespace kv {

namespace {

constexpr wchar_t kOrganisationKey[] = L"Software\\Kestravale\\";

// A section is one key below the application's: a "\" would make it a path.
std::optional<std::wstring> SectionPath(const std::wstring& keyPath, const std::string& section)
{
    if (keyPath.empty() || section.empty() || section.find('\\') != std::string::npos)
        return std::nullopt;
    const auto wideSection = WideFromNarrow(section);
    if (!wideSection || wideSection->find(L'\0') != std::wstring::npos)
        return std::nullopt;
    return keyPath + L"\\" + *wideSection;
}

// Value names may hold any character but NUL.
std::optional<std::wstring> ValueName(const std::string& key)
{
    auto name = WideFromNarrow(key);
    if (!name || name->find(L'\0') != std::wstring::npos)
        return std::nullopt;
    return name;
}

bool SetValue(const std::wstring& keyPath, const std::string& section, const std::string& key, DWORD type,
              const void* data, DWORD size)
{
    const auto path = SectionPath(keyPath, section);
    const auto name = ValueName(key);
    if (!path || !name)
        return false;
    HKEY handle = nullptr;
    // Creates the application's key and the section's on first write.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                          nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG status = ::RegSetValueExW(handle, name->c_str(), 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

} // namespace

RegistryProfileStore::RegistryProfileStore(const std::string& application)
{
    // The title is encoded as for the Linux store's file name, so "\" (the
    // registry's separator) and ".." never leave the application's own key.
    const auto name = WideFromNarrow(ProfileApplicationName(application));
    if (!application.empty() && name && !name->empty() && name->find(L'\0') == std::wstring::npos)
        m_keyPath = kOrganisationKey + *name;
}

std::int64_t RegistryProfileStore::GetProfileInt(const std::string& section, const std::string& key,
                                                 std::int64_t defaultValue)
{
    const auto path = SectionPath(m_keyPath, section);
    const auto name = ValueName(key);
    if (!path || !name)
        return defaultValue;
    DWORD type = REG_NONE;
    unsigned char data[8] = {};
    DWORD size = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, path->c_str(), name->c_str(), RRF_RT_REG_DWORD | RRF_RT_REG_QWORD, &type,
                       data, &size) != ERROR_SUCCESS)
        return defaultValue;
    if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD value = 0;
        std::memcpy(&value, data, sizeof value);
        return static_cast<std::int64_t>(value);
    }
    if (type == REG_QWORD && size == sizeof(std::uint64_t)) {
        std::int64_t value = 0;
        std::memcpy(&value, data, sizeof value);
        return value;
    }
    return defaultValue;
}

bool RegistryProfileStore::WriteProfileInt(const std::string& section, const std::string& key, std::int64_t value)
{
    // REG_DWORD as the program this replaces wrote it; a value it cannot
    // hold (negative, or past 2106 for a time) goes whole into a REG_QWORD.
    if (value >= 0 && value <= static_cast<std::int64_t>(std::numeric_limits<DWORD>::max())) {
        const DWORD dword = static_cast<DWORD>(value);
        return SetValue(m_keyPath, section, key, REG_DWORD, &dword, sizeof dword);
    }
    return SetValue(m_keyPath, section, key, REG_QWORD, &value, sizeof value);
}

std::string RegistryProfileStore::GetProfileString(const std::string& section, const std::string& key,
                                                   const std::string& defaultValue)
{
    const auto path = SectionPath(m_keyPath, section);
    const auto name = ValueName(key);
    if (!path || !name)
        return defaultValue;
    // The value may grow between asking its size and reading it: ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        LONG status = ::RegGetValueW(HKEY_CURRENT_USER, path->c_str(), name->c_str(), RRF_RT_REG_SZ, nullptr,
                                     nullptr, &size);
        if (status != ERROR_SUCCESS)
            return defaultValue;
        std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        status = ::RegGetValueW(HKEY_CURRENT_USER, path->c_str(), name->c_str(), RRF_RT_REG_SZ, nullptr,
                                text.data(), &size);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return defaultValue;
        // RegGetValueW ends the text with a NUL, counted in size.
        text.resize(size / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        if (text.empty())
            return std::string();
        std::string narrow = NarrowFromWide(text);
        return narrow.empty() ? defaultValue : narrow;
    }
    return defaultValue;
}

bool RegistryProfileStore::WriteProfileString(const std::string& section, const std::string& key,
                                              const std::string& value)
{
    // A NUL would end the REG_SZ early, so the text read back would differ.
    if (value.find('\0') != std::string::npos)
        return false;
    const auto wide = WideFromNarrow(value);
    if (!wide)
        return false;
    // The stored size counts the closing NUL.
    const std::size_t bytes = (wide->size() + 1) * sizeof(wchar_t);
    if (bytes > std::numeric_limits<DWORD>::max())
        return false;
    return SetValue(m_keyPath, section, key, REG_SZ, wide->c_str(), static_cast<DWORD>(bytes));
}

} // namespace kv
