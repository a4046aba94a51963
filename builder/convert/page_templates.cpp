#include "builder/convert/page_templates.h"

#include "builder/convert/builder_state.h"
#include "builder/convert/modern_templates.h"
#include "common/text_ops.h"

namespace kv {

// The three pages share their head; the contents page also shares the course
// name block. Each line ends in CR LF.
#define KV_PAGE_HEAD                                                                  \
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n"            \
    "<HTML xmlns:o = \"urn:schemas-microsoft-com:office:office\"><HEAD>\r\n"         \
    "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"

// Opens a table, body, row and cell and closes none of them, so a page that starts with this must
// end with the matching tags. The help page spells out the same 700-wide table itself, so a change
// of width or border has to be repeated there.
#define KV_OUTER_TABLE_START                                                          \
    "<TABLE style=\"BORDER-COLLAPSE: collapse\" border=1 cellSpacing=1 "              \
    "borderColor=#111111 width=700 bgColor=#ffffff align=center>\r\n"                \
    "  <TBODY>\r\n"                                                                   \
    "  <TR>\r\n"                                                                      \
    "    <TD align=middle>\r\n"

// Closes the HEAD that the page head leaves open, and leaves two table cells open, so what follows
// lands in the 610-wide table. The macros inside are expanded where this one is used, not where it
// is defined, so the #undef lines must stay below the last template.
#define KV_COURSE_NAME_BLOCK                                                          \
    KV_PAGE_HEAD                                                                      \
    "<META name=GENERATOR content=\"MSHTML 8.00.6001.18865\"></HEAD>\r\n"             \
    "<BODY background=zvzbgimage.gif bgColor=#ffffff>\r\n"                           \
    KV_OUTER_TABLE_START                                                              \
    "      <TABLE width=610>\r\n"                                                     \
    "        <TBODY>\r\n"                                                             \
    "        <TR>\r\n"                                                                \
    "          <TD><BR>\r\n"                                                          \
    "            <P align=center><BR><STRONG><FONT size=6 face=Verdana>REPLACEPACKAGENAME<BR></FONT></STRONG></P>\r\n" \
    "%%WEBLINK%%\r\n"

// The marks, such as ARTICLETITLE, are plain characters to the compiler, so a misspelt one shows
// only as stray text in a page. If marks are replaced one after another, filling ARTICLETEXT early
// exposes the article's own words to the later replacements.
const std::string_view kArticlePageTemplate =
    KV_COURSE_NAME_BLOCK
    "            <P align=center><BR><BR><FONT size=5 face=Verdana color=#000000><STRONG>ARTICLETITLE</STRONG></FONT></P>\r\n"
    "            <P><FONT size=2 face=Verdana>ARTICLETEXT</FONT></P>\r\n"
    "            <P align=center><FONT size=2 face=Verdana><BR><A style=\"COLOR: #0000ff\" href=\"PackageIndex2.html\">Home</A></FONT></P>\r\n"
    "            <HR width=600 color=#000000><BR>\r\n"
    "\r\n"
    "%%ADVERT%%\r\n"
    "\r\n"
    "</TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE></BODY></HTML>\r\n";

// Four layout tables are nested here: 700, 610, full width and 550. The line ending in BR closes
// the inner two and the last line the outer two. REPLACEPRODUCTS stands in a one-cell table of its
// own, so its filling has to be cell content, not table rows.
const std::string_view kContentsPageTemplate =
    KV_COURSE_NAME_BLOCK
    "\r\n"
    "            <TABLE border=0 cellSpacing=0 cellPadding=0 width=\"100%\" align=center>\r\n"
    "              <TBODY>\r\n"
    "              <TR>\r\n"
    "                <TD width=\"100%\" border=\"0\"><BR>\r\n"
    "                  <TABLE border=0 cellSpacing=0 cellPadding=0 width=550 align=center>\r\n"
    "                    <TBODY>\r\n"
    "                    <TR>\r\n"
    "                      <TD align=middle>\r\n"
    "\r\n"
    "<DIV align=center><FONT size=2 face=Verdana>Click the links below to access the parts of the course\r\n"
    "%%PERIOD%%</FONT></DIV>\r\n"
    "\r\n"
    "<P align=center><TABLE><TR><TD><FONT size=2 face=Verdana>REPLACEPRODUCTS</FONT></TD></TR></TABLE></P>\r\n"
    "<TD></TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE><BR>\r\n"
    "            <HR width=600 color=#000000><BR>\r\n"
    "\r\n"
    "%%ADVERT%%\r\n"
    "\r\n"
    "</TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE></BODY></HTML>\r\n";

// Takes only the page head from the macros, so changes to the course name block do not reach it.
// Its BODY line names the background picture separately, and a new picture name must be set in
// both places.
const std::string_view kHelpPageTemplate =
    KV_PAGE_HEAD
    "<META name=GENERATOR content=\"MSHTML 8.00.6001.18904\"></HEAD>\r\n"
    "<BODY background=zvzbgimage.gif bgColor=#ffffff>\r\n"
    "<TABLE style=\"BORDER-COLLAPSE: collapse\" border=1 cellSpacing=1\r\n"
    "borderColor=#111111 width=700 bgColor=#ffffff align=center>\r\n"
    "  <TBODY>\r\n"
    "  <TR>\r\n"
    "    <TD align=middle>\r\n"
    "      <P>&nbsp;</P>\r\n"
    "      <P><FONT color=#0000ff size=6 face=Verdana>Ecourse Help</FONT></P>\r\n"
    "      <TABLE border=0 cellSpacing=0 cellPadding=0 width=650>\r\n"
    "        <TBODY>\r\n"
    "        <TR>\r\n"
    "          <TD align=left>\r\n"
    "            <P>&nbsp;</P>\r\n"
    "            <P><FONT size=2 face=Verdana>To return to the main ecourse page,\r\n"
    "            click \"Home\" at the top left of this window</FONT></P>\r\n"
    "            <P><FONT size=2 face=Verdana></FONT>&nbsp;</P>\r\n"
    "            <P><FONT size=2 face=Verdana>To use this ecourse, just click on the link for the part\r\n"
    "            you want to view</FONT></P>\r\n"
    "            <P><FONT size=2 face=Verdana></FONT>&nbsp;</P>\r\n"
    "            <P><FONT size=2 face=Verdana>%%PERIOD%%</FONT></P>\r\n"
    "            <P>&nbsp;&nbsp;</P>\r\n"
    "            <P>&nbsp;</P></TD></TR></TBODY></TABLE></TD></TR></TBODY></TABLE></BODY></HTML>\r\n";

#undef KV_COURSE_NAME_BLOCK
#undef KV_OUTER_TABLE_START
#undef KV_PAGE_HEAD

std::string_view ArticlePageTemplate(PageLayout layout)
{
    return layout == PageLayout::Modern ? kModernArticlePageTemplate : kArticlePageTemplate;
}

std::string_view ContentsPageTemplate(PageLayout layout)
{
    return layout == PageLayout::Modern ? kModernContentsPageTemplate : kContentsPageTemplate;
}

std::string_view HelpPageTemplate(PageLayout layout)
{
    return layout == PageLayout::Modern ? kModernHelpPageTemplate : kHelpPageTemplate;
}

void FillPageTitle(std::string& page, std::string_view title)
{
    ReplaceAllInPlace(page, kPageTitleSlot, EscapeHtmlText(title));
}

std::string PartPageTitle(std::string_view partTitle, std::string_view courseTitle)
{
    std::string title(partTitle);
    if (!courseTitle.empty())
        title.append(kTitleSeparator).append(courseTitle);
    return title;
}

void LinkCourseStyleSheet(const BuilderState& state, std::string& page)
{
    if (!state.LinkCourseStyle)
        return;
    // The head's end is the template's own: nothing an author wrote comes
    // before it but escaped titles.
    const bool modern = state.Layout == PageLayout::Modern;
    const std::size_t headEnd = page.find(modern ? "</head>" : "</HEAD>");
    if (headEnd == std::string::npos)
        return;
    const std::string link = std::string(modern ? "<link rel=\"stylesheet\" href=\"" : "<LINK rel=stylesheet href=\"") +
                             std::string(kCourseStyleName) + "\">" + (modern ? "\n" : "");
    page.insert(headEnd, link);
}

// Global and local colour table both hold #DEDEDE, #EFEFEF; the image data is
// LZW with a minimum code size of 2, one sub-block of 35 bytes.
const std::array<unsigned char, kBackgroundImageSize> kBackgroundImage = {
    // "GIF89a", logical screen 20 x 20, global table of 2 entries
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x14, 0x00, 0x14, 0x00, 0x80, 0x00, 0x00,
    0xDE, 0xDE, 0xDE, 0xEF, 0xEF, 0xEF,
    // graphic control extension: no transparency, no delay
    0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    // image descriptor at 0,0, 20 x 20, local table of 2 entries
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x14, 0x00, 0x80,
    0xDE, 0xDE, 0xDE, 0xEF, 0xEF, 0xEF,
    // LZW minimum code size, one data sub-block
    0x02, 0x23,
    0x8C, 0x8F, 0x99, 0xC0, 0xED, 0xFF, 0x94, 0x94, 0xB0, 0xD6, 0x89, 0x8F,
    0xDD, 0x2D, 0x67, 0xCE, 0x79, 0x18, 0xB8, 0x89, 0x13, 0x69, 0x99, 0x14,
    0x0A, 0xA9, 0x0A, 0xDB, 0xBA, 0x08, 0x1C, 0xC9, 0x1A, 0xDD, 0x14,
    // block terminator, trailer
    0x00, 0x3B,
};

} // namespace kv
