/*
 * Works out the part titles a build would give, so they can be shown beforehand. Plan scans the
 * folder and walks its entries in table order, adding a title for each entry that makes a part; a
 * lone text that holds a whole course goes through AddSplitParts instead, which adds one title per
 * piece. Both pass a silent messenger down, so a failure only shortens the list. PartLines is
 * independent of the scan and just formats titles.
 */
#include "builder/app/core/course_parts.h"

#include "builder/app/core/settings_file.h"
#include "builder/app/core/silent_messenger.h"
#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/single_text_splitter.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

#include <algorithm>
#include <array>
#include <new>

namespace kv {

namespace {

constexpr std::array<std::string_view, 3> kNotParts{kSettingsFileName, "help.html", "help.htm"};

// The first status other than Text ends the loop, whether it means the end or a failure; titles
// added before it stay in the list.
void AddSplitParts(const BuilderState& state, std::string_view courseText, std::vector<std::string>& titles)
{
    SilentMessenger silent;
    const std::string text = PrepareSingleTextCourse(courseText);
    std::size_t position = 0;
    for (int part = 1;; ++part) {
        const SplitPart next = SplitNextPart(silent, text, position, part, state.YourName);
        if (next.status != SplitStatus::Text)
            return;
        std::string entryName = "Part " + std::to_string(part) + ".txt";
        // The call's result is dropped. The title is read from entryName after the call, so a name
        // the call writes there is the one listed.
        MakeArticlePage(state, next.text, entryName);
        titles.push_back(GetBaseNameOfPath(entryName));
    }
}

std::vector<std::string> Plan(const BuilderState& state)
{
    std::vector<std::string> titles;
    SilentMessenger silent;
    SourceFileTable table;
    if (state.SourcePath.empty() || !ScanSourceFolder(silent, state.SourcePath, table))
        return titles;
    const bool singleText = IsSingleTextCourse(table);
    for (const std::string& name : table.entries) {
        if (std::find(kNotParts.begin(), kNotParts.end(), name) != kNotParts.end())
            continue;
        const SourceKind kind = ClassifySourceFile(name);
        if (kind != SourceKind::TextArticle && kind != SourceKind::MarkdownArticle) {
            if (IsCoursePartKind(kind))
                titles.push_back(GetBaseNameOfPath(name));
            continue;
        }
        // An article's title comes from its file name: only a lone text
        // file that may hold a whole course is read.
        if (kind == SourceKind::TextArticle && singleText) {
            const auto file = ReadSourceFile(silent, table, name);
            if (!file)
                continue;
            // A lone text that is not a split course falls through and is titled by its file name.
            if (IsSplitCourseText(file->text())) {
                AddSplitParts(state, file->text(), titles);
                continue;
            }
        }
        titles.push_back(ArticleTitleFromName(name));
    }
    return titles;
}

} // namespace

std::vector<std::string> PlanCourseParts(const BuilderState& state)
{
    try {
        return Plan(state);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<std::string> PartLines(const std::vector<std::string>& titles, std::int64_t days)
{
    std::vector<std::string> lines;
    // Part numbers start at 1 but days at 0: with days 7, the third title has i = 2 and reads "3
    // Title (day 14)".
    for (std::size_t i = 0; i < titles.size(); ++i)
        lines.push_back(std::to_string(i + 1) + " " + titles[i] + " (day " +
                        std::to_string(days * static_cast<std::int64_t>(i)) + ")");
    return lines;
}

} // namespace kv
