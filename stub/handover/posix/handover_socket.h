#pragma once
// The handover socket's messages with their attached descriptors (POSIX).
// Both ends use it: the launcher (stub/launcher) and the window program
// (stub/viewer).

#include "common/owned_fd.h"
#include "stub/handover/handover.h"

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Launcher side: the handover with the package file and the reader's stderr
// attached. False when it could not be sent whole.
bool SendHandover(int socket, const StubTables& tables, int packageFd, int readerStderrFd);

struct ReceivedHandover {
    StubTables tables;
    OwnedFd packageFile;  // read-only, close-on-exec
    OwnedFd readerStderr; // close-on-exec
};

// Window side: waits up to timeoutMs for the handover; nullopt when none
// came, or what came is not one.
std::optional<ReceivedHandover> ReceiveHandover(int socket, int timeoutMs);

// Window side: one report, with fd attached when it is not -1.
bool SendReport(int socket, WindowReport kind, std::string_view text = {}, int fd = -1);

struct ReceivedReport {
    WindowReport kind = WindowReport::Ready;
    std::string text;
    OwnedFd fd; // close-on-exec; invalid when none was attached
};

enum class ReportStatus { Report, Closed, Unreadable };

// Launcher side: reads one report from a socket that poll() found readable.
// Closed: the other end is gone. Unreadable: a message that is no report
// (dropped, with any descriptor it carried).
ReportStatus ReceiveReport(int socket, ReceivedReport& report);

} // namespace kv
