#pragma once
// A fake viewer stub (program bytes around the shipped table images) and the
// example courses copied into a temporary folder, for builds in-process.

#include "builder/app/cli/build_command.h"
#include "builder/app/cli/cli_messenger.h"
#include "builder/app/core/builder_core.h"
#include "common/clock.h"
#include "common/table_images.h"
#include "temp_dir.h"

#include <filesystem>
#include <sstream>
#include <string>

namespace kv {

inline std::string Filler(std::size_t size, char seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i % 19);
    return s;
}

inline std::string FakeStubBytes()
{
    return "\x7f" "ELF" + Filler(2000, 'a') + std::string(KV_BRAND_TABLE_INITIALISER, KV_BRAND_TABLE_IMAGE_SIZE) +
           Filler(300, 'A') + std::string(KV_PACKAGE_TABLE_INITIALISER, KV_PACKAGE_TABLE_IMAGE_SIZE) +
           std::string(KV_AFFILIATE_BLOCK_INITIALISER, KV_AFFILIATE_BLOCK_IMAGE_SIZE) + Filler(1000, 'k');
}

class FixedClock final : public IClock {
public:
    std::int64_t Now() override { return now; }
    std::int64_t now = 1780000000;
};

// One run of "build" with captured output, the stub taken from a file that
// holds only the fake stub (offset 0).
struct BuildRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline BuildRun RunBuild(const BuildOptions& options, const std::string& stubFile, const std::string& currentFolder,
                         std::int64_t now = 1780000000)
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
