// The file helpers on POSIX systems: descriptors, signals, the kernel's
// copy calls.
#include "common/file_io.h"
#include "common/owned_fd.h"

#include "common/messenger.h"
#include "common/path_utils.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <limits>
#include <new>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

mode_t CurrentUmask()
{
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The temporary file of the atomic write in progress, for the signal
// handlers: a fixed buffer, since a handler may not allocate.
constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP};
char g_pendingTemporary[PATH_MAX];
std::atomic<bool> g_cleanupArmed{false};
struct sigaction g_previousActions[3];

void RemovePendingTemporary(int signal)
{
    ::unlink(g_pendingTemporary);
    for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
        if (kCleanupSignals[i] != signal)
            continue;
        const struct sigaction& previous = g_previousActions[i];
        if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler != SIG_DFL) {
            previous.sa_handler(signal);
            return;
        }
        if ((previous.sa_flags & SA_SIGINFO) != 0) {
            // Nothing of the original siginfo is left to pass on.
            previous.sa_sigaction(signal, nullptr, nullptr);
            return;
        }
        // The signal's own end: default action, raised again once this
        // handler returns and the signal is unblocked.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
}

// While alive, the termination signals remove the temporary file first.
// One write at a time is covered; a second one at once goes without.
class TemporaryFileGuard {
public:
    explicit TemporaryFileGuard(const std::string& path)
    {
        if (path.empty() || path.size() >= sizeof g_pendingTemporary || g_cleanupArmed.exchange(true))
            return;
        std::memcpy(g_pendingTemporary, path.c_str(), path.size() + 1);
        struct sigaction action {};
        action.sa_handler = RemovePendingTemporary;
        ::sigemptyset(&action.sa_mask);
        for (int signal : kCleanupSignals)
            ::sigaddset(&action.sa_mask, signal);
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) {
            ::sigaction(kCleanupSignals[i], nullptr, &g_previousActions[i]);
            // An ignored signal (SIGHUP under nohup) stays ignored, and the
            // write goes on.
            const struct sigaction& previous = g_previousActions[i];
            if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            ::sigaction(kCleanupSignals[i], &action, nullptr);
        }
        m_armed = true;
    }
    ~TemporaryFileGuard()
    {
        if (!m_armed)
            return;
        for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
            ::sigaction(kCleanupSignals[i], &g_previousActions[i], nullptr);
        g_cleanupArmed = false;
    }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

private:
    bool m_armed = false;
};

} // namespace

int OpenForReading(const std::string& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

std::optional<FileBuffer> ReadOpenFile(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    const auto size = static_cast<std::size_t>(st.st_size);
    // Every data byte is read below or the read fails, so only the padding
    // needs zeroing.
    auto buffer = FileBuffer::AllocateForFill(size);
    if (!buffer)
        return std::nullopt;

    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer->data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt; // an error, or the file shrank under us
        done += static_cast<std::size_t>(n);
    }
    return buffer;
}

std::optional<FileBuffer> ReadWholeFile(IMessenger& messenger, const std::string& path)
{
    OwnedFd fd(OpenForReading(path));
    std::optional<FileBuffer> buffer;
    if (fd.Valid())
        buffer = ReadOpenFile(fd.Get());
    if (!buffer)
        ShowFormattedError(messenger, kUnableToReadFile, path);
    return buffer;
}

bool LiesInsideFolder(const std::string& path, const std::string& folder)
{
    char resolvedPath[PATH_MAX];
    char resolvedFolder[PATH_MAX];
    if (::realpath(path.c_str(), resolvedPath) == nullptr ||
        ::realpath(folder.empty() ? "." : folder.c_str(), resolvedFolder) == nullptr)
        return false;
    const std::string_view inner(resolvedPath);
    std::string outer(resolvedFolder);
    if (outer.back() != '/')
        outer += '/';
    return inner.size() > outer.size() && inner.starts_with(outer);
}

bool WriteWholeFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                    const WriteOptions& options)
{
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (options.noFollow)
        flags |= O_NOFOLLOW;
    OwnedFd fd(::open(path.c_str(), flags, options.mode));
    if (!fd.Valid() || !WriteAllBytes(fd.Get(), bytes.data(), bytes.size()) || !fd.Close()) {
        ShowFormattedError(messenger, kFailedToWriteFile, path);
        return false;
    }
    return true;
}

std::optional<OpenedFile> OpenRegularFile(const std::string& path)
{
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    OpenedFile opened{fd.Get(), static_cast<std::uint64_t>(st.st_size)};
    fd.Release();
    return opened;
}

std::optional<std::uint64_t> RegularFileSizeOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

bool CloseDescriptor(int fd)
{
    return ::close(fd) == 0;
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
// Larger buffers no longer stay in the cache and copy several times slower.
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

// When the two positions lie at different places within a page, the
// kernel's file-to-file copy is about half as slow again as a copy through
// a buffer the processor's cache holds; a package stores its files back to
// back, at any offset.
bool PagesLineUp(std::uint64_t offset, int outFd)
{
    const off_t at = ::lseek(outFd, 0, SEEK_CUR);
    const long page = ::sysconf(_SC_PAGESIZE);
    // A pipe or socket has no position; the kernel's copy serves it best.
    if (at < 0 || page <= 0)
        return true;
    const auto pageSize = static_cast<std::uint64_t>(page);
    return offset % pageSize == static_cast<std::uint64_t>(at) % pageSize;
}

} // namespace

bool CopyFileBytes(int inFd, std::uint64_t offset, std::uint64_t length, int outFd)
{
    const bool kernelCopy = PagesLineUp(offset, outFd);
    for (const bool useSendfile : {false, true}) {
        if (!kernelCopy)
            break;
        switch (CopyInKernel(inFd, offset, length, outFd, useSendfile)) {
        case KernelCopy::Done:
            return true;
        case KernelCopy::Failed:
            return false;
        case KernelCopy::Unsupported:
            break;
        }
    }
    // A small file gets a buffer of its own size, from the heap rather than a
    // fresh mapping.
    const auto bufferSize = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyBuffer));
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[std::max<std::size_t>(bufferSize, 1)]);
    if (!buffer)
        return false;
    while (length > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, bufferSize));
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

namespace {

// How much is written before the disk is asked to start on it: a few
// requests per megabyte, each large enough to be worth one.
constexpr std::uint64_t kWritebackStep = 256u << 10;

std::uint64_t LengthOf(const FilePiece& piece)
{
    return piece.fd < 0 ? piece.bytes.size() : piece.length;
}

std::uint64_t TotalLength(const std::vector<FilePiece>& pieces)
{
    std::uint64_t total = 0;
    for (const auto& piece : pieces)
        total += LengthOf(piece);
    return total;
}

} // namespace

bool ReserveFileRoom(int fd, std::uint64_t size)
{
    if (size == 0 || size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return true;
    int result;
    do
        // The size still grows only as bytes are written: a reader of the
        // file never sees more than is there.
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EFBIG);
}

bool WritePiecesAtomically(const std::string& path, const std::vector<FilePiece>& pieces, mode_t mode)
{
    std::string folder = GetFolderOfPath(path);
    std::string name = folder + "." + GetFileNameOfPath(path) + ".XXXXXX";
    // The signals wait while the file is made and the guard armed, so no
    // moment leaves it unguarded.
    sigset_t blocked;
    sigset_t previousMask;
    ::sigemptyset(&blocked);
    for (int signal : kCleanupSignals)
        ::sigaddset(&blocked, signal);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    const int raw = ::mkstemp(name.data());
    TemporaryFileGuard guard(raw >= 0 ? name : std::string());
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (raw < 0)
        return false;
    OwnedFd fd(raw);
    // mkstemp made it 0600: nobody else reads a half-written file, and a
    // package is not runnable before it is whole.
    bool ok = ReserveFileRoom(fd.Get(), TotalLength(pieces));
    // The disk is handed each stretch as soon as it is written, so it works
    // while the rest is written and the flush waits only for the tail.
    std::uint64_t written = 0;
    std::uint64_t handed = 0;
    for (const auto& piece : pieces) {
        ok = ok && (piece.fd < 0 ? WriteAllBytes(fd.Get(), piece.bytes.data(), piece.bytes.size())
                                 : CopyFileBytes(piece.fd, piece.offset, piece.length, fd.Get()));
        written += LengthOf(piece);
        if (ok && written - handed >= kWritebackStep) {
            // Only a start: a failure here is the flush's to report.
            ::sync_file_range(fd.Get(), static_cast<off_t>(handed), static_cast<off_t>(written - handed),
                              SYNC_FILE_RANGE_WRITE);
            handed = written;
        }
    }
    ok = ok && ::fsync(fd.Get()) == 0;
    // The final mode once the bytes are flushed; the folder's flush after
    // the rename commits it with the rename (a journal commit of its own for
    // the mode alone cost as long again as the bytes of a small package).
    ok = ok && ::fchmod(fd.Get(), mode & ~CurrentUmask()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(name.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    OwnedFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid())
        ::fsync(dir.Get());
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileHoldsBytes(const std::string& path, std::string_view bytes)
{
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != bytes.size())
        return false;
    unsigned char piece[4096];
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t step = std::min(bytes.size() - done, sizeof piece);
        if (!ReadAllBytesAt(fd.Get(), done, {piece, step}) || std::memcmp(piece, bytes.data() + done, step) != 0)
            return false;
        done += step;
    }
    return true;
}

int CreateFileForWriting(const std::string& path, const WriteOptions& options)
{
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    if (options.noFollow)
        flags |= O_NOFOLLOW;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, options.mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

FolderState GetFolderState(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? FolderState::Absent : FolderState::NotAFolder;
    if (!S_ISDIR(st.st_mode))
        return FolderState::NotAFolder;
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr)
        return FolderState::NotAFolder;
    FolderState state = FolderState::Empty;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            state = FolderState::NotEmpty;
            break;
        }
    }
    ::closedir(folder);
    return state;
}

bool MakeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0;
}

bool RemoveEmptyFolder(const std::string& path)
{
    return ::rmdir(path.c_str()) == 0;
}

bool RemoveFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

} // namespace kv
