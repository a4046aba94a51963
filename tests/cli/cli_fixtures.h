#pragma once
// Builds in-process over the fake viewer stub, and the example courses
// copied into a temporary folder.

#include "builder/app/cli/build_command.h"
#include "builder/app/cli/cli_messenger.h"
#include "builder/app/core/builder_core.h"
#include "fake_stub.h"
#include "fixed_clock.h"
#include "temp_dir.h"

#include <filesystem>
#include <sstream>
#include <string>

namespace kv {

// One run of "build" with captured output, the stub taken from a file that
// holds only the fake stub (offset 0).
struct BuildRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A windowsStubFile, when given, is the Windows stub, taken out as the
// program does it for --platform windows.
inline BuildRun RunBuild(const BuildOptions& options, const std::string& stubFile, const std::string& currentFolder,
                         std::int64_t now = 1780000000, const std::string& windowsStubFile = "")
{
    std::ostringstream out;
    std::ostringstream err;
    StreamMessenger messenger(err);
    FixedClock clock;
    clock.now = now;
    BuildEnvironment environment{messenger, clock, out, nullptr, currentFolder};
    const auto size = static_cast<std::uint32_t>(std::filesystem::file_size(stubFile));
    BuildRun run;
    run.exitCode = RunBuildCommand(options, environment, [&](CBuilderCore& core) {
        if (!core.TakeStubImage(CompilerTable{true, 0, size}, stubFile))
            return false;
        if (windowsStubFile.empty() || PlatformOf(options) != PackagePlatform::Windows)
            return true;
        const auto windowsSize = static_cast<std::uint32_t>(std::filesystem::file_size(windowsStubFile));
        return core.TakeWindowsStubImage(CompilerTable{true, 0, windowsSize}, windowsStubFile);
    });
    run.out = out.str();
    run.err = err.str();
    return run;
}

// One run of "check" with captured output.
inline BuildRun RunCheck(const BuildOptions& options, const std::string& stubFile, const std::string& currentFolder)
{
    std::ostringstream out;
    std::ostringstream err;
    StreamMessenger messenger(err);
    FixedClock clock;
    clock.now = 1780000000;
    BuildEnvironment environment{messenger, clock, out, nullptr, currentFolder};
    const auto size = static_cast<std::uint32_t>(std::filesystem::file_size(stubFile));
    BuildRun run;
    run.exitCode = RunCheckCommand(options, environment, [&](CBuilderCore& core) {
        return core.TakeStubImage(CompilerTable{true, 0, size}, stubFile);
    });
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Copies examples/<name> into folder/<name> and returns the copy's path.
inline std::string CopyExample(const TempDir& dir, const std::string& name)
{
    const auto target = dir.path() / name;
    std::filesystem::copy(std::filesystem::path(KV_EXAMPLES_DIR) / name, target,
                          std::filesystem::copy_options::recursive);
    return target.string();
}

} // namespace kv
