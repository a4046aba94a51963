// The whole-file helpers on Windows. Windows has no mode bits: a file gets
// the access of the folder it is made in, and mode is not used. Descriptors
// are the C library's, each bound to a native handle (_open_osfhandle), so
// the portable callers keep their int; the reads and writes go to the
// handle itself. LiesInsideFolder has no Windows version yet.
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/owned_fd.h"
#include "common/win32/wide_path.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace kv {

namespace {

// ReadFile and WriteFile take a DWORD count; larger spans go in steps.
constexpr std::size_t kIoStep = 1u << 30;

bool WriteAll(HANDLE handle, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const auto step = static_cast<DWORD>(std::min(length, kIoStep));
        DWORD written = 0;
        // WriteFile may take fewer bytes than asked, so the loop goes on from what was written. A
        // write of zero bytes counts as failure, or the loop could spin for ever.
        if (!::WriteFile(handle, data, step, &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

// Reads from the handle's current position, so it needs a freshly opened handle. A nonzero high
// size word means 4 GiB or more, which is refused.
std::optional<FileBuffer> ReadOpenHandle(HANDLE handle)
{
    // Only files on disk: a pipe or device put where a file was is refused.
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || info.nFileSizeHigh != 0)
        return std::nullopt;
    const std::size_t size = info.nFileSizeLow;
    auto buffer = FileBuffer::AllocateForFill(size);
    if (!buffer)
        return std::nullopt;
    std::size_t done = 0;
    while (done < size) {
        const auto step = static_cast<DWORD>(std::min(size - done, kIoStep));
        DWORD n = 0;
        if (!::ReadFile(handle, buffer->data() + done, step, &n, nullptr) || n == 0)
            return std::nullopt; // an error, or the file shrank under us
        done += n;
    }
    return buffer;
}

// A path that cannot be converted, or is empty, gives the same INVALID_HANDLE_VALUE as a failed
// open, so callers have one failure to test. A share of 0 keeps other openers out while the handle
// lives.
HANDLE OpenWide(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    const auto wide = WideFromNarrow(path);
    if (!wide || wide->empty())
        return INVALID_HANDLE_VALUE;
    return ::CreateFileW(wide->c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool IsReparsePoint(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    if (!wide)
        return false;
    // The attributes are those of the link itself, not of its target. A path that cannot be
    // queried, such as a missing file, counts as no reparse point.
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Shared by all threads of the process; together with the process id it tells temporary names
// apart.
std::atomic<unsigned> g_temporaryCounter{0};

HANDLE HandleOf(int fd)
{
    // The descriptor keeps ownership, so the handle returned here must not be closed by itself.
    return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The descriptor now owns handle; -1, with the handle closed, on failure.
int DescriptorOf(HANDLE handle, int flags)
{
    if (handle == INVALID_HANDLE_VALUE)
        return -1;
    // Once this succeeds, _close on the descriptor closes the handle too. _O_BINARY keeps the C
    // library from translating line ends.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0)
        ::CloseHandle(handle);
    return fd;
}

// A positioned read: the offset travels in the OVERLAPPED, whatever the
// handle's own position.
bool ReadAt(HANDLE handle, std::uint64_t offset, unsigned char* data, std::size_t length)
{
    while (length > 0) {
        OVERLAPPED at{};
        // The 64-bit offset is split into two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const auto step = static_cast<DWORD>(std::min(length, kIoStep));
        DWORD n = 0;
        if (!::ReadFile(handle, data, step, &n, &at) || n == 0)
            return false; // an error, or the end of the file
        data += n;
        offset += n;
        length -= n;
    }
    return true;
}

constexpr std::size_t kCopyBuffer = 256u << 10;

// Memory stays the same whatever the length.
bool CopyBytes(HANDLE in, std::uint64_t offset, std::uint64_t length, HANDLE out)
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyBuffer]);
    if (!buffer)
        return false;
    while (length > 0) {
        // The minimum is taken in 64 bits, so a length beyond size_t is not cut short before the
        // comparison.
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer));
        // Reads name their offset, while writes go to out's own position and so follow whatever
        // was written there before. A failure can leave part of the bytes written.
        if (!ReadAt(in, offset, buffer.get(), piece) || !WriteAll(out, buffer.get(), piece))
            return false;
        offset += piece;
        length -= piece;
    }
    return true;
}

// An invalid handle has no disk file type and ends as nullopt here, so callers need not test for
// it first.
std::optional<std::uint64_t> RegularFileSize(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

} // namespace

int OpenForReading(const std::string& path)
{
    return DescriptorOf(OpenWide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), _O_RDONLY);
}

std::optional<FileBuffer> ReadOpenFile(int fd)
{
    const HANDLE handle = HandleOf(fd);
    const std::optional<std::uint64_t> size = RegularFileSize(handle);
    // The same bound as in ReadOpenHandle: files of 4 GiB and more are not read into memory.
    if (!size || *size > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    auto buffer = FileBuffer::AllocateForFill(static_cast<std::size_t>(*size));
    // Starts at offset 0 wherever the descriptor stands, so a descriptor that has been read before
    // still gives the whole file. It stays open for the caller.
    if (!buffer || !ReadAt(handle, 0, buffer->data(), buffer->size()))
        return std::nullopt;
    return buffer;
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path)
{
    const int fd = OpenForReading(path);
    if (fd < 0)
        return std::nullopt;
    const std::optional<std::uint64_t> size = RegularFileSize(HandleOf(fd));
    // A folder, pipe or device is refused and its descriptor closed here. On success the caller
    // owns the descriptor and ends it with CloseDescriptor.
    if (!size) {
        ::_close(fd);
        return std::nullopt;
    }
    return OpenedFile{fd, *size};
}

std::optional<std::uint64_t> RegularFileSizeOf(int fd)
{
    return RegularFileSize(HandleOf(fd));
}

bool CloseDescriptor(int fd)
{
    return ::_close(fd) == 0;
}

bool ReadAllBytesAt(int fd, std::uint64_t offset, std::span<unsigned char> out)
{
    const HANDLE handle = HandleOf(fd);
    return handle != INVALID_HANDLE_VALUE && ReadAt(handle, offset, out.data(), out.size());
}

bool WriteAllBytes(int fd, const void* data, std::size_t length)
{
    const HANDLE handle = HandleOf(fd);
    return handle != INVALID_HANDLE_VALUE && WriteAll(handle, static_cast<const unsigned char*>(data), length);
}

bool ReserveFileRoom(int, std::uint64_t)
{
    // NTFS finds a file's clusters as it grows, in large runs already.
    return true;
}

bool CopyFileBytes(int inFd, std::uint64_t offset, std::uint64_t length, int outFd)
{
    const HANDLE in = HandleOf(inFd);
    const HANDLE out = HandleOf(outFd);
    return in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && CopyBytes(in, offset, length, out);
}

std::optional<FileBuffer> ReadWholeFile(IMessenger& messenger, const std::string& path)
{
    OwnedFd file(OpenWide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    std::optional<FileBuffer> buffer;
    if (file.Valid())
        buffer = ReadOpenHandle(file.Get());
    if (!buffer)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    return buffer;
}

bool WriteWholeFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                    const WriteOptions& options)
{
    const bool refused = options.noFollow && IsReparsePoint(path);
    OwnedFd file(refused ? INVALID_HANDLE_VALUE : OpenWide(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    if (!file.Valid() || !WriteAll(file.Get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ||
        !file.Close()) {
        ShowFormattedError(messenger, kFailedToWriteFile, path);
        return false;
    }
    return true;
}

bool WritePiecesAtomically(const std::string& path, const std::vector<FilePiece>& pieces, mode_t)
{
    // Beside the target, so the final move stays on one volume.
    const auto separator = path.find_last_of("/\\");
    const std::string folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    std::string temporary;
    HANDLE raw = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = folder + "." + name + "." + std::to_string(::GetCurrentProcessId()) + "." +
                    std::to_string(g_temporaryCounter++);
        raw = OpenWide(temporary, GENERIC_WRITE, 0, CREATE_NEW);
        if (raw == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    OwnedFd file(raw);
    if (!file.Valid())
        return false;
    bool ok = true;
    for (const auto& piece : pieces)
        ok = ok && (piece.fd < 0 ? WriteAll(file.Get(), piece.bytes.data(), piece.bytes.size())
                                 : CopyBytes(HandleOf(piece.fd), piece.offset, piece.length, file.Get()));
    ok = ok && ::FlushFileBuffers(file.Get()) != 0;
    ok = file.Close() && ok;
    const auto wideTemporary = WideFromNarrow(temporary);
    const auto widePath = WideFromNarrow(path);
    ok = ok && widePath &&
         ::MoveFileExW(wideTemporary->c_str(), widePath->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
        ::DeleteFileW(wideTemporary->c_str());
        return false;
    }
    return true;
}

bool FileExists(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    if (!wide || wide->empty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    // A folder does not count as a file, and a path that cannot be queried counts as absent.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FileHoldsBytes(const std::string& path, std::string_view bytes)
{
    if (IsReparsePoint(path))
        return false;
    OwnedFd file(OpenWide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    LARGE_INTEGER size{};
    if (!file.Valid() || !::GetFileSizeEx(file.Get(), &size) || static_cast<std::uint64_t>(size.QuadPart) != bytes.size())
        return false;
    const auto held = ReadOpenHandle(file.Get());
    return held && held->size() == bytes.size() && std::memcmp(held->data(), bytes.data(), bytes.size()) == 0;
}

int CreateFileForWriting(const std::string& path, const WriteOptions& options)
{
    if (options.noFollow && IsReparsePoint(path))
        return -1;
    return DescriptorOf(OpenWide(path, GENERIC_WRITE, 0, CREATE_ALWAYS), _O_WRONLY);
}

FolderState GetFolderState(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    if (!wide || wide->empty())
        return FolderState::NotAFolder;
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderState::Absent
                                                                             : FolderState::NotAFolder;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FolderState::NotAFolder;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((*wide + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return FolderState::Empty;
    FolderState state = FolderState::Empty;
    do {
        const std::wstring_view name = found.cFileName;
        if (name != L"." && name != L"..") {
            state = FolderState::NotEmpty;
            break;
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return state;
}

bool MakeFolder(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    return wide && !wide->empty() && ::CreateDirectoryW(wide->c_str(), nullptr) != 0;
}

bool RemoveEmptyFolder(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    return wide && !wide->empty() && ::RemoveDirectoryW(wide->c_str()) != 0;
}

bool RemoveFile(const std::string& path)
{
    const auto wide = WideFromNarrow(path);
    return wide && !wide->empty() && ::DeleteFileW(wide->c_str()) != 0;
}

} // namespace kv
