#include "stub/desktop/redirect_page.h"

#include "common/text_ops.h"

namespace kv {

namespace {

constexpr std::string_view kPageHead = "<HTML><HEAD><TITLE>Redirect</TITLE>\n<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=";
constexpr std::string_view kPageMiddle =
    "\">\n</HEAD><BODY><br><br><br><center>If you are not redirected automatically, please <a href=\"";
constexpr std::string_view kPageTail =
    "\" style=\"color:#000000\">click here</a></center></BODY></HTML>";

} // namespace

std::string MakeRedirectPage(std::string_view address)
{
    const std::string escaped = EscapeHtmlAttribute(address);
    std::string page;
    page.reserve(kPageHead.size() + kPageMiddle.size() + kPageTail.size() + 2 * escaped.size());
    page += kPageHead;
    page += escaped;
    page += kPageMiddle;
    page += escaped;
    page += kPageTail;
    return page;
}

} // namespace kv
