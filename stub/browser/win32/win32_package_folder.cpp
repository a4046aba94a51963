/*
 * Opens one folder and then files directly inside it, refusing reparse points at both steps.
 * OpenWin32PackageFolder turns the UTF-8 path into a handle, checks through that handle that it
 * has a real directory, and gives both handle and path to Win32PackageFolder. Open there joins a
 * checked name to the stored path, so the folder handle serves to hold the folder in place and
 * nothing is read through it. A file that passes the same kind of check comes back as a
 * HandleFile, with its own handle and the size found at opening.
 */
#include "stub/browser/win32/win32_package_folder.h"

#include "common/owned_fd.h"
#include "common/win32/wide_path.h"
#include "common/win32/windows_api.h"

#include <algorithm>
#include <optional>

namespace kv {

namespace {

class HandleFile final : public IOpenedFile {
public:
    HandleFile(HANDLE handle, std::uint64_t size) : m_handle(handle), m_size(size) {}

    std::uint64_t Size() const override { return m_size; }
    std::optional<std::size_t> Read(std::span<char> buffer) override
    {
        // ReadFile takes a 32-bit count, so one call asks for 1 GiB at most: a 5 GiB buffer needs
        // further calls. A result of 0 is the end of the file, null a failed read.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(m_handle.Get(), buffer.data(), want, &got, nullptr))
            return std::nullopt;
        return static_cast<std::size_t>(got);
    }
    bool Seek(std::uint64_t offset) override
    {
        LARGE_INTEGER to {};
        to.QuadPart = static_cast<LONGLONG>(offset);
        // The call takes a signed offset; one above INT64_MAX would turn negative, so it is
        // refused before the file pointer moves.
        return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
               ::SetFilePointerEx(m_handle.Get(), to, nullptr, FILE_BEGIN);
    }

private:
    OwnedFd m_handle;
    std::uint64_t m_size;
};

std::optional<BY_HANDLE_FILE_INFORMATION> InformationOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information {};
    if (!::GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    return information;
}

class Win32PackageFolder final : public IPackageFolder {
public:
    Win32PackageFolder(HANDLE handle, std::wstring path) : m_handle(handle), m_path(std::move(path)) {}

    std::unique_ptr<IOpenedFile> Open(const std::string& name) override
    {
        if (!IsPlainWindowsName(name))
            return nullptr;
        const std::optional<std::wstring> wide = WideFromNarrow(name);
        if (!wide)
            return nullptr;
        const std::wstring full = m_path + L"\\" + *wide;
        // The link itself, never what it points to; no writer may share it.
        const HANDLE file = ::CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return nullptr;
        const std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(file);
        // Judged by the open handle, not by the path, so what was checked is what gets read. No
        // owner has the handle yet, hence the close by hand.
        if (!information ||
            (information->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
            ::CloseHandle(file);
            return nullptr;
        }
        // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5
        // give 4294967301.
        const std::uint64_t size =
            (static_cast<std::uint64_t>(information->nFileSizeHigh) << 32) | information->nFileSizeLow;
        return std::make_unique<HandleFile>(file, size);
    }

private:
    OwnedFd m_handle;
    std::wstring m_path;
};

} // namespace

std::unique_ptr<IPackageFolder> OpenWin32PackageFolder(const std::string& path)
{
    std::optional<std::wstring> wide = WideFromNarrow(path);
    if (!wide || wide->empty() || wide->find(L'\0') != std::wstring::npos)
        return nullptr;
    // Open adds its own separator, so trailing ones go: "C:\a\/" becomes "C:\a". Stopping at three
    // characters keeps "C:\", since "C:" alone means the drive's current folder.
    while (wide->size() > 3 && (wide->back() == L'\\' || wide->back() == L'/'))
        wide->pop_back();
    // No delete sharing: while we hold it, the folder cannot be renamed or
    // removed and another put in its place.
    const HANDLE folder = ::CreateFileW(wide->c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return nullptr;
    const std::optional<BY_HANDLE_FILE_INFORMATION> information = InformationOf(folder);
    if (!information || (information->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (information->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        ::CloseHandle(folder);
        return nullptr;
    }
    return std::make_unique<Win32PackageFolder>(folder, std::move(*wide));
}

} // namespace kv
