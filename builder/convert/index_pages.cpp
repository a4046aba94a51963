#include "builder/convert/index_pages.h"

#include "common/package_contract.h"

#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

namespace kv {

namespace {

constexpr std::string_view kNoProducts = "Cannot find any products to add to package";
constexpr std::string_view kNoProductList =
    "Your PackageIndex2.html page does not contain the text REPLACEPRODUCTS\n\nThis is required to "
    "indicate where the product list should be shown";

constexpr std::string_view kScheduleDaily =
    "When you first activate this course, you will only have access to part 1. If you activate this "
    "course again tomorrow, you will have access to part 2. If you activate this course again the "
    "following day, you will have access to part 3. And so on until all the parts are available.<BR><BR>";
constexpr std::string_view kScheduleEveryNDays =
    "When you first activate this course, you will only have access to part 1. If you activate this "
    "course again %d days later, you will have access to part 2. If you activate this course again after "
    "another %d days, you will have access to part 3. And so on until all the parts are available.<BR><BR>";

// The folder's own help page, or "" when it has none; nullopt when it
// exists but cannot be read.
std::optional<std::string> ReadAuthorHelpPage(IMessenger& messenger, const std::string& sourceFolder)
{
    // The first name that exists decides: an empty help.html returns "" and leads to the built-in
    // template, without help.htm being tried.
    for (std::string_view name : {std::string_view("help.html"), std::string_view("help.htm")}) {
        const std::string path = sourceFolder + std::string(name);
        if (!FileExists(path))
            continue;
        std::optional<FileBuffer> file = ReadWholeFile(messenger, path);
        if (!file)
            return std::nullopt;
        // Copied, because the buffer is destroyed on return.
        return std::string(file->text());
    }
    return std::string();
}

} // namespace

int CountCourseParts(const SourceFileTable& table)
{
    int parts = 0;
    for (const std::string& name : table.entries) {
        const std::string lower = ToLowerAscii(name);
        // The help page is skipped before its kind is looked at, so a folder holding only
        // "HELP.HTM" counts 0 parts.
        if (lower == "help.html" || lower == "help.htm")
            continue;
        if (IsCoursePartKind(ClassifySourceFile(name)))
            ++parts;
    }
    return parts;
}

std::string FillContentsPage(IMessenger& messenger, BuilderState& state, std::string page,
                             const SourceFileTable& table)
{
    if (CountCourseParts(table) == 0) {
        messenger.ShowError(std::string(kNoProducts));
        return {};
    }
    ConvertAdvertLineBreaks(state);
    FillPageTitle(page, state.ProductName);
    ReplaceAllInPlace(page, "REPLACEPACKAGENAME", state.ProductName);
    ReplaceAllInPlace(page, "%%PERIOD%%", "");
    FillSiteLine(state, page);
    ReplaceAllInPlace(page, "%%ADVERT%%", MakeAdvertBlock(state));
    if (!Contains(page, kProductsTag)) {
        messenger.ShowError(std::string(kNoProductList));
        return {};
    }
    LinkCourseStyleSheet(state, page);
    return page;
}

std::string ReleaseScheduleText(int days)
{
    if (days == 0)
        return {};
    if (days == 1)
        return std::string(kScheduleDaily);
    // Plain replacement, not printf formatting: one number fills both places, so 7 gives "7 days
    // later" and "another 7 days".
    return ReplaceAll(kScheduleEveryNDays, "%d", std::to_string(days));
}

std::optional<std::string> MakeHelpPage(IMessenger& messenger, const std::string& sourceFolder, int days)
{
    return MakeHelpPage(messenger, sourceFolder, days, BuilderState());
}

std::optional<std::string> MakeHelpPage(IMessenger& messenger, const std::string& sourceFolder, int days,
                                        const BuilderState& state)
{
    std::optional<std::string> page = ReadAuthorHelpPage(messenger, sourceFolder);
    if (!page)
        return std::nullopt;
    const bool builtIn = page->empty();
    if (builtIn)
        page = std::string(HelpPageTemplate(state.Layout));
    ReplaceAllInPlace(*page, "%%PERIOD%%", ReleaseScheduleText(days));
    if (!builtIn || state.Layout == PageLayout::Classic) {
        if (builtIn)
            LinkCourseStyleSheet(state, *page);
        return page;
    }
    // Only the modern page names the course; the author's own page stays as written.
    FillPageTitle(*page, PartPageTitle("Help", state.ProductName));
    ReplaceAllInPlace(*page, "REPLACEPACKAGENAME", state.ProductName);
    LinkCourseStyleSheet(state, *page);
    return page;
}

} // namespace kv
