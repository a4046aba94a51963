#include "builder/convert/advert_block.h"

#include "builder/convert/builder_state.h"
#include "builder/convert/external_link.h"
#include "builder/convert/modern_templates.h"
#include "common/path_utils.h"
#include "common/text_ops.h"

namespace kv {

// The two IPB_REPLACE markers inside are filled by the later entries of SiteLineReplacements.
const std::string_view kSiteLineFragment =
    "<P align=center><STRONG><FONT face=Verdana size=2>From&nbsp;&nbsp;<A href=\"IPB_REPLACE_BRLINK\" "
    "style=\"color:#000000\">IPB_REPLACE_BRNAME</A></FONT></STRONG></P>";

const std::string_view kNoAdvertLink = "No advert link given: pages carry no advert";

bool HasAdvertLink(const BuilderState& state)
{
    const std::string link = ToLowerAscii(Trim(state.AdvertLink2));
    return !link.empty() && link != kHttpScheme && link != kHttpsScheme;
}

namespace {

// The same pieces, links and marker in the modern layout's markup.
std::string MakeModernAdvertBlock(const BuilderState& state)
{
    const std::string target = MarkExternalLink(state.AdvertLink2);
    std::string block = "<aside class=\"advert\" dir=\"auto\">";
    if (!state.AdvertTitle2.empty())
        block += "\n<h2>" + state.AdvertTitle2 + "</h2>";
    if (!state.AdvertImagePath2.empty())
        block += "\n<p class=\"advert-image\"><a href='" + target + "'><img src='" +
                 EscapeHtmlAttribute(GetFileNameOfPath(state.AdvertImagePath2)) + "' alt=\"\"></a></p>";
    if (!state.AdvertText2.empty())
        block += "\n<div class=\"advert-text\">" + state.AdvertText2 + "</div>";
    if (!state.AdvertLinkText2.empty())
        block += "\n<p class=\"advert-link\"><a href='" + target + "'>" + state.AdvertLinkText2 + "</a></p>";
    block += "\n</aside>";
    return block;
}

} // namespace

std::string MakeAdvertBlock(const BuilderState& state)
{
    if (!HasAdvertLink(state))
        return {};
    if (state.Layout == PageLayout::Modern)
        return MakeModernAdvertBlock(state);
    const std::string target = MarkExternalLink(state.AdvertLink2);
    std::string block = "<TABLE border=0 cellSpacing=0 cellPadding=0 width=650 align=center><TBODY><TR><TD>";
    if (!state.AdvertTitle2.empty()) {
        block += "\r\n<DIV align=center><BR><STRONG><FONT face=Verdana color=#c80000 size=6>";
        block += state.AdvertTitle2;
        block += "</FONT></STRONG></DIV><BR>";
    }
    if (!state.AdvertImagePath2.empty()) {
        block += "\r\n<P align=center><FONT size=2 face=Verdana><BR><a href='";
        block += target;
        block += "'><IMG SRC='";
        block += EscapeHtmlAttribute(GetFileNameOfPath(state.AdvertImagePath2));
        block += "' border=0></a><BR></FONT></P>";
    }
    if (!state.AdvertText2.empty()) {
        block += "\r\n<TABLE WIDTH=530 border=0 cellSpacing=0 cellPadding=0 align=center><TBODY><TR><TD>"
                 "<P><FONT Face=Verdana size=2>";
        block += state.AdvertText2;
        block += "</FONT></P></TD></TR></TBODY></TABLE>";
    }
    if (!state.AdvertLinkText2.empty()) {
        block += "\r\n<P align=center><BR><FONT size=5 face=Verdana><A style=\"COLOR: #0000ff\" href='";
        block += target;
        block += "'>";
        block += state.AdvertLinkText2;
        block += "</A></FONT></P>";
    }
    block += "\r\n<P>&nbsp;</P></TD></TR></TBODY></TABLE>";
    return block;
}

void ConvertAdvertLineBreaks(BuilderState& state)
{
    std::string& text = state.AdvertText2;
    // A "<" means the author wrote HTML; it also keeps a second conversion
    // from doubling the breaks.
    if (text.find('<') != std::string::npos)
        return;
    // CR LF is tried first, then LF, then CR; only the first kind found is converted.
    std::string_view kind;
    // With LF tried first, "a\r\nb" would match inside the pair and leave a stray CR before the
    // tag; this order gives "a<br>\r\nb".
    if (text.find("\r\n") != std::string::npos)
        kind = "\r\n";
    else if (text.find('\n') != std::string::npos)
        kind = "\n";
    else if (text.find('\r') != std::string::npos)
        kind = "\r";
    else
        return;
    ReplaceAllInPlace(text, kind, "<br>\r\n");
}

std::vector<std::pair<std::string_view, std::string>> SiteLineReplacements(const BuilderState& state)
{
    std::vector<std::pair<std::string_view, std::string>> replacements;
    if (!state.WebLink.empty() && !state.WebName.empty()) {
        replacements.emplace_back("%%WEBLINK%%", std::string(state.Layout == PageLayout::Modern
                                                                 ? kModernSiteLineFragment
                                                                 : kSiteLineFragment));
        replacements.emplace_back("IPB_REPLACE_BRNAME", state.WebName);
        replacements.emplace_back("IPB_REPLACE_BRLINK", MarkExternalLink(state.WebLink));
    } else {
        replacements.emplace_back("%%WEBLINK%%", std::string());
    }
    return replacements;
}

void FillSiteLine(const BuilderState& state, std::string& page)
{
    // Each pass works on the page as the previous one left it, so the list must be applied front
    // to back.
    for (const auto& [from, to] : SiteLineReplacements(state))
        ReplaceAllInPlace(page, from, to);
}

} // namespace kv
