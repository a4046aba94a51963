// The browser mode's answers, over the request logic alone: raw request
// bytes in, the bytes a browser would get out.
#include "fake_folder.h"

#include "stub/browser/browser_pages.h"
#include "stub/browser/course_server.h"
#include "stub/browser/http_request.h"
#include "stub/runtime/disclaimer.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {
namespace {

const std::string kToken = "5f2b8c0e9d7a4b1c3e6f8a0b2c4d6e8f5f2b8c0e9d7a4b1c3e6f8a0b2c4d6e8f";
constexpr std::uint16_t kPort = 41234;
// Repeats kPort as text, so the two must change together.
const std::string kHost = "127.0.0.1:41234";
const std::string kSecretPage = "<html><body><p>Part one text</p></body></html>";

// Holds a CourseServer that already shows a small course from a fake folder. Tests pass raw
// request text through Get, Post or Answer and compare the bytes that come back. The hand-off to
// the real browser is replaced by a callback that records each address in handedOut, and
// handOffMessage sets what that callback reports.
class CourseServerTest : public ::testing::Test {
protected:
    CourseServerTest()
        : server(kToken, kPort, [this](const std::string& target) {
              handedOut.push_back(target);
              return handOffMessage;
          })
    {
        folder.files = {{"PackageIndex2.html", "<html><body>LIST</body></html>"},
                        {"Part One.html", kSecretPage},
                        {"help.html", "<html><body>Help</body></html>"},
                        {"zvzbgimage.gif", "GIF89a-bytes"},
                        // In the folder, but no extracted name of the package.
                        {"notes.txt", "not for the browser"}};
        // The list names what may be served. notes.txt is in the folder but not in the list, so a
        // request for it must fail.
        server.ShowCourse("My Course", folder, {"PackageIndex2.html", "Part One.html", "help.html", "zvzbgimage.gif"},
                          "PackageIndex2.html", "PackageIndex2.html", "help.html");
    }

    // The whole answer to raw request bytes, as the connection would send it.
    std::string Answer(const std::string& bytes)
    {
        // Follows the three outcomes of the parser: a complete request goes to the server at time
        // 1000, a bad one gets the refusal for its status without reaching the server, and a
        // cut-off one gives a fixed word that no expected status line matches.
        const http::ParseResult parsed = http::ParseRequest(bytes);
        Response response;
        if (parsed.status == http::ParseStatus::Complete)
            response = server.Handle(parsed.request, 1000);
        else if (parsed.status == http::ParseStatus::Bad)
            response = CourseServer::Refusal(parsed.errorStatus);
        else
            return "(incomplete)";
        std::string all = response.head + response.body;
        // Reads the file to its end in small pieces; zero bytes or a read without a value stops
        // the loop.
        if (response.file) {
            char buffer[256];
            while (const auto n = response.file->Read(buffer)) {
                if (*n == 0)
                    break;
                all.append(buffer, *n);
            }
        }
        return all;
    }
    // The host can be replaced to see how the server treats another name. The target must already
    // be percent-encoded, as it goes into the request line unchanged.
    std::string Get(const std::string& target, const std::string& host = kHost)
    {
        return Answer("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    // Each line in extra must end with its own CRLF, because Content-Length follows it directly.
    // The length is taken from body, so the request is always complete.
    std::string Post(const std::string& command, const std::string& body = "", const std::string& extra = "")
    {
        return Answer("POST /" + kToken + "/-/" + command + " HTTP/1.1\r\nHost: " + kHost + "\r\n" + extra +
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    FakeFolder folder;
    std::vector<std::string> handedOut;
    std::string handOffMessage;
    // Declared last: its callback uses handedOut and handOffMessage, which therefore exist before
    // it and outlive it.
    CourseServer server;
};

// Without a CRLF the whole text comes back, so the word for an incomplete request shows up as it
// is in a failed comparison.
std::string StatusOf(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

struct RefusalRow {
    const char* name;
    std::string request; // raw bytes; TOKEN and HOST are filled in
    const char* status;  // the status line
};

// Replaces each placeholder wherever it stands, so a row can name the host in both target and
// header. The search starts again from the front each time and still ends, since neither the token
// nor the host contains a placeholder. The match is case-sensitive, which leaves the header name
// Host alone.
std::string Fill(std::string text)
{
    for (std::size_t at; (at = text.find("TOKEN")) != std::string::npos;)
        text.replace(at, 5, kToken);
    for (std::size_t at; (at = text.find("HOST")) != std::string::npos;)
        text.replace(at, 4, kHost);
    return text;
}

// As long as the real token, so only the characters tell them apart and not the length.
const std::string kOtherToken(kToken.size(), 'a');

// Every one of these gets a plain error and nothing of the course.
const RefusalRow kRefusals[] = {
    {"no_token", "GET /Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"no_token_root", "GET / HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"wrong_token", "GET /" + kOtherToken + "/Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"token_prefix", "GET /" + kToken.substr(0, 40) + "/Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 404 Not Found"},
    {"token_in_query", "GET /Part%20One.html?TOKEN HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"token_without_slash", "GET /TOKEN HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"foreign_host", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nHost: attacker.example:41234\r\n\r\n",
     "HTTP/1.1 403 Forbidden"},
    {"host_without_port", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
    {"host_other_port", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nHost: localhost:80\r\n\r\n", "HTTP/1.1 403 Forbidden"},
    {"host_missing", "GET /TOKEN/Part%20One.html HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"host_twice", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\nHost: evil.example\r\n\r\n",
     "HTTP/1.1 400 Bad Request"},
    {"dot_dot", "GET /TOKEN/../etc/passwd HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"dot_dot_encoded", "GET /TOKEN/%2e%2e%2fetc%2fpasswd HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"dot_dot_upper_encoded", "GET /TOKEN/%2E%2E/%2E%2E/etc/passwd HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 404 Not Found"},
    {"dot_dot_double_encoded", "GET /TOKEN/%252e%252e%252fetc%252fpasswd HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 404 Not Found"},
    {"dot_dot_backslash", "GET /TOKEN/..%5c..%5cetc%5cpasswd HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"dot_dot_before_name", "GET /TOKEN/x/..%2fPart%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 404 Not Found"},
    {"dot_dot_overlong_utf8", "GET /TOKEN/%c0%ae%c0%ae%c0%afetc HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"nul_encoded", "GET /TOKEN/Part%20One.html%00.gif HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"nul_raw", std::string("GET /TOKEN/Part") + '\0' + "One.html HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 400 Bad Request"},
    {"absolute_path", "GET /TOKEN//etc/passwd HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"absolute_path_encoded", "GET /TOKEN/%2fetc%2fpasswd HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"absolute_form_target", "GET http://HOST/TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 400 Bad Request"},
    {"broken_percent", "GET /TOKEN/Part%2gOne.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"name_not_in_package", "GET /TOKEN/Part%20Three.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"file_in_folder_not_extracted", "GET /TOKEN/notes.txt HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"name_other_case", "GET /TOKEN/part%20one.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"folder_listing", "GET /TOKEN/./ HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 404 Not Found"},
    {"method_put", "PUT /TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\nContent-Length: 0\r\n\r\n",
     "HTTP/1.1 405 Method Not Allowed"},
    {"method_delete", "DELETE /TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
    {"method_options", "OPTIONS /TOKEN/ HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
    {"method_trace", "TRACE /TOKEN/ HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
    {"method_lower_case", "get /TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"post_to_a_page", "POST /TOKEN/Part%20One.html HTTP/1.1\r\nHost: HOST\r\nContent-Length: 0\r\n\r\n",
     "HTTP/1.1 405 Method Not Allowed"},
    {"get_a_command", "GET /TOKEN/-/close HTTP/1.1\r\nHost: HOST\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
    {"post_from_foreign_origin",
     "POST /TOKEN/-/close HTTP/1.1\r\nHost: HOST\r\nOrigin: http://attacker.example\r\nContent-Length: 0\r\n\r\n",
     "HTTP/1.1 403 Forbidden"},
    {"open_unmarked_address",
     "POST /TOKEN/-/open HTTP/1.1\r\nHost: HOST\r\nContent-Length: 17\r\n\r\nfile:///etc/shadow",
     "HTTP/1.1 400 Bad Request"},
    {"open_address_with_line_feed",
     "POST /TOKEN/-/open HTTP/1.1\r\nHost: HOST\r\nContent-Length: 32\r\n\r\nhttp://linkzxfrwpkf.example.com\n",
     "HTTP/1.1 400 Bad Request"},
    {"chunked_body", "POST /TOKEN/-/ping HTTP/1.1\r\nHost: HOST\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
     "HTTP/1.1 501 Not Implemented"},
    {"two_lengths", "POST /TOKEN/-/ping HTTP/1.1\r\nHost: HOST\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n",
     "HTTP/1.1 400 Bad Request"},
    {"body_too_large", "POST /TOKEN/-/open HTTP/1.1\r\nHost: HOST\r\nContent-Length: 99999\r\n\r\n",
     "HTTP/1.1 413 Content Too Large"},
    {"bare_line_feed", "GET /TOKEN/Part%20One.html HTTP/1.1\nHost: HOST\n\n", "HTTP/1.1 400 Bad Request"},
    {"folded_header", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nX-A: 1\r\n Host: HOST\r\nHost: HOST\r\n\r\n",
     "HTTP/1.1 400 Bad Request"},
    {"space_before_colon", "GET /TOKEN/Part%20One.html HTTP/1.1\r\nHost : HOST\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"version_2", "GET /TOKEN/Part%20One.html HTTP/2.0\r\nHost: HOST\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
    {"version_0_9", "GET /TOKEN/Part%20One.html\r\n\r\n", "HTTP/1.1 400 Bad Request"},
    {"header_too_large", "GET /TOKEN/ HTTP/1.1\r\nHost: HOST\r\nX-Pad: " + std::string(9000, 'a') + "\r\n\r\n",
     "HTTP/1.1 431 Request Header Fields Too Large"},
};

// Sends each row through the parser and, if it gets that far, the server. The expected statuses
// show which rule applies: a wrong or missing token gives the same 404 as an unknown name, a
// foreign Host or Origin gives 403, a method that does not fit gives 405, and a malformed request
// line gives 400.
TEST_F(CourseServerTest, RefusesEveryRequestOutsideTheCourse)
{
    for (const RefusalRow& row : kRefusals) {
        // Names the row in a failure message, as all rows share the same checks.
        SCOPED_TRACE(row.name);
        const std::string answer = Answer(Fill(row.request));
        EXPECT_EQ(StatusOf(answer), row.status);
        // A plain error and nothing else: no page, no file, no script.
        EXPECT_NE(answer.find("Content-Type: text/plain"), std::string::npos);
        EXPECT_EQ(answer.find("Part one text"), std::string::npos);
        // Without a single < the error text cannot carry markup or a script.
        EXPECT_EQ(answer.find("<"), std::string::npos);
    }
    // No refused request ever reached the folder with a name of its own.
    for (const std::string& name : folder.opened)
        EXPECT_TRUE(name == "Part One.html" || name == "PackageIndex2.html") << name;
    // The rows that post an address to open must not reach the callback either.
    EXPECT_TRUE(handedOut.empty());
}

TEST_F(CourseServerTest, ServesPackagePagesWithTheBarAndPicturesAsTheyAre)
{
    const std::string page = Get("/" + kToken + "/Part%20One.html");
    EXPECT_EQ(StatusOf(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(page.find("Referrer-Policy: same-origin"), std::string::npos);
    // The 4 skips the CRLF pair that ends the head.
    const std::string body = page.substr(page.find("\r\n\r\n") + 4);
    // The served page must equal the stored one with the bar put in, byte for byte.
    EXPECT_EQ(body, InjectCourseBar(kSecretPage, {"PackageIndex2.html", "help.html"}));
    EXPECT_NE(body.find("<p>Part one text</p>"), std::string::npos);
    for (const char* part : {">Home</a>", ">Help</a>", ">Print</button>", ">Close course</button>", "-/kv.js"})
        EXPECT_NE(body.find(part), std::string::npos) << part;

    // HEAD gives the same head as GET and no body. This request also uses localhost, which must be
    // accepted beside 127.0.0.1.
    const std::string head = Answer("HEAD /" + kToken + "/Part%20One.html HTTP/1.1\r\nHost: localhost:41234\r\n\r\n");
    EXPECT_EQ(StatusOf(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");
    // The length counts the page with the bar; the size of the stored file would cut the page
    // short in the browser.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);

    // The query plays no part in finding the file. The 12 is the length of GIF89a-bytes, so
    // nothing was added to the picture.
    const std::string picture = Get("/" + kToken + "/zvzbgimage.gif?cache=1");
    EXPECT_NE(picture.find("Content-Type: image/gif\r\nContent-Length: 12\r\n"), std::string::npos);
    EXPECT_EQ(picture.substr(picture.find("\r\n\r\n") + 4), "GIF89a-bytes");
}

TEST_F(CourseServerTest, RootLeadsToTheFrontPage)
{
    // The token's folder serves no page of its own while a course is shown; it redirects to the
    // front page given to ShowCourse.
    const std::string answer = Get("/" + kToken + "/");
    EXPECT_EQ(StatusOf(answer), "HTTP/1.1 303 See Other");
    EXPECT_NE(answer.find("Location: /" + kToken + "/PackageIndex2.html\r\n"), std::string::npos);
}

TEST_F(CourseServerTest, DisclaimerAnsweredYesOrNo)
{
    // Both rounds use one server, so the second also proves that a new question clears the answer
    // to the first.
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // The last argument is the default answer. With false the page must put the focus on No,
        // which is checked below.
        server.AskQuestion("My Course", DisclaimerMessage(), false);
        const std::string page = Get("/" + kToken + "/");
        EXPECT_EQ(StatusOf(page), "HTTP/1.1 200 OK");
        EXPECT_NE(page.find("The terms of using this software include your agreement"), std::string::npos);
        EXPECT_NE(page.find("id=\"no\" autofocus"), std::string::npos);
        // Showing the page is not an answer; the value stays empty until a command arrives.
        EXPECT_FALSE(server.Answer().has_value());
        // The server's own origin is accepted here, while the table of refusals has a foreign one
        // that gets 403.
        const std::string answer = Post(yes ? "accept" : "refuse", "", "Origin: http://" + kHost + "\r\n");
        // An empty optional equals neither true nor false, so this also checks that an answer is
        // there.
        EXPECT_EQ(server.Answer(), yes);
        if (yes)
            EXPECT_NE(answer.find("Location: /" + kToken + "/\r\n"), std::string::npos);
        else
            EXPECT_NE(answer.find(std::string(kTermsDeclinedText)), std::string::npos);
        // Answered: the question is not asked again.
        EXPECT_EQ(Get("/" + kToken + "/").find("The terms of using this software"), std::string::npos);
    }
}

TEST_F(CourseServerTest, MarkedLinksAreHandedOutWithTheirRealAddress)
{
    EXPECT_EQ(StatusOf(Post("open", "https://linkzxfrwpkf.example.com/a?b=1")), "HTTP/1.1 200 OK");
    EXPECT_EQ(StatusOf(Post("open", "http://linkzxfrwpkf.192.168.1.1/x")), "HTTP/1.1 200 OK");
    // From here on the callback reports a failure. Its text becomes the body of the answer, so the
    // page can show it to the reader.
    handOffMessage = "Unable to activate your Internet browser";
    const std::string failed = Post("open", "http://linkzxfrwpkf.example.org/");
    EXPECT_EQ(failed.substr(failed.find("\r\n\r\n") + 4), handOffMessage);
    // The third address is listed too, because the callback records it before it returns its
    // message.
    EXPECT_EQ(handedOut, (std::vector<std::string>{"https://example.com/a?b=1", "http://192.168.1.1/x",
                                                   "http://example.org/"}));
}

TEST_F(CourseServerTest, CloseEndsTheCourse)
{
    EXPECT_FALSE(server.CloseRequested());
    // Sent without an Origin header, which must not be a reason to refuse it.
    const std::string answer = Post("close");
    EXPECT_TRUE(server.CloseRequested());
    EXPECT_NE(answer.find(std::string(kCourseClosedText)), std::string::npos);
    // Nothing of the course after that.
    EXPECT_EQ(StatusOf(Get("/" + kToken + "/Part%20One.html")), "HTTP/1.1 404 Not Found");
}

// With a limit of 60,000 counted from 0, the ping at 50,000 moves the end to 110,000. The server
// is therefore still in use at 109,999 and idle at exactly 110,000.
TEST_F(CourseServerTest, OnlyRequestsWithTheTokenKeepTheRunAlive)
{
    server.SetIdleLimit(60'000);
    server.StartIdleClock(0);
    const std::string ping = "POST /" + kToken + "/-/ping HTTP/1.1\r\nHost: " + kHost + "\r\nContent-Length: 0\r\n\r\n";
    const http::ParseResult parsed = http::ParseRequest(ping);
    ASSERT_EQ(parsed.status, http::ParseStatus::Complete);
    // The ping has nothing to show, so it is answered with 204, No Content.
    EXPECT_EQ(server.Handle(parsed.request, 50'000).status, 204);
    EXPECT_FALSE(server.IsIdle(109'999));
    const http::ParseResult stranger =
        http::ParseRequest("POST /-/ping HTTP/1.1\r\nHost: " + kHost + "\r\nContent-Length: 0\r\n\r\n");
    // Carries no token. If it counted, the end would move to 160,000 and the next check would
    // fail.
    server.Handle(stranger.request, 100'000);
    EXPECT_TRUE(server.IsIdle(110'000));
}

TEST(HttpRequestTest, IncompleteUntilHeaderAndBodyAreIn)
{
    const std::string request = "POST /t/-/open HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
    // The cuts leave nothing, part of the request line, a head that lacks its last line feed, and
    // a body one byte short. The 6 is that line feed plus the five bytes of hello.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, request.size() - 6, request.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(http::ParseRequest(request.substr(0, cut)).status, http::ParseStatus::Incomplete);
    }
    // The start of a next request follows directly. consumed must stop at the end of the first, so
    // that the caller knows where the next one begins.
    const http::ParseResult whole = http::ParseRequest(request + "GET /next");
    ASSERT_EQ(whole.status, http::ParseStatus::Complete);
    EXPECT_EQ(whole.consumed, request.size());
    EXPECT_EQ(whole.request.body, "hello");
    // The request wrote Host, so the lookup has to ignore case.
    EXPECT_EQ(*whole.request.Header("host"), "h");
}

TEST(PercentCodingTest, RoundTripAndStrictness)
{
    // The name holds a space, an ampersand and a percent sign of its own, which must not be taken
    // for an escape on the way back.
    EXPECT_EQ(PercentDecode(PercentEncode("Part One & Two%.html")), "Part One & Two%.html");
    // The slash is encoded as well, so a name stays one path segment.
    EXPECT_EQ(PercentEncode("a b/c"), "a%20b%2Fc");
    // A cut-off escape or one with a digit that is not hexadecimal gives no value at all, instead
    // of passing through as plain text.
    EXPECT_EQ(PercentDecode("%"), std::nullopt);
    EXPECT_EQ(PercentDecode("%4"), std::nullopt);
    EXPECT_EQ(PercentDecode("a%4g"), std::nullopt);
}

TEST(CourseBarTest, GoesRightAfterTheBodyTagAndChangesNothingElse)
{
    // The second name is the help page; left empty, the bar must have no Help link.
    const CourseBar bar{"PackageIndex2.html", ""};
    // The tag is in upper case and has a > inside a quoted title, so stopping at the first > would
    // put the bar into the middle of the tag.
    const std::string page = "<HTML><BODY bgcolor=\"#fff\" title='a>b'>REPLACED ROWS<BR></BODY></HTML>";
    const std::string injected = InjectCourseBar(page, bar);
    // The length up to and including the body tag, where the bar has to start.
    const std::size_t at = std::string("<HTML><BODY bgcolor=\"#fff\" title='a>b'>").size();
    EXPECT_EQ(injected.substr(0, at), page.substr(0, at));
    // Compares the end of the result with all that followed the tag. Together with the check
    // before it, this shows that the bar was only inserted and replaced nothing.
    EXPECT_EQ(injected.substr(injected.size() - (page.size() - at)), page.substr(at));
    EXPECT_EQ(injected.find(">Help</a>"), std::string::npos);
    // A page without a body tag gets the bar at its end.
    EXPECT_EQ(InjectCourseBar("<p>x</p>", bar).substr(0, 8), "<p>x</p>");
    // "<bodyx" is no body tag.
    EXPECT_EQ(InjectCourseBar("<bodyx>", bar).substr(0, 7), "<bodyx>");
}

} // namespace
} // namespace kv
