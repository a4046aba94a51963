// The INI store's file side: reading, the atomic write, and where the file
// lives.

#include "stub/browser/ini_profile_store.h"

#include "common/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// A settings file is a few lines; anything far larger is not ours to parse.
constexpr off_t kMaxStoreBytes = 1 << 20;

enum class ReadStatus { Read, Absent, Failed };

ReadStatus ReadStoreFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Absent : ReadStatus::Failed;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxStoreBytes;
    if (ok) {
        text.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        while (ok && filled < text.size()) {
            const ssize_t n = ::read(fd, text.data() + filled, text.size() - filled);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                filled += static_cast<std::size_t>(n);
        }
    }
    ::close(fd);
    return ok ? ReadStatus::Read : ReadStatus::Failed;
}

// Each missing folder of path, for the user only.
bool MakeFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

std::optional<std::string> IniProfileStore::ReadRaw(const std::string& section, const std::string& key)
{
    std::string text;
    if (ReadStoreFile(m_file, text) != ReadStatus::Read)
        return std::nullopt;
    return FindIniValue(text, section, key);
}

bool IniProfileStore::WriteRaw(const std::string& section, const std::string& key, const std::string& raw)
{
    std::string text;
    // A file that exists but cannot be read is not overwritten: its other
    // values would be lost.
    if (ReadStoreFile(m_file, text) == ReadStatus::Failed)
        return false;
    return MakeFolders(m_folderPath) && WriteFileAtomically(m_file, SetIniValue(text, section, key, raw), 0600);
}

} // namespace kv
