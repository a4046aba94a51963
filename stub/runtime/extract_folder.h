#pragma once
// One run's extraction folder, held from the moment it is made, and the
// sweep that removes the folders of runs that ended without cleaning up
// (the X server gone, SIGKILL, a crash, a logoff).
//
// A temporary directory may be shared and lack the sticky bit, so another
// user can rename the folder away and put a link in its place. Nothing here
// goes by the folder's path after it was made: on POSIX systems files are
// created, written and deleted with openat/unlinkat on the folder's
// descriptor, and the folder itself is removed only while its name still
// names it. On Windows the folder is held open without delete sharing, so
// its path keeps naming it until the run lets go (win32/).
//
// Live from stale: a lock file inside the folder, held by the run that
// owns it for as long as it lives (flock() on POSIX systems, an open
// without sharing on Windows). The system drops the hold when the process
// ends, however it ends. The lock file also records, one name per file,
// what the run created, so that whoever removes the folder later (the next
// start's sweep, a launcher after its child) deletes only those files.
// Plain system calls, no toolkit: a launcher links it too.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

// Longer than any package entry's name (90 bytes), so no stored file can
// take it.
inline constexpr std::string_view kFolderLockName =
    ".loftmere-lock-held-by-the-viewer-that-shows-this-folder-and-lists-every-file-that-it-wrote-here";
// What the lock file is called until it is locked: a sweep never takes a
// folder whose lock file it cannot find for its own. Windows needs no such
// step: the lock file is held from the moment it is made.
inline constexpr std::string_view kFolderLockNewName = ".loftmere-lock-new";

// A file as the system knows it, to tell it from one put under its name
// later. A file number is soon given again to a new file, so the time of
// the last change is part of it: take it once the file is written.
struct FileIdentity {
    std::uint64_t device = 0; // st_dev; on Windows the volume's serial number
    std::uint64_t inode = 0;  // st_ino; on Windows the file index
    std::int64_t changedSeconds = 0; // the last status change; on Windows the last write
    long changedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};

class ExtractFolder {
public:
    enum class Made { Created, AlreadyExists, Failed };

    // Makes the folder at path (no trailing separator), private to the user
    // (mode 0700; on Windows a protected access list that grants the user
    // alone), opens it, checks that what it opened is this user's own
    // directory and takes its lock. AlreadyExists when the name is taken (by
    // anything, a link too).
    static Made Create(const std::string& path, std::unique_ptr<ExtractFolder>& folder);

    // Closes the descriptors, which releases the lock; deletes nothing.
    ~ExtractFolder();
    ExtractFolder(const ExtractFolder&) = delete;
    ExtractFolder& operator=(const ExtractFolder&) = delete;

    // The folder's path when it was made, ending in "/".
    const std::string& Path() const { return m_path; }
#ifndef _WIN32
    int Descriptor() const { return m_fd; }
#endif

    // Creates name in the folder for writing (mode 0600, never through a
    // link), recorded in the lock file first. A file this run made earlier
    // under the same name is replaced; anything else there makes it fail.
    // On Windows only a plain name (IsPlainWindowsName) is taken. The new
    // descriptor (file_io.h's), or -1. Close it with CloseFile.
    int CreateFile(const std::string& name);
    // Notes what the written file now is and closes fd (from CreateFile);
    // false when the close reports an error (a write that did not reach the
    // disk).
    bool CloseFile(int fd);

    // Whether name is a file this run made and still the very file it made.
    bool Wrote(const std::string& name) const;
    // The names this run made, in the order it made them.
    std::vector<std::string> WrittenNames() const;

    // Deletes every file this run made that is still the file it made.
    void DeleteWritten();
    // DeleteWritten, then the lock file, then the folder when it is empty and
    // its name still names it. Files that others put there keep it.
    void Remove();

private:
    ExtractFolder() = default;

    std::string m_path;
    FileIdentity m_identity;
    std::vector<std::pair<std::string, FileIdentity>> m_written;
#ifdef _WIN32
    void* m_folder = nullptr; // held without delete sharing
    void* m_lock = nullptr;   // held without any sharing
    std::wstring m_widePath;  // no trailing separator
#else
    int m_parentFd = -1;
    int m_fd = -1;
    int m_lockFd = -1;
    std::string m_name; // inside the parent
#endif
};

// Whether name is one of the names a run gives its folder: "Package", the
// start time in decimal, then up to three "x", or "-" and
// kUnguessableDigits lower-case hex digits.
bool IsExtractFolderName(std::string_view name);

// When the four names of a start's second are all taken (another user can
// make them ahead of time in a shared folder), the run goes on with
// "Package<t>-" and this many random hex digits: nobody can make that first.
inline constexpr std::size_t kUnguessableDigits = 16;
// The random digits, from the system's source (getrandom, BCryptGenRandom);
// nullopt when it fails.
std::optional<std::string> UnguessableDigits();
// bytes in lower-case hex.
std::string HexDigits(std::span<const unsigned char> bytes);

// The lock file's record, the same on every system: each name a run made,
// ended by a zero byte. A lock file lists at most a few hundred names, so a
// record is read back only up to kMaxFolderRecordSize bytes; more is not ours.
inline constexpr std::size_t kMaxFolderRecordSize = 1 << 20;
std::string FolderRecordEntry(const std::string& name);
// The names in a record's bytes; an unended last name is not one.
std::vector<std::string> ParseFolderRecord(std::string_view record);

// This user's extraction folders in tempPath whose run is gone: the files
// each one's lock file records, the lock file, then the folder when it is
// empty. Never through a link or reparse point, and anything that cannot
// be proven stale stays.
void SweepStaleFolders(const std::string& tempPath);

#ifndef _WIN32
// Removes the folder name inside the directory parentFd if it can be proven
// stale: a directory (not a link) of this user, holding this user's lock file
// that nobody holds. Deletes the files its lock file records, then the lock
// file and the folder. True when the folder was stale (and is now gone, or
// keeps only what others put there).
bool RemoveStaleFolder(int parentFd, const std::string& name);

// The same for a folder already open (folderFd), as a launcher holds its
// child's: once nobody holds the lock, deletes what the lock file records
// and the lock file, then the folder when it is empty and folderPath still
// names it. False, with nothing deleted, while the lock is held or when
// there is no lock file of this user.
bool RemoveStaleFolderAt(int folderFd, const std::string& folderPath);

// SweepStaleFolders over the folders in path whose names isName takes:
// browser mode's redirect folders carry the same lock and record.
void SweepStaleFoldersNamed(const std::string& path, bool (*isName)(std::string_view));

// For a file made outside any extraction folder (the hand-off's redirect
// page, created with O_EXCL): deletes path only while it still names the
// file with identity made (IdentityOf its descriptor after the last write),
// never through a link in its last component.
bool DeleteIfStillSame(const std::string& path, const FileIdentity& made);
// The identity of an open file; nullopt when fstat fails.
std::optional<FileIdentity> IdentityOf(int fd);
#endif

} // namespace kv
