#pragma once
// Everything the viewer's start-up asks of the platform, in one place.
//
// The viewer program (stub/viewer) implements IStubShell and IMainWindow with
// its toolkit; PosixFileSystem (posix_file_system.h) is the real
// IStubFileSystem and StartDetachedWorker (cleanup_worker.h) the real worker
// start, so a shell normally writes only the two window-side classes.
// Tests implement all of them as recording fakes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kv {

class CLoftmereApp;
class IMessenger;
class IProfileStore;

// The main window with the browser view inside it.
//
// The shell implements: a window that, once created, shows the course pages;
// its Home and Help commands read CLoftmereApp::m_strContentsPage and
// m_strHelpPage when they fire (the paths are filled after the window exists).
// Destroying the object closes the window.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // Shows the window maximized (and updates it).
    virtual void ShowMaximized() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // A plain navigation of the view to a full local file path.
    virtual void Navigate(const std::string& path) = 0;
};

// What the start-up asks of the toolkit and the session.
//
// The shell implements:
// - Messenger(): message boxes captioned with the application name, which is
//   "Ebook" until SetApplicationName is called.
// - SetApplicationName(): the caption of every later message box.
// - OpenProfileStore(): the per-user store for organisation/application
//   (QSettings("Kestravale", title)); null when it cannot be opened, which
//   start-up treats as an empty store that cannot keep values.
// - CreateMainWindow(): creates (does not show) the main window; null when that
//   fails. The window may keep the reference to app for its commands.
// - StartWorker(): runs body on a new thread that never keeps the process
//   alive; false when the thread cannot be created. StartDetachedWorker does it.
class IStubShell {
public:
    virtual ~IStubShell() = default;
    virtual IMessenger& Messenger() = 0;
    virtual void SetApplicationName(const std::string& name) = 0;
    virtual std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                            const std::string& application) = 0;
    virtual std::unique_ptr<IMainWindow> CreateMainWindow(const CLoftmereApp& app) = 0;
    virtual bool StartWorker(std::function<void()> body) = 0;
};

enum class CreateFolderResult {
    Created,
    AlreadyExists,
    Failed,
};

class ExtractFolder;

// The file-system services of start-up and exit. The extracted files
// themselves are created, written and deleted through the ExtractFolder
// (extract_folder.h), by its descriptor, never by path.
class IStubFileSystem {
public:
    virtual ~IStubFileSystem() = default;
    // The user's temporary directory, absolute and ending in "/"; nullopt
    // when unknown.
    virtual std::optional<std::string> GetTempDirectory() = 0;
    // Removes this user's extraction folders in tempPath whose viewer is gone
    // (SweepStaleFolders).
    virtual void SweepStaleFolders(const std::string& tempPath) = 0;
    // Creates a folder private to the user (mode 0700) at path (no trailing
    // "/") and takes its lock (ExtractFolder::Create); AlreadyExists is told
    // apart from every other failure. folder is set on Created only.
    virtual CreateFolderResult CreatePrivateFolder(const std::string& path,
                                                   std::unique_ptr<ExtractFolder>& folder) = 0;
    // Deletes what this run wrote into the folder, its lock file, and the
    // folder when nothing else is left (ExtractFolder::Remove).
    virtual void RemoveFolder(ExtractFolder& folder) = 0;
};

} // namespace kv
