// Stands in for the Qt window program in the launcher's tests: it takes the
// handover as the real one does and then behaves as KV_FAKE_WINDOW says.
//
//   loader-error      prints a loader's complaint, exits 127, no report
//   abort             prints a display complaint and aborts, no report
//   silent            never reports
//   deaf              never touches the handover socket: writes its process
//                     id to $KV_FAKE_PID_FILE and waits, as a program busy
//                     before its event loop would
//   exit-3            reports ready and ends with exit code 3
//   extract-and-die   reports ready, extracts every directory entry into a
//                     folder it reports, reports its page shown, then
//                     SIGKILLs itself
//   extract-foreign   the same, with a file of its own beside the entries
//   die-before-page   reports ready, extracts, then SIGKILLs itself before
//                     any page is shown
//   abort-before-page reports ready, then aborts
//   check-runtime     reports ready; exit 0 when XDG_RUNTIME_DIR names a
//                     private folder of this user that it can write in (it
//                     leaves a file and a folder there), else 9
//   check-handover    reports ready; exit 0 when the tables and both
//                     descriptors arrived intact, else 9

#include "common/package_table.h"
#include "stub/handover/posix/handover_socket.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

// As the window program does: the folder made with its lock, each file
// created through it (and so recorded in the lock file).
void Extract(const ReceivedHandover& handover, bool foreign)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/Package1";
    std::unique_ptr<ExtractFolder> folder;
    if (ExtractFolder::Create(path, folder) != ExtractFolder::Made::Created)
        std::_Exit(6);
    SendReport(kHandoverDescriptor, WindowReport::Folder, folder->Path(), folder->Descriptor());
    const auto data = std::span<const unsigned char>(handover.tables.packageTable).subspan(pkg::kDataOffset, pkg::kDataSize);
    for (const auto& entry : ReadDirectory(data)) {
        const int file = folder->CreateFile(entry.name);
        if (file >= 0)
            folder->CloseFile(file);
    }
    if (foreign) {
        const int file = ::openat(folder->Descriptor(), "notes.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0)
            ::close(file);
    }
    // The folder object stays open: the lock is held until the process dies.
    folder.release();
}

} // namespace

int ProgramMain()
{
    const char* modeText = std::getenv("KV_FAKE_WINDOW");
    const std::string mode = modeText != nullptr ? modeText : "";
    if (mode == "loader-error") {
        std::fprintf(stderr, "loftmere: error while loading shared libraries: libQt6WebEngineWidgets.so.6: "
                             "cannot open shared object file: No such file or directory\n");
        return 127;
    }
    if (mode == "abort") {
        std::fprintf(stderr, "qt.qpa.xcb: could not connect to display :99\n");
        std::abort();
    }
    if (mode == "deaf") {
        const char* pidFile = std::getenv("KV_FAKE_PID_FILE");
        const std::string pid = std::to_string(::getpid());
        const int fd = pidFile != nullptr ? ::open(pidFile, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
        if (fd < 0 || ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size()))
            return 10;
        ::close(fd);
        for (;;)
            ::pause();
    }
    const std::optional<ReceivedHandover> handover = ReceiveHandover(kHandoverDescriptor, 5000);
    if (!handover)
        return 8;
    if (mode == "silent") {
        ::pause();
        return 0;
    }
    ::dup2(handover->readerStderr.Get(), STDERR_FILENO);
    SendReport(kHandoverDescriptor, WindowReport::Ready);
    if (mode == "exit-3")
        return 3;
    if (mode == "extract-and-die" || mode == "extract-foreign" || mode == "die-before-page") {
        Extract(*handover, mode == "extract-foreign");
        if (mode != "die-before-page")
            SendReport(kHandoverDescriptor, WindowReport::Shown);
        ::raise(SIGKILL);
    }
    if (mode == "abort-before-page")
        std::abort();
    if (mode == "check-runtime") {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat st {};
        if (runtime == nullptr || ::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
            (st.st_mode & 0777) != 0700)
            return 9;
        const std::string folder = std::string(runtime) + "/dconf";
        if (::mkdir(folder.c_str(), 0700) != 0)
            return 9;
        const int file = ::open((folder + "/user").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file < 0)
            return 9;
        ::close(file);
        return 0;
    }
    if (mode == "check-handover") {
        char first[4] = {};
        const bool packageReadable = ::pread(handover->packageFile.Get(), first, 4, 0) == 4 &&
                                     std::memcmp(first, "PACK", 4) == 0;
        const bool closeOnExec = (::fcntl(handover->packageFile.Get(), F_GETFD) & FD_CLOEXEC) != 0;
        const bool tablesIntact = handover->tables.brandTable.size() == 1220 &&
                                  handover->tables.brandTable[100] == 'T' &&
                                  handover->tables.packageTable.size() == pkg::kImageSize;
        return packageReadable && closeOnExec && tablesIntact ? 0 : 9;
    }
    return 7;
}

} // namespace kv

int main()
{
    return kv::ProgramMain();
}
