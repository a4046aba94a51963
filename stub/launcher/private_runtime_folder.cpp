/*
 * Makes a temporary runtime folder, names it to a child process through a changed environment, and
 * deletes it with its contents at the end. The descriptor and the path are set together or not at
 * all; the destructor tests the one and Environment the other to learn whether there is a folder.
 * The object must live until the child is done with the folder.
 */
#include "stub/launcher/private_runtime_folder.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace kv {

namespace {

constexpr std::string_view kVariable = "XDG_RUNTIME_DIR=";
// Qt and the engine put a socket or two there; deeper is not theirs.
constexpr int kMaxDepth = 8;

// What the window program and its helpers left in folder, never through a link.
void EmptyFolder(int folder, int depth)
{
    // closedir closes the descriptor it was given, so the listing gets a duplicate and folder
    // stays open for the unlinkat calls.
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (dir == nullptr) {
        if (listing >= 0)
            ::close(listing);
        return;
    }
    // Names are collected before anything is removed, since deleting during readdir may change
    // what it returns.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..")
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        // Succeeds for files, sockets and links; a directory fails here and is opened and emptied
        // below, down to the depth limit.
        if (::unlinkat(folder, name.c_str(), 0) == 0 || depth >= kMaxDepth)
            continue;
        OwnedFd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.Valid())
            continue;
        EmptyFolder(inner.Get(), depth + 1);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

} // namespace

PrivateRuntimeFolder::PrivateRuntimeFolder()
{
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    if (given != nullptr && *given != '\0')
        return;
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
    while (pattern.size() > 1 && pattern.back() == '/')
        pattern.pop_back();
    pattern += "/loftmere-runtime-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        return;
    m_fd.Reset(::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (m_fd.Valid())
        m_path = std::move(pattern);
    else
        ::rmdir(pattern.c_str());
}

PrivateRuntimeFolder::~PrivateRuntimeFolder()
{
    if (!m_fd.Valid())
        return;
    EmptyFolder(m_fd.Get(), 0);
    // The path may by now name something else, so it is removed only if device and inode match the
    // open folder.
    struct stat made {};
    struct stat now {};
    if (::fstat(m_fd.Get(), &made) == 0 && ::lstat(m_path.c_str(), &now) == 0 && made.st_dev == now.st_dev &&
        made.st_ino == now.st_ino)
        ::rmdir(m_path.c_str());
}

std::vector<char*> PrivateRuntimeFolder::Environment()
{
    std::vector<char*> entries;
    if (!m_path.empty()) {
        m_entry = std::string(kVariable) + m_path;
        entries.push_back(m_entry.data());
    }
    // An inherited empty XDG_RUNTIME_DIR is left out, or the child would see the variable twice.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (m_path.empty() || !std::string_view(*entry).starts_with(kVariable))
            entries.push_back(*entry);
    entries.push_back(nullptr);
    return entries;
}

} // namespace kv
