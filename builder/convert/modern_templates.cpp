/*
 * Three whole pages and one fragment are put together here at compile time, from macros that
 * expand to adjacent string literals; the placeholders in them are filled later. The pages also
 * work together in the browser, through local storage. The contents page saves its list of parts,
 * and an article page reads that list for its pager and saves a read mark, which the contents page
 * shows the next time it is loaded. For this both must show the same course name and share an
 * origin, and the pager stays empty until the contents page has been opened once.
 */
#include "builder/convert/modern_templates.h"

#include "builder/convert/page_layout.h"

namespace kv {

namespace {

// No piece below may hold a placeholder of the builder or the viewer
// (REPLACE..., ARTICLE..., "%%...%%", IPB_..., four capital A's): each would
// be filled inside the style or the script.
#define KV_MODERN_STYLE                                                                                          \
    "<style>\n"                                                                                                  \
    ":root{color-scheme:light dark;--bg:#fbfbfa;--fg:#1b1b1f;--muted:#54565c;--link:#0a55c8;--accent:#a4221c;"  \
    "--panel:#f0f1f3;--rule:#d5d7dc;"                                                                            \
    "--font:system-ui,-apple-system,\"Segoe UI\",Roboto,\"Noto Sans\",\"Helvetica Neue\",Arial,sans-serif}\n"   \
    "@media (prefers-color-scheme:dark){:root{--bg:#17181b;--fg:#e6e6e9;--muted:#a9acb3;--link:#8ab4f8;"        \
    "--accent:#ff8f87;--panel:#222429;--rule:#3b3e45}\n"                                                         \
    /* The window's engine paints light scrollbars whatever the scheme. */                                     \
    "::-webkit-scrollbar{width:12px;height:12px;background:var(--bg)}\n"                                         \
    "::-webkit-scrollbar-thumb{background:#5a5d65;border:3px solid var(--bg);border-radius:6px}\n"               \
    "::-webkit-scrollbar-corner{background:var(--bg)}}\n"                                                        \
    "html{background:var(--bg);color:var(--fg);-webkit-text-size-adjust:100%}\n"                                 \
    "body{margin:0;background:var(--bg);color:var(--fg);font-family:var(--font);font-size:max(16px,1.0625rem);" \
    "line-height:1.6}\n"                                                                                         \
    "main{box-sizing:border-box;max-width:42em;margin:0 auto;padding:1.25rem 1.25rem 3rem;"                      \
    "overflow-wrap:anywhere}\n"                                                                                  \
    "a{color:var(--link)}a:visited{color:var(--link)}\n"                                                         \
    "header{border-bottom:1px solid var(--rule);margin-bottom:1.5rem;padding-bottom:.75rem}\n"                   \
    ".course{font-size:1.35rem;font-weight:700;margin:0;line-height:1.3}\n"                                      \
    ".site{margin:.25rem 0 0;color:var(--muted)}\n"                                                              \
    "h1{font-size:1.9rem;line-height:1.25;margin:0 0 1rem}\n"                                                    \
    "h2{font-size:1.4rem;line-height:1.3}h3{font-size:1.2rem}\n"                                                 \
    "img,video{max-width:100%;height:auto}audio{max-width:100%}\n"                                               \
    "pre{overflow-x:auto;background:var(--panel);padding:.75rem;border-radius:6px}\n"                            \
    "code{font-family:ui-monospace,\"DejaVu Sans Mono\",Menlo,Consolas,monospace;font-size:.92em}\n"             \
    "table{display:block;max-width:100%;overflow-x:auto;border-collapse:collapse}\n"                             \
    "td,th{border:1px solid var(--rule);padding:.25rem .5rem}\n"                                                 \
    ".table-scroll{max-width:100%;overflow-x:auto;margin:1rem 0}\n"                                               \
    ".table-scroll table{display:table;max-width:none;overflow:visible}\n"                                        \
    ".table-scroll th,.table-scroll td{overflow-wrap:normal;vertical-align:top}\n"                                \
    "thead th{background:var(--panel);font-weight:600}th:not([align]){text-align:start}\n"                       \
    "li.task{list-style:none}\n"                                                                                 \
    "li.task>input{-webkit-appearance:none;appearance:none;box-sizing:border-box;width:1em;height:1em;"          \
    "margin:0 .5em 0 -1.5em;vertical-align:-.15em;border:2px solid var(--muted);border-radius:3px;"              \
    "background:var(--bg)}\n"                                                                                    \
    "li.task>input:checked{background:var(--link);box-shadow:inset 0 0 0 2px var(--bg)}\n"                       \
    "sup{line-height:0}.footnote-ref a{text-decoration:none;padding:0 .1em}\n"                                    \
    ".footnotes{margin-top:2rem;padding-top:.5rem;border-top:1px solid var(--rule);font-size:.92em}\n"           \
    ".footnotes li:target{background:var(--panel)}.footnote-backref{text-decoration:none}\n"                      \
    "blockquote{margin:1rem 0;padding:0 1rem;border-inline-start:4px solid var(--rule);color:var(--muted)}\n"    \
    "hr{border:0;border-top:1px solid var(--rule)}\n"                                                            \
    ".text{unicode-bidi:plaintext}\n"                                                                          \
    ".intro{color:var(--muted)}\n"                                                                               \
    ".parts a{color:var(--link)!important}.parts font{color:var(--muted)!important}\n"                           \
    ".parts ol{padding-inline-start:1.6em}.parts li{margin:.45rem 0}\n"                                          \
    ".parts .locked{color:var(--muted)}.parts .read{color:var(--muted);font-size:.9em;margin-inline-start:.5em}\n" \
    ".pager{display:flex;flex-wrap:wrap;justify-content:space-between;gap:.5rem 1rem;margin:2rem 0 0;"          \
    "padding-top:1rem;border-top:1px solid var(--rule)}\n"                                                       \
    ".pager:empty{display:none}.pager .next{margin-inline-start:auto}\n"                                         \
    ".home{margin:1.5rem 0}\n"                                                                                   \
    ".advert{margin:2.5rem 0 0;padding:1rem 1.25rem;background:var(--panel);border:1px solid var(--rule);"      \
    "border-radius:8px;text-align:center}\n"                                                                     \
    ".advert h2{color:var(--accent);margin:.25rem 0 .75rem}.advert-text{text-align:start}\n"                     \
    ".advert-link{font-size:1.25rem;font-weight:600}\n"                                                          \
    "#kv-course-bar{background:var(--panel)!important;color:var(--fg)!important;"                                \
    "border-color:var(--rule)!important;font-family:var(--font)!important}\n"                                    \
    "#kv-course-bar a{color:var(--link)!important}\n"                                                            \
    "@media print{:root{--bg:#fff;--fg:#000;--muted:#333;--link:#000;--accent:#000;--panel:#fff;--rule:#999}"    \
    "body{font-size:11pt}main{max-width:none;padding:0}"                                                         \
    "#kv-course-bar,.pager,.home{display:none!important}.advert{break-inside:avoid}}\n"                          \
    "</style>\n"

// Goes into all three pages, so a placeholder added here has to be filled for each of them. The
// charset stands before the title because a browser looks for it only near the start of the file.
// In the style, the dark scheme and the print block replace the seven colour variables of the
// first :root rule, so a new colour needs a value in all three. The print block has to stay last:
// it wins over the dark one by order alone. The body's font size is 17px at a root size of 16px
// (1.0625 times 16), and never below 16px.
#define KV_MODERN_HEAD                                                                                           \
    "<!DOCTYPE html>\n"                                                                                          \
    "<html lang=\"en\">\n"                                                                                       \
    "<head>\n"                                                                                                   \
    "<meta charset=\"utf-8\">\n"                                                                                 \
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"                                 \
    "<meta name=\"generator\" content=\"Coursewright modern\">\n"                                                \
    "<title>%%PAGETITLE%%</title>\n" KV_MODERN_STYLE "</head>\n"

// The scripts build their storage keys from the text of kv-course: a course named Baking keeps its
// list under "kv:Baking:parts". Contents and article pages share this header so that the text is
// the same on both; if it differed by a single space, neither would find what the other saved.
// Without the id the name would be empty, and the keys of all courses would start with the same
// "kv::". The web link's placeholder stands outside the paragraph, so a paragraph of its own may
// replace it; inside, it would end the outer one early.
#define KV_MODERN_COURSE_HEADER                                                                                  \
    "<header>\n"                                                                                                 \
    "<p class=\"course\" id=\"kv-course\" dir=\"auto\">REPLACEPACKAGENAME</p>\n"                                 \
    "%%WEBLINK%%\n"                                                                                              \
    "</header>\n"

// Shared by both scripts: the course's key in the page's storage and the
// list of parts the contents page last showed.
#define KV_MODERN_SCRIPT_START                                                                                   \
    "<script>\n"                                                                                                 \
    "(function(){\n"                                                                                             \
    "var store=null;try{store=window.localStorage;}catch(e){}\n"                                                 \
    "var course=document.getElementById('kv-course');\n"                                                         \
    "var key='kv:'+(course?course.textContent:'')+':';\n"                                                        \
    "function get(k){try{return store?store.getItem(key+k):null;}catch(e){return null;}}\n"                      \
    "function put(k,v){try{if(store)store.setItem(key+k,v);}catch(e){}}\n"                                       \
    "function plain(s){try{return decodeURIComponent(s);}catch(e){return s;}}\n"                                 \
    "function el(tag,cls,text){var n=document.createElement(tag);if(cls)n.className=cls;"                       \
    "if(text!==undefined)n.textContent=text;return n;}\n"

// Closes and calls the function that the start piece opens, so a script needs both pieces around
// it. The function keeps the variables out of the page's global scope and makes the early returns
// legal, as a return outside a function is a syntax error. The helpers from the start piece
// swallow exceptions: where storage is blocked, get gives null and put does nothing, so read marks
// and pager are missing but the contents list is still rebuilt. A malformed escape such as
// "100%.html" is used undecoded.
#define KV_MODERN_SCRIPT_END "})();\n</script>\n"

// The viewer writes a link per released part and a grey title with
// "- will be available tomorrow" or "- will be available in N days time"
// per part to come; the script rebuilds them as a list with the date.
#define KV_MODERN_CONTENTS_SCRIPT                                                                                \
    KV_MODERN_SCRIPT_START                                                                                       \
    "var box=document.getElementById('kv-parts');if(!box)return;\n"                                              \
    "var days=['Sunday','Monday','Tuesday','Wednesday','Thursday','Friday','Saturday'];\n"                       \
    "var months=['January','February','March','April','May','June','July','August','September','October',"     \
    "'November','December'];\n"                                                                                 \
    "function date(n){var d=new Date();d.setHours(12,0,0,0);d.setDate(d.getDate()+n);"                           \
    "return days[d.getDay()]+' '+d.getDate()+' '+months[d.getMonth()];}\n"                                       \
    "var parts=[];\n"                                                                                            \
    "for(var n=box.firstChild;n;n=n.nextSibling){if(n.nodeType!==1)continue;var tag=n.tagName.toLowerCase();\n" \
    "if(tag==='a'){parts.push({h:n.getAttribute('href'),t:n.textContent,r:true});}\n"                            \
    "else if(tag==='font'){var rest=n.nextSibling&&n.nextSibling.nodeType===3?n.nextSibling.nodeValue:'';\n"    \
    "var m=/in (\\d+) days/.exec(rest);parts.push({t:n.textContent,r:false,w:m?parseInt(m[1],10):1});}}\n"     \
    "if(!parts.length)return;\n"                                                                                 \
    "var list=el('ol');\n"                                                                                       \
    "parts.forEach(function(p){var li=el('li');li.dir='auto';\n"                                                 \
    "if(p.r){var a=el('a',null,p.t);a.href=p.h;li.appendChild(a);"                                               \
    "if(get('read:'+plain(p.h))){li.className='done';li.appendChild(el('span','read','\\u2713 Read'));}}\n"       \
    "else{li.className='locked';li.appendChild(el('span','title',p.t));"                                         \
    "li.appendChild(document.createTextNode(' \\u2013 will be available on '+date(p.w)+', '+"                    \
    "(p.w===1?'tomorrow':'in '+p.w+' days')));}\n"                                                               \
    "list.appendChild(li);});\n"                                                                                 \
    "box.textContent='';box.appendChild(list);\n"                                                                \
    "put('parts',JSON.stringify(parts.map(function(p){return {h:p.h||'',t:p.t,r:p.r};})));\n"                   \
    KV_MODERN_SCRIPT_END

// An opened part is marked as read; the pager links to the parts before and
// after it in the list the contents page kept, the next one only when it is
// released.
#define KV_MODERN_ARTICLE_SCRIPT                                                                                 \
    KV_MODERN_SCRIPT_START                                                                                       \
    "var name=plain(location.pathname.split('/').pop());put('read:'+name,'1');\n"                                \
    "var pager=document.getElementById('kv-pager');if(!pager)return;\n"                                          \
    "var parts=[];try{parts=JSON.parse(get('parts')||'[]');}catch(e){}\n"                                        \
    "for(var i=0;i<parts.length;++i){if(!parts[i].r||plain(parts[i].h)!==name)continue;\n"                      \
    "var before=parts[i-1],after=parts[i+1];\n"                                                                  \
    "if(before&&before.r){var a=el('a','previous','\\u2190 '+before.t);a.href=before.h;a.rel='prev';"           \
    "a.dir='auto';pager.appendChild(a);}\n"                                                                      \
    "if(after&&after.r){var b=el('a','next',after.t+' \\u2192');b.href=after.h;b.rel='next';b.dir='auto';"       \
    "pager.appendChild(b);}\n"                                                                                   \
    "break;}\n"                                                                                                  \
    KV_MODERN_SCRIPT_END

} // namespace

// The script follows the nav element because it runs as soon as it is parsed and looks the pager
// up by id. It takes the last piece of the path, decoded: "/course/Part%201.html" gives "Part
// 1.html", stored as read even when no list is there. A part matches only if its link is that bare
// file name, without a folder. With parts 1 and 2 released and 3 to come, part 2 links back to 1
// and has no next link. Keep the nav free of even white space, or the style's :empty rule may not
// hide an unused pager.
const std::string_view kModernArticlePageTemplate =
    KV_MODERN_HEAD
    "<body>\n"
    "<main>\n"
    KV_MODERN_COURSE_HEADER
    "<article>\n"
    "<h1 dir=\"auto\">ARTICLETITLE</h1>\n"
    "<div class=\"text\" dir=\"auto\">ARTICLETEXT</div>\n"
    "</article>\n"
    "<nav class=\"pager\" id=\"kv-pager\" aria-label=\"Parts\"></nav>\n"
    "<p class=\"home\"><a href=\"PackageIndex2.html\">Home</a></p>\n"
    "%%ADVERT%%\n"
    "</main>\n"
    KV_MODERN_ARTICLE_SCRIPT
    "</body>\n"
    "</html>\n";

// The script sees only direct children of kv-parts, so links and grey titles must not be wrapped
// in other elements. If it finds none it returns early, leaving the text and the saved list as
// they were. "in 3 days" gives 3, and a text without such a number counts as tomorrow, 1. On 30
// January, 3 days make day 32, which setDate carries over to 2 February; counting from noon keeps
// a clock change from shifting the day. Titles go in as text, never as HTML. The saved list leaves
// out the day count, which would be stale by the next visit.
const std::string_view kModernContentsPageTemplate =
    KV_MODERN_HEAD
    "<body>\n"
    "<main>\n"
    KV_MODERN_COURSE_HEADER
    "<p class=\"intro\" dir=\"auto\">Click the links below to access the parts of the course</p>\n"
    "%%PERIOD%%\n"
    "<div class=\"parts\" id=\"kv-parts\">REPLACEPRODUCTS</div>\n"
    "%%ADVERT%%\n"
    "</main>\n"
    KV_MODERN_CONTENTS_SCRIPT
    "</body>\n"
    "</html>\n";

// Has no script, so its header is written out without the kv-course id and without the web link,
// and opening it leaves no mark in storage. The period's placeholder sits inside a paragraph here
// but stands alone on the contents page. One replacement used for both has to be inline text,
// since a block element would end this paragraph early. The instructions name the "Home" link by
// its label, so a new label has to change here in the text and the link, and on the article page.
const std::string_view kModernHelpPageTemplate =
    KV_MODERN_HEAD
    "<body>\n"
    "<main>\n"
    "<header>\n"
    "<p class=\"course\" dir=\"auto\">REPLACEPACKAGENAME</p>\n"
    "</header>\n"
    "<h1>Course help</h1>\n"
    "<p>To return to the list of parts, click \"Home\".</p>\n"
    "<p>To use this course, just click on the link for the part you want to view.</p>\n"
    "<p>%%PERIOD%%</p>\n"
    "<p class=\"home\"><a href=\"PackageIndex2.html\">Home</a></p>\n"
    "</main>\n"
    "</body>\n"
    "</html>\n";

// A complete paragraph, not a page: it is meant to stand between other blocks, and the style's
// .site rule sets its look. The link goes into a double-quoted attribute, where a quote in the
// value would end it, and the name goes into element text, where an opening angle bracket would
// start a tag; both values therefore have to be escaped for their place before they are filled in.
const std::string_view kModernSiteLineFragment =
    "<p class=\"site\" dir=\"auto\">From <a href=\"IPB_REPLACE_BRLINK\">IPB_REPLACE_BRNAME</a></p>";

#undef KV_MODERN_ARTICLE_SCRIPT
#undef KV_MODERN_CONTENTS_SCRIPT
#undef KV_MODERN_SCRIPT_END
#undef KV_MODERN_SCRIPT_START
#undef KV_MODERN_COURSE_HEADER
#undef KV_MODERN_HEAD
#undef KV_MODERN_STYLE

// Stops the build when kModernLayoutMarker no longer equals the generator line. The text is
// spelled out again because the head macro is already undefined at this point, and it is this copy
// that gets compared, not the head itself. A change to the generator line therefore has to be made
// in three places together: in the head macro, here and in the constant.
static_assert(kModernLayoutMarker == "<meta name=\"generator\" content=\"Coursewright modern\">");

} // namespace kv
