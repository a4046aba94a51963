// The extraction folder on Windows. The folder is made with an access list
// of its own (protected, the user alone) and held open without delete
// sharing, so its path keeps naming it until the run lets go; the browser
// mode's server may open it a second time with the same sharing. Files are
// made with CREATE_NEW and the same access list, never through a reparse
// point, and only by plain names. Deleting goes through a handle that was
// checked to be the very file made, so nothing put in its place goes.
//
// The lock file is open without any sharing while the run lives: whoever
// can open it exclusively knows its run is gone.
#include "common/win32/windows_api.h"

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/win32/private_security.h"

#include "common/owned_fd.h"
#include "common/random_bytes.h"
#include "common/text_ops.h"
#include "common/win32/wide_path.h"
#include "common/windows_name.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kv {

namespace {

constexpr DWORD kAnySharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Directories open only with backup semantics; a reparse point is opened
// itself, never what it points to.
constexpr DWORD kOpenAsIs = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

void CloseHeld(void*& handle)
{
    if (handle != nullptr)
        ::CloseHandle(handle);
    handle = nullptr;
}

struct Information {
    FileIdentity identity;
    DWORD attributes = 0;
    bool IsPlainFile() const
    {
        return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    }
    bool IsPlainFolder() const
    {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }
};

std::optional<Information> InformationOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    // FILETIME counts 100 ns steps.
    const std::uint64_t written =
        (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    Information result;
    result.identity.device = info.dwVolumeSerialNumber;
    result.identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    result.identity.changedSeconds = static_cast<std::int64_t>(written / 10'000'000);
    result.identity.changedNanoseconds = static_cast<long>(written % 10'000'000) * 100;
    result.attributes = info.dwFileAttributes;
    return result;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

bool OwnedBy(HANDLE handle, PSID user)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user == nullptr || ::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                             nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool same = owner != nullptr && ::EqualSid(owner, user);
    ::LocalFree(descriptor);
    return same;
}

HANDLE OpenAsIs(const std::wstring& path, DWORD access, DWORD share)
{
    return ::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenAsIs, nullptr);
}

// Deleted once the last handle to it closes.
bool MarkForDeletion(HANDLE handle)
{
    // Its one field is named like a macro of <windows.h>.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Deletes the file at path while it is still the file made, and no link.
bool DeleteIfSame(const std::wstring& path, const FileIdentity& made)
{
    OwnedFd file(OpenAsIs(path, DELETE | FILE_READ_ATTRIBUTES, kAnySharing));
    if (!file.Valid())
        return false;
    const std::optional<Information> info = InformationOf(file.Get());
    return info && info->IsPlainFile() && info->identity == made && MarkForDeletion(file.Get());
}

// Removes the folder at path while it is still the folder made (its write
// time moves with every file, so only the file number counts); a folder
// that is not empty stays.
void RemoveFolderIfSame(const std::wstring& path, const FileIdentity& made)
{
    OwnedFd folder(OpenAsIs(path, DELETE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!folder.Valid())
        return;
    const std::optional<Information> info = InformationOf(folder.Get());
    if (info && info->IsPlainFolder() && SameFile(info->identity, made))
        MarkForDeletion(folder.Get()); // refused while others' files remain
}

bool WriteAll(HANDLE handle, const std::string& bytes)
{
    DWORD written = 0;
    return ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

std::vector<std::string> ReadRecord(HANDLE lock)
{
    std::string record;
    char buffer[4096];
    DWORD got = 0;
    while (record.size() < kMaxFolderRecordSize && ::ReadFile(lock, buffer, sizeof buffer, &got, nullptr) && got > 0)
        record.append(buffer, got);
    return ParseFolderRecord(record);
}

// Windows compares names without case.
bool IsLockName(std::string_view name)
{
    return ToLowerAscii(name) == kFolderLockName;
}

std::wstring Inside(const std::wstring& folder, const std::wstring& name)
{
    return folder + L"\\" + name;
}

std::wstring StripSeparators(std::wstring path)
{
    while (path.size() > 1 && (path.back() == L'/' || path.back() == L'\\'))
        path.pop_back();
    return path;
}

// Removes the folder name in temp when it is provably stale: this user's
// plain folder whose lock file, this user's too, nobody holds.
void RemoveStaleFolder(const std::wstring& temp, const std::wstring& name, PSID user)
{
    const std::wstring path = Inside(temp, name);
    // Held without delete sharing while we work, so it stays this folder.
    OwnedFd folder(OpenAsIs(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
                           FILE_SHARE_READ | FILE_SHARE_WRITE));
    if (!folder.Valid())
        return;
    const std::optional<Information> folderInfo = InformationOf(folder.Get());
    if (!folderInfo || !folderInfo->IsPlainFolder() || !OwnedBy(folder.Get(), user))
        return;
    const auto lockName = WideFromNarrow(kFolderLockName);
    // No sharing: this open fails while the run that made it lives.
    OwnedFd lock(OpenAsIs(Inside(path, *lockName), GENERIC_READ | DELETE | READ_CONTROL, 0));
    if (!lock.Valid())
        return;
    const std::optional<Information> lockInfo = InformationOf(lock.Get());
    if (!lockInfo || !lockInfo->IsPlainFile() || ::GetFileType(lock.Get()) != FILE_TYPE_DISK ||
        !OwnedBy(lock.Get(), user))
        return;
    for (const std::string& written : ReadRecord(lock.Get())) {
        const auto wide = WideFromNarrow(written);
        if (!IsPlainWindowsName(written) || IsLockName(written) || !wide)
            continue;
        OwnedFd file(OpenAsIs(Inside(path, *wide), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL, kAnySharing));
        if (!file.Valid())
            continue;
        const std::optional<Information> info = InformationOf(file.Get());
        if (info && info->IsPlainFile() && OwnedBy(file.Get(), user))
            MarkForDeletion(file.Get());
    }
    MarkForDeletion(lock.Get());
    lock.Close();
    folder.Close();
    RemoveFolderIfSame(path, folderInfo->identity);
}

} // namespace

std::optional<std::string> UnguessableDigits()
{
    unsigned char bytes[kUnguessableDigits / 2];
    if (!FillRandomBytes(bytes))
        return std::nullopt;
    return HexDigits(bytes);
}

ExtractFolder::Made ExtractFolder::Create(const std::string& path, std::unique_ptr<ExtractFolder>& folder)
{
    const std::optional<std::wstring> widePath = WideFromNarrow(path);
    if (!widePath)
        return Made::Failed;
    const std::wstring wide = StripSeparators(*widePath);
    const std::size_t separator = wide.find_last_of(L"/\\");
    const std::wstring wideName = separator == std::wstring::npos ? wide : wide.substr(separator + 1);
    if (!IsPlainWindowsName(NarrowFromWide(wideName)))
        return Made::Failed;
    PrivateSecurity security;
    if (!security.ok())
        return Made::Failed;
    if (!::CreateDirectoryW(wide.c_str(), security.Attributes()))
        return ::GetLastError() == ERROR_ALREADY_EXISTS ? Made::AlreadyExists : Made::Failed;

    std::unique_ptr<ExtractFolder> made(new ExtractFolder);
    made->m_widePath = wide;
    made->m_path = NarrowFromWide(wide) + "/";
    // What is held must be the folder just made, this user's own.
    OwnedFd held(OpenAsIs(wide, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL,
                         FILE_SHARE_READ | FILE_SHARE_WRITE));
    const std::optional<Information> info = held.Valid() ? InformationOf(held.Get()) : std::nullopt;
    if (!info || !info->IsPlainFolder() || !OwnedBy(held.Get(), security.User()))
        return Made::Failed;
    made->m_identity = info->identity;
    made->m_folder = held.Release();

    // Held from the moment it exists, so no sweep takes the folder for
    // stale; a sweep that comes before it finds no lock file and leaves
    // the folder be.
    const auto lockName = WideFromNarrow(kFolderLockName);
    const HANDLE lock = ::CreateFileW(Inside(wide, *lockName).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                      security.Attributes(), CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (lock == INVALID_HANDLE_VALUE) {
        CloseHeld(made->m_folder);
        RemoveFolderIfSame(wide, made->m_identity);
        return Made::Failed;
    }
    made->m_lock = lock;
    folder = std::move(made);
    return Made::Created;
}

ExtractFolder::~ExtractFolder()
{
    CloseHeld(m_lock);
    CloseHeld(m_folder);
}

int ExtractFolder::CreateFile(const std::string& name)
{
    const std::optional<std::wstring> wideName = WideFromNarrow(name);
    if (m_lock == nullptr || !IsPlainWindowsName(name) || IsLockName(name) || !wideName)
        return -1;
    const std::wstring path = Inside(m_widePath, *wideName);
    auto earlier = std::find_if(m_written.begin(), m_written.end(), [&](const auto& w) { return w.first == name; });
    if (earlier != m_written.end()) {
        // A second entry of the same name replaces the first one's file.
        DeleteIfSame(path, earlier->second);
        m_written.erase(earlier);
    } else if (!WriteAll(static_cast<HANDLE>(m_lock), FolderRecordEntry(name))) {
        // Recorded before it exists, so a run that dies mid-write leaves
        // nothing the sweep does not know of.
        return -1;
    }
    PrivateSecurity security;
    if (!security.ok())
        return -1;
    auto create = [&] {
        return ::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                             security.Attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                             nullptr);
    };
    OwnedFd file(create());
    if (!file.Valid() && ::GetLastError() == ERROR_FILE_EXISTS) {
        // The name differs from an earlier one only in case: on Windows
        // that is the same file, which this run may replace.
        OwnedFd existing(OpenAsIs(path, FILE_READ_ATTRIBUTES, kAnySharing));
        FileIdentity there;
        if (const std::optional<Information> info = existing.Valid() ? InformationOf(existing.Get()) : std::nullopt)
            there = info->identity;
        existing.Close();
        for (auto same = m_written.begin(); same != m_written.end(); ++same)
            if (same->second == there) {
                if (DeleteIfSame(path, there)) {
                    m_written.erase(same);
                    file.Reset(create());
                }
                break;
            }
    }
    if (!file.Valid())
        return -1;
    if (const std::optional<Information> info = InformationOf(file.Get()))
        m_written.emplace_back(name, info->identity);
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), _O_WRONLY | _O_BINARY);
    if (fd >= 0)
        file.Release();
    return fd;
}

bool ExtractFolder::CloseFile(int fd)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    // A write time set through the handle stays as set: the file system
    // would otherwise move it again when the handle closes, and the file
    // would no longer look like the one made.
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ::SetFileTime(handle, nullptr, nullptr, &now);
    if (const std::optional<Information> info = InformationOf(handle))
        for (auto& written : m_written)
            if (SameFile(written.second, info->identity))
                written.second = info->identity;
    return ::_close(fd) == 0;
}

bool ExtractFolder::Wrote(const std::string& name) const
{
    for (const auto& [writtenName, identity] : m_written)
        if (writtenName == name) {
            const std::optional<std::wstring> wide = WideFromNarrow(name);
            OwnedFd file(wide ? OpenAsIs(Inside(m_widePath, *wide), FILE_READ_ATTRIBUTES, kAnySharing)
                             : INVALID_HANDLE_VALUE);
            const std::optional<Information> info = file.Valid() ? InformationOf(file.Get()) : std::nullopt;
            return info && info->IsPlainFile() && info->identity == identity;
        }
    return false;
}

void ExtractFolder::DeleteWritten()
{
    for (const auto& [name, identity] : m_written)
        if (const std::optional<std::wstring> wide = WideFromNarrow(name))
            DeleteIfSame(Inside(m_widePath, *wide), identity);
    m_written.clear();
}

void ExtractFolder::Remove()
{
    DeleteWritten();
    if (m_lock == nullptr)
        return;
    // Nobody else can have the lock file open, so the handle's file is ours.
    MarkForDeletion(static_cast<HANDLE>(m_lock));
    CloseHeld(m_lock);
    // Let go of the folder to reopen it for deletion, checking it is still
    // the one made.
    CloseHeld(m_folder);
    RemoveFolderIfSame(m_widePath, m_identity);
}

void SweepStaleFolders(const std::string& tempPath)
{
    const std::optional<std::wstring> wideTemp = WideFromNarrow(tempPath);
    if (!wideTemp || wideTemp->empty())
        return;
    const std::wstring temp = StripSeparators(*wideTemp);
    std::vector<std::wstring> candidates;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileExW(Inside(temp, L"Package*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const bool plainFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                                 (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (plainFolder && IsExtractFolderName(NarrowFromWide(found.cFileName)))
            candidates.emplace_back(found.cFileName);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    const CurrentUser user;
    for (const std::wstring& name : candidates)
        RemoveStaleFolder(temp, name, user.Sid());
}

} // namespace kv
