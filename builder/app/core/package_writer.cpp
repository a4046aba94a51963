/*
 * Writes a list of byte ranges to a temporary file and renames it over the target, carrying one
 * success flag through the steps so that the first failure skips the remaining writes and the
 * rename.
 */
#include "builder/app/core/package_writer.h"

#include "common/path_utils.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t length)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t CurrentUmask()
{
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool WritePiecesAtomically(const std::string& path, const std::vector<std::span<const unsigned char>>& pieces,
                           mode_t mode)
{
    const std::string folder = GetFolderOfPath(path);
    // Beside the target because rename cannot cross file systems.
    std::string name = folder + "." + GetFileNameOfPath(path) + ".XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file for its owner only, and fchmod ignores the umask, so it is applied
    // here: 0666 under 022 gives 0644.
    bool ok = ::fchmod(fd, mode & ~CurrentUmask()) == 0;
    for (const auto& piece : pieces)
        ok = ok && WriteAll(fd, piece.data(), piece.size());
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that it runs after a failure too.
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(name.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return false;
    }
    // Make the rename itself durable; a failure here loses nothing already written.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
