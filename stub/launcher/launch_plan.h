#pragma once
// Which way a package shows its course: its own window (the Qt window
// program inside the package) or the reader's web browser. Plain rules,
// tested without either.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The reader's choice: LOFTMERE_VIEW=window or LOFTMERE_VIEW=browser.
inline constexpr const char* kViewVariable = "LOFTMERE_VIEW";

enum class ViewChoice { Automatic, Window, Browser };

// "window" or "browser", in any letter case; anything else (or unset) is
// Automatic.
ViewChoice ParseViewChoice(const char* value);

struct LaunchPlan {
    bool tryWindow = false;      // start the window program first
    bool browserOnFailure = false; // and fall back to browser mode when it cannot start
    bool browserFirst = false;   // go straight to browser mode
};

// Automatic tries the window where there is one to try (the package carries
// the window program, and a display is there) and falls back to the browser;
// a choice of window never falls back, a choice of browser never tries the
// window.
LaunchPlan PlanLaunch(ViewChoice choice, bool windowProgramInPackage, bool hasDisplay);

// Messages of the launcher itself, each one plain sentence on stderr.
inline constexpr std::string_view kNothingCanShowCourse =
    "This course needs a graphical desktop (an X11 or Wayland display) or a web browser to show its pages, "
    "and neither was found.";
inline constexpr std::string_view kWindowCannotOpen = "The course window could not be opened: %s";
inline constexpr std::string_view kNoWindowProgram = "This package carries no course window; use LOFTMERE_VIEW=browser.";
inline constexpr std::string_view kOwnFileUnreadable = "The package cannot read its own file: %s";
inline constexpr std::string_view kWindowEndedUnexpectedly = "The course window ended unexpectedly.";
inline constexpr std::string_view kWindowEndedUnexpectedlyAfterExtracting =
    "The course window ended unexpectedly; the files it extracted were removed.";

// The first line of a program's messages, trimmed, for kWindowCannotOpen.
std::string FirstLine(std::string_view text);

} // namespace kv
