// The whole-file helpers on Windows. Windows has no mode bits: a file gets
// the access of the folder it is made in, and mode is not used. The
// descriptor helpers (OpenForReading, ReadOpenFile, ReadAllBytesAt,
// WriteAllBytes, CopyFileBytes) and LiesInsideFolder have no Windows
// version yet; a piece that names a descriptor fails the write.
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/win32/wide_path.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

namespace kv {

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (valid())
            ::CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now and tells whether the close succeeded.
    bool Close()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle == INVALID_HANDLE_VALUE || ::CloseHandle(handle) != 0;
    }

private:
    HANDLE m_handle;
};

// ReadFile and WriteFile take a DWORD count; larger spans go in steps.
constexpr std::size_t kIoStep = 1u << 30;

bool WriteAll(HANDLE handle, const unsigned char* data, std::size_t length)
{
    while (length > 0) {
        const auto step = static_cast<DWORD>(std::min(length, kIoStep));
        DWORD written = 0;
        if (!::WriteFile(handle, data, step, &written, nullptr) || written == 0)
            return false;
        data += written;
        length -= written;
    }
    return true;
}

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
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::atomic<unsigned> g_temporaryCounter{0};

} // namespace

std::optional<FileBuffer> ReadWholeFile(IMessenger& messenger, const std::string& path)
{
    FileHandle file(OpenWide(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    std::optional<FileBuffer> buffer;
    if (file.valid())
        buffer = ReadOpenHandle(file.get());
    if (!buffer)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    return buffer;
}

bool WriteWholeFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                    const WriteOptions& options)
{
    const bool refused = options.noFollow && IsReparsePoint(path);
    FileHandle file(refused ? INVALID_HANDLE_VALUE : OpenWide(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    if (!file.valid() || !WriteAll(file.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) ||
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
    FileHandle file(raw);
    if (!file.valid())
        return false;
    bool ok = true;
    for (const auto& piece : pieces)
        ok = ok && piece.fd < 0 && WriteAll(file.get(), piece.bytes.data(), piece.bytes.size());
    ok = ok && ::FlushFileBuffers(file.get()) != 0;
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
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace kv
