/*
 * Gives the page that forwards a browser to the course a private, randomly named folder where that
 * browser can read it. RedirectFolderPlaces reads the desktop's folder list through
 * DownloadFolderIn and yields candidates, best first, dropping those that are missing, links or
 * another user's, the temporary folder excepted. RedirectFolder::Make walks them until one takes a
 * new folder. WritePage then fills in the page, PagePath names it, and the destructor removes the
 * folder, so the object must outlive the browser's reading of the page.
 */
#include "stub/browser/posix/redirect_folder.h"

#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/runtime/posix/posix_file_system.h"
#include "stub/desktop/posix/user_folders.h"
#include "stub/desktop/redirect_page.h"

#include "common/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// Make cuts its token to this length and IsRedirectFolderName accepts no other, so a change would
// hide folders left under the old length from the sweep.
constexpr std::size_t kRandomDigits = 16;
constexpr int kNameAttempts = 16;
// A user-dirs.dirs is a few lines; anything longer is not one.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// This user's own directory, reached without a link in its last part.
bool IsOwnFolder(const std::string& path)
{
    // lstat follows a link when the path ends in a slash, so the slash goes first; otherwise a
    // link to a directory would pass as one.
    struct stat st {};
    return ::lstat(WithoutSlash(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

} // namespace

bool IsRedirectFolderName(std::string_view name)
{
    if (name.substr(0, kRedirectFolderPrefix.size()) != kRedirectFolderPrefix)
        return false;
    name.remove_prefix(kRedirectFolderPrefix.size());
    return name.size() == kRandomDigits && name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::optional<std::string> DownloadFolderIn(std::string_view userDirs, const std::string& home)
{
    // The opening quote is part of the key, so an unquoted value or a line starting with # is
    // passed over. A later usable line replaces an earlier one, as when a shell reads the file.
    constexpr std::string_view key = "XDG_DOWNLOAD_DIR=\"";
    std::optional<std::string> found;
    std::size_t begin = 0;
    while (begin < userDirs.size()) {
        std::size_t end = userDirs.find('\n', begin);
        if (end == std::string_view::npos)
            end = userDirs.size();
        std::string_view line = userDirs.substr(begin, end - begin);
        begin = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.substr(0, key.size()) != key)
            continue;
        line.remove_prefix(key.size());
        const std::size_t close = line.find('"');
        if (close == std::string_view::npos)
            continue;
        const std::string_view value = line.substr(0, close);
        // Escapes and other variables are the shell's; such a line is not followed.
        if (value.find('\\') != std::string_view::npos)
            continue;
        // With home /home/ann, "$HOME/Downloads" loses its first five characters and becomes
        // /home/ann/Downloads. "$HOMEX/a" fits neither branch and leaves found as it was.
        if (value == "$HOME" || value.substr(0, 6) == "$HOME/")
            found = home + std::string(value.substr(5));
        else if (!value.empty() && value.front() == '/' && value.find('$') == std::string_view::npos)
            found = std::string(value);
    }
    return found;
}

std::vector<std::string> RedirectFolderPlaces(const std::optional<std::string>& home,
                                              const std::optional<std::string>& downloadFolder,
                                              const std::optional<std::string>& temp)
{
    std::vector<std::string> places;
    if (home && !home->empty()) {
        const std::string homeFolder = WithSlash(*home);
        if (downloadFolder) {
            const std::string download = WithSlash(*downloadFolder);
            // Both sides end in a slash, so /home/annex/ does not count as lying in /home/ann/. A
            // download folder equal to the home is left out because the home is added below
            // anyway.
            bool plain = download.compare(0, homeFolder.size(), homeFolder) == 0 && download != homeFolder;
            // A confined browser reads no hidden folder, nor "..".
            for (std::size_t at = homeFolder.size() - 1; plain && at != std::string::npos;
                 at = download.find('/', at + 1))
                plain = at + 1 >= download.size() || download[at + 1] != '.';
            if (plain)
                places.push_back(download);
        }
        places.push_back(homeFolder);
    }
    if (temp && !temp->empty())
        places.push_back(WithSlash(*temp));
    return places;
}

std::vector<std::string> RedirectFolderPlaces()
{
    // The home and config folder of the package's other files; without a
    // home the temporary folder serves.
    const std::optional<std::string> home = FindUserHome();
    std::optional<std::string> download;
    if (home) {
        // Read through a descriptor: the launcher is static, and file
        // streams would bring the locale machinery into every package.
        const int fd = OpenForReading(UserConfigFolder(*home) + "/user-dirs.dirs");
        std::string text;
        if (fd >= 0) {
            // The size is checked before each read, so text can exceed the limit by less than one
            // buffer. An interrupted read is repeated; another error ends the loop with what has
            // arrived.
            char buffer[4096];
            for (ssize_t got = 0; text.size() < kMaxUserDirsBytes &&
                                  ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR));)
                if (got > 0)
                    text.append(buffer, static_cast<std::size_t>(got));
            CloseDescriptor(fd);
        }
        download = DownloadFolderIn(text, *home);
        // The desktop's usual name, where it keeps no list.
        if (!download && fd < 0)
            download = WithSlash(*home) + "Downloads";
    }
    std::vector<std::string> places;
    for (std::string& place : RedirectFolderPlaces(home, download, GetTempDirectoryPath()))
        if (IsOwnFolder(place) || place == GetTempDirectoryPath())
            places.push_back(std::move(place));
    return places;
}

std::unique_ptr<RedirectFolder> RedirectFolder::Make(const std::vector<std::string>& places)
{
    for (const std::string& place : places) {
        // Only the places reached are swept: once a folder is made, later ones are left alone.
        SweepStaleFoldersNamed(place, IsRedirectFolderName);
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            // Without random digits the name could be guessed wherever it stood, so a failure here
            // ends the search instead of moving on.
            const std::optional<std::string> random = MakeToken();
            if (!random)
                return nullptr;
            std::unique_ptr<ExtractFolder> folder;
            const std::string path =
                place + std::string(kRedirectFolderPrefix) + random->substr(0, kRandomDigits);
            const ExtractFolder::Made made = ExtractFolder::Create(path, folder);
            if (made == ExtractFolder::Made::Created)
                return std::unique_ptr<RedirectFolder>(new RedirectFolder(std::move(folder)));
            // A result that is neither Created nor Failed goes round again with fresh digits;
            // Failed leaves just the attempt loop.
            if (made == ExtractFolder::Made::Failed)
                break; // a read-only home, say: the next place
        }
    }
    return nullptr;
}

RedirectFolder::~RedirectFolder()
{
    m_folder->Remove();
}

bool RedirectFolder::WritePage(const std::string& address)
{
    const int fd = m_folder->CreateFile(std::string(kRedirectFileName));
    if (fd < 0)
        return false;
    const std::string page = MakeRedirectPage(address);
    const bool written = WriteAllBytes(fd, page.data(), page.size());
    // CloseFile stands first so that it runs even after a failed write; the other order would skip
    // it.
    return m_folder->CloseFile(fd) && written;
}

std::string RedirectFolder::PagePath() const
{
    return m_folder->Path() + std::string(kRedirectFileName);
}

} // namespace kv
