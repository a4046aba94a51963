/*
 * Writes files through a descriptor that is checked after opening, so the checks and the write
 * concern the same file whatever happens to the name meanwhile. WrittenPrivateFiles adds a memory
 * of each file's identity, taken at writing and compared at deletion. A path not written
 * successfully through that object is left alone by its Delete.
 */
#include "stub/desktop/posix/private_file.h"

#include "common/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Opened without truncation: the file is checked before a byte of it changes.
// O_NONBLOCK keeps a planted FIFO from blocking the open.
bool WriteChecked(const std::string& path, std::string_view bytes, FileIdentity* written)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    // The order matters: type, owner and link count are tested before the mode or content changes.
    // The mode passed to open applies only to a new file, so fchmod tightens an existing one
    // before any bytes go in.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    st.st_nlink == 1 && ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0 &&
                    WriteAllBytes(fd, bytes.data(), bytes.size());
    if (ok && written != nullptr) {
        const std::optional<FileIdentity> identity = IdentityOf(fd);
        if (identity)
            *written = *identity;
        ::close(fd);
        return identity.has_value();
    }
    // close comes first so that the descriptor is released on failure too; an error it reports
    // also fails the write.
    return ::close(fd) == 0 && ok;
}

} // namespace

bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes, FileIdentity* written)
{
    if (!WriteChecked(path, bytes, written)) {
        ShowFormattedError(messenger, kFailedToWriteFile, path);
        return false;
    }
    return true;
}

bool WrittenPrivateFiles::Write(IMessenger& messenger, const std::string& path, std::string_view bytes)
{
    FileIdentity identity;
    if (!WritePrivateFile(messenger, path, bytes, &identity)) {
        // Whatever the name holds now is not ours.
        m_written.erase(path);
        return false;
    }
    m_written[path] = identity;
    return true;
}

void WrittenPrivateFiles::Delete(const std::string& path)
{
    const auto it = m_written.find(path);
    if (it == m_written.end())
        return;
    DeleteIfStillSame(path, it->second);
    m_written.erase(it);
}

} // namespace kv
