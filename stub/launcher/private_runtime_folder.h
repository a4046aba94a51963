#pragma once
// The runtime folder of a window program started outside a session that
// names one (XDG_RUNTIME_DIR unset: a terminal over ssh with X forwarding, a
// plain xinit). Qt would make "runtime-<user>" in the temporary directory
// and leave it there; this one is private to the run (mkdtemp's mode 0700)
// and removed, with what was put in it, when the object goes.

#include "stub/handover/posix/handover_socket.h"

#include <string>
#include <vector>

namespace kv {

class PrivateRuntimeFolder {
public:
    // Makes the folder only when XDG_RUNTIME_DIR is unset or empty, in
    // TMPDIR (when absolute) or /tmp.
    PrivateRuntimeFolder();
    // Empties the folder (never through a link) and removes it while its
    // name still names it.
    ~PrivateRuntimeFolder();
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

    // The environment for the child, ended by nullptr: this process's, with
    // XDG_RUNTIME_DIR naming the folder when one was made. Valid while both
    // this object and the environment are unchanged.
    std::vector<char*> Environment();

private:
    OwnedFd m_fd;
    std::string m_path;
    std::string m_entry;
};

} // namespace kv
