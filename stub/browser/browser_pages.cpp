/*
 * Builds as strings the HTML that browser mode shows: whole pages for a question, an error, the
 * wait and the end of a run, and a bar put into course pages. The functions keep no state, so the
 * result depends on the arguments alone. Titles, messages and link targets are escaped on their
 * way in, while commands, styles, ids and button markup go in as given and have to be fixed text
 * from this code. What the reader does comes back as a POST to a relative "-/" address, sent by a
 * form or by the script.
 */
#include "stub/browser/browser_pages.h"

#include "common/text_ops.h"

#include "stub/browser/course_server.h"

#include <cctype>

namespace kv {

namespace {

// Goes inside a double-quoted style attribute, so it must not hold a double quote itself.
constexpr std::string_view kPageStyle =
    "font:15px/1.45 sans-serif;max-width:46em;margin:2em auto;padding:0 1em;color:#222";

// The address of every page holds the run's secret: with no page margin
// the browser has no room to print its header and footer (the address, the
// title, the date), and the margin comes back as padding of each page.
constexpr std::string_view kPrintStyle =
    "<style>@page{margin:0}@media print{html{padding:14mm 16mm;box-decoration-break:clone;"
    "-webkit-box-decoration-break:clone}#kv-course-bar{display:none}}</style>";

// Leaves body and html open; the caller adds its content and both closing tags.
std::string PageStart(std::string_view title)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + EscapeHtmlText(title) + "</title>" +
           std::string(kPrintStyle) + "</head>\n<body style=\"" + std::string(kPageStyle) + "\">\n";
}

// Line breaks of a message box become line breaks of the page.
std::string MessageParagraphs(std::string_view text)
{
    // Escaping comes before the breaks are added, or the br tags would show as text: "a<b", a
    // newline and "c" become "a&lt;b<br>", a newline and "c".
    std::string escaped = EscapeHtmlText(text);
    std::string html = "<p>";
    for (const char c : escaped) {
        if (c == '\n')
            html += "<br>\n";
        else
            html += c;
    }
    html += "</p>\n";
    return html;
}

// A form with a field of its own: a browser such as Lynx sends a form
// without one as GET, which changes nothing here.
std::string PostForm(std::string_view command, std::string_view style, std::string_view button)
{
    return "<form method=\"post\" action=\"-/" + std::string(command) + "\" style=\"" + std::string(style) +
           "\"><input type=\"hidden\" name=\"command\" value=\"" + std::string(command) + "\">" +
           std::string(button) + "</form>";
}

// The focused button is the one that Enter presses, so focus carries the default answer.
std::string PostButton(std::string_view command, std::string_view label, std::string_view id, bool focus)
{
    return PostForm(command, "display:inline;margin:0 .5em 0 0",
                    "<button type=\"submit\" id=\"" + std::string(id) + "\"" + (focus ? " autofocus" : "") +
                        " style=\"min-width:6em\">" + std::string(label) + "</button>");
}

constexpr std::string_view kScriptTag = "<script src=\"-/kv.js\"></script>";

// Where the bar goes: just after the body tag's ">", quoted attribute
// values skipped; npos when the page has no body tag.
std::size_t AfterBodyTag(std::string_view page)
{
    // The match ignores case, so "<BODY" is found too. In "<html><body>Hi" the tag starts at 6,
    // its ">" is at 11, and the result is 12, the index of "H".
    constexpr std::string_view kBody = "<body";
    for (std::size_t at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        if (!EqualsIgnoringAsciiCase(page.substr(at, kBody.size()), kBody))
            continue;
        // The name has to end here, or a tag such as "<bodyguard>" would match. The cast keeps
        // bytes above 127, as in UTF-8 text, from reaching isspace as negative values, which is
        // undefined.
        const std::size_t next = at + kBody.size();
        if (next < page.size() && page[next] != '>' && page[next] != '/' &&
            !std::isspace(static_cast<unsigned char>(page[next])))
            continue;
        // Holds the quote character that opened the current value, or 0 outside one; only the same
        // character closes it, so the first ">" in title="a>b" does not end the tag.
        char quote = 0;
        for (std::size_t i = next; i < page.size(); ++i) {
            const char c = page[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i + 1;
            }
        }
        // The body tag never closes, so there is no place after it and the search stops.
        return std::string_view::npos;
    }
    return std::string_view::npos;
}

} // namespace

std::string MakeQuestionPage(std::string_view title, std::string_view text, bool defaultYes)
{
    // The two focus arguments are opposites, so exactly one button has the focus.
    return PageStart(title) + "<h1>" + EscapeHtmlText(title) + "</h1>\n" + MessageParagraphs(text) + "<p>" +
           PostButton("accept", "Yes", "yes", defaultYes) + PostButton("refuse", "No", "no", !defaultYes) +
           "</p>\n" + std::string(kScriptTag) + "\n</body></html>\n";
}

std::string MakeErrorPage(std::string_view title, std::string_view text)
{
    return PageStart(title) + "<h1>" + EscapeHtmlText(title) + "</h1>\n" + MessageParagraphs(text) + "<p>" +
           PostButton("ok", "OK", "ok", true) + "</p>\n" + std::string(kScriptTag) + "\n</body></html>\n";
}

// Has no button and no script: once shown, it posts nothing to the server.
std::string MakeClosedPage(std::string_view title, std::string_view text)
{
    return PageStart(title) + "<h1>" + EscapeHtmlText(title) + "</h1>\n" + MessageParagraphs(text) + "</body></html>\n";
}

// Writes its own head because the refresh, after one second, has to stand there. The empty href
// leads to the same address, for a browser that does not refresh by itself.
std::string MakeWaitingPage(std::string_view title)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" content=\"1\"><title>" +
           EscapeHtmlText(title) + "</title>" + std::string(kPrintStyle) + "</head>\n<body style=\"" +
           std::string(kPageStyle) + "\">\n<p>Opening the course... (<a href=\"\">again</a>)</p>\n</body></html>\n";
}

// Each load makes 12 random bytes into a 24-digit hex name, sent with "-/here" and "-/gone" so
// that both speak of the same page; a page restored from the browser's cache reports again under
// its old name. sendBeacon, or fetch with keepalive, lets the message outlive the page. The click
// handlers run in the capture phase, ahead of handlers on the link itself, and a non-empty reply
// to "-/open" is shown as an alert.
std::string_view CourseScript()
{
    // Marked links are read from the href attribute as written, before the
    // browser parses them: an address such as http://linkzxfrwpkf.192.168.1.1/
    // is no valid host, and the browser would fail on it.
    return R"JS((function () {
  'use strict';
  var markers = ['http://linkzxfrwpkf.', 'https://linkzxfrwpkf.'];
  function post(command, body) {
    return fetch(command, { method: 'POST', body: body || '', cache: 'no-store' });
  }
  setInterval(function () { post('-/ping').catch(function () {}); }, 20000);
  // The server counts the pages that are open: a page that is closed says
  // so as it goes, so the course can end soon after the last one; a page
  // that is only hidden or frozen says nothing and keeps it.
  var name = '';
  var bytes = new Uint8Array(12);
  (window.crypto || window.msCrypto).getRandomValues(bytes);
  for (var b = 0; b < bytes.length; b++) name += ('0' + bytes[b].toString(16)).slice(-2);
  function say(command) {
    if (!(navigator.sendBeacon && navigator.sendBeacon(command, name)))
      fetch(command, { method: 'POST', body: name, keepalive: true, cache: 'no-store' }).catch(function () {});
  }
  say('-/here');
  window.addEventListener('pageshow', function (event) { if (event.persisted) say('-/here'); });
  window.addEventListener('pagehide', function () { say('-/gone'); });
  function markedAddress(event) {
    var node = event.target;
    var link = node && node.closest ? node.closest('a[href]') : null;
    if (!link) return null;
    var address = link.getAttribute('href');
    for (var i = 0; i < markers.length; i++)
      if (address.indexOf(markers[i]) === 0) return address;
    return null;
  }
  function onClick(event) {
    if (event.type === 'auxclick' && event.button !== 1) return;
    var address = markedAddress(event);
    if (address === null) return;
    event.preventDefault();
    event.stopPropagation();
    post('-/open', address)
      .then(function (response) { return response.text(); })
      .then(function (text) { if (text) alert(text); })
      .catch(function () {});
  }
  document.addEventListener('click', onClick, true);
  document.addEventListener('auxclick', onClick, true);
})();
)JS";
}

std::string InjectCourseBar(std::string_view page, const CourseBar& bar)
{
    // The spaces between the commands are what a browser without styles
    // (Lynx, w3m) shows between them.
    constexpr std::string_view kLinkStyle = " style=\"margin-right:1.2em;color:#0645ad\"";
    std::string html = "<div id=\"kv-course-bar\" style=\"font:14px sans-serif;background:#f0f0f0;"
                       "border-bottom:1px solid #ccc;padding:4px 8px;margin:0 0 8px 0;text-align:left\">";
    // The style travels inside the bar because the page's own head stays as it is; its print rule
    // finds the bar by the id kv-course-bar.
    html += kPrintStyle;
    // The name is first made a valid address, then made fit for the quoted attribute.
    html += "<a id=\"kv-home\" href=\"" + EscapeHtmlAttribute(PercentEncode(bar.contentsPage)) + "\"" +
            std::string(kLinkStyle) + ">Home</a> ";
    if (!bar.helpPage.empty())
        html += "<a id=\"kv-help\" href=\"" + EscapeHtmlAttribute(PercentEncode(bar.helpPage)) + "\"" +
                std::string(kLinkStyle) + ">Help</a> ";
    html += "<button type=\"button\" id=\"kv-print\" onclick=\"window.print()\" style=\"margin-right:1.2em\">"
            "Print</button> ";
    // A form, unlike the Print button, also works in a browser without JavaScript.
    html += PostForm("close", "display:inline;margin:0",
                     "<button type=\"submit\" id=\"kv-close\">Close course</button>");
    html += "</div>";
    // Runs before the rest of the page is parsed, which is why the script listens on the document
    // and not on single links.
    html += kScriptTag;

    std::string result;
    result.reserve(page.size() + html.size());
    const std::size_t at = AfterBodyTag(page);
    if (at == std::string_view::npos) {
        result.append(page);
        result += html;
    } else {
        // When the tag ends the page, at equals its size and the second part is simply empty.
        result.append(page.substr(0, at));
        result += html;
        result.append(page.substr(at));
    }
    return result;
}

} // namespace kv
