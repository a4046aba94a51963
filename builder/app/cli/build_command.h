#pragma once
// "build": the dialog's Create without a window. The values start from the
// defaults, then the course folder's settings file (loaded without a
// question), then the command-line options; then the same validation,
// settings save and build as the dialog.

#include "builder/app/cli/command_line.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace kv {

class CBuilderCore;
class IClock;
class IMessenger;

struct BuildEnvironment {
    IMessenger& messenger;      // every message the dialog would show
    IClock& clock;
    std::ostream& out;          // the written package's path, one line
    std::ostream* progress;     // a terminal to tell about the gathering; may be null
    std::string currentFolder;  // relative paths and the default package go here
    std::string signTool = "osslsigncode"; // what signs a Windows package, looked up in PATH
};

// Puts the stub into the core, as the dialog's start-up does; false after
// its message.
using StubLoader = std::function<bool(CBuilderCore&)>;

// Exit code: 0 when the package was written, 1 otherwise.
int RunBuildCommand(const BuildOptions& options, BuildEnvironment& environment, const StubLoader& loadStub);

// The file a folder's "Select File" would stand for: the folder's first plain
// file in course order, or "" when it holds none. folder ends without "/".
std::string PickSourceFile(const std::string& folder);

} // namespace kv
