#pragma once
// The pages the browser mode makes itself, and the bar and script it puts
// into every course page it serves. All links in them are relative to the
// token's folder (http://127.0.0.1:PORT/TOKEN/), so no page holds the token.

#include <string>
#include <string_view>

namespace kv {

// A Yes/No question (the disclaimer) as a page; the buttons post
// "-/accept" and "-/refuse".
std::string MakeQuestionPage(std::string_view title, std::string_view text, bool defaultYes);
// A message with an OK button that posts "-/ok".
std::string MakeErrorPage(std::string_view title, std::string_view text);
// The last page of a run.
std::string MakeClosedPage(std::string_view title, std::string_view text);
// Shown while the course is being prepared; it reloads itself.
std::string MakeWaitingPage(std::string_view title);

inline constexpr std::string_view kCourseClosedText = "The course is closed. You can close this tab.";
inline constexpr std::string_view kTermsDeclinedText =
    "The terms were not accepted, so the course is closed. You can close this tab.";

// The script every served page loads as "-/kv.js": it says "-/here" when
// the page is shown and "-/gone" when it is closed, pings while it is open,
// and sends marked links to "-/open" instead of following them.
std::string_view CourseScript();

// The targets of the bar's Home and Help links (package names, not
// encoded); help may be empty, and the bar then has no Help.
struct CourseBar {
    std::string contentsPage;
    std::string helpPage;
};

// The page with the bar (Home, Help, Print, Close course) and the script put
// in right after its <body> tag, or at its end when it has none. Nothing
// else of the page changes.
std::string InjectCourseBar(std::string_view page, const CourseBar& bar);

} // namespace kv
