#pragma once
// The viewer's application object: start-up, the package's lifetime on disk
// and the clean-up at exit. Plain C++; each front end drives it:
//
//   CLoftmereApp app(frontEnd, fileSystem, clock, tables, std::move(package));
//   return RunLoftmere(app);
//
// where package is the package file the first program opened and the
// tables come from stub_tables.h (or the launcher's handover).

#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"
#include "stub/runtime/stub_platform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class ExtractFolder;
class IClock;
class LoadedPackage;
class IProfileStore;

// The stub's three embedded tables as copied out of the running image.
struct StubTables {
    std::vector<unsigned char> brandTable;     // 1220-byte image
    std::vector<unsigned char> packageTable;   // 20921-byte image
    std::vector<unsigned char> affiliateBlock; // 221-byte image
};

enum class StartOutcome {
    Started,    // Run, then ExitInstance
    Failed,     // a message was shown (or none is due); ExitInstance, non-zero exit
    EndProcess, // brand check failed or disclaimer refused: exit code 1 at once
};

inline constexpr int kEndProcessExitCode = 1;
inline constexpr int kFailedStartExitCode = 1;

inline constexpr const char* kProfileOrganisation = "Kestravale";
inline constexpr const char* kAcceptanceSection = "LU";
inline constexpr const char* kDefaultTitle = "Ebook";

class CLoftmereApp {
public:
    CLoftmereApp(IStubShell& shell, IStubFileSystem& fileSystem, IClock& clock, StubTables tables,
                 PackageFile package);
    ~CLoftmereApp();
    CLoftmereApp(const CLoftmereApp&) = delete;
    CLoftmereApp& operator=(const CLoftmereApp&) = delete;

    // The start-up's first steps, which show nothing and need no toolkit:
    // the brand check, the title, the store, and, when the terms were
    // accepted before, the extraction begun beside what the caller does
    // next (starting the toolkit). InitInstance calls it when nobody did.
    void BeginStart();
    // The start-up sequence, from the brand check to the course ready to show.
    StartOutcome InitInstance();
    // After a start: the front end shows the course, the front page first,
    // until the reader is done; returns its exit code.
    int Run();
    // Deletes the extracted files and the folder; returns frameworkResult
    // (the exit code to end with).
    int ExitInstance(int frameworkResult);

    // Yes/No question with No as default; true only for Yes.
    bool ConfirmDisclaimer();
    // Deletes from the extraction folder every file this run wrote there and
    // that is still the file it wrote; nothing else.
    void DeleteExtractedFiles();
    // Checks the PackageTable (its 20800 data bytes) and extracts the open
    // package file into the extraction folder, the contents list counted
    // from acceptance; sets the page paths. Failures are shown through
    // messenger (the main thread's, or one that keeps them for it).
    bool LoadPackage(IMessenger& messenger, std::int64_t acceptance, std::span<const unsigned char> tableData,
                     const PackageFile& package);
    // The contents list for today, from the acceptance record.
    std::string BuildProductList(std::int32_t days);
    // What both modes show in place of the stored file name while it is a
    // course part that today's schedule does not release yet; nullopt for
    // every other name (released parts, pictures, pages that are no parts).
    // Asked at each request, so a part released while the course is open is
    // readable from its day on.
    std::optional<std::string> LockedPartPage(std::string_view name) const;
    // What both modes answer a request for the stored file name with, made
    // at the moment of asking, in place of the file: LockedPartPage, or the
    // contents page with the list of parts of this moment; nullopt to serve
    // the file, which a part released since the start is extracted to first.
    std::optional<std::string> PageInPlace(std::string_view name) const;
    // The names both modes serve: the files this run wrote and the pages
    // of parts held back until their day.
    std::set<std::string> CourseFileNames() const;

    // Page paths, full paths of extracted files; "" until LoadPackage sets them.
    std::string m_strFrontPage;
    std::string m_strContentsPage;
    std::string m_strHelpPage;

    // Values set once during start-up.
    const std::string& AppTitle() const { return m_strAppTitle; }
    // Ends in "/" once the folder exists; "" before.
    const std::string& ExtractFolder() const { return m_strExtractFolder; }
    // This run's folder, held by its descriptor; what it records as written
    // by this run is all that exit deletes. Null before the folder exists.
    const kv::ExtractFolder* Folder() const { return m_extractFolder.get(); }
    // The PackageTable data area (20800 bytes) of the running image.
    std::span<const unsigned char> PackageTableData() const;
    // "Terms<PackageId>".
    std::string AcceptanceKey() const;

private:
    IMessenger& Messenger();
    // The folder and the extraction, saying what fails through messenger;
    // the main thread's or one that keeps it for the main thread.
    bool PrepareFiles(IMessenger& messenger, std::int64_t acceptance);
    bool CreateExtractFolder(const std::string& tempPath);

    IStubShell& m_shell;
    IStubFileSystem& m_fileSystem;
    IClock& m_clock;
    StubTables m_tables;
    PackageFile m_packageFile; // open from the start to the end of the run
    PackagePages m_pages; // the names the page paths end in

    std::string m_strAppTitle;
    std::string m_strAffiliateId;
    std::string m_strExtractFolder;
    std::unique_ptr<kv::ExtractFolder> m_extractFolder;
    std::unique_ptr<IProfileStore> m_profile;
    bool m_cleanupThreadStarted = false;
    std::int64_t m_acceptance = 0; // day 0 of the schedule, as LoadPackage counted it
    // What loading leaves for later requests (it reads m_packageFile), and
    // the pages of parts that stay in the package until they are first
    // asked for on their day. Writing one
    // out is no change the reader could see, so answering stays const.
    std::unique_ptr<LoadedPackage> m_package;
    mutable std::set<std::string> m_heldBack;
    bool m_begun = false;
    bool m_brandSound = false;
    std::int64_t m_accepted = 0; // the acceptance record as BeginStart read it
    struct EarlyFiles;
    std::unique_ptr<EarlyFiles> m_early; // last: its work uses the members above
};

// The whole life of the program: InitInstance, Run when it started,
// ExitInstance. Returns the process exit code: 1 for EndProcess and for a
// failed start, else the front end's.
int RunLoftmere(CLoftmereApp& app);

} // namespace kv
