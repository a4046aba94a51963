#pragma once
// Where browser mode puts the page that opens the reader's browser on the
// course, and the folder that holds it.
//
// A browser confined as snap and flatpak confine them has a /tmp of its
// own and may read only the home's plain (not hidden) files, or only the
// download folder: a page in $TMPDIR is "File not found" there. So the page
// goes into the reader's download folder when there is one the desktop
// names (every confined browser is let in there: it saves downloads to
// it), else straight into the home, and only where neither can be written
// into the temporary folder. The folder is the reader's alone (0700, the
// page 0600): the address inside holds the run's secret.
//
// It is made, written and removed through its descriptor, with the lock
// and record of an extraction folder (extract_folder.h), so that another
// user cannot swap it for a link, and a run killed before its browser came
// leaves a folder the next start's sweep proves stale and removes.

#include "stub/runtime/extract_folder.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

inline constexpr std::string_view kRedirectFolderPrefix = "loftmere-";
inline constexpr std::string_view kRedirectFileName = "course.html";

// "loftmere-" and 16 lower-case hex digits.
bool IsRedirectFolderName(std::string_view name);

// The download folder $XDG_CONFIG_HOME/user-dirs.dirs names (XDG_DOWNLOAD_DIR,
// "$HOME/..." or absolute), given that file's text; nullopt when it names none.
std::optional<std::string> DownloadFolderIn(std::string_view userDirs, const std::string& home);

// The places to try, best first, each ending in "/": downloadFolder when it
// lies in home and no part of it below home is hidden, home, then temp.
std::vector<std::string> RedirectFolderPlaces(const std::optional<std::string>& home,
                                              const std::optional<std::string>& downloadFolder,
                                              const std::optional<std::string>& temp);
// The same for this process's environment.
std::vector<std::string> RedirectFolderPlaces();

class RedirectFolder {
public:
    // Sweeps each place of stale redirect folders, then makes a folder
    // with an unguessable name in the first place that takes one; null when
    // none does.
    static std::unique_ptr<RedirectFolder> Make(const std::vector<std::string>& places);
    // Removes the page, the lock and the folder, by the folder's descriptor.
    ~RedirectFolder();
    RedirectFolder(const RedirectFolder&) = delete;
    RedirectFolder& operator=(const RedirectFolder&) = delete;

    // Writes (or rewrites) the page that forwards to address; false when it
    // cannot be written.
    bool WritePage(const std::string& address);
    // The page's full path.
    std::string PagePath() const;
    const std::string& Path() const { return m_folder->Path(); }

private:
    explicit RedirectFolder(std::unique_ptr<ExtractFolder> folder) : m_folder(std::move(folder)) {}

    std::unique_ptr<ExtractFolder> m_folder;
};

} // namespace kv
