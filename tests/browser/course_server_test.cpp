// The browser mode's answers, over the request logic alone: raw request
// bytes in, the bytes a browser would get out.
#include "fake_folder.h"

#include "stub/browser/browser_pages.h"
#include "stub/browser/course_server.h"
#include "stub/browser/http_request.h"
#include "common/page_charset.h"
#include "stub/runtime/disclaimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace kv {
namespace {

const std::string kToken = "5f2b8c0e9d7a4b1c3e6f8a0b2c4d6e8f5f2b8c0e9d7a4b1c3e6f8a0b2c4d6e8f";
// kHost repeats this number as text. If the two differed, the server would refuse the fixture's
// own requests as meant for another host.
constexpr std::uint16_t kPort = 41234;
const std::string kHost = "127.0.0.1:41234";
// "Part one text" is the mark the tests search for: wherever it turns up, the text of a part has
// been given out.
const std::string kSecretPage = "<html><body><p>Part one text</p></body></html>";

class CourseServerTest : public ::testing::Test {
protected:
    // The callback stands in for handing an address to the desktop. It notes the address and
    // returns handOffMessage, which a test sets to play a failure. It captures this, so it reads
    // the message at the time of the call.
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
        // Names the files that may be served; being in the folder is not enough, as notes.txt
        // shows. The last argument is the help page, which other tests leave empty.
        server.ShowCourse("My Course", folder, {"PackageIndex2.html", "Part One.html", "help.html", "zvzbgimage.gif"},
                          "PackageIndex2.html", "PackageIndex2.html", "help.html");
    }

    // The whole answer to raw request bytes, as the connection would send it.
    std::string Answer(const std::string& bytes)
    {
        // Follows the three outcomes of parsing: a complete request is handled, a bad one gets the
        // refusal for the parser's status, and an unfinished one gives a text that matches no
        // status line, so a row with too few bytes fails instead of passing unnoticed.
        const http::ParseResult parsed = http::ParseRequest(bytes);
        Response response;
        if (parsed.status == http::ParseStatus::Complete)
            response = server.Handle(parsed.request, 1000);
        else if (parsed.status == http::ParseStatus::Bad)
            response = CourseServer::Refusal(parsed.errorStatus);
        else
            return "(incomplete)";
        std::string all = response.head + response.body;
        if (response.file) {
            char buffer[256];
            // The answer ends after fileBytes, which for a range is less than the file. For 1000
            // bytes the reads ask for at most 256 each; for the range 100-199 the first asks for
            // 100. Once left is 0 the read gets an empty span and the loop ends.
            std::uint64_t left = response.fileBytes;
            while (const auto n = response.file->Read(std::span<char>(buffer, std::min<std::uint64_t>(256, left)))) {
                if (*n == 0)
                    break;
                all.append(buffer, *n);
                left -= *n;
            }
        }
        return all;
    }
    std::string Get(const std::string& target, const std::string& host = kHost)
    {
        return Answer("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    }
    // Commands live under "-/" in the token's folder. The length is taken from the body, so the
    // request is always complete, and extra must consist of whole header lines, each with its own
    // line end.
    std::string Post(const std::string& command, const std::string& body = "", const std::string& extra = "")
    {
        return Answer("POST /" + kToken + "/-/" + command + " HTTP/1.1\r\nHost: " + kHost + "\r\n" + extra +
                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }

    FakeFolder folder;
    std::vector<std::string> handedOut;
    std::string handOffMessage;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    CourseServer server;
};

std::string StatusOf(const std::string& answer)
{
    // Without a line end, find returns npos and the whole text comes back, so "(incomplete)"
    // appears as such in a failure.
    return answer.substr(0, answer.find("\r\n"));
}

struct RefusalRow {
    const char* name;
    std::string request; // raw bytes; TOKEN and HOST are filled in
    const char* status;  // the status line
};

std::string Fill(std::string text)
{
    // Searches from the start after each replacement. This ends because neither the token nor the
    // host contains a placeholder. Only capitals match, so the header name "Host" and "localhost"
    // stay as they are.
    for (std::size_t at; (at = text.find("TOKEN")) != std::string::npos;)
        text.replace(at, 5, kToken);
    for (std::size_t at; (at = text.find("HOST")) != std::string::npos;)
        text.replace(at, 4, kHost);
    return text;
}

// As long as the real token, so it has to be turned down for its characters and not for its
// length.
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

TEST_F(CourseServerTest, RefusesEveryRequestOutsideTheCourse)
{
    // All rows go to one server in turn, so a refused command must also leave no trace. Two of the
    // rows aim at the close command.
    for (const RefusalRow& row : kRefusals) {
        SCOPED_TRACE(row.name);
        // The placeholders are filled in before parsing, so the server sees the finished bytes.
        const std::string answer = Answer(Fill(row.request));
        EXPECT_EQ(StatusOf(answer), row.status);
        // A plain error and nothing else: no page, no file, no script.
        EXPECT_NE(answer.find("Content-Type: text/plain"), std::string::npos);
        EXPECT_EQ(answer.find("Part one text"), std::string::npos);
        // No angle bracket at all, which rules out markup of any kind, including a piece of the
        // request repeated back.
        EXPECT_EQ(answer.find("<"), std::string::npos);
    }
    // No refused request ever reached the folder with a name of its own.
    for (const std::string& name : folder.opened)
        EXPECT_TRUE(name == "Part One.html" || name == "PackageIndex2.html") << name;
    // The rows for the open command were stopped before their address got to the callback.
    EXPECT_TRUE(handedOut.empty());
}

TEST_F(CourseServerTest, ServesPackagePagesWithTheBarAndPicturesAsTheyAre)
{
    const std::string page = Get("/" + kToken + "/Part%20One.html");
    EXPECT_EQ(StatusOf(page), "HTTP/1.1 200 OK");
    EXPECT_NE(page.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(page.find("Referrer-Policy: same-origin"), std::string::npos);
    // Skips the four bytes of the blank line that ends the header.
    const std::string body = page.substr(page.find("\r\n\r\n") + 4);
    // Compared with what the page builder makes of the file, which shows that the server adds
    // nothing else. The checks after it look for real words, because a builder that returned too
    // little would pass this one.
    EXPECT_EQ(body, InjectCourseBar(kSecretPage, {"PackageIndex2.html", "help.html"}));
    EXPECT_NE(body.find("<p>Part one text</p>"), std::string::npos);
    for (const char* part : {">Home</a>", ">Help</a>", ">Print</button>", ">Close course</button>", "-/kv.js"})
        EXPECT_NE(body.find(part), std::string::npos) << part;

    // Uses the other host name the server accepts, localhost with the same port.
    const std::string head = Answer("HEAD /" + kToken + "/Part%20One.html HTTP/1.1\r\nHost: localhost:41234\r\n\r\n");
    EXPECT_EQ(StatusOf(head), "HTTP/1.1 200 OK");
    EXPECT_EQ(head.substr(head.find("\r\n\r\n") + 4), "");
    // HEAD announces the length a GET would send, so it counts the injected bar as well.
    EXPECT_NE(head.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);

    // The query plays no part in finding the file. The picture goes out unchanged, and its 12
    // bytes are the whole of "GIF89a-bytes".
    const std::string picture = Get("/" + kToken + "/zvzbgimage.gif?cache=1");
    EXPECT_NE(picture.find("Content-Type: image/gif\r\nContent-Length: 12\r\n"), std::string::npos);
    EXPECT_EQ(picture.substr(picture.find("\r\n\r\n") + 4), "GIF89a-bytes");
}

// The schedule's page stands in for a withheld part, whatever the request
// (and whatever its query); other files are served as they are.
TEST_F(CourseServerTest, APartTheScheduleWithholdsIsAnsweredWithItsPageNeverItsText)
{
    std::vector<std::string> asked;
    // The callback decides by name: nullopt lets the file through, and a string is sent as the
    // page in its place.
    server.SetLockedPages([&asked](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        if (name != "Part One.html")
            return std::nullopt;
        return std::string("<html><body>Part One will be available tomorrow</body></html>");
    });
    // The callback gets the decoded name without the query, "Part One.html" in both passes;
    // otherwise "?x=1" would be enough to reach the withheld text.
    for (const std::string target : {"/Part%20One.html", "/Part%20One.html?x=1"}) {
        const std::string answer = Get("/" + kToken + target);
        EXPECT_EQ(StatusOf(answer), "HTTP/1.1 200 OK") << target;
        EXPECT_NE(answer.find("Part One will be available tomorrow"), std::string::npos) << target;
        // The replacement page gets the course bar too, so the reader can go on from it.
        EXPECT_NE(answer.find("kv-course-bar"), std::string::npos) << target;
        EXPECT_EQ(answer.find("Part one text"), std::string::npos) << target;
    }
    EXPECT_NE(Get("/" + kToken + "/zvzbgimage.gif").find("GIF89a-bytes"), std::string::npos);
    EXPECT_NE(Get("/" + kToken + "/PackageIndex2.html").find("LIST"), std::string::npos);
    // Names the package does not serve are not the schedule's to answer.
    EXPECT_EQ(StatusOf(Get("/" + kToken + "/notes.txt")), "HTTP/1.1 404 Not Found");
    // The list of served names is checked first, so the schedule is never asked about a file
    // outside it.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "notes.txt"), 0);
}

TEST_F(CourseServerTest, RootLeadsToTheFrontPage)
{
    const std::string answer = Get("/" + kToken + "/");
    // 303 makes the browser fetch the new address with GET. The front page then has its own
    // address inside the token's folder, against which its relative links resolve.
    EXPECT_EQ(StatusOf(answer), "HTTP/1.1 303 See Other");
    EXPECT_NE(answer.find("Location: /" + kToken + "/PackageIndex2.html\r\n"), std::string::npos);
}

TEST_F(CourseServerTest, DisclaimerAnsweredYesOrNo)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        // Both passes use one server, so asking again must also clear the answer of the pass
        // before; the check for no value below would fail in the second pass if it did not.
        server.AskQuestion("My Course", DisclaimerMessage(), false);
        const std::string page = Get("/" + kToken + "/");
        EXPECT_EQ(StatusOf(page), "HTTP/1.1 200 OK");
        EXPECT_NE(page.find("The terms of using this software include your agreement"), std::string::npos);
        // The false given to AskQuestion makes No the default, which on a page means that its
        // button has the focus.
        EXPECT_NE(page.find("id=\"no\" autofocus"), std::string::npos);
        EXPECT_FALSE(server.Answer().has_value());
        // The server's own origin is accepted here, while the refusal table sends a foreign one
        // and gets 403.
        const std::string answer = Post(yes ? "accept" : "refuse", "", "Origin: http://" + kHost + "\r\n");
        // Compares an optional with a bool. An empty optional equals neither value, so the pass
        // for no cannot succeed merely because nothing was answered.
        EXPECT_EQ(server.Answer(), yes);
        // Yes sends the browser back to the root, where the course will be; no is answered
        // directly with the closing text.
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
    // A failed hand-off is not an error of the request: the message becomes the body, for the page
    // to show.
    handOffMessage = "Unable to activate your Internet browser";
    const std::string failed = Post("open", "http://linkzxfrwpkf.example.org/");
    EXPECT_EQ(failed.substr(failed.find("\r\n\r\n") + 4), handOffMessage);
    // The third address is listed too, since the callback was reached and only its result was a
    // failure.
    EXPECT_EQ(handedOut, (std::vector<std::string>{"https://example.com/a?b=1", "http://192.168.1.1/x",
                                                   "http://example.org/"}));
}

TEST_F(CourseServerTest, CloseEndsTheCourse)
{
    EXPECT_FALSE(server.CloseRequested());
    const std::string answer = Post("close");
    // The request only raises a flag; whoever runs the serving loop has to look at it and stop.
    EXPECT_TRUE(server.CloseRequested());
    EXPECT_NE(answer.find(std::string(kCourseClosedText)), std::string::npos);
    // Nothing of the course after that.
    EXPECT_EQ(StatusOf(Get("/" + kToken + "/Part%20One.html")), "HTTP/1.1 404 Not Found");
}

TEST_F(CourseServerTest, OnlyRequestsWithTheTokenKeepTheRunAlive)
{
    server.SetIdleLimit(60'000);
    server.StartIdleClock(0);
    // Built by hand because Answer handles everything at time 1000, and this test needs times of
    // its own.
    const std::string ping = "POST /" + kToken + "/-/ping HTTP/1.1\r\nHost: " + kHost + "\r\nContent-Length: 0\r\n\r\n";
    const http::ParseResult parsed = http::ParseRequest(ping);
    ASSERT_EQ(parsed.status, http::ParseStatus::Complete);
    // The ping at 50'000 restarts the 60'000 of quiet, which moves the end to 110'000.
    EXPECT_EQ(server.Handle(parsed.request, 50'000).status, 204);
    // One millisecond before the limit, with 59'999 gone by.
    EXPECT_FALSE(server.IsIdle(109'999));
    // The same ping without the token. Did it count, the run would last until 160'000.
    const http::ParseResult stranger =
        http::ParseRequest("POST /-/ping HTTP/1.1\r\nHost: " + kHost + "\r\nContent-Length: 0\r\n\r\n");
    server.Handle(stranger.request, 100'000);
    // Exactly 60'000 after the last request that counts, so reaching the limit is already idle.
    EXPECT_TRUE(server.IsIdle(110'000));
}

std::string HeaderOf(const std::string& answer, const std::string& name)
{
    const std::size_t end = answer.find("\r\n\r\n");
    // Searching from the line end keeps the name from matching inside another header. A match past
    // the blank line belongs to the body and does not count.
    const std::size_t at = answer.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > end)
        return "(none)";
    // Steps over the line end, the name and the colon with its space: 2 + name + 2.
    const std::size_t from = at + 4 + name.size();
    return answer.substr(from, answer.find("\r\n", from) - from);
}

// Needs an answer with a complete header, since the body is found by the blank line.
std::string BodyOf(const std::string& answer)
{
    return answer.substr(answer.find("\r\n\r\n") + 4);
}

// One row per kind of the table: what the browser is told each file is.
struct ServedKindRow {
    const char* name;
    const char* file;
    // Kept as a C string, so the bytes of a row must not contain a zero, which would cut them
    // short.
    const char* bytes;
    const char* contentType;
};

// The two pages declare their encoding, and the header must repeat it. The second does so in
// capitals and without quotes around Content-Type, and its \xE9 is a letter only in a single-byte
// encoding.
const ServedKindRow kServedKinds[] = {
    {"html_utf8_declared", "a.html", "<html><head><meta charset=\"utf-8\"></head><body>x</body></html>",
     "text/html; charset=utf-8"},
    {"htm_windows_1252_declared", "b.htm",
     "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=windows-1252\"></HEAD><BODY>\xE9</BODY>",
     "text/html; charset=windows-1252"},
    {"jpg", "c.jpg", "\xFF\xD8\xFF", "image/jpeg"},
    {"jpeg", "d.jpeg", "\xFF\xD8\xFF", "image/jpeg"},
    {"gif", "e.gif", "GIF89a", "image/gif"},
    {"png", "f.png", "\x89PNG", "image/png"},
    {"svg", "g.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
    {"webp", "h.webp", "RIFF....WEBP", "image/webp"},
    {"mp4", "i.mp4", "....ftypisom", "video/mp4"},
    {"webm", "j.webm", "\x1A\x45\xDF\xA3", "video/webm"},
    {"mp3", "k.mp3", "ID3", "audio/mpeg"},
    {"ogg", "l.ogg", "OggS", "audio/ogg"},
    {"css", "m.css", "body { color: #123456 }", "text/css"},
};

TEST_F(CourseServerTest, ServesEveryStoredKindWithItsType)
{
    std::set<std::string> names;
    for (const ServedKindRow& row : kServedKinds) {
        folder.files[row.file] = row.bytes;
        names.insert(row.file);
    }
    // Shows the course anew, because the names given in the constructor do not include these
    // files.
    server.ShowCourse("My Course", folder, names, "a.html", "a.html", "");
    for (const ServedKindRow& row : kServedKinds) {
        SCOPED_TRACE(row.name);
        const std::string answer = Get("/" + kToken + "/" + row.file);
        EXPECT_EQ(StatusOf(answer), "HTTP/1.1 200 OK");
        EXPECT_EQ(HeaderOf(answer, "Content-Type"), row.contentType);
        // Tells the browser to keep to the stated type, so a wrong entry in the table could not be
        // made good by guessing from the content.
        EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff");
        // A page is changed on its way out, so it offers no ranges and its body differs from the
        // file. The other kinds must arrive byte for byte.
        const bool page = std::string(row.contentType).starts_with("text/html");
        EXPECT_EQ(HeaderOf(answer, "Accept-Ranges"), page ? "(none)" : "bytes");
        if (!page) {
            EXPECT_EQ(BodyOf(answer), row.bytes);
        }
    }
}

struct CharsetRow {
    const char* name;
    std::string page;
    // Empty when no encoding is to be named; the Content-Type is then plain "text/html".
    const char* charset;
};

// A declared label wins even over bytes that say otherwise: ISO-8859-1 stands although the text is
// UTF-8. Without one, only valid UTF-8 beyond ASCII is labelled. A byte order mark speaks for
// itself and needs no label. The label ends at the line break, so "Set-Cookie" cannot become a
// header line. The literals are split before "e" because it would otherwise be read as part of the
// hex escape.
const CharsetRow kCharsets[] = {
    {"utf8_undeclared", "<html><body>Gr\xC3\xBC\xC3\x9F""e \xE2\x80\x94 caf\xC3\xA9</body></html>", "utf-8"},
    {"ascii_undeclared", "<html><body>plain</body></html>", ""},
    {"windows_1252_undeclared", "<html><body>Gr\xFC\xDF""e \x97 caf\xE9</body></html>", ""},
    {"utf8_bom", "\xEF\xBB\xBF<html><body>caf\xC3\xA9</body></html>", ""},
    {"meta_charset", "<html><head><META CHARSET='ISO-8859-1'></head><body>caf\xC3\xA9</body></html>", "iso-8859-1"},
    {"http_equiv", "<meta http-equiv=\"Content-Type\" content=\"text/html;charset = utf-8\"><p>\xE9", "utf-8"},
    {"meta_in_body_is_no_declaration", "<body><meta charset=koi8-r>caf\xC3\xA9</body>", "utf-8"},
    {"label_stops_at_odd_bytes", "<meta charset=\"utf-8\r\nSet-Cookie: a\"><body>x</body>", "utf-8"},
    {"empty_label", "<meta charset=\"\"><body>caf\xC3\xA9</body>", "utf-8"},
};

TEST(PageCharsetTest, DecodedAsWindowModeDecodesTheFile)
{
    for (const CharsetRow& row : kCharsets) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PageCharset(row.page), row.charset);
    }
}

TEST_F(CourseServerTest, AnswersOneRangeOfAFile)
{
    // Byte i is the letter 'a' + i % 26, so a slice that starts one byte off differs: byte 100 is
    // 'w', byte 101 is 'x'.
    std::string video;
    for (int i = 0; i < 1000; ++i)
        video += static_cast<char>('a' + i % 26);
    folder.files["lesson.mp4"] = video;
    // The file was added after the constructor's call, so the course is shown again with its name
    // in the list.
    server.ShowCourse("My Course", folder, {"PackageIndex2.html", "lesson.mp4"}, "PackageIndex2.html",
                      "PackageIndex2.html", "");
    // Each extra header must bring its own line end, because the blank line follows directly.
    auto withRange = [this](const std::string& range, const std::string& extra = "") {
        return Answer("GET /" + kToken + "/lesson.mp4 HTTP/1.1\r\nHost: " + kHost + "\r\nRange: " + range + "\r\n" +
                      extra + "\r\n");
    };
    struct RangeRow {
        const char* name;
        std::string range;
        const char* status;
        const char* contentRange;
        // Where the expected body starts in the file; count is its length and also the expected
        // Content-Length.
        std::size_t first;
        std::size_t count;
    };
    // Both ends of a range are included, so 100-199 is 100 bytes. A suffix counts from the end: -5
    // starts at 1000 - 5 = 995. Ends past the file are cut to 999, but a start at 1000 has no byte
    // to give and gets 416, as does a suffix of 0. A range the server cannot read, or more than
    // one, is ignored and the whole file sent.
    const RangeRow rows[] = {
        {"first_and_last", "bytes=100-199", "HTTP/1.1 206 Partial Content", "bytes 100-199/1000", 100, 100},
        {"open_end", "bytes=990-", "HTTP/1.1 206 Partial Content", "bytes 990-999/1000", 990, 10},
        {"suffix", "bytes=-5", "HTTP/1.1 206 Partial Content", "bytes 995-999/1000", 995, 5},
        {"suffix_longer_than_file", "bytes=-5000", "HTTP/1.1 206 Partial Content", "bytes 0-999/1000", 0, 1000},
        {"last_beyond_end", "bytes=500-5000", "HTTP/1.1 206 Partial Content", "bytes 500-999/1000", 500, 500},
        {"single_byte", "bytes=0-0", "HTTP/1.1 206 Partial Content", "bytes 0-0/1000", 0, 1},
        {"start_beyond_end", "bytes=1000-", "HTTP/1.1 416 Range Not Satisfiable", "bytes */1000", 0, 0},
        {"empty_suffix", "bytes=-0", "HTTP/1.1 416 Range Not Satisfiable", "bytes */1000", 0, 0},
        {"two_ranges_get_the_whole", "bytes=0-1,5-6", "HTTP/1.1 200 OK", "(none)", 0, 1000},
        {"other_unit_gets_the_whole", "items=0-1", "HTTP/1.1 200 OK", "(none)", 0, 1000},
        {"reversed_gets_the_whole", "bytes=9-1", "HTTP/1.1 200 OK", "(none)", 0, 1000},
        {"garbage_gets_the_whole", "bytes=x-y", "HTTP/1.1 200 OK", "(none)", 0, 1000},
        {"huge_number_gets_the_whole", "bytes=99999999999999999999-", "HTTP/1.1 200 OK", "(none)", 0, 1000},
    };
    for (const RangeRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string answer = withRange(row.range);
        EXPECT_EQ(StatusOf(answer), row.status);
        EXPECT_EQ(HeaderOf(answer, "Content-Range"), row.contentRange);
        EXPECT_EQ(HeaderOf(answer, "Content-Length"), std::to_string(row.count));
        // For the 416 rows count is 0, so the body must be empty.
        EXPECT_EQ(BodyOf(answer), video.substr(row.first, row.count));
    }
    // A range of a version the browser may hold is answered whole.
    EXPECT_EQ(StatusOf(withRange("bytes=1-2", "If-Range: \"abc\"\r\n")), "HTTP/1.1 200 OK");
    // A page is made anew each time: no ranges of it.
    const std::string page = Answer("GET /" + kToken + "/PackageIndex2.html HTTP/1.1\r\nHost: " + kHost +
                                    "\r\nRange: bytes=0-3\r\n\r\n");
    EXPECT_EQ(StatusOf(page), "HTTP/1.1 200 OK");
}

TEST(BrowserPagesTest, FormsWorkWithoutScriptAndPagesPrintWithoutTheAddress)
{
    // Every form that changes something posts a field of its own: a form
    // without one is sent as GET by Lynx.
    const std::string question = MakeQuestionPage("My Course", "Accept?", false);
    const std::string bar = InjectCourseBar("<body>x</body>", {"PackageIndex2.html", "help.html"});
    // The question page holds two forms, one for each answer, so it is listed twice.
    for (const auto& [page, command] : {std::pair{question, "accept"}, std::pair{question, "refuse"},
                                        std::pair{MakeErrorPage("My Course", "Broken"), "ok"}, std::pair{bar, "close"}}) {
        SCOPED_TRACE(command);
        // The action is relative, so from any page directly in the token's folder it leads to the
        // command there, and the page need not contain the token.
        const std::string form = "<form method=\"post\" action=\"-/" + std::string(command) + "\"";
        const std::size_t at = page.find(form);
        // Has to stop the test, because substr throws when it is given npos.
        ASSERT_NE(at, std::string::npos);
        // Cut at this form's own end, so the hidden field of the other form on the page cannot
        // satisfy the check.
        const std::string inside = page.substr(at, page.find("</form>", at) - at);
        EXPECT_NE(inside.find("<input type=\"hidden\" name=\"command\" value=\"" + std::string(command) + "\">"),
                  std::string::npos);
    }
    // Words of their own where no style sheet spaces them.
    for (const char* between : {"Home</a> <a", "Help</a> <button", "Print</button> <form"})
        EXPECT_NE(bar.find(between), std::string::npos) << between;
    // No page margin leaves the browser no room for its header and footer;
    // the bar is not printed.
    for (const std::string& page : {question, bar, MakeClosedPage("My Course", "Closed"), MakeWaitingPage("My Course")}) {
        EXPECT_NE(page.find("@page{margin:0}"), std::string::npos);
        EXPECT_NE(page.find("@media print{"), std::string::npos);
    }
    // Hides the bar in print by its id, which leaves the course's own content alone.
    EXPECT_NE(bar.find("#kv-course-bar{display:none}"), std::string::npos);
    // A browser that follows no refresh can go on by hand.
    EXPECT_NE(MakeWaitingPage("My Course").find("<a href=\"\">"), std::string::npos);
}

TEST(HttpRequestTest, IncompleteUntilHeaderAndBodyAreIn)
{
    const std::string request = "POST /t/-/open HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello";
    // The cuts fall before the first byte, inside the request line, one byte short of the blank
    // line's end, and one byte short of the body ("hell").
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, request.size() - 6, request.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(http::ParseRequest(request.substr(0, cut)).status, http::ParseStatus::Incomplete);
    }
    // A connection may already hold the start of the next request. consumed tells the caller how
    // much to drop, so it must stop at the end of this body.
    const http::ParseResult whole = http::ParseRequest(request + "GET /next");
    ASSERT_EQ(whole.status, http::ParseStatus::Complete);
    EXPECT_EQ(whole.consumed, request.size());
    EXPECT_EQ(whole.request.body, "hello");
    // Sent as "Host" and looked up as "host": header names are found whatever their case.
    EXPECT_EQ(*whole.request.Header("host"), "h");
}

TEST(PercentCodingTest, RoundTripAndStrictness)
{
    // The name contains a percent sign itself, which has to be encoded or decoding would take it
    // for an escape.
    EXPECT_EQ(PercentDecode(PercentEncode("Part One & Two%.html")), "Part One & Two%.html");
    // The slash is encoded as well, so a name stays a single step of the path.
    EXPECT_EQ(PercentEncode("a b/c"), "a%20b%2Fc");
    // Broken escapes are rejected as a whole and not passed through. The three cases are no digit,
    // one digit, and a second character that is no hex digit.
    EXPECT_EQ(PercentDecode("%"), std::nullopt);
    EXPECT_EQ(PercentDecode("%4"), std::nullopt);
    EXPECT_EQ(PercentDecode("a%4g"), std::nullopt);
}

TEST(CourseBarTest, GoesRightAfterTheBodyTagAndChangesNothingElse)
{
    const CourseBar bar{"PackageIndex2.html", ""};
    // The '>' inside the quoted title must not be taken for the end of the tag, or the bar would
    // land inside the attribute.
    const std::string page = "<HTML><BODY bgcolor=\"#fff\" title='a>b'>REPLACED ROWS<BR></BODY></HTML>";
    const std::string injected = InjectCourseBar(page, bar);
    // The length up to and including the body tag, which is where the bar has to begin.
    const std::size_t at = std::string("<HTML><BODY bgcolor=\"#fff\" title='a>b'>").size();
    EXPECT_EQ(injected.substr(0, at), page.substr(0, at));
    // The end of the result equals the rest of the page. Together with the check before it, this
    // shows that the bar was inserted and nothing was replaced.
    EXPECT_EQ(injected.substr(injected.size() - (page.size() - at)), page.substr(at));
    // The bar was made with an empty help page, and then the link is left out.
    EXPECT_EQ(injected.find(">Help</a>"), std::string::npos);
    // A page without a body tag gets the bar at its end.
    EXPECT_EQ(InjectCourseBar("<p>x</p>", bar).substr(0, 8), "<p>x</p>");
    // "<bodyx" is no body tag.
    EXPECT_EQ(InjectCourseBar("<bodyx>", bar).substr(0, 7), "<bodyx>");
}

} // namespace
} // namespace kv
