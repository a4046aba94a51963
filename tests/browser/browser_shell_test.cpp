// The whole start-up of a package in browser mode, CLoftmereApp unchanged,
// with the reader's visits scripted: what each page shows, what is stored,
// what is left on disk, and the exit code.
#include "stub/browser/browser_shell.h"
#include "stub/browser/ini_profile_store.h"
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/posix/posix_file_system.h"

#include "common/clock.h"
#include "common/profile_file_name.h"
#include "common/embedded_table.h"
#include "tests/support/shipped_table.h"
#include "tests/runtime/test_package.h"
#include "tests/desktop/fake_desktop.h"

#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace kv {
namespace {

namespace fs = std::filesystem;

// The port has to agree in three places: the shell that Run builds, the Host header Visiting
// writes, and the 45678 spelled out in the addresses the tests expect.
constexpr std::uint16_t kPort = 45678;
// Run gives this token to the shell and Visiting puts it in front of each path, so scripted
// requests land in the folder the server answers for.
const std::string kToken(64, 'c');

// One request of a visit: method and the address after the token's folder.
struct Visit {
    std::string method;
    // Has no leading slash: "-/accept" is sent as "/" + token + "/-/accept", and an empty path
    // asks for the token's root.
    std::string path;
    std::string body = {};
};

// A box the platform hands out, showing in the one recording.
class BoxesOf final : public IMessenger {
public:
    // The shell owns and destroys the box it is handed, while the test reads the messages after
    // the run. So the box only forwards, and the recording stays with the platform.
    explicit BoxesOf(IMessenger& shown) : m_shown(shown) {}
    void ShowError(const std::string& text) override { m_shown.ShowError(text); }
    void ShowInformation(const std::string& text) override { m_shown.ShowInformation(text); }
    bool AskYesNo(const std::string& text, bool defaultYes) override { return m_shown.AskYesNo(text, defaultYes); }

private:
    IMessenger& m_shown;
};

// Serves each loop from a script of visits; a loop with no visit left is
// a reader who went away.
class ScriptedPlatform final : public IBrowserPlatform {
public:
    explicit ScriptedPlatform(std::string config) : m_config(std::move(config)) {}

    bool OpenBrowser(const std::string& address) override
    {
        // Recorded before the outcome is decided, so opened counts attempts, including those that
        // fail because browserWorks is false.
        opened.push_back(address);
        return browserWorks;
    }
    bool OpenBrowserAgain(const std::string& address) override
    {
        openedAgain.push_back(address);
        // The second way to a browser fails in all these tests, which leaves the shell with
        // telling the reader the address.
        return false;
    }
    std::optional<std::string> OpeningPage() const override { return std::nullopt; }
    void NotifyDesktop(const std::string&, const std::string& text) override { notified.push_back(text); }
    // One call uses up at most one script from loops_. Time passes only in the idle rounds
    // afterwards, so the visits of a script all happen at the same moment.
    ServeEnd Serve(CourseServer& server, const std::function<bool()>& done) override
    {
        ++loops;
        if (!loops_.empty()) {
            // Copied before pop_front, which destroys the vector that front() refers to.
            const std::vector<Visit> visits = loops_.front();
            loops_.pop_front();
            Visiting(server, visits);
        } else if (idleRounds == 0) {
            // With neither a script nor idle rounds the reader is gone at once, and done is not
            // even asked.
            return ServeEnd::Idle;
        }
        // Then the rounds of a serving loop go by, a second each, nobody asking.
        for (; idleRounds > 0; --idleRounds) {
            // The clock moves before both questions, so they see the new time. Done is asked first
            // and wins when both become true in the same second. A return from here leaves the
            // remaining idleRounds standing, so a test that runs twice sets them again.
            now += 1000;
            if (done())
                return ServeEnd::Done;
            if (server.IsIdle(now))
                return ServeEnd::Idle;
        }
        // A script that ends without finishing its loop counts as a reader who stopped asking.
        return done() ? ServeEnd::Done : ServeEnd::Idle;
    }
    void Visiting(CourseServer& server, const std::vector<Visit>& visits)
    {
        // Requests go through the real parser as raw bytes. The parse status is not looked at, so
        // a script must consist of well-formed requests. Redirects are not followed either: a
        // script names the next page itself.
        for (const Visit& visit : visits) {
            std::string bytes = visit.method + " /" + kToken + "/" + visit.path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(kPort) + "\r\n";
            // A POST without a body still says "Content-Length: 0".
            if (visit.method == "POST")
                bytes += "Content-Length: " + std::to_string(visit.body.size()) + "\r\n";
            const http::ParseResult parsed = http::ParseRequest(bytes + "\r\n" + visit.body);
            Response response = server.Handle(parsed.request, now);
            std::string body = response.body;
            // Package files may come as an open file instead of a body. They are read to the end
            // here, so that Answered can search their text as well.
            if (response.file) {
                char buffer[4096];
                while (const auto n = response.file->Read(buffer)) {
                    if (*n == 0)
                        break;
                    body.append(buffer, *n);
                }
            }
            answers.push_back(response.head + body);
        }
    }
    std::unique_ptr<IPackageFolder> OpenPackageFolder(const ExtractFolder& folder) override
    {
        // Extraction is the real one, on the real disk; otherwise TempIsEmpty would prove nothing
        // about what a run leaves behind.
        return m_real.OpenPackageFolder(folder);
    }
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override
    {
        // Keeps the store under the test's own config folder, where StoreFile and Accepted look
        // for it.
        return std::make_unique<IniProfileStore>(m_config, organisation, ProfileApplicationName(application));
    }
    std::unique_ptr<IMessenger> MessageBoxes(const std::string& caption) override
    {
        // Null tells the shell that the system has no message boxes, and questions and errors then
        // become pages.
        if (!withBoxes)
            return nullptr;
        captions.push_back(caption);
        return std::make_unique<BoxesOf>(boxes);
    }
    IDesktopServices& Desktop() override { return m_desktop; }
    void PrintError(const std::string& text) override { printed.push_back(text); }
    bool StderrIsTerminal() override { return terminal; }
    std::int64_t NowMs() override { return now; }

    bool browserWorks = true;
    bool terminal = false;
    // Scripted time in milliseconds, which advances only in Serve's idle rounds. The application
    // itself gets a SystemClock in Run.
    std::int64_t now = 0;
    // How many quiet seconds Serve lets pass once its visits are done.
    int idleRounds = 0;
    // The system's boxes, as on Windows.
    bool withBoxes = false;
    RecordingMessenger boxes;
    std::vector<std::string> captions;
    // One entry for each Serve call, in order. A first start usually needs two: one for the
    // disclaimer, one for the course.
    std::deque<std::vector<Visit>> loops_;
    std::vector<std::string> opened;
    std::vector<std::string> openedAgain;
    std::vector<std::string> notified;
    std::vector<std::string> answers;
    std::vector<std::string> printed;
    // Counts Serve calls, also those that found no script.
    int loops = 0;

private:
    std::string m_config;
    PosixBrowserPlatform m_real;
    FakeDesktop m_desktop;
};

class BrowserShellTest : public ::testing::Test {
protected:
    // Uses dir, which is therefore declared before platform.
    BrowserShellTest() : platform(dir.file("config"))
    {
        // A temporary folder of the test's own, so that anything found in it afterwards was left
        // by the run.
        fs::create_directory(dir.path() / "tmp");
        ::setenv("TMPDIR", (dir.folder() + "tmp").c_str(), 1);
        const BuiltPackage built = BuildTestPackage(
            {{"PackageIndex2.html", kContentsTemplate}, {"help.html", "help"}, {"One.html", "one"}, {"Two.html", "two"}});
        table = built.TableImage();
        // Written to disk because Run opens the package by its path.
        exe = dir.Write("package", built.file);
    }
    // The environment belongs to the whole process, so the setting must not reach the next test.
    ~BrowserShellTest() override { ::unsetenv("TMPDIR"); }

    int Run()
    {
        // Each run builds a new shell and application, as a new start of the program would. The
        // platform lives on, so recordings add up over several runs. The shell, file system and
        // clock are declared before app and so outlive it.
        BrowserShell shell(platform, kToken, kPort);
        PosixFileSystem fileSystem;
        SystemClock clock;
        CLoftmereApp app(shell, fileSystem, clock,
                         StubTables{ShippedTable(BrandTableMarker(), 10, std::string(PlaceholderDigits()) + '\0'), table,
                                    ShippedTable(AffiliateBlockMarker(), 1, std::string(1, '\0'))},
                         PackageFile::Open(exe));
        return RunLoftmere(app);
    }
    std::string StoreFile() const { return dir.file("config") + "/Kestravale/Ebook.conf"; }
    std::int64_t Accepted() const
    {
        // Opens the store afresh, so the value is what reached the file. Zero stands for terms
        // never accepted.
        IniProfileStore store(dir.file("config"), "Kestravale", "Ebook");
        return store.GetProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 0);
    }
    bool TempIsEmpty() const { return fs::is_empty(dir.path() / "tmp"); }
    bool Answered(const std::string& text) const
    {
        // Searches the answers of the whole test, so a false result means the text was sent in
        // none of its loops.
        for (const std::string& answer : platform.answers)
            if (answer.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempDir dir;
    ScriptedPlatform platform;
    std::vector<unsigned char> table;
    std::string exe;
};

TEST_F(BrowserShellTest, AcceptedDisclaimerThenTheCourseUntilClosed)
{
    // The first loop ends with the yes, the second with the close button.
    platform.loops_ = {{{"GET", ""}, {"POST", "-/accept"}},
                       {{"GET", ""}, {"GET", "PackageIndex2.html"}, {"GET", "One.html"}, {"POST", "-/close"}}};
    EXPECT_EQ(Run(), 0);
    // One address in the list means the browser was opened once and carried on from the disclaimer
    // to the course.
    EXPECT_EQ(platform.opened, std::vector<std::string>{"http://127.0.0.1:45678/" + kToken + "/"});
    EXPECT_TRUE(Answered("The terms of using this software include your agreement"));
    EXPECT_TRUE(Answered("Location: /" + kToken + "/PackageIndex2.html"));
    // The package schedules Two.html seven days ahead, so the list shows its name in grey and
    // without a link.
    EXPECT_TRUE(Answered("<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
                         "<font style='color:#808080'>Two</font> - will be available in 7 days time<BR><BR></p>"));
    EXPECT_TRUE(Answered("\r\n\r\n<html><body><div id=\"kv-course-bar\""));
    EXPECT_GT(Accepted(), 0);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(BrowserShellTest, NoEndsTheProgramAndStoresNothing)
{
    platform.loops_ = {{{"GET", ""}, {"POST", "-/refuse"}}};
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(Answered("The terms were not accepted"));
    // No store file at all: a refusal is not remembered, and the next start would ask again.
    EXPECT_FALSE(fs::exists(StoreFile()));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(BrowserShellTest, AReaderWhoLeavesTheDisclaimerAnswersNo)
{
    // Nothing is scripted, so the first Serve reports Idle immediately, and the run ends with the
    // same code as a refusal.
    EXPECT_EQ(Run(), 1);
    EXPECT_FALSE(fs::exists(StoreFile()));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(BrowserShellTest, AcceptedBeforeGoesStraightToTheCourse)
{
    IniProfileStore(dir.file("config"), "Kestravale", "Ebook")
        .WriteProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 1700000000);
    platform.loops_ = {{{"GET", ""}, {"POST", "-/close"}}};
    EXPECT_EQ(Run(), 0);
    // A single loop shows that no disclaimer was served ahead of the course.
    EXPECT_EQ(platform.loops, 1);
    EXPECT_FALSE(Answered("The terms of using"));
    // The earlier time of acceptance stands; a later start does not renew it.
    EXPECT_EQ(Accepted(), 1700000000);
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(BrowserShellTest, NoBrowserIsOneSentenceOnStderr)
{
    platform.browserWorks = false;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(platform.printed, std::vector<std::string>{std::string(kNoBrowser)});
    EXPECT_FALSE(fs::exists(StoreFile()));
    EXPECT_TRUE(TempIsEmpty());
}

TEST_F(BrowserShellTest, ABrowserThatNeverComesGetsTheNextWayThenTheReaderTheAddress)
{
    IniProfileStore(dir.file("config"), "Kestravale", "Ebook")
        .WriteProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 1700000000);
    // 200 seconds of silence, enough to outlast both waits added up below.
    platform.idleRounds = 200;
    EXPECT_EQ(Run(), 1);
    const std::string address = "http://127.0.0.1:45678/" + kToken + "/";
    EXPECT_EQ(platform.openedAgain, std::vector<std::string>{address});
    ASSERT_EQ(platform.printed.size(), 1u);
    EXPECT_NE(platform.printed[0].find("No web browser came to the course"), std::string::npos);
    EXPECT_NE(platform.printed[0].find(address), std::string::npos);
    ASSERT_EQ(platform.notified.size(), 1u);
    // The address with its token goes to stderr, whereas the desktop notification must do without
    // the token.
    EXPECT_EQ(platform.notified[0].find(kToken), std::string::npos) << "the secret in a notification";
    // The address was given, and the minute for typing it waited out.
    EXPECT_GE(platform.now, kBrowserArrivalMs + kAddressWaitMs);
    // The clock moves in whole seconds, so the run may overshoot by a few rounds but not start
    // another wait.
    EXPECT_LT(platform.now, kBrowserArrivalMs + kAddressWaitMs + 5000);
    EXPECT_TRUE(TempIsEmpty());
}

// Once every page of the course said it was closed, a terminal hears once
// why the command has not ended, and the run keeps the minute it promises;
// without a terminal nothing is said and the run ends as the server's rule has it.
TEST_F(BrowserShellTest, ABrowserClosedIsToldOnceOnATerminal)
{
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        IniProfileStore(dir.file("config"), "Kestravale", "Ebook")
            .WriteProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 1700000000);
        platform.terminal = terminal;
        platform.printed.clear();
        // Starting away from zero shows that waits are measured from the run's own start; waited
        // subtracts it again.
        platform.now = 100'000;
        // The page reports itself with an id and then takes leave with the same id, which leaves
        // no page open.
        platform.loops_ = {{{"GET", ""}, {"GET", "PackageIndex2.html"}, {"POST", "-/here", "page1"},
                            {"POST", "-/gone", "page1"}}};
        // Set in each pass, because the run before may have ended with rounds to spare.
        platform.idleRounds = 200;
        EXPECT_EQ(Run(), 0);
        const std::vector<std::string> said =
            terminal ? std::vector<std::string>{std::string(kStaysOpen)} : std::vector<std::string>{};
        EXPECT_EQ(platform.printed, said);
        const std::int64_t waited = platform.now - 100'000;
        if (terminal) {
            EXPECT_GE(waited, kStaysOpenMs);
            EXPECT_LT(waited, kStaysOpenMs + 3000);
        } else {
            EXPECT_LT(waited, kStaysOpenMs);
        }
    }
}

TEST_F(BrowserShellTest, AnErrorAfterTheBrowserOpenedIsAPageToo)
{
    // TMPDIR names a file: the extraction folder cannot be made.
    const std::string notAFolder = dir.Write("not-a-folder", "x");
    ::setenv("TMPDIR", notAFolder.c_str(), 1);
    // The yes is given before extraction fails, so the second loop serves the error page and ends
    // with its OK button.
    platform.loops_ = {{{"GET", ""}, {"POST", "-/accept"}}, {{"GET", ""}, {"POST", "-/ok"}}};
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(platform.printed, std::vector<std::string>{"Ebook: Error - unable to create TEMP folder"});
    EXPECT_TRUE(Answered("<p>Error - unable to create TEMP folder</p>"));
    EXPECT_TRUE(Answered("The course is closed"));
    EXPECT_TRUE(TempIsEmpty());
}

// Accepted before: the error comes before any page; the browser opens on
// it, or where none can, it is the one sentence on stderr.
TEST_F(BrowserShellTest, AnErrorBeforeTheBrowserOpenedOpensItOnThePage)
{
    IniProfileStore(dir.file("config"), "Kestravale", "Ebook")
        .WriteProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 1700000000);
    ::setenv("TMPDIR", dir.Write("not-a-folder", "x").c_str(), 1);
    platform.loops_ = {{{"GET", ""}, {"POST", "-/ok"}}};
    EXPECT_EQ(Run(), 1);
    // The browser had not been opened yet, so this one opening is for the error page.
    EXPECT_EQ(platform.opened.size(), 1u);
    EXPECT_EQ(platform.printed, std::vector<std::string>{"Ebook: Error - unable to create TEMP folder"});
    EXPECT_TRUE(Answered("<title>Ebook</title>"));
    EXPECT_TRUE(Answered("<p>Error - unable to create TEMP folder</p>"));
    EXPECT_TRUE(Answered("The course is closed"));
}

TEST_F(BrowserShellTest, AnErrorWithNoBrowserIsOneSentence)
{
    IniProfileStore(dir.file("config"), "Kestravale", "Ebook")
        .WriteProfileInt("LU", "Terms" + std::to_string(kTestPackageId), 1700000000);
    ::setenv("TMPDIR", dir.Write("not-a-folder", "x").c_str(), 1);
    platform.browserWorks = false;
    EXPECT_EQ(Run(), 1);
    // The error itself is the single line printed; kNoBrowser is not added to it.
    EXPECT_EQ(platform.printed, std::vector<std::string>{"Ebook: Error - unable to create TEMP folder"});
}

// Where the system has message boxes (Windows), the disclaimer and the
// errors before the browser is open are boxes; the browser opens on the
// course itself.
struct BoxRow {
    const char* name;
    // The reply to the disclaimer box.
    bool answer;
    // Points TMPDIR at a plain file, so the extraction folder cannot be made.
    bool tempIsAFile;
    int exitCode;
    std::vector<ShownMessage::Kind> shown;
    std::size_t browsersOpened;
    // Acceptance is stored before extraction: the row without a folder ends with code 1 and still
    // expects true.
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const BoxRow& row, std::ostream* os)
{
    *os << row.name;
}

class BrowserShellBoxTest : public BrowserShellTest, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(BrowserShellBoxTest, DisclaimerAndEarlyErrorsAreBoxes)
{
    const BoxRow& row = GetParam();
    platform.withBoxes = true;
    platform.boxes.answers = {row.answer};
    if (row.tempIsAFile)
        ::setenv("TMPDIR", dir.Write("not-a-folder", "x").c_str(), 1);
    platform.loops_ = {{{"GET", ""}, {"GET", "One.html"}, {"POST", "-/close"}}};
    EXPECT_EQ(Run(), row.exitCode);
    std::vector<ShownMessage::Kind> kinds;
    for (const ShownMessage& message : platform.boxes.shown)
        kinds.push_back(message.kind);
    EXPECT_EQ(kinds, row.shown);
    // Must stop the test here, since the next checks index the first message.
    ASSERT_FALSE(platform.boxes.shown.empty());
    EXPECT_NE(platform.boxes.shown[0].text.find("The terms of using this software include your agreement"),
              std::string::npos);
    // The box offers No as its default, so a careless Enter does not accept the terms.
    EXPECT_FALSE(platform.boxes.shown[0].defaultYes);
    EXPECT_EQ(platform.captions.front(), "Ebook");
    // Asked in a box, the question must not appear as a page as well.
    EXPECT_FALSE(Answered("The terms of using"));
    EXPECT_EQ(platform.opened.size(), row.browsersOpened);
    EXPECT_EQ(Accepted() > 0, row.accepted);
    if (row.tempIsAFile)
        EXPECT_EQ(platform.boxes.Errors(), std::vector<std::string>{"Error - unable to create TEMP folder"});
    else
        EXPECT_TRUE(TempIsEmpty());
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, BrowserShellBoxTest,
    ::testing::Values(
        BoxRow{"YesShowsTheCourse", true, false, 0, {ShownMessage::Kind::Question}, 1, true},
        BoxRow{"NoEndsBeforeAnyBrowser", false, false, 1, {ShownMessage::Kind::Question}, 0, false},
        BoxRow{"NoFolderIsAnErrorBox", true, true, 1, {ShownMessage::Kind::Question, ShownMessage::Kind::Error}, 0,
               true}),
    [](const ::testing::TestParamInfo<BoxRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
