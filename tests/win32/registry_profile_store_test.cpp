// The registry store against Wine's (or Windows') real registry, under
// application names of the test's own whose keys are deleted afterwards.
#include "common/win32/registry_profile_store.h"

#include <gtest/gtest.h>
#include "common/win32/windows_api.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kv {
namespace {

// Writes through RegistryProfileStore and checks the result both through the store and directly in
// the registry, where KeyExists and ReadRaw see the keys and types other programs would see.
// WriteRaw goes the other way and plants values that the store has to read or refuse. The fixture
// deletes both applications' keys before and after each test, so each one starts with nothing
// stored. The process id in the names keeps runs at the same time apart.
const std::string kAppA = "kv registry test A " + std::to_string(::GetCurrentProcessId());
const std::string kAppB = "kv registry test B " + std::to_string(::GetCurrentProcessId());

// Widens byte by byte, which is right for ASCII only. The names passed in are all ASCII.
std::wstring KeyOf(const std::string& application)
{
    return L"Software\\Kestravale\\" + std::wstring(application.begin(), application.end());
}

bool KeyExists(const std::wstring& path)
{
    HKEY key = nullptr;
    // Opens without creating, so asking does not change the answer. Any failure counts as a
    // missing key.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(key);
    return true;
}

// The raw value as the registry holds it, to check the types others read.
struct RawValue {
    // REG_NONE with no bytes is also what ReadRaw returns when the value cannot be read.
    DWORD type = REG_NONE;
    std::vector<unsigned char> bytes;
};

RawValue ReadRaw(const std::wstring& path, const wchar_t* name)
{
    RawValue raw;
    DWORD size = 0;
    // The first call asks for the size alone and the second fetches the data. RRF_NOEXPAND keeps a
    // string with environment variables as it is stored.
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &raw.type, nullptr,
                       &size) != ERROR_SUCCESS)
        return {};
    raw.bytes.resize(size);
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &raw.type,
                       raw.bytes.data(), &size) != ERROR_SUCCESS)
        return {};
    // The second call sets size to the bytes it delivered, which can be fewer than the first call
    // asked for.
    raw.bytes.resize(size);
    return raw;
}

void WriteRaw(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    // Creates the key if it is missing and opens it otherwise. A failure leaves this helper but
    // not the test that called it.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(key);
}

class RegistryProfileStoreTest : public ::testing::Test {
protected:
    // Clears what an earlier run with the same process id may have left when it was cut short.
    void SetUp() override { TearDown(); }
    void TearDown() override
    {
        for (const std::string& app : {kAppA, kAppB})
            ::RegDeleteTreeW(HKEY_CURRENT_USER, KeyOf(app).c_str());
        // The organisation's key goes too when nothing else is under it.
        ::RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Kestravale");
        EXPECT_FALSE(KeyExists(KeyOf(kAppA)));
        EXPECT_FALSE(KeyExists(KeyOf(kAppB)));
    }
};

TEST_F(RegistryProfileStoreTest, KeysAreCreatedOnFirstWriteAndValuesReadBack)
{
    RegistryProfileStore store(kAppA);
    EXPECT_EQ(store.KeyPath(), KeyOf(kAppA));
    EXPECT_FALSE(KeyExists(KeyOf(kAppA))); // opening writes nothing
    // Neither the section nor the key exists yet, and the default comes back unchanged, even a
    // negative one.
    EXPECT_EQ(store.GetProfileInt("LU", "Terms17", -5), -5);

    struct Row {
        const char* name;
        std::int64_t value;
        DWORD type;
    };
    // The type changes where 32 unsigned bits end: 0xFFFFFFFF still fits a DWORD and 0x100000000
    // does not. Negative numbers need the QWORD as well, since -1 kept in a DWORD would read back
    // as 4294967295.
    const Row rows[] = {
        {"acceptance time", 1797465600, REG_DWORD},
        {"zero", 0, REG_DWORD},
        {"largest DWORD", 0xFFFFFFFFll, REG_DWORD},
        {"past 2106", 0x100000000ll, REG_QWORD},
        {"negative", -1, REG_QWORD},
        {"most negative", INT64_MIN, REG_QWORD},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All rows write to the same name, so a later row must also replace the type of an earlier
        // one. The default 7 is no row's value, so a failed read cannot pass for a good one.
        ASSERT_TRUE(store.WriteProfileInt("LU", "Terms17", row.value));
        EXPECT_EQ(store.GetProfileInt("LU", "Terms17", 7), row.value);
        EXPECT_EQ(ReadRaw(KeyOf(kAppA) + L"\\LU", L"Terms17").type, row.type);
    }
    EXPECT_TRUE(KeyExists(KeyOf(kAppA) + L"\\LU"));

    // Strings are REG_SZ in UTF-16 with their closing NUL.
    const std::string text = "Caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x93\x96"; // "Café — 📖"
    ASSERT_TRUE(store.WriteProfileString("Settings", "Last folder", text));
    EXPECT_EQ(store.GetProfileString("Settings", "Last folder", "none"), text);
    const RawValue raw = ReadRaw(KeyOf(kAppA) + L"\\Settings", L"Last folder");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    const std::wstring wide = L"Caf\u00E9 \u2014 \U0001F4D6";
    // The text is nine UTF-16 units, as the book takes a surrogate pair. With the NUL that makes
    // ten units, or 20 bytes.
    ASSERT_EQ(raw.bytes.size(), (wide.size() + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(raw.bytes.data()), wide.size()), wide);

    ASSERT_TRUE(store.WriteProfileString("Settings", "Empty", ""));
    // An empty string that was stored is a value, so the default must not take its place.
    EXPECT_EQ(store.GetProfileString("Settings", "Empty", "none"), "");

    // A long value, beyond any first guess of a buffer.
    const std::string longText(100000, 'x');
    ASSERT_TRUE(store.WriteProfileString("Settings", "Long", longText));
    EXPECT_EQ(store.GetProfileString("Settings", "Long", ""), longText);

    // Sections keep their values apart.
    ASSERT_TRUE(store.WriteProfileInt("Other", "Terms17", 3));
    EXPECT_EQ(store.GetProfileInt("Other", "Terms17", 0), 3);
    // The last row of the loop above left INT64_MIN here, and the 3 written to the other section
    // must not have touched it.
    EXPECT_EQ(store.GetProfileInt("LU", "Terms17", 0), INT64_MIN);

    // A second store on the same name sees the same values.
    RegistryProfileStore again(kAppA);
    EXPECT_EQ(again.GetProfileString("Settings", "Last folder", ""), text);
}

TEST_F(RegistryProfileStoreTest, MissingOrForeignValuesGiveTheDefault)
{
    RegistryProfileStore store(kAppA);
    ASSERT_TRUE(store.WriteProfileInt("LU", "Number", 12));
    ASSERT_TRUE(store.WriteProfileString("LU", "Text", "twelve"));

    EXPECT_EQ(store.GetProfileInt("LU", "Missing", 99), 99);
    EXPECT_EQ(store.GetProfileString("LU", "Missing", "dflt"), "dflt");
    EXPECT_EQ(store.GetProfileInt("No section", "Number", 99), 99);
    // A value of the other kind is not converted.
    EXPECT_EQ(store.GetProfileInt("LU", "Text", 99), 99);
    // A number is not turned into text either.
    EXPECT_EQ(store.GetProfileString("LU", "Number", "dflt"), "dflt");

    // Written by someone else: a QWORD is read; binary data is not a number.
    const std::uint64_t qword = 1797465600;
    WriteRaw(KeyOf(kAppA) + L"\\LU", L"TermsQ", REG_QWORD, &qword, sizeof qword);
    // The store would write this number as a DWORD, since it fits, but must read it from either
    // width.
    EXPECT_EQ(store.GetProfileInt("LU", "TermsQ", 0), 1797465600);
    const DWORD binary = 5;
    // Four bytes, the size of a DWORD, so only the type tells the store that this is not a number.
    WriteRaw(KeyOf(kAppA) + L"\\LU", L"Binary", REG_BINARY, &binary, sizeof binary);
    EXPECT_EQ(store.GetProfileInt("LU", "Binary", 99), 99);
}

TEST_F(RegistryProfileStoreTest, TwoApplicationsAreKeptApart)
{
    RegistryProfileStore a(kAppA);
    RegistryProfileStore b(kAppB);
    ASSERT_TRUE(a.WriteProfileInt("LU", "Terms1", 100));
    EXPECT_EQ(b.GetProfileInt("LU", "Terms1", -1), -1);
    // Reading through b has not created its key; only the write below does.
    EXPECT_FALSE(KeyExists(KeyOf(kAppB)));
    ASSERT_TRUE(b.WriteProfileInt("LU", "Terms1", 200));
    ASSERT_TRUE(b.WriteProfileString("LU", "Name", "b"));
    EXPECT_EQ(a.GetProfileInt("LU", "Terms1", -1), 100);
    EXPECT_EQ(b.GetProfileInt("LU", "Terms1", -1), 200);
    EXPECT_EQ(a.GetProfileString("LU", "Name", "none"), "none");
}

TEST_F(RegistryProfileStoreTest, HostileNamesStayInTheirOwnKeyOrFail)
{
    // A package title with the registry's separator is encoded, not a path.
    const std::string hostile = kAppA + "\\..\\Evil";
    RegistryProfileStore store(hostile);
    // Each backslash becomes %5C and each dot %2E, so "\..\Evil" turns into "%5C%2E%2E%5CEvil" and
    // the whole title stays one key name.
    EXPECT_EQ(store.KeyPath(), KeyOf(kAppA + "%5C%2E%2E%5CEvil"));
    ASSERT_TRUE(store.WriteProfileInt("LU", "Terms1", 1));
    EXPECT_FALSE(KeyExists(KeyOf(kAppA)));
    // TearDown knows only the two plain names, so this key has to be deleted here.
    EXPECT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, store.KeyPath().c_str()), ERROR_SUCCESS);

    struct Row {
        const char* name;
        std::string application, section, key, value;
    };
    // Each row spoils one of the four names or values and keeps the others good, so a failure
    // points to that one. The NUL row gives its length, as the string would otherwise end after
    // "a".
    const Row rows[] = {
        {"empty application", "", "LU", "k", "v"},
        {"application not UTF-8", "bad\xFF", "LU", "k", "v"},
        {"empty section", kAppA, "", "k", "v"},
        {"section with a separator", kAppA, "LU\\Sub", "k", "v"},
        {"key not UTF-8", kAppA, "LU", "k\xC3", "v"},
        {"value not UTF-8", kAppA, "LU", "k", "v\xE2\x80"},
        {"value with a NUL", kAppA, "LU", "k", std::string("a\0b", 3)},
        // Key names end at 255 characters: the registry itself refuses.
        {"section name too long", kAppA, std::string(300, 's'), "k", "v"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegistryProfileStore bad(row.application);
        EXPECT_FALSE(bad.WriteProfileString(row.section, row.key, row.value));
        // Reading with the same bad names must give the default too, and not fail in some other
        // way.
        EXPECT_EQ(bad.GetProfileString(row.section, row.key, "dflt"), "dflt");
    }
    // The section with a separator must not have opened a path to a key below LU.
    EXPECT_FALSE(KeyExists(KeyOf(kAppA) + L"\\LU\\Sub"));
}

} // namespace
} // namespace kv
