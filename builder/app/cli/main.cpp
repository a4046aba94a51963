// coursewright-cli: the builder without a window, plus a package inspector.
// The program file carries the viewer stub like the dialog builder does.

#include "common/own_executable.h"
#include "builder/app/cli/build_command.h"
#include "builder/app/cli/cli_messenger.h"
#include "builder/app/cli/command_line.h"
#include "builder/app/cli/package_inspection.h"
#include "builder/app/cli/preview_command.h"
#include "builder/app/core/builder_core.h"
#include "builder/app/core/builder_tables.h"
#include "builder/app/core/stub_image.h"
#include "common/clock.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {
// Returned when the command line was refused, so a script can tell a wrong call from the 1 that
// inspect and extract return for a failed run.
constexpr int kUsageExitCode = 2;
}


// Parses, runs one command and returns the exit code of the process. Errors go to standard error,
// which leaves standard output to results such as the inspect report.
int ProgramMain(int argc, char** argv)
{
    // With argc 0 there is no program name to skip, and argv + 1 would lie behind the end of the
    // range.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult parsed = ParseCommandLine(args);
    if (!parsed.commandLine) {
        std::cerr << kCliMessagePrefix << OneLine(parsed.error) << " (see coursewright-cli --help)\n";
        return kUsageExitCode;
    }
    const CommandLine& line = *parsed.commandLine;
    StreamMessenger messenger(std::cerr);

    switch (line.command) {
    case CliCommand::Help:
        std::cout << UsageText();
        return 0;
    case CliCommand::Version:
        std::cout << "coursewright-cli " << KV_VERSION << '\n';
        return 0;
    case CliCommand::Inspect:
        return RunInspectCommand(line.package, std::cout, messenger);
    case CliCommand::Extract:
        return RunExtractCommand(line.package, line.folder, messenger);
    case CliCommand::Check: {
        // With an error_code, current_path does not throw; if the working folder cannot be found,
        // here is empty.
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        SystemClock clock;
        BuildEnvironment environment{messenger, clock, std::cout, nullptr, here};
        // CheckOwnBrandTable comes first, and && keeps TakeStubImage from running when it fails.
        return RunCheckCommand(line.build, environment, [&](CBuilderCore& core) {
            return CheckOwnBrandTable(messenger) && core.TakeStubImage(ReadOwnCompilerTable(), OwnExecutablePath());
        });
    }
    case CliCommand::Preview: {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        SystemClock clock;
        BuildEnvironment environment{messenger, clock, std::cout, nullptr, here};
        // The folder of preview is in line.folder, while check and build have theirs in
        // line.build.folder.
        return RunPreviewCommand(PreviewOptions{line.folder, line.openBrowser}, environment, [&](CBuilderCore& core) {
            return CheckOwnBrandTable(messenger) && core.TakeStubImage(ReadOwnCompilerTable(), OwnExecutablePath());
        });
    }
    case CliCommand::Build: {
        std::error_code ec;
        const std::string here = std::filesystem::current_path(ec).string();
        SystemClock clock;
        // The pointer to standard error is given only when that is a terminal; sent to a file or a
        // pipe, it becomes null, which is what check and preview pass in either case.
        BuildEnvironment environment{messenger, clock, std::cout,
                                     ::isatty(STDERR_FILENO) ? &std::cerr : nullptr, here};
        return RunBuildCommand(line.build, environment, [&](CBuilderCore& core) {
            // Taken once because both stubs are read from the same program file.
            const std::string ownPath = OwnExecutablePath();
            if (!CheckOwnBrandTable(messenger) || !core.TakeStubImage(ReadOwnCompilerTable(), ownPath))
                return false;
            // Only a Windows build needs the Windows stub taken out.
            return PlatformOf(line.build) != PackagePlatform::Windows ||
                   core.TakeWindowsStubImage(ReadOwnWindowsStubTable(), ownPath);
        });
    }
    }
    // Each CliCommand returns inside the switch; this covers a value outside the enum.
    return 1;
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
