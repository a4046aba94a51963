#include "file_io.h"

#include "messenger.h"
#include "path_utils.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and tells whether the close succeeded (a late write error
    // can surface here).
    bool Close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

mode_t CurrentUmask()
{
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

std::optional<FileBuffer> FileBuffer::Allocate(std::size_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() - kPadding)
        return std::nullopt;
    FileBuffer buffer;
    buffer.m_pData.reset(new (std::nothrow) unsigned char[size + kPadding]());
    if (!buffer.m_pData)
        return std::nullopt;
    buffer.m_nSize = size;
    return buffer;
}

std::optional<FileBuffer> FileBuffer::AllocateForFill(std::size_t size)
{
    if (size > std::numeric_limits<std::size_t>::max() - kPadding)
        return std::nullopt;
    FileBuffer buffer;
    buffer.m_pData.reset(new (std::nothrow) unsigned char[size + kPadding]);
    if (!buffer.m_pData)
        return std::nullopt;
    std::memset(buffer.m_pData.get() + size, 0, kPadding);
    buffer.m_nSize = size;
    return buffer;
}

std::string_view FileBuffer::text() const
{
    if (!m_pData)
        return {};
    const char* p = reinterpret_cast<const char*>(m_pData.get());
    return std::string_view(p, ::strnlen(p, m_nSize));
}

void ShowFormattedError(IMessenger& messenger, std::string_view format, std::string_view text)
{
    std::string message(format);
    const auto at = message.find("%s");
    if (at != std::string::npos)
        message.replace(at, 2, text);
    messenger.ShowError(message);
}

std::optional<FileBuffer> ReadWholeFile(IMessenger& messenger, const std::string& path)
{
    auto fail = [&]() -> std::optional<FileBuffer> {
        ShowFormattedError(messenger, kUnableToReadFile, path);
        return std::nullopt;
    };

    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return fail();
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::uint32_t>::max())
        return fail();

    const auto size = static_cast<std::size_t>(st.st_size);
    // Every data byte is read below or the read fails, so only the padding
    // needs zeroing.
    auto buffer = FileBuffer::AllocateForFill(size);
    if (!buffer)
        return fail();

    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd.get(), buffer->data() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(); // an error, or the file shrank under us
        done += static_cast<std::size_t>(n);
    }
    return buffer;
}

bool WriteWholeFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                    const WriteOptions& options)
{
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (options.noFollow)
        flags |= O_NOFOLLOW;
    FileDescriptor fd(::open(path.c_str(), flags, options.mode));
    if (!fd.valid() || !WriteAllBytes(fd.get(), bytes.data(), bytes.size()) || !fd.Close()) {
        ShowFormattedError(messenger, kFailedToWriteFile, path);
        return false;
    }
    return true;
}

bool ReadAllBytesAt(int fd, std::uint64_t offset, std::span<unsigned char> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// The most one call asks the kernel for: large enough to keep the calls
// few, small enough to stay interruptible.
constexpr std::size_t kCopyStep = 64u << 20;
constexpr std::size_t kCopyBuffer = 256u << 10;

enum class KernelCopy { Done, Failed, Unsupported };

// Errors that say "not this way" rather than "this failed".
bool IsUnsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF ||
           error == EPERM;
}

KernelCopy CopyInKernel(int inFd, std::uint64_t& offset, std::uint64_t& left, int outFd, bool useSendfile)
{
    bool moved = false;
    while (left > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(left, kCopyStep));
        auto from = static_cast<off_t>(offset);
        const ssize_t n = useSendfile ? ::sendfile(outFd, inFd, &from, step)
                                      : ::copy_file_range(inFd, &from, outFd, nullptr, step, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return !moved && IsUnsupported(errno) ? KernelCopy::Unsupported : KernelCopy::Failed;
        if (n == 0)
            return KernelCopy::Failed; // the file ended early
        moved = true;
        offset += static_cast<std::uint64_t>(n);
        left -= static_cast<std::uint64_t>(n);
    }
    return KernelCopy::Done;
}

} // namespace

bool CopyFileBytes(int inFd, std::uint64_t offset, std::uint64_t length, int outFd)
{
    for (const bool useSendfile : {false, true}) {
        switch (CopyInKernel(inFd, offset, length, outFd, useSendfile)) {
        case KernelCopy::Done:
            return true;
        case KernelCopy::Failed:
            return false;
        case KernelCopy::Unsupported:
            break;
        }
    }
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyBuffer]);
    if (!buffer)
        return false;
    while (length > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer));
        if (!ReadAllBytesAt(inFd, offset, {buffer.get(), piece}) || !WriteAllBytes(outFd, buffer.get(), piece))
            return false;
        offset += piece;
        length -= piece;
    }
    return true;
}

bool WriteAllBytes(int fd, const void* data, std::size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WritePiecesAtomically(const std::string& path,
                           const std::vector<std::span<const unsigned char>>& pieces, mode_t mode)
{
    std::vector<FilePiece> filePieces;
    filePieces.reserve(pieces.size());
    for (const auto& piece : pieces)
        filePieces.push_back(FilePiece{piece});
    return WritePiecesAtomically(path, filePieces, mode);
}

bool WritePiecesAtomically(const std::string& path, const std::vector<FilePiece>& pieces, mode_t mode)
{
    std::string folder = GetFolderOfPath(path);
    std::string name = folder + "." + GetFileNameOfPath(path) + ".XXXXXX";
    int raw = ::mkstemp(name.data());
    if (raw < 0)
        return false;
    FileDescriptor fd(raw);
    bool ok = ::fchmod(fd.get(), mode & ~CurrentUmask()) == 0;
    for (const auto& piece : pieces)
        ok = ok && (piece.fd < 0 ? WriteAllBytes(fd.get(), piece.bytes.data(), piece.bytes.size())
                                 : CopyFileBytes(piece.fd, piece.offset, piece.length, fd.get()));
    ok = ok && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(name.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
    return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode)
{
    return WritePiecesAtomically(
        path, {{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}}, mode);
}

bool WriteWholeFileAtomically(IMessenger& messenger, const std::string& path,
                              std::string_view bytes, mode_t mode)
{
    if (WriteFileAtomically(path, bytes, mode))
        return true;
    ShowFormattedError(messenger, kFailedToWriteFile, path);
    return false;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace kv
