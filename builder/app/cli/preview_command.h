#pragma once
// "preview": the course served straight from its folder to the author's own
// browser, through browser mode's server and pages, every part open. The
// page a reader would see is made again whenever a file of the folder
// changes; nothing is written into the folder and its settings file is read,
// never saved. What the preview writes (the package and its pages) lies in a
// private folder of the temporary directory, removed when it ends.

#include "builder/app/cli/build_command.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace kv {

inline constexpr std::string_view kPreviewBanner = "Preview \u2013 every part is open";

struct PreviewOptions {
    std::string folder;       // the course folder (or any file in it)
    bool openBrowser = true;  // --no-browser: print the address only
};

// Serves until Ctrl+C (or a termination signal). Exit code 0 after a preview
// that ended so, 1 when none could start (its message shown).
int RunPreviewCommand(const PreviewOptions& options, BuildEnvironment& environment, const StubLoader& loadStub);

// The page with the preview's banner put in right after its <body> tag, or
// at its start when it has none.
std::string WithPreviewBanner(std::string_view page);

} // namespace kv
