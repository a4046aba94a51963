#include "stub/viewer/launcher_link.h"

#include "stub/runtime/extract_folder.h"
#include "stub/handover/handover.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {

namespace {

// The launcher sends at once; a longer wait means no launcher is there.
constexpr int kHandoverWaitMs = 10000;

} // namespace

std::optional<ReceivedHandover> ReceiveLauncherHandover()
{
    // F_GETFD fails on a descriptor that is not open, so a start without the socket ends before
    // any waiting.
    if (::fcntl(kHandoverDescriptor, F_GETFD) < 0)
        return std::nullopt;
    std::optional<ReceivedHandover> handover = ReceiveHandover(kHandoverDescriptor, kHandoverWaitMs);
    ::fcntl(kHandoverDescriptor, F_SETFD, FD_CLOEXEC);
    return handover;
}

PackageFile TakePackageFile(ReceivedHandover& handover)
{
    const std::string link = "/proc/self/fd/" + std::to_string(handover.packageFile.Get());
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    std::string path = length > 0 && static_cast<std::size_t>(length) < sizeof target
                           ? std::string(target, static_cast<std::size_t>(length))
                           : link;
    return PackageFile(handover.packageFile.Release(), std::move(path));
}

void ReportWindowReady(const ReceivedHandover& handover)
{
    // Chromium writes its GPU complaints and FATAL lines straight to the
    // descriptor, past any message handler. The launcher's pipe is never
    // kept: nobody reads it from now on.
    const int nowhere = DebugLoggingWanted() ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(nowhere >= 0 ? nowhere : handover.readerStderr.Get(), STDERR_FILENO);
    if (nowhere >= 0)
        ::close(nowhere);
    SendReport(kHandoverDescriptor, WindowReport::Ready);
}

void ReportPageShown()
{
    SendReport(kHandoverDescriptor, WindowReport::Shown);
}

bool LauncherGone()
{
    char byte;
    // Peeking leaves the byte queued, and the call never blocks.
    const ssize_t n = ::recv(kHandoverDescriptor, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // Zero means the other end has closed; EAGAIN is merely a quiet socket and EINTR a signal.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
}

CreateFolderResult ReportingFileSystem::CreatePrivateFolder(const std::string& path,
                                                            std::unique_ptr<ExtractFolder>& folder)
{
    const CreateFolderResult result = m_inner.CreatePrivateFolder(path, folder);
    // The folder's own descriptor goes along, never one opened again by name.
    if (result == CreateFolderResult::Created && folder)
        SendReport(kHandoverDescriptor, WindowReport::Folder, folder->Path(), folder->Descriptor());
    return result;
}

} // namespace kv
