// The modern layout's pages as the builder writes them; how they look and
// behave in a browser is measured by modern_layout_test.py.
#include "builder/convert/advert_block.h"
#include "builder/convert/article_page.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/index_pages.h"
#include "builder/convert/markdown_article.h"
#include "builder/convert/modern_templates.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/source_scan.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {

namespace {

BuilderState Course(PageLayout layout, std::string advertLink = "shop.example")
{
    BuilderState state;
    state.Layout = layout;
    state.ProductName = "Orchard Basics";
    state.WebName = "My Orchard";
    state.WebLink = "http://orchard.example";
    state.AdvertTitle2 = "Shears for sale";
    state.AdvertText2 = "Forged steel.";
    state.AdvertLinkText2 = "Show Me The Details";
    state.AdvertLink2 = std::move(advertLink);
    return state;
}

SourceFileTable OneArticle()
{
    SourceFileTable table;
    table.entries = {"01_why_prune.txt"};
    return table;
}

// The three pages the builder writes for a course in a layout.
struct Pages {
    std::string text;
    std::string markdown;
    std::string contents;
    std::string help;
};

Pages MakePages(BuilderState state)
{
    Pages pages;
    std::string name = "01_why_prune.txt";
    pages.text = MakeArticlePage(state, "Cut in winter.", name);
    RecordingMessenger messenger;
    name = "02_tools.md";
    pages.markdown = MakeMarkdownArticlePage(messenger, state, "You need *shears*.", name).value_or("");
    pages.contents = FillContentsPage(messenger, state, std::string(ContentsPageTemplate(state.Layout)), OneArticle());
    TempDir dir;
    pages.help = MakeHelpPage(messenger, dir.folder(), 2, state).value_or("");
    return pages;
}

bool Has(const std::string& page, std::string_view what)
{
    return page.find(what) != std::string::npos;
}

TEST(ModernPages, AreDocumentsOfToday)
{
    const Pages pages = MakePages(Course(PageLayout::Modern));
    const struct {
        const char* name;
        const std::string& page;
        std::string title;
    } all[] = {
        {"text", pages.text, "<title>Why Prune \xE2\x80\x93 Orchard Basics</title>"},
        {"markdown", pages.markdown, "<title>Tools \xE2\x80\x93 Orchard Basics</title>"},
        {"contents", pages.contents, "<title>Orchard Basics</title>"},
        {"help", pages.help, "<title>Help \xE2\x80\x93 Orchard Basics</title>"},
    };
    for (const auto& p : all) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"));
        EXPECT_TRUE(Has(p.page, p.title));
        EXPECT_TRUE(Has(p.page, "@media (prefers-color-scheme:dark)"));
        EXPECT_TRUE(Has(p.page, "@media print"));
        EXPECT_EQ(LayoutOfContentsPage(p.page), PageLayout::Modern);
        for (const char* placeholder : {"ARTICLETITLE", "ARTICLETEXT", "REPLACEPACKAGENAME", "%%", "IPB_REPLACE_",
                                        "AAAA"})
            EXPECT_FALSE(Has(p.page, placeholder)) << placeholder;
    }
    EXPECT_TRUE(Has(pages.text, "<div class=\"text\" dir=\"auto\">Cut in winter.</div>"));
    EXPECT_TRUE(Has(pages.markdown, "<p dir=\"auto\">You need <em>shears</em>.</p>"));
    EXPECT_TRUE(Has(pages.text, "<p class=\"site\" dir=\"auto\">From <a href=\"http://linkzxfrwpkf.orchard.example\">"
                                "My Orchard</a></p>"));
    // The viewer fills the list in and refuses a page with more than one slot for it.
    EXPECT_EQ(pages.contents.find("REPLACEPRODUCTS"), pages.contents.rfind("REPLACEPRODUCTS"));
    EXPECT_TRUE(Has(pages.contents, "<div class=\"parts\" id=\"kv-parts\">REPLACEPRODUCTS</div>"));
    EXPECT_TRUE(Has(pages.help, "again 2 days later"));
}

TEST(ModernPages, AdvertHasTheSameLinksInItsOwnMarkup)
{
    const Pages pages = MakePages(Course(PageLayout::Modern));
    const std::string block = "<aside class=\"advert\" dir=\"auto\">\n<h2>Shears for sale</h2>\n"
                              "<div class=\"advert-text\">Forged steel.</div>\n"
                              "<p class=\"advert-link\"><a href='http://linkzxfrwpkf.shop.example'>Show Me The Details"
                              "</a></p>\n</aside>";
    EXPECT_TRUE(Has(pages.text, block));
    EXPECT_TRUE(Has(pages.markdown, block));
    EXPECT_TRUE(Has(pages.contents, block));
    EXPECT_FALSE(Has(pages.help, "<aside"));
}

class NoAdvertLink : public ::testing::TestWithParam<PageLayout> {};

TEST_P(NoAdvertLink, NoPageCarriesAnAdvert)
{
    for (const char* link : {"", "http://"}) {
        const Pages pages = MakePages(Course(GetParam(), link));
        for (const std::string* page : {&pages.text, &pages.markdown, &pages.contents}) {
            EXPECT_FALSE(Has(*page, "Shears for sale")) << link;
            EXPECT_FALSE(Has(*page, "Show Me The Details")) << link;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NoAdvertLink, ::testing::Values(PageLayout::Classic, PageLayout::Modern),
                         [](const auto& info) { return std::string(LayoutName(info.param)); });

struct StyleCase {
    const char* name;
    PageLayout layout;
    std::string link;     // as the page writes it
    std::string headEnd;  // what follows it
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class CourseStyle : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CourseStyle, LinkedFromEveryPageAfterTheBuiltInStyle)
{
    BuilderState state = Course(GetParam().layout);
    const Pages without = MakePages(state);
    state.LinkCourseStyle = true;
    const Pages with = MakePages(state);
    for (const auto& [plain, styled] : {std::pair{&without.text, &with.text}, {&without.markdown, &with.markdown},
                                        {&without.contents, &with.contents}, {&without.help, &with.help}}) {
        EXPECT_FALSE(Has(*plain, "course.css"));
        const std::size_t at = styled->find(GetParam().link + GetParam().headEnd);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(styled->substr(0, at) + styled->substr(at + GetParam().link.size()), *plain);
        EXPECT_EQ(styled->rfind("style", at) == std::string::npos, GetParam().layout == PageLayout::Classic);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CourseStyle,
    ::testing::Values(StyleCase{"Classic", PageLayout::Classic, "<LINK rel=stylesheet href=\"course.css\">", "</HEAD>"},
                      StyleCase{"Modern", PageLayout::Modern, "<link rel=\"stylesheet\" href=\"course.css\">\n",
                                "</head>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClassicPages, AreTheTemplatesAsAlways)
{
    EXPECT_EQ(ArticlePageTemplate(PageLayout::Classic), kArticlePageTemplate);
    EXPECT_EQ(ContentsPageTemplate(PageLayout::Classic), kContentsPageTemplate);
    EXPECT_EQ(HelpPageTemplate(PageLayout::Classic), kHelpPageTemplate);
    EXPECT_EQ(LayoutOfContentsPage(kContentsPageTemplate), PageLayout::Classic);
    EXPECT_EQ(ParseLayoutName("modern"), PageLayout::Modern);
    EXPECT_EQ(ParseLayoutName("Modern"), std::nullopt);
    EXPECT_EQ(ParseLayoutName("classic"), PageLayout::Classic);
    EXPECT_EQ(ParseLayoutName("fancy"), std::nullopt);
}

} // namespace

} // namespace kv
