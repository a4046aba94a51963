/*
 * Turns the reader's view setting, the package's contents and the presence of a display into
 * launch flags, and cuts a failed program's output down to one line for the error message.
 */
#include "stub/launcher/launch_plan.h"

#include "common/text_ops.h"

#include <cctype>

namespace kv {

namespace {

} // namespace

ViewChoice ParseViewChoice(const char* value)
{
    if (value == nullptr)
        return ViewChoice::Automatic;
    if (EqualsIgnoringAsciiCase(value, "window"))
        return ViewChoice::Window;
    if (EqualsIgnoringAsciiCase(value, "browser"))
        return ViewChoice::Browser;
    return ViewChoice::Automatic;
}

LaunchPlan PlanLaunch(ViewChoice choice, bool windowProgramInPackage, bool hasDisplay)
{
    LaunchPlan plan;
    switch (choice) {
    case ViewChoice::Window:
        // The display is not checked here, and browserOnFailure stays false, so a failed start is
        // reported instead of opening a browser.
        plan.tryWindow = windowProgramInPackage;
        break;
    case ViewChoice::Browser:
        plan.browserFirst = true;
        break;
    case ViewChoice::Automatic:
        plan.tryWindow = windowProgramInPackage && hasDisplay;
        plan.browserOnFailure = plan.tryWindow;
        plan.browserFirst = !plan.tryWindow;
        break;
    }
    return plan;
}

std::string FirstLine(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // Skipping leading blanks first means "\n\nno display \r\nmore" yields "no display"; text that
    // is all blanks yields an empty string.
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
        end = text.size();
    while (end > start && isSpace(text[end - 1]))
        --end;
    return std::string(text.substr(start, end - start));
}

} // namespace kv
