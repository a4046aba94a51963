#include "stub/runtime/extract_folder.h"

#include "common/file_io.h"
#include "common/random_bytes.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// The change time is part of the identity, so full equality means the same inode, unaltered since
// it was recorded: a write, chmod or rename moves it.
FileIdentity IdentityOfStat(const struct stat& st)
{
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec};
}

// Leaves out the change time, for cases where it moves legitimately: a folder's changes with each
// file created in it, and a file's changes while it is written.
bool SameInode(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

// The identity of name inside dirFd, not following a link.
std::optional<struct stat> StatAt(int dirFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return st;
}

// Keeps the *at calls inside their directory: a slash or ".." would lead out of it, and an
// embedded zero byte would make c_str() name a different, shorter file.
bool IsPlainName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Splits "/a/b/name" into "/a/b" and "name"; a bare name lies in ".".
std::pair<std::string, std::string> SplitPath(std::string path)
{
    // "/tmp/Package17/" gives "/tmp" and "Package17", and "/Package17" gives "/" and "Package17".
    // "/" alone gives an empty name, which IsPlainName then refuses.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Removes name from dirFd when it is still the directory with identity made.
void RemoveFolderIfSame(int parentFd, const std::string& name, const FileIdentity& made)
{
    if (const auto st = StatAt(parentFd, name); st && S_ISDIR(st->st_mode) && SameInode(IdentityOfStat(*st), made))
        ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR); // fails while others' files remain
}

std::vector<std::string> ReadRecord(int lockFd)
{
    std::string record;
    char buffer[4096];
    // pread leaves the descriptor's offset alone. The limit is tested before each read, so the
    // record can pass it by up to 4095 bytes; a read error ends the loop with what was read so
    // far.
    for (off_t at = 0; record.size() < kMaxFolderRecordSize;) {
        const ssize_t got = ::pread(lockFd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        record.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return ParseFolderRecord(record);
}

} // namespace

std::optional<std::string> UnguessableDigits()
{
    unsigned char bytes[kUnguessableDigits / 2];
    if (!FillRandomBytes(bytes))
        return std::nullopt;
    return HexDigits(bytes);
}

std::optional<FileIdentity> IdentityOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return IdentityOfStat(st);
}

// Sets folder only on Created; on other results the partly built object closes its descriptors as
// it goes.
ExtractFolder::Made ExtractFolder::Create(const std::string& path, std::unique_ptr<ExtractFolder>& folder)
{
    auto [parent, name] = SplitPath(path);
    if (!IsPlainName(name))
        return Made::Failed;
    std::unique_ptr<ExtractFolder> made(new ExtractFolder);
    made->m_name = name;
    made->m_path = path;
    while (made->m_path.size() > 1 && made->m_path.back() == '/')
        made->m_path.pop_back();
    made->m_path += '/';

    made->m_parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (made->m_parentFd < 0)
        return Made::Failed;
    // mkdirat never adopts an existing directory, so AlreadyExists tells the caller to try another
    // name.
    if (::mkdirat(made->m_parentFd, name.c_str(), kFolderMode) != 0)
        return errno == EEXIST ? Made::AlreadyExists : Made::Failed;

    // From here on the folder is reached only through its descriptor; what
    // was opened must be the directory just made, this user's own.
    made->m_fd = ::openat(made->m_parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (made->m_fd < 0 || ::fstat(made->m_fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return Made::Failed;
    made->m_identity = IdentityOfStat(st);
    // The umask may have taken the owner's bits; others get none either way.
    ::fchmod(made->m_fd, kFolderMode);

    // The lock is taken before the file gets the name a sweep looks for, so
    // no sweep can take a live folder for a stale one.
    const std::string newName(kFolderLockNewName);
    const std::string lockName(kFolderLockName);
    // O_APPEND puts each record entry after the last. The lock lasts as long as this open file, so
    // the system drops it even when the process crashes.
    made->m_lockFd = ::openat(made->m_fd, newName.c_str(),
                              O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    const bool locked = made->m_lockFd >= 0 && ::flock(made->m_lockFd, LOCK_EX | LOCK_NB) == 0 &&
                        ::renameat(made->m_fd, newName.c_str(), made->m_fd, lockName.c_str()) == 0;
    if (!locked) {
        ::unlinkat(made->m_fd, newName.c_str(), 0);
        RemoveFolderIfSame(made->m_parentFd, name, made->m_identity);
        return Made::Failed;
    }
    folder = std::move(made);
    return Made::Created;
}

// Deletes nothing. Closing the lock file releases the lock, so a folder still on disk can then be
// swept.
ExtractFolder::~ExtractFolder()
{
    CloseIfOpen(m_lockFd);
    CloseIfOpen(m_fd);
    CloseIfOpen(m_parentFd);
}

int ExtractFolder::CreateFile(const std::string& name)
{
    // An entry carrying a lock file name would collide with the file that marks the folder as
    // live.
    if (!IsPlainName(name) || name == kFolderLockName || name == kFolderLockNewName) {
        errno = EINVAL;
        return -1;
    }
    auto earlier = std::find_if(m_written.begin(), m_written.end(), [&](const auto& w) { return w.first == name; });
    // The name is already in the lock file, so no second entry is added. If the earlier file was
    // altered since, it stays, and the O_EXCL open below fails.
    if (earlier != m_written.end()) {
        // A second entry of the same name replaces the first one's file.
        if (Wrote(name))
            ::unlinkat(m_fd, name.c_str(), 0);
        m_written.erase(earlier);
    } else {
        // Recorded before it exists, so a run that dies mid-write leaves
        // nothing the sweep does not know of.
        const std::string record = FolderRecordEntry(name);
        if (!WriteAllBytes(m_lockFd, record.data(), record.size()))
            return -1;
    }
    const int fd = ::openat(m_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0)
        return -1;
    // This identity is provisional: writing moves the change time, and CloseFile stores the final
    // one.
    if (const auto identity = IdentityOf(fd))
        m_written.emplace_back(name, *identity);
    return fd;
}

// Finds the entry by inode alone, since its stored change time is out of date by now. Without this
// update Wrote would take the file for a foreign one and leave it on disk.
bool ExtractFolder::CloseFile(int fd)
{
    if (const auto identity = IdentityOf(fd))
        for (auto& written : m_written)
            if (SameInode(written.second, *identity))
                written.second = *identity;
    return ::close(fd) == 0;
}

bool ExtractFolder::Wrote(const std::string& name) const
{
    for (const auto& [writtenName, identity] : m_written)
        if (writtenName == name) {
            const auto st = StatAt(m_fd, name);
            return st && S_ISREG(st->st_mode) && IdentityOfStat(*st) == identity;
        }
    return false;
}

void ExtractFolder::DeleteWritten()
{
    for (const auto& [name, identity] : m_written)
        if (Wrote(name))
            ::unlinkat(m_fd, name.c_str(), 0);
    m_written.clear();
}

void ExtractFolder::Remove()
{
    DeleteWritten();
    // The lock descriptor is -1 after a first Remove, so a repeated call stops here.
    if (m_lockFd < 0)
        return;
    const std::string lockName(kFolderLockName);
    // Read afresh, because every appended entry changed the lock file's change time. If foreign
    // files keep the folder in place, it no longer has a lock file, and later sweeps pass it by.
    const auto lock = IdentityOf(m_lockFd);
    if (const auto st = StatAt(m_fd, lockName); st && lock && IdentityOfStat(*st) == *lock)
        ::unlinkat(m_fd, lockName.c_str(), 0);
    RemoveFolderIfSame(m_parentFd, m_name, m_identity);
    CloseIfOpen(m_lockFd);
}

namespace {

// In the folder dirFd: when it holds this user's lock file and nobody holds
// the lock, deletes the files the lock file records, then the lock file.
bool DeleteWrittenIfStale(int dirFd)
{
    const std::string lockName(kFolderLockName);
    // O_NONBLOCK: a FIFO under the lock's name must not hang the start.
    int lockFd = ::openat(dirFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat lockStat {};
    // A live run still holds its lock, so the non-blocking flock fails and the folder is left
    // alone. So is a folder without a lock file.
    const bool stale = lockFd >= 0 && ::fstat(lockFd, &lockStat) == 0 && S_ISREG(lockStat.st_mode) &&
                       lockStat.st_uid == ::geteuid() && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0;
    if (stale) {
        // The record holds names, not identities, so type and owner are checked instead. The lock
        // file goes last: a sweep cut short leaves it in place for the next one to resume from.
        for (const std::string& written : ReadRecord(lockFd)) {
            if (!IsPlainName(written) || written == lockName)
                continue;
            if (const auto st = StatAt(dirFd, written); st && S_ISREG(st->st_mode) && st->st_uid == ::geteuid())
                ::unlinkat(dirFd, written.c_str(), 0);
        }
        ::unlinkat(dirFd, lockName.c_str(), 0);
    }
    CloseIfOpen(lockFd);
    return stale;
}

} // namespace

bool RemoveStaleFolder(int parentFd, const std::string& name)
{
    const auto atName = StatAt(parentFd, name);
    if (!atName || !S_ISDIR(atName->st_mode) || atName->st_uid != ::geteuid())
        return false;
    int dirFd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const auto opened = IdentityOf(dirFd);
    // Confirms that the directory opened is the one whose owner was checked, in case the name
    // changed hands between the two calls.
    const bool stale = opened && SameInode(*opened, IdentityOfStat(*atName)) && DeleteWrittenIfStale(dirFd);
    if (stale)
        RemoveFolderIfSame(parentFd, name, IdentityOfStat(*atName));
    CloseIfOpen(dirFd);
    return stale;
}

// The caller keeps ownership of folderFd. The path serves only to reach the parent, as a directory
// is removed by name; true means the folder was stale, even if it could not be removed.
bool RemoveStaleFolderAt(int folderFd, const std::string& folderPath)
{
    if (!DeleteWrittenIfStale(folderFd))
        return false;
    const auto [parent, name] = SplitPath(folderPath);
    const auto opened = IdentityOf(folderFd);
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd >= 0 && opened && IsPlainName(name))
        RemoveFolderIfSame(parentFd, name, *opened);
    if (parentFd >= 0)
        ::close(parentFd);
    return true;
}

void SweepStaleFolders(const std::string& tempPath)
{
    SweepStaleFoldersNamed(tempPath, IsExtractFolderName);
}

void SweepStaleFoldersNamed(const std::string& path, bool (*isName)(std::string_view))
{
    const int parentFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    std::vector<std::string> candidates;
    if (const int listFd = ::dup(parentFd); listFd >= 0) {
        if (DIR* dir = ::fdopendir(listFd)) {
            while (const dirent* entry = ::readdir(dir))
                if (isName(entry->d_name))
                    candidates.emplace_back(entry->d_name);
            ::closedir(dir);
        } else {
            ::close(listFd);
        }
    }
    for (const std::string& name : candidates)
        RemoveStaleFolder(parentFd, name);
    ::close(parentFd);
}

bool DeleteIfStillSame(const std::string& path, const FileIdentity& made)
{
    const auto [parent, name] = SplitPath(path);
    if (!IsPlainName(name))
        return false;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    bool deleted = false;
    // Compares the full identity, so a file modified since made was taken is kept, and the result
    // is false.
    if (const auto st = StatAt(parentFd, name); st && !S_ISDIR(st->st_mode) && IdentityOfStat(*st) == made)
        deleted = ::unlinkat(parentFd, name.c_str(), 0) == 0;
    ::close(parentFd);
    return deleted;
}

} // namespace kv
