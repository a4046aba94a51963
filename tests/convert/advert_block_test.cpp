/*
 * Checks the pieces of HTML that the builder puts around an article: marked external links, the
 * advert block and the site line. The advert is built from the BuilderState fields ending in 2,
 * and its links carry the marker that the first suite checks by itself. Expected blocks are
 * compared byte for byte, line ends included, so a change to the markup has to be made here too.
 */
#include "builder/convert/advert_block.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/external_link.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

struct LinkCase {
    const char* name;
    std::string link;
    std::string marked;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ExternalLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(ExternalLink, MarkerGoesBehindTheScheme)
{
    // The marker becomes the front part of the host name, so the scheme has to stay before it.
    EXPECT_EQ(MarkExternalLink(GetParam().link), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExternalLink,
    ::testing::Values(LinkCase{"Https", "https://shop.example/a", "https://linkzxfrwpkf.shop.example/a"},
                      LinkCase{"Http", "http://site.example", "http://linkzxfrwpkf.site.example"},
                      LinkCase{"NoScheme", "www.site.example", "http://linkzxfrwpkf.www.site.example"},
                      LinkCase{"Empty", "", "http://linkzxfrwpkf."},
                      LinkCase{"CapitalScheme", "HTTP://site.example", "http://linkzxfrwpkf.HTTP://site.example"},
                      LinkCase{"MixedCaseHttps", "Https://x", "http://linkzxfrwpkf.Https://x"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame around each block that is not empty. The parts between follow in a fixed order, title,
// picture, text, link, and each begins with its own line end.
const std::string kOpen = "<TABLE border=0 cellSpacing=0 cellPadding=0 width=650 align=center><TBODY><TR><TD>";
const std::string kClose = "\r\n<P>&nbsp;</P></TD></TR></TBODY></TABLE>";

struct AdvertCase {
    const char* name;
    BuilderState state;
    std::string block;
};

void PrintTo(const AdvertCase& c, std::ostream* os) { *os << c.name; }

// Fills the visible advert from the arguments and the hidden one with texts that no expected block
// contains, so that a mix-up of the two sets of fields shows up as a difference.
BuilderState Advert(std::string title, std::string image, std::string text, std::string linkText, std::string link)
{
    BuilderState state;
    state.AdvertTitle2 = std::move(title);
    state.AdvertImagePath2 = std::move(image);
    state.AdvertText2 = std::move(text);
    state.AdvertLinkText2 = std::move(linkText);
    state.AdvertLink2 = std::move(link);
    // The first advert never reaches a page.
    state.AdvertTitle = "hidden title";
    state.AdvertText = "hidden text";
    state.AdvertImagePath = "/hidden.jpg";
    return state;
}

class AdvertBlock : public ::testing::TestWithParam<AdvertCase> {};

TEST_P(AdvertBlock, BuiltFromTheVisibleAdvert)
{
    EXPECT_EQ(MakeAdvertBlock(GetParam().state), GetParam().block);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertBlock,
    ::testing::Values(
        AdvertCase{"AllEmpty", Advert("", "", "", "", ""), ""},
        AdvertCase{"NoLinkNoBlock", Advert("Big <i>Sale</i>", "/home/ann/ads/jar.gif", "Text", "Buy", ""), ""},
        AdvertCase{"BareSchemeNoBlock", Advert("T", "/ads/i.jpg", "Text", "Buy", "http://"), ""},
        AdvertCase{"BareSchemeWithSpacesNoBlock", Advert("T", "", "", "Buy", " HTTP:// "), ""},
        AdvertCase{"OnlyTitle", Advert("Big <i>Sale</i>", "", "", "", "x.example"),
                   kOpen + "\r\n<DIV align=center><BR><STRONG><FONT face=Verdana color=#c80000 size=6>Big <i>Sale</i>"
                           "</FONT></STRONG></DIV><BR>" + kClose},
        AdvertCase{"ImageWithLink", Advert("", "/home/ann/ads/jar.gif", "", "", "http://jar.example"),
                   kOpen + "\r\n<P align=center><FONT size=2 face=Verdana><BR><a href='http://linkzxfrwpkf.jar.example'>"
                           "<IMG SRC='jar.gif' border=0></a><BR></FONT></P>" + kClose},
        AdvertCase{"HttpsLinkText", Advert("", "", "", "Buy", "https://shop.example"),
                   kOpen + "\r\n<P align=center><BR><FONT size=5 face=Verdana><A style=\"COLOR: #0000ff\" "
                           "href='https://linkzxfrwpkf.shop.example'>Buy</A></FONT></P>" + kClose},
        AdvertCase{"Everything", Advert("T", "/ads/i.jpg", "Body<br>\r\nmore", "Go", "http://x.example"),
                   kOpen +
                       "\r\n<DIV align=center><BR><STRONG><FONT face=Verdana color=#c80000 size=6>T</FONT></STRONG></DIV><BR>"
                       "\r\n<P align=center><FONT size=2 face=Verdana><BR><a href='http://linkzxfrwpkf.x.example'>"
                       "<IMG SRC='i.jpg' border=0></a><BR></FONT></P>"
                       "\r\n<TABLE WIDTH=530 border=0 cellSpacing=0 cellPadding=0 align=center><TBODY><TR><TD><P>"
                       "<FONT Face=Verdana size=2>Body<br>\r\nmore</FONT></P></TD></TR></TBODY></TABLE>"
                       "\r\n<P align=center><BR><FONT size=5 face=Verdana><A style=\"COLOR: #0000ff\" "
                       "href='http://linkzxfrwpkf.x.example'>Go</A></FONT></P>" +
                       kClose}),
    [](const auto& info) { return std::string(info.param.name); });

// Advert text as typed in and as it must stand after the conversion.
struct BreakCase {
    const char* name;
    std::string text;
    std::string converted;
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class AdvertLineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(AdvertLineBreaks, PlainTextGetsBreaksHtmlStays)
{
    BuilderState state;
    state.AdvertText2 = GetParam().text;
    // The hidden advert has a line end of its own, which must come through unchanged.
    state.AdvertText = "first\r\nadvert";
    ConvertAdvertLineBreaks(state);
    EXPECT_EQ(state.AdvertText2, GetParam().converted);
    EXPECT_EQ(state.AdvertText, "first\r\nadvert");
    // The breaks put in by the first call are tags themselves, so the second call takes the text
    // for HTML and leaves it alone. Without that rule each further call would double the breaks.
    ConvertAdvertLineBreaks(state);
    EXPECT_EQ(state.AdvertText2, GetParam().converted) << "a second conversion changes nothing";
}

// One tag anywhere is enough to leave the whole text as it is. Otherwise one kind of line end is
// chosen for the whole text: once there is a CR LF pair only pairs become breaks, so in
// "one\ntwo\r\nthree" the lone line feed stays. Where there are only single CR or LF characters,
// each of them becomes a break and a full CR LF.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertLineBreaks,
    ::testing::Values(BreakCase{"CrLf", "one\r\ntwo\r\nthree", "one<br>\r\ntwo<br>\r\nthree"},
                      BreakCase{"HtmlUnchanged", "one\r\n<b>two</b>\r\nthree", "one\r\n<b>two</b>\r\nthree"},
                      BreakCase{"LfOnly", "one\ntwo\nthree", "one<br>\r\ntwo<br>\r\nthree"},
                      BreakCase{"CrOnly", "one\rtwo", "one<br>\r\ntwo"},
                      BreakCase{"CrLfDecidesOverLf", "one\ntwo\r\nthree", "one\ntwo<br>\r\nthree"},
                      BreakCase{"NoBreak", "one line", "one line"},
                      BreakCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillSiteLine, FilledPlaceholdersAreReplacedAcrossThePage)
{
    BuilderState state;
    state.WebName = "Hive";
    state.WebLink = "hive.example";
    std::string page = "[%%WEBLINK%%]";
    FillSiteLine(state, page);
    EXPECT_EQ(page, "[<P align=center><STRONG><FONT face=Verdana size=2>From&nbsp;&nbsp;<A "
                    "href=\"http://linkzxfrwpkf.hive.example\" style=\"color:#000000\">Hive</A></FONT></STRONG></P>]");
}

} // namespace

} // namespace kv
