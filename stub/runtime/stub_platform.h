#pragma once
// Everything the viewer's core asks of the platform, in one place: the
// messages (IMessenger, common/messenger.h), the per-user store
// (IProfileStore, common/profile_store.h), the clock (IClock,
// common/clock.h), and below the front end that shows the course, the file
// system of the extraction folder and the desktop that a marked link is
// handed to.
//
// The two front ends (IStubShell) are the window program (stub/viewer, Qt)
// and browser mode (stub/browser), which the Windows launcher runs too;
// IDesktopServices is theirs as well. PosixFileSystem (posix_file_system.h)
// and, on Windows, Win32FileSystem (win32/win32_file_system.h) are the real
// IStubFileSystem, and StartDetachedWorker (cleanup_worker.h) the real worker
// start. Tests implement all of them as recording fakes.

#include "common/clock.h"
#include "common/messenger.h"
#include "common/profile_store.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kv {

class ExtractFolder;
class IMessenger;
class IProfileStore;

// A page made for a stored name at the moment of asking, in place of its
// file; nullopt where the file itself is shown. Asked at each request, so
// a part released while the course is open opens from its day on.
using LockedPartLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The course as start-up leaves it: its files written (but for parts still
// to come), nothing shown yet.
struct CourseToShow {
    std::string caption; // the package's title
    // This run's folder, held by its descriptor: every page is read
    // through it, and only what this run wrote there.
    const ExtractFolder& folder;
    // The names the course may be asked for: the files this run wrote and
    // the pages of parts held back until their day (written when first
    // asked for on it, by pageInPlace).
    std::set<std::string> names;
    // Names of files in folder.
    std::string frontPage;    // shown first
    std::string contentsPage; // the Home command's
    std::string helpPage;     // the Help command's; "" when the package has none
    // A part still to come: the page that says when (CLoftmereApp::LockedPartPage).
    LockedPartLookup lockedPart;
    // What a request for a name is answered with in place of its file, at
    // the moment of asking (CLoftmereApp::PageInPlace): lockedPart's page,
    // the contents page of this moment; nullopt to serve the file.
    LockedPartLookup pageInPlace;
};

// Work running beside the main thread (IStubShell::StartTask).
class IBackgroundTask {
public:
    // Waits for the work to end, as Wait does.
    virtual ~IBackgroundTask() = default;
    // Returns once the work has ended.
    virtual void Wait() = 0;
};

// The front end: what start-up asks of the toolkit and the session, and
// the one question that shows the course.
//
// The shell implements:
// - Messenger(): message boxes captioned with the application name, which is
//   "Ebook" until SetApplicationName is called.
// - SetApplicationName(): the caption of every later message box and of the
//   course. A front end that needs time to start (the window program: its
//   window and browser engine) may start then, beside the extraction, as
//   long as it shows nothing of the course before ShowCourse.
// - OpenProfileStore(): the per-user store for organisation/application
//   (QSettings("Kestravale", title)); null when it cannot be opened, which
//   start-up treats as an empty store that cannot keep values.
// - StartWorker(): runs body on a new thread that never keeps the process
//   alive; false when the thread cannot be created. StartDetachedWorker does it.
// - StartTask(): runs body on a new thread while the main thread goes on;
//   null when the thread cannot be created (the caller then does the work
//   itself). body touches nothing of the toolkit and shows nothing.
//   StartJoinableTask does it; the window program's runs it at the lowest
//   priority, after the start-up it runs beside.
// - ShowCourse(): shows the course, its front page first, until the reader
//   is done with it (or a termination request ends it), and returns the
//   exit code; the front end lets go of the folder before it returns.
class IStubShell {
public:
    virtual ~IStubShell() = default;
    virtual IMessenger& Messenger() = 0;
    virtual void SetApplicationName(const std::string& name) = 0;
    virtual std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                            const std::string& application) = 0;
    virtual bool StartWorker(std::function<void()> body) = 0;
    virtual std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) = 0;
    virtual int ShowCourse(const CourseToShow& course) = 0;
};

enum class CreateFolderResult {
    Created,
    AlreadyExists,
    Failed,
};

// The file-system services of start-up and exit. The extracted files
// themselves are created, written and deleted through the ExtractFolder
// (extract_folder.h), by its descriptor, never by path.
class IStubFileSystem {
public:
    virtual ~IStubFileSystem() = default;
    // The user's temporary directory, absolute and ending in "/" (on Windows
    // with "/" between its parts too); nullopt when unknown.
    virtual std::optional<std::string> GetTempDirectory() = 0;
    // Removes this user's extraction folders in tempPath whose viewer is gone
    // (SweepStaleFolders).
    virtual void SweepStaleFolders(const std::string& tempPath) = 0;
    // Creates a folder private to the user (mode 0700, or the user's own
    // access list on Windows) at path (no trailing "/") and takes its lock
    // (ExtractFolder::Create); AlreadyExists is told apart from every other
    // failure. folder is set on Created only.
    virtual CreateFolderResult CreatePrivateFolder(const std::string& path,
                                                   std::unique_ptr<ExtractFolder>& folder) = 0;
    // Deletes what this run wrote into the folder, its lock file, and the
    // folder when nothing else is left (ExtractFolder::Remove).
    virtual void RemoveFolder(ExtractFolder& folder) = 0;
};

// What the hand-off of a marked link asks of the desktop.
class IDesktopServices {
public:
    virtual ~IDesktopServices() = default;
    // Opens a web address with the desktop's default handler; false when refused.
    virtual bool OpenAddress(const std::string& address) = 0;
    // Opens a local file with the default handler for its type; false when refused.
    virtual bool OpenFile(const std::string& path) = 0;
    // The full path of the program called name on the search path; nullopt when absent.
    virtual std::optional<std::string> FindProgram(const std::string& name) = 0;
    // Starts the program at path with argument as its one argument, no shell;
    // false when it could not be started.
    virtual bool StartProgram(const std::string& path, const std::string& argument) = 0;
    // The user's temporary folder ending in "/"; nullopt when it cannot be determined.
    virtual std::optional<std::string> GetTempDirectory() = 0;
    // Writes the file for the user only (see private_file.h); reports its own failure.
    virtual bool WritePrivateFile(IMessenger& messenger, const std::string& path, std::string_view bytes) = 0;
    // Deletes a file WritePrivateFile wrote at path, only while path still
    // names the very file written (WrittenPrivateFiles); failures are ignored.
    virtual void DeleteFile(const std::string& path) = 0;
};

} // namespace kv
