#include "builder/app/cli/preview_command.h"

#include "builder/app/cli/cli_messenger.h"
#include "builder/app/cli/cli_platform.h"
#include "builder/app/core/builder_core.h"
#include "builder/app/core/input_validation.h"
#include "builder/convert/builder_state.h"
#include "common/clock.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/owned_fd.h"
#include "common/path_utils.h"
#include "common/text_ops.h"
#include "stub/browser/memory_file.h"
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoPreviewFolder = "The preview cannot start: no private folder could be made in %s";
constexpr std::string_view kPreviewNoBrowser =
    "No browser could be started for the preview: run it with --no-browser and open the address it prints";
constexpr std::string_view kNoPreviewAddress =
    "The preview cannot start: no local address for the browser could be opened";
constexpr std::string_view kNoWatch = "The preview cannot watch the course folder for changes: %s";
// Pages larger than this are served without the banner, as they are.
constexpr std::uint64_t kMaxBannerPageBytes = 64u << 20;
// A preview runs until the author ends it, however long the page is left.
constexpr std::int64_t kNoIdleEnd = std::int64_t{1} << 60;

constexpr std::string_view kBannerStyle =
    "<div style=\"background:#fff3c4;border-bottom:1px solid #c9a800;color:#000;font:bold 14px sans-serif;"
    "padding:6px;text-align:center\">";

// The save "dialog" of every preview build: the private folder's package.
class PreviewSaveDialog final : public ISaveFileDialog {
public:
    std::optional<SaveFileAnswer> AskSaveFile(const SaveFileRequest&) override { return SaveFileAnswer{path, 0}; }
    std::string path;
};

// The build's messages, less its success line (a preview makes no package
// for anyone); the folder's settings file is loaded without a question.
class PreviewMessenger final : public IMessenger {
public:
    explicit PreviewMessenger(IMessenger& inner) : m_inner(inner) {}
    void ShowError(const std::string& text) override { m_inner.ShowError(text); }
    void ShowInformation(const std::string& text) override
    {
        if (text != kPackageCreated)
            m_inner.ShowInformation(text);
    }
    bool AskYesNo(const std::string&, bool) override { return true; }

private:
    IMessenger& m_inner;
};

// The course folder's changes, through inotify. The builder reads no
// sub-folder, so only the folder itself is watched.
class FolderWatch {
public:
    bool Start(const std::string& folder)
    {
        m_fd.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!m_fd.Valid())
            return false;
        constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                          IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
        return ::inotify_add_watch(m_fd.Get(), folder.c_str(), kEvents) >= 0;
    }

    // True when anything happened since the last call; never waits.
    bool Changed()
    {
        bool changed = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd.Get(), buffer, sizeof buffer);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return changed;
        }
    }

private:
    OwnedFd m_fd;
};

std::optional<std::string> ReadAll(IOpenedFile& file)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(file.Size()));
    char buffer[16384];
    for (;;) {
        const std::optional<std::size_t> n = file.Read(buffer);
        if (!n)
            return std::nullopt;
        if (*n == 0)
            return text;
        text.append(buffer, *n);
    }
}

bool IsPage(const std::string& name)
{
    const std::string extension = GetExtensionOfPath(name);
    return extension == ".html" || extension == ".htm";
}

// One build of the preview: its pages extracted as the viewer extracts
// them, every part released.
struct PreviewPages {
    std::unique_ptr<ExtractFolder> folder;
    std::unique_ptr<IPackageFolder> served;
    std::set<std::string> names;
    std::string frontPage; // names inside the folder
    std::string contentsPage;
    std::string helpPage;
};

// What the server reads: the newest build's files, each page with the
// banner. Before a file is opened, a change of the folder makes the pages
// again, so the request that follows a save already sees it.
class PreviewFolder final : public IPackageFolder {
public:
    explicit PreviewFolder(std::function<void()> refresh) : m_refresh(std::move(refresh)) {}
    void Use(IPackageFolder* folder) { m_folder = folder; }

    std::unique_ptr<IOpenedFile> Open(const std::string& name) override
    {
        m_refresh();
        if (m_folder == nullptr)
            return nullptr;
        std::unique_ptr<IOpenedFile> file = m_folder->Open(name);
        if (!file || !IsPage(name) || file->Size() > kMaxBannerPageBytes)
            return file;
        const std::optional<std::string> page = ReadAll(*file);
        if (!page)
            return nullptr;
        return std::make_unique<MemoryFile>(WithPreviewBanner(*page));
    }

private:
    std::function<void()> m_refresh;
    IPackageFolder* m_folder = nullptr;
};

class Preview {
public:
    Preview(BuildEnvironment& environment, PosixBrowserPlatform& platform)
        : m_environment(environment),
          m_platform(platform),
          m_messenger(environment.messenger),
          m_core(BuilderServices{m_messenger, m_profile, m_save, m_busy, m_close, environment.clock})
    {
    }
    ~Preview()
    {
        m_pages.reset();
        if (!m_work.empty()) {
            std::error_code ec;
            fs::remove_all(m_work, ec);
        }
    }
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    CBuilderCore& Core() { return m_core; }

    // The private folder, the course's first file and the watch; false after
    // the message.
    bool Start(const std::string& source)
    {
        std::error_code ec;
        const fs::file_status status = fs::status(source, ec);
        if (fs::is_regular_file(status)) {
            m_sourceFile = source;
        } else if (fs::is_directory(status)) {
            m_sourceFile = PickSourceFile(source);
        } else {
            ShowFormattedError(m_messenger, "Unable to scan folder \n\n%s", source + "/");
            return false;
        }
        m_folder = m_sourceFile.empty() ? source : GetFolderOfPathNoSlash(m_sourceFile);
        // TMPDIR, or the system's own.
        const std::string base = fs::temp_directory_path(ec).string();
        std::string pattern = base + "/coursewright-preview.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ShowFormattedError(m_messenger, kNoPreviewFolder, base);
            return false;
        }
        m_work = pattern;
        if (!m_watch.Start(m_folder)) {
            ShowFormattedError(m_messenger, kNoWatch, m_folder);
            return false;
        }
        return true;
    }

    // Makes the pages again from what the folder now holds; the last good
    // pages stay when the build refuses the folder (its message shown).
    bool Rebuild()
    {
        ++m_generation;
        if (m_sourceFile.empty() || !FileExists(m_sourceFile))
            m_sourceFile = PickSourceFile(m_folder);
        BuilderState& state = m_core.State();
        m_core.LoadSettingsFromProfile();
        state.SourcePath = m_sourceFile;
        state.SourcePattern = m_folder + "/*.*";
        if (!state.SourcePath.empty())
            m_core.LoadFolderSettings();
        // Every part open; a course not yet named is called by its folder.
        state.DaysApart = "0";
        if (Trim(state.ProductName).empty())
            state.ProductName = GetFileNameOfPath(m_folder).substr(0, kMaxProductNameBytes);

        const std::string package = m_work + "/preview-" + std::to_string(m_generation) + ".run";
        m_save.path = package;
        const auto written = m_core.Create(CBuilderCore::SettingsSave::Never, PackagePlatform::Linux);
        if (!written)
            return false;
        auto pages = std::make_unique<PreviewPages>();
        const std::string pagesPath = m_work + "/pages-" + std::to_string(m_generation);
        bool loaded = ExtractFolder::Create(pagesPath, pages->folder) == ExtractFolder::Made::Created;
        if (loaded) {
            const std::int64_t now = m_environment.clock.Now();
            const auto made = LoadPackageFiles(m_messenger, m_core.PackageTableData(), PackageFile::Open(*written),
                                               PackageLoadSettings{pages->folder.get(), "AAAA", now, now});
            loaded = made.has_value();
            if (made) {
                pages->frontPage = made->frontPage;
                pages->contentsPage = made->contentsPage;
                pages->helpPage = made->helpPage;
                const std::vector<std::string> written = pages->folder->WrittenNames();
                pages->names = std::set<std::string>(written.begin(), written.end());
                pages->served = m_platform.OpenPackageFolder(*pages->folder);
                loaded = pages->served != nullptr;
            }
        }
        ::unlink(package.c_str());
        if (!loaded) {
            if (pages->folder)
                pages->folder->DeleteWritten();
            std::error_code ec;
            fs::remove_all(pagesPath, ec);
            return false;
        }
        RemovePages();
        m_pages = std::move(pages);
        m_served.Use(m_pages->served.get());
        m_fresh = true;
        return true;
    }

    // Called before each file is opened and at each round of the server.
    void RefreshIfChanged()
    {
        if (!m_watch.Changed())
            return;
        if (Rebuild())
            m_environment.out << "Rebuilt the preview of " << m_folder << std::endl;
    }

    // Puts the newest pages before the server; true when there are any.
    bool Show(CourseServer& server)
    {
        m_fresh = false;
        if (!m_pages)
            return false;
        server.ShowCourse(m_core.State().ProductName, m_served, m_pages->names, m_pages->frontPage,
                          m_pages->contentsPage, m_pages->helpPage);
        return true;
    }
    // New pages were made since Show.
    bool Fresh() const { return m_fresh; }
    const std::string& Folder() const { return m_folder; }

private:
    void RemovePages()
    {
        if (!m_pages)
            return;
        const std::string path = m_pages->folder->Path();
        m_served.Use(nullptr);
        m_pages->served.reset();
        m_pages->folder->DeleteWritten();
        m_pages.reset();
        std::error_code ec;
        fs::remove_all(path, ec);
    }

    BuildEnvironment& m_environment;
    PosixBrowserPlatform& m_platform;
    PreviewMessenger m_messenger;
    NullProfileStore m_profile;
    PreviewSaveDialog m_save;
    NoBusyIndicator m_busy;
    NoCloseRequest m_close;
    CBuilderCore m_core;
    FolderWatch m_watch;
    PreviewFolder m_served{[this] { RefreshIfChanged(); }};
    std::unique_ptr<PreviewPages> m_pages;
    std::string m_sourceFile;
    std::string m_folder;
    std::string m_work;
    int m_generation = 0;
    bool m_fresh = false;
};

} // namespace

std::string WithPreviewBanner(std::string_view page)
{
    const std::string banner = std::string(kBannerStyle) + std::string(kPreviewBanner) + "</div>";
    const std::string lower = ToLowerAscii(page);
    std::size_t at = 0;
    for (std::size_t body = lower.find("<body"); body != std::string::npos; body = lower.find("<body", body + 5)) {
        const char next = body + 5 < lower.size() ? lower[body + 5] : '\0';
        if (next != '>' && next != ' ' && next != '\t' && next != '\r' && next != '\n')
            continue;
        const std::size_t end = lower.find('>', body);
        if (end != std::string::npos)
            at = end + 1;
        break;
    }
    std::string out(page.substr(0, at));
    out += banner;
    out += page.substr(at);
    return out;
}

int RunPreviewCommand(const PreviewOptions& options, BuildEnvironment& environment, const StubLoader& loadStub)
{
    IMessenger& messenger = environment.messenger;
    PosixBrowserPlatform platform;
    const std::optional<std::string> token = MakeToken();
    if (!token || !platform.Listen()) {
        messenger.ShowError(std::string(kNoPreviewAddress));
        return 1;
    }
    std::error_code ec;
    fs::path source = fs::path(options.folder);
    if (source.is_relative())
        source = fs::path(environment.currentFolder) / source;
    fs::path resolved = fs::weakly_canonical(source, ec);
    if (ec)
        resolved = source.lexically_normal();
    std::string sourcePath = resolved.string();
    while (sourcePath.size() > 1 && sourcePath.back() == '/')
        sourcePath.pop_back();

    Preview preview(environment, platform);
    if (!loadStub(preview.Core()) || !preview.Start(sourcePath))
        return 1;
    if (!preview.Rebuild())
        return 1;

    CourseServer server(*token, platform.Port(), [](const std::string& target) {
        return "In the preview, links to other sites are not followed: " + target;
    });
    server.SetIdleLimit(kNoIdleEnd);
    preview.Show(server);
    const std::string address = CourseAddress(platform.Port(), *token);
    environment.out << "Preview of " << preview.Folder() << " at " << address << std::endl;
    environment.out << "Every part is open; a saved change shows at the next reload. Ctrl+C (or the page's "
                       "Close course) ends the preview."
                    << std::endl;
    if (options.openBrowser && !platform.OpenBrowser(address)) {
        messenger.ShowError(std::string(kPreviewNoBrowser));
        return 1;
    }

    for (;;) {
        // The round ends when new pages are to be shown; requests that came
        // meanwhile are answered by the next round, with them.
        const ServeEnd end = platform.Serve(server, [&preview, &server] {
            preview.RefreshIfChanged();
            return preview.Fresh() || server.CloseRequested();
        });
        if (end == ServeEnd::Done && !server.CloseRequested()) {
            preview.Show(server);
            continue;
        }
        server.EndCourse();
        if (end == ServeEnd::NoBrowser) {
            messenger.ShowError(std::string(kPreviewNoBrowser));
            return 1;
        }
        // Ctrl+C, the bar's Close course, or the loop could not wait.
        return 0;
    }
}

} // namespace kv
