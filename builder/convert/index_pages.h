#pragma once
// The pages every package carries besides its articles: the contents page,
// the help page with the release schedule, and the placeholder entry.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuilderState;
struct SourceFileTable;


// Entries that become course parts: not help.html/help.htm (compared
// lower-cased), and of a kind that IsCoursePartKind.
int CountCourseParts(const SourceFileTable& table);

// The contents page from pageTemplate (normally kContentsPageTemplate). Converts
// the advert's line breaks in state first. "" after "Cannot find any products
// to add to package" or the missing-REPLACEPRODUCTS message.
std::string FillContentsPage(IMessenger& messenger, BuilderState& state, std::string pageTemplate,
                             const SourceFileTable& table);

// The text that replaces "%%PERIOD%%" on the help page; "" for 0 days.
std::string ReleaseScheduleText(int days);

// The help page: the folder's help.html, else help.htm, else (missing or
// empty) kHelpPageTemplate, with the schedule filled in. sourceFolder ends in
// "/". nullopt after "Unable to read file: %s".
std::optional<std::string> MakeHelpPage(IMessenger& messenger, const std::string& sourceFolder, int days);
// The same in state.Layout; the built-in page links course.css when
// state.LinkCourseStyle says the folder has one.
std::optional<std::string> MakeHelpPage(IMessenger& messenger, const std::string& sourceFolder, int days,
                                        const BuilderState& state);

} // namespace kv
