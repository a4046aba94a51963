#pragma once
// Whole-file reads and writes. Failures are reported through the messenger
// here, once, so callers only test the result.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kv {

class IMessenger;

// One owner for a file's bytes. The bytes are followed by at least 4 zero
// bytes, so a text read this way is always terminated.
class FileBuffer {
public:
    static constexpr std::size_t kPadding = 4;

    FileBuffer() = default;
    // A zero-filled buffer of size bytes plus the padding; nullopt when the
    // memory cannot be had.
    static std::optional<FileBuffer> Allocate(std::size_t size);
    // The same with only the padding zeroed, for a caller that fills every
    // byte of the data itself.
    static std::optional<FileBuffer> AllocateForFill(std::size_t size);

    unsigned char* data() { return m_data.get(); }
    const unsigned char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::span<const unsigned char> bytes() const { return {m_data.get(), m_size}; }
    // The bytes up to the first zero byte, as text.
    std::string_view text() const;

private:
    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_size = 0;
};

inline constexpr std::string_view kUnableToReadFile = "Unable to read file: %s";
inline constexpr std::string_view kFailedToWriteFile = "Failed to write file %s";
inline constexpr std::string_view kInsufficientMemory = "Insufficient memory";

// Replaces the one "%s" of format with text and shows it as an error.
void ShowFormattedError(IMessenger& messenger, std::string_view format, std::string_view text);

// Reads the whole file; "Unable to read file: %s" and nullopt on any failure,
// a read that ends early included. Files of 4 GiB or more are refused too,
// and so is anything but a regular file: the open does not wait, so a pipe
// put where a file was cannot hold the program up.
std::optional<FileBuffer> ReadWholeFile(IMessenger& messenger, const std::string& path);

// Opens path for reading without waiting (a pipe or device never blocks
// the open); -1 on failure. The caller closes it.
int OpenForReading(const std::string& path);

// Reads the whole regular file open on fd from its start; nullopt, silently,
// when fd is not a regular file, the file is 4 GiB or more, or a read fails.
std::optional<FileBuffer> ReadOpenFile(int fd);

// True when path, links followed, names something strictly inside folder
// (links followed too). False when either cannot be resolved.
bool LiesInsideFolder(const std::string& path, const std::string& folder);

struct WriteOptions {
    mode_t mode = 0666;      // before the umask
    bool noFollow = false;   // refuse a symbolic link in the last component
};

// Creates or truncates the file and writes the bytes; "Failed to write file %s"
// and false on failure.
bool WriteWholeFile(IMessenger& messenger, const std::string& path, std::string_view bytes,
                    const WriteOptions& options = {});
inline bool WriteWholeFile(IMessenger& messenger, const std::string& path,
                           std::span<const unsigned char> bytes, const WriteOptions& options = {})
{
    return WriteWholeFile(messenger, path,
                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                          options);
}

// Writes every byte to an open descriptor, going on after short writes and
// interruptions; false on an error.
bool WriteAllBytes(int fd, const void* data, std::size_t length);

// A regular file open for reading and its size when it was opened.
struct OpenedFile {
    int fd = -1;
    std::uint64_t size = 0;
};
// Opens the regular file at path for reading (a link is followed, as the
// running program's own path may be one); nullopt when it cannot be opened
// or is something else. Close the descriptor with CloseDescriptor.
std::optional<OpenedFile> OpenRegularFile(const std::string& path);

// The size of the regular file open on fd; nullopt when it is something
// else or cannot be told.
std::optional<std::uint64_t> RegularFileSizeOf(int fd);

// Closes a descriptor these helpers opened; false when the close reports
// an error.
bool CloseDescriptor(int fd);

// Reads exactly out.size() bytes at offset; false on an error or an early end.
bool ReadAllBytesAt(int fd, std::uint64_t offset, std::span<unsigned char> out);

// Takes the room for size bytes of the empty file open on fd at once, so
// its blocks are found in one go rather than page by page as it is written
// (a fifth less of the system's time for a large file); its size still
// grows only as it is written. False only when the disk or a quota cannot
// hold it; where the system has no such call nothing changes.
bool ReserveFileRoom(int fd, std::uint64_t size);

// Copies length bytes from inFd at offset to outFd at its current position,
// inside the kernel where it can (copy_file_range, then sendfile), else
// through a small buffer; memory stays the same whatever the length. False
// on an error or when inFd ends early.
bool CopyFileBytes(int inFd, std::uint64_t offset, std::uint64_t length, int outFd);

// Writes a temporary file beside path, flushes it to disk and renames it over
// path, so that path holds either its old bytes or all the new ones. On
// Linux its room is taken before the first byte, so a disk too full for it
// fails the write before anything is written. The
// temporary file is private (0600) until it is complete; then it gets mode
// (less the umask). SIGTERM, SIGINT or SIGHUP while it is written remove it
// before the signal takes its course. Reports nothing; false on failure,
// with the temporary file removed.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The same for a file made of pieces written back to back, so that a large
// file never needs to be assembled in memory first.
bool WritePiecesAtomically(const std::string& path,
                           const std::vector<std::span<const unsigned char>>& pieces, mode_t mode);

// One piece of a file being written: bytes in memory, or, when fd is not
// -1, length bytes of the open file fd from offset, copied without passing
// through memory (CopyFileBytes).
struct FilePiece {
    std::span<const unsigned char> bytes;
    int fd = -1;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};
bool WritePiecesAtomically(const std::string& path, const std::vector<FilePiece>& pieces, mode_t mode);

// The same, reporting "Failed to write file %s" on failure.
bool WriteWholeFileAtomically(IMessenger& messenger, const std::string& path,
                              std::string_view bytes, mode_t mode);

// True when path names an existing regular file (or a link to one).
bool FileExists(const std::string& path);

// True when path is a regular file itself (a link is not followed) that
// holds exactly bytes. Reads at most bytes.size() of it; reports nothing.
bool FileHoldsBytes(const std::string& path, std::string_view bytes);

// Creates or truncates the file at path for writing (mode before the umask;
// with noFollow a link in the last component is refused). The descriptor,
// for WriteAllBytes, CopyFileBytes and CloseDescriptor; -1 on failure.
int CreateFileForWriting(const std::string& path, const WriteOptions& options);

// What stands at path, a link not followed.
enum class FolderState { Absent, Empty, NotEmpty, NotAFolder };
FolderState GetFolderState(const std::string& path);

// One folder (its parent must exist), and the removal of an empty folder
// or of a file; false when the system refuses. Reports nothing.
bool MakeFolder(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
bool RemoveFile(const std::string& path);

} // namespace kv
