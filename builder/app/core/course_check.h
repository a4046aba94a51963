#pragma once
// What a build can tell the author about the course beyond its refusals:
// links and pictures of the articles that name nothing the package stores,
// pictures in sub-folders (which the build does not read), and names a
// Windows reader's system cannot store. Links between articles written as
// the articles' file names ("02_next.md") are rewritten to the pages those
// files become, so they lead where the author meant.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class HeldFolder;

// One finding, in the author's terms: the course file, its line (0 when the
// finding is about the file itself) and what is wrong.
struct CourseFinding {
    std::string file;
    int line = 0;
    std::string text;
};

// "FILE:LINE: text", or "FILE: text" without a line.
std::string FindingLine(const CourseFinding& finding);

// The course as the build gathered it: each file of the folder that was
// read, the page each article became, and every name the package stores.
struct GatheredCourse {
    std::string folder; // ends with "/"
    // The folder as the build held it open: the check opens the articles in
    // it by name, as the build did; without it, by path.
    std::shared_ptr<const HeldFolder> held;
    // The folder's files in course order that the build stores or converts.
    std::vector<std::string> files;
    // Source file name -> the page it became, for converted articles.
    std::map<std::string, std::string> pageOf;
    // Every name the package stores (pages, pictures, fixed entries).
    std::vector<std::string> stored;
};

// The findings about the course, in course order, then line order. Reads the
// article files again (each at most kMaxCheckedBytes; larger ones are left
// unread).
inline constexpr std::size_t kMaxCheckedBytes = 16u << 20;
std::vector<CourseFinding> CheckCourse(const GatheredCourse& course);

// The page with each link and picture that names an article by its file
// name pointed at the page that article became ("02_next.md#part" ->
// "Next.html#part"); everything else unchanged. A page without such a link
// is handed back as it came, not copied.
std::string RewriteArticleLinks(std::string page, const std::map<std::string, std::string>& pageOf);

// The link targets and picture sources of an article's text, with their lines:
// HTML href and src attributes, and Markdown's [text](target), ![alt](source)
// and [label]: target when markdown is set.
struct LinkTarget {
    std::string target;
    int line = 0;
    bool picture = false;
};
std::vector<LinkTarget> FindLinkTargets(std::string_view text, bool markdown);

} // namespace kv
