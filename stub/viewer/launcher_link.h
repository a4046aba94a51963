#pragma once
// The window program's end of the handover socket (see
// stub/handover/handover.h): it receives the tables and the package file,
// reports its window and its extraction folder, and notices when the
// launcher is gone.

#include "stub/handover/posix/handover_socket.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/stub_platform.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kStartedWithoutPackage =
    "This is the window program of a course package; open the package itself to see the course.";

// Waits for the launcher's handover on kHandoverDescriptor; afterwards that
// descriptor is kept from every program this one starts.
std::optional<ReceivedHandover> ReceiveLauncherHandover();

// The package file the launcher opened, taken out of the handover: the
// loader reads it through that descriptor, so a package renamed or deleted
// meanwhile still reads whole. Its path (what the descriptor names now)
// only names it in messages.
PackageFile TakePackageFile(ReceivedHandover& handover);

// The window can be shown: the launcher stops holding our messages, and
// stderr becomes the reader's (with kDebugVariable) or nowhere. The engine's
// helper processes inherit it.
void ReportWindowReady(const ReceivedHandover& handover);

// The first page is on the screen: from now on an early death is a crash,
// not a window that could not start.
void ReportPageShown();

// True when the launcher has gone (its end of the socket closed).
bool LauncherGone();

// The start-up's file system, telling the launcher about the extraction
// folder it makes, so the launcher can delete what was extracted even if
// this program is killed.
class ReportingFileSystem final : public IStubFileSystem {
public:
    explicit ReportingFileSystem(IStubFileSystem& inner) : m_inner(inner) {}

    std::optional<std::string> GetTempDirectory() override { return m_inner.GetTempDirectory(); }
    void SweepStaleFolders(const std::string& tempPath) override { m_inner.SweepStaleFolders(tempPath); }
    CreateFolderResult CreatePrivateFolder(const std::string& path, std::unique_ptr<ExtractFolder>& folder) override;
    void RemoveFolder(ExtractFolder& folder) override { m_inner.RemoveFolder(folder); }

private:
    IStubFileSystem& m_inner;
};

} // namespace kv
