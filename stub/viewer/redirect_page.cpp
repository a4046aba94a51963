/*
 * Builds the forwarding page from three fixed pieces with the escaped address between them: once
 * in the refresh tag, once in the link for a browser that does not follow the refresh.
 */
#include "stub/viewer/redirect_page.h"

namespace kv {

namespace {

constexpr std::string_view kPageHead = "<HTML><HEAD><TITLE>Redirect</TITLE>\n<META HTTP-EQUIV=\"refresh\" CONTENT=\"0; URL=";
constexpr std::string_view kPageMiddle =
    "\">\n</HEAD><BODY><br><br><br><center>If you are not redirected automatically, please <a href=\"";
constexpr std::string_view kPageTail =
    "\" style=\"color:#000000\">click here</a></center></BODY></HTML>";

} // namespace

std::string EscapeForHtmlAttribute(std::string_view address)
{
    std::string escaped;
    escaped.reserve(address.size());
    // Only the input is scanned, so an added & is not escaped again: a&b"c becomes a&amp;b&quot;c.
    // A single quote can stay, since both attributes are in double quotes.
    for (const char c : address) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string MakeRedirectPage(std::string_view address)
{
    const std::string escaped = EscapeForHtmlAttribute(address);
    std::string page;
    // The address goes in twice.
    page.reserve(kPageHead.size() + kPageMiddle.size() + kPageTail.size() + 2 * escaped.size());
    page += kPageHead;
    page += escaped;
    page += kPageMiddle;
    page += escaped;
    page += kPageTail;
    return page;
}

} // namespace kv
