/*
 * Runs the application from start to exit against a fake shell, a fixed clock and real files in a
 * temporary directory, and checks the order of its steps, what the reader is told and what is left
 * on disk. The fakes write to one shared event log, which is how a step in the file system can be
 * ordered against a message or the window's title. StartupTest owns the log, the fakes and a small
 * package; a test first arranges these, then calls MakeApp, and then starts the application.
 * Settings live in the fake shell and outlast each application, so a test can play a second start
 * or one long after the terms were accepted. The last tests cover the temporary path and the real
 * threads, which the fakes leave out.
 */
#include "test_package.h"

#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/disclaimer.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/extract_folder.h"
#ifdef _WIN32
#include "stub/runtime/win32/win32_file_system.h"
#else
#include "stub/runtime/posix/posix_file_system.h"
#endif

#include "common/brand_table.h"
#include "common/clock.h"
#include "common/embedded_table.h"
#include "tests/support/shipped_table.h"

#include "fixed_clock.h"
#include "memory_profile_store.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
using RealFileSystem = Win32FileSystem;
#else
using RealFileSystem = PosixFileSystem;
#endif

// Everything the fakes were asked, in order.
using EventLog = std::vector<std::string>;

// Each message is kept twice: the log holds its place among the other events, and the base class
// holds its text and supplies the prepared answer.
class LoggingMessenger : public RecordingMessenger {
public:
    explicit LoggingMessenger(EventLog& log) : m_log(log) {}
    void ShowError(const std::string& text) override
    {
        m_log.push_back("error " + text);
        RecordingMessenger::ShowError(text);
    }
    bool AskYesNo(const std::string& text, bool defaultYes) override
    {
        m_log.push_back("question");
        return RecordingMessenger::AskYesNo(text, defaultYes);
    }

private:
    EventLog& m_log;
};

// A store that outlives the app that opened it, as the user's settings do.
class SharedStore : public IProfileStore {
public:
    // Holds a reference into the shell's map of stores, so what one application writes is still
    // there for the next. The store must outlive this object.
    explicit SharedStore(MemoryProfileStore& store) : m_store(store) {}
    std::int64_t GetProfileInt(const std::string& s, const std::string& k, std::int64_t d) override
    {
        return m_store.GetProfileInt(s, k, d);
    }
    bool WriteProfileInt(const std::string& s, const std::string& k, std::int64_t v) override
    {
        return m_store.WriteProfileInt(s, k, v);
    }
    std::string GetProfileString(const std::string& s, const std::string& k, const std::string& d) override
    {
        return m_store.GetProfileString(s, k, d);
    }
    bool WriteProfileString(const std::string& s, const std::string& k, const std::string& v) override
    {
        return m_store.WriteProfileString(s, k, v);
    }

private:
    MemoryProfileStore& m_store;
};

// The body has already run when this object is made, so Wait has nothing to wait for. It only
// marks in the log the moment at which the application asked.
class LoggedTask : public IBackgroundTask {
public:
    explicit LoggedTask(EventLog& log) : m_log(log) {}
    void Wait() override { m_log.push_back("task waited"); }

private:
    EventLog& m_log;
};

// How the fake shell runs a task: at once, before StartTask returns (the
// earliest its messages could come), or not at all (no thread to be had).
enum class TaskMode { AtOnce, NoThread };

class FakeShell : public IStubShell {
public:
    // Both members are built from the parameter, not from each other, so the order in which they
    // are declared does not matter.
    explicit FakeShell(EventLog& log) : messenger(log), m_log(log) {}
    IMessenger& Messenger() override { return messenger; }
    void SetApplicationName(const std::string& name) override { m_log.push_back("app name " + name); }
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string& organisation,
                                                    const std::string& application) override
    {
        m_log.push_back("store " + organisation + "/" + application);
        // The first opening creates the entry, so an empty map proves that no store was opened.
        // References to entries of a std::map stay valid when others are added.
        return std::make_unique<SharedStore>(stores[organisation + "/" + application]);
    }
    // The function is dropped, not run, so no clean-up thread is left behind by these tests. The
    // request is logged even when it is made to fail.
    bool StartWorker(std::function<void()>) override
    {
        m_log.push_back("worker");
        return !failWorker;
    }
    std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) override
    {
        // Nothing is logged here, so a count of "task" events tells the two modes apart: one when
        // the body ran, none when no thread could be had.
        if (taskMode == TaskMode::NoThread)
            return nullptr;
        m_log.push_back("task");
        // The body runs inside this call, so whatever it logs stands directly after "task" and
        // before anything the application does next.
        body();
        return std::make_unique<LoggedTask>(m_log);
    }
    // The course as it was asked to be shown, what the reader does while
    // it is (whileShown), and the exit code the front end gives.
    int ShowCourse(const CourseToShow& course) override
    {
        m_log.push_back("show " + course.frontPage);
        // The strings are copied because the test looks at them after the call has ended. The
        // locked part is asked for while the course is open, and the callback may be empty.
        shown = ShownCourse{course.caption, course.folder.Path(), course.frontPage, course.contentsPage,
                            course.helpPage, course.lockedPart ? course.lockedPart("Two.html") : std::nullopt};
        if (whileShown)
            whileShown();
        m_log.push_back("course closed");
        return showResult;
    }

    struct ShownCourse {
        std::string caption, folder, frontPage, contentsPage, helpPage;
        std::optional<std::string> lockedTwo;
    };

    LoggingMessenger messenger;
    std::map<std::string, MemoryProfileStore> stores;
    std::optional<ShownCourse> shown;
    std::function<void()> whileShown;
    int showResult = 0;
    bool failWorker = false;
    TaskMode taskMode = TaskMode::AtOnce;

private:
    EventLog& m_log;
};

// Logs each request and hands it to the platform's real file system, so the folders and files in
// these tests do exist on disk. The two failure switches answer before the real one is reached.
class FakeFileSystem : public IStubFileSystem {
public:
    FakeFileSystem(EventLog& log, std::string temp) : m_log(log), m_temp(std::move(temp)) {}
    std::optional<std::string> GetTempDirectory() override
    {
        m_log.push_back("temp");
        if (failTemp)
            return std::nullopt;
        return m_temp;
    }
    void SweepStaleFolders(const std::string& tempPath) override
    {
        m_log.push_back("sweep " + tempPath);
        m_real.SweepStaleFolders(tempPath);
    }
    CreateFolderResult CreatePrivateFolder(const std::string& path, std::unique_ptr<ExtractFolder>& folder) override
    {
        m_log.push_back("mkdir " + path);
        if (failCreate)
            return CreateFolderResult::Failed;
        const CreateFolderResult result = m_real.CreatePrivateFolder(path, folder);
        // The file is written past the ExtractFolder object, so it is not in the folder's record.
        // The path comes without a closing slash, which is why one is added.
        if (result == CreateFolderResult::Created && !foreignFile.empty())
            std::ofstream(path + "/" + foreignFile) << "not the package's";
        return result;
    }
    void RemoveFolder(ExtractFolder& folder) override
    {
        m_log.push_back("rmdir");
        m_real.RemoveFolder(folder);
    }

    bool failTemp = false;
    bool failCreate = false;
    // A file someone else puts into each folder as soon as it is made, so
    // that the folder outlives the viewer's attempt to remove it.
    std::string foreignFile;

private:
    EventLog& m_log;
    std::string m_temp;
    RealFileSystem m_real;
};

std::vector<unsigned char> ShippedBrandTable()
{
    return ShippedTable(BrandTableMarker(), 10, std::string(PlaceholderDigits()) + '\0');
}

std::vector<unsigned char> ShippedAffiliateBlock()
{
    return ShippedTable(AffiliateBlockMarker(), 1, std::string(1, '\0'));
}

// Both spans look into the same image, one at the data and one at the fallback area. They are
// filled in place, so the size stays that of the shipped table.
std::vector<unsigned char> FilledBrandTable(const std::string& title)
{
    auto image = ShippedBrandTable();
    FillBrandTable(std::span(image).subspan(brand::kDataOffset, brand::kDataSize),
                   std::span(image).subspan(brand::kFallbackOffset, brand::kFallbackSize), title);
    return image;
}

const StoredFile kContents{"PackageIndex2.html", kContentsTemplate};

TEST(ShippedTables, HaveTheirImageSizes)
{
    EXPECT_EQ(ShippedBrandTable().size(), brand::kImageSize);
    EXPECT_EQ(ShippedAffiliateBlock().size(), 221u);
}

// The order of the members matters. The shell and the file system keep references to the log, so
// it is declared first, and m_dir stands before files, whose constructor is given a path inside
// it.
class StartupTest : public testing::Test {
protected:
    StartupTest() : shell(log), files(log, m_dir.folder() + "tmp/")
    {
        fs::create_directory(m_dir.path() / "tmp");
        UsePackage(BuildTestPackage({{"PackageIndex3.html", "DummyFile"}, kContents, {"help.html", "help"},
                                     {"zvzbgimage.gif", "GIF"}, {"One.html", "one"}, {"Two.html", "two"}}));
    }

    // Has to come before MakeApp, which takes the table image from package and opens the file that
    // exe names. A second call replaces the package the constructor put there.
    void UsePackage(const BuiltPackage& built)
    {
        package = built;
        exe = m_dir.Write("Pond Life", package.file);
    }

    // Each call makes another application on the same shell, file system and clock, as if the same
    // user started the program again. A test that wants another brand table or package sets it
    // before this call.
    std::unique_ptr<CLoftmereApp> MakeApp()
    {
        return std::make_unique<CLoftmereApp>(shell, files, clock,
                                              StubTables{brandTable, package.TableImage(),
                                                         ShippedAffiliateBlock()},
                                              PackageFile::Open(exe));
    }

    std::string Temp() const { return m_dir.folder() + "tmp/"; }
    // With the clock at 1700000000 and the suffix "x", this ends in "tmp/Package1700000000x/". It
    // reads the clock at each call, so a test that moves the clock must keep the application's own
    // ExtractFolder path instead.
    std::string Folder(const std::string& suffix = "") const
    {
        return Temp() + "Package" + std::to_string(clock.now) + suffix + "/";
    }
    // Looks only at what stands directly in tmp. An empty set means that no extraction folder is
    // left there.
    std::set<std::string> TempEntries() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path() / "tmp"))
            names.insert(e.path().filename().string());
        return names;
    }
    // Creates the store if it is not there yet, so a test that wants to see that none was opened
    // has to look at shell.stores without calling this.
    MemoryProfileStore& Store(const std::string& title = "Ebook") { return shell.stores["Kestravale/" + title]; }
    // Under this key, in section "LU", stands the time at which the terms were accepted. The days
    // until a part opens are counted from it, and a value there also means that the question is
    // not asked again.
    std::string Key() const { return "Terms" + std::to_string(kTestPackageId); }

    EventLog log;
    TempDir m_dir;
    FakeShell shell;
    FakeFileSystem files;
    FixedClock clock;
    BuiltPackage package;
    std::string exe;
    std::vector<unsigned char> brandTable = ShippedBrandTable();
};

// The question comes once the front end has the title (the window
// program's window is open by then), and nothing of the course is shown
// before every file is written.
TEST_F(StartupTest, FirstStartAsksOverTheWindowThenOpensTheContentsPage)
{
    shell.messenger.answers = {true};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    EXPECT_EQ(app->Run(), 0);

    const std::string folder = Folder();
    // The whole log is compared, so an extra step fails the test as well as a wrong order. There
    // is no "task" event: nothing is written early while the terms are not yet accepted. The
    // folder is made by its path without the closing slash, hence the substr.
    EXPECT_EQ(log, (EventLog{"store Kestravale/Ebook", "app name Ebook", "question", "temp", "sweep " + Temp(),
                             "mkdir " + Folder().substr(0, folder.size() - 1), "worker", "show PackageIndex2.html",
                             "course closed"}));
    ASSERT_TRUE(shell.shown.has_value());
    EXPECT_EQ(shell.shown->caption, "Ebook");
    EXPECT_EQ(shell.shown->folder, folder);
    EXPECT_EQ(shell.shown->contentsPage, "PackageIndex2.html");
    EXPECT_EQ(shell.shown->helpPage, "help.html");
    EXPECT_NE(shell.shown->lockedTwo.value_or("").find("Two will be available in 7 days"), std::string::npos);
    ASSERT_EQ(shell.messenger.shown.size(), 1u);
    EXPECT_EQ(shell.messenger.shown[0].text, DisclaimerMessage());
    EXPECT_FALSE(shell.messenger.shown[0].defaultYes);
    // The moment of acceptance is saved and becomes day zero of the schedule, so Two is a full 7
    // days away.
    EXPECT_EQ(Store().GetProfileInt("LU", Key(), 0), clock.now);
    EXPECT_EQ(app->ExtractFolder(), folder);
    EXPECT_EQ(app->m_strContentsPage, folder + "PackageIndex2.html");
    EXPECT_EQ(app->m_strFrontPage, app->m_strContentsPage);
    EXPECT_EQ(app->m_strHelpPage, folder + "help.html");
    // The list of parts takes the place of the template's REPLACEPRODUCTS tag: a part already open
    // is a link, one still to come is grey text with its waiting time.
    EXPECT_EQ(ReadFileBytes(folder + "PackageIndex2.html"),
              "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
              "<font style='color:#808080'>Two</font> - will be available in 7 days time<BR><BR></p></body></html>");
    EXPECT_EQ(app->ExitInstance(0), 0);
}

TEST_F(StartupTest, LaterStartAsksNothingAndFollowsTheSchedule)
{
    // 7 * 86400 seconds are exactly 7 days, the first moment at which Two is open. The limit
    // itself already counts as reached.
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 7 * 86400};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    EXPECT_TRUE(shell.messenger.shown.empty());
    EXPECT_EQ(ReadFileBytes(app->m_strContentsPage),
              "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
              "<a href='Two.html' style='color:#0000ff'>Two</a><BR><BR></p></body></html>");
    // If Two took 14 days, the 7 already gone would leave 14 - 7 = 7, so it is listed as waiting
    // again.
    EXPECT_EQ(app->BuildProductList(14), "<a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
                                         "<font style='color:#808080'>Two</font> - will be available in 7 days "
                                         "time<BR><BR>");
    app->ExitInstance(0);
}

// Both modes ask the application for each stored name they are to show: a
// part still to come gets the page that says when, counted at the moment of
// asking, so it opens on its day without a restart.
TEST_F(StartupTest, APartStillToComeIsAnsweredWithItsDayUntilThatDay)
{
    // Of the 7 days until Two, 6 have passed. The one that is left is worded "tomorrow", not "in 1
    // days".
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 6 * 86400};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    const std::optional<std::string> locked = app->LockedPartPage("Two.html");
    ASSERT_TRUE(locked.has_value());
    EXPECT_NE(locked->find("Two will be available tomorrow"), std::string::npos) << *locked;
    EXPECT_NE(locked->find("href=\"PackageIndex2.html\""), std::string::npos) << *locked;
    // The search is case-sensitive, so the title "Two" on the page does not match; only the stored
    // text "two" would.
    EXPECT_EQ(locked->find("two"), std::string::npos) << "the part's own text";
    // No value means there is nothing to hold back. That is the answer for an open part, for the
    // pages and pictures around the parts, and for a name that is not in the package.
    for (const char* shown : {"One.html", "PackageIndex2.html", "help.html", "zvzbgimage.gif", "Three.html"})
        EXPECT_FALSE(app->LockedPartPage(shown).has_value()) << shown;
    // The sixth day becomes the seventh for the same application object, which must not have kept
    // its earlier answer.
    clock.now += 86400;
    EXPECT_FALSE(app->LockedPartPage("Two.html").has_value());
    app->ExitInstance(0);
}

// A part still to come stays inside the package: on the day it is released
// while the course is open, the contents page asked for again lists it as a
// link, and the part's first request writes its file, which exit deletes.
TEST_F(StartupTest, APartReleasedWhileTheCourseIsOpenIsLinkedAtTheReloadAndWrittenWhenAskedFor)
{
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 6 * 86400};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    const std::string folder = app->ExtractFolder();
    const std::string dayBefore = ReadFileBytes(app->m_strContentsPage);
    EXPECT_EQ(dayBefore, "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
                         "<font style='color:#808080'>Two</font> - will be available tomorrow<BR><BR></p></body></html>");
    EXPECT_TRUE(fs::exists(folder + "One.html"));
    EXPECT_FALSE(fs::exists(folder + "Two.html"));
    // The names come from the package, not from the disk: Two.html is among them although its file
    // has not been written.
    EXPECT_EQ(app->CourseFileNames(), (std::set<std::string>{"PackageIndex3.html", "PackageIndex2.html", "help.html",
                                                             "zvzbgimage.gif", "One.html", "Two.html"}));
    // The same day: the page as written, byte for byte; the part withheld.
    EXPECT_EQ(app->PageInPlace("PackageIndex2.html"), dayBefore);
    ASSERT_TRUE(app->PageInPlace("Two.html").has_value());
    EXPECT_NE(app->PageInPlace("Two.html")->find("Two will be available tomorrow"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "Two.html"));
    // No value tells the caller to use the file on disk as it stands, or that the name is unknown,
    // as with Three.html.
    for (const char* asIs : {"One.html", "help.html", "zvzbgimage.gif", "PackageIndex3.html", "Three.html"})
        EXPECT_EQ(app->PageInPlace(asIs), std::nullopt) << asIs;

    clock.now += 86400; // past midnight, the course still open
    // The page is built anew for this request and returned as text. The file written at start is
    // left alone, as the next check shows.
    EXPECT_EQ(app->PageInPlace("PackageIndex2.html"),
              "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
              "<a href='Two.html' style='color:#0000ff'>Two</a><BR><BR></p></body></html>");
    EXPECT_EQ(ReadFileBytes(app->m_strContentsPage), dayBefore) << "the file written at start stays";
    EXPECT_FALSE(fs::exists(folder + "Two.html")) << "written only once asked for";
    // This request is what writes the file. It returns no value because from now on the file on
    // disk can be read.
    EXPECT_EQ(app->PageInPlace("Two.html"), std::nullopt);
    EXPECT_EQ(ReadFileBytes(folder + "Two.html"), "two");
    // The folder has to know the file as its own, since exit deletes only what is recorded.
    // Otherwise Two.html would keep the folder in place.
    EXPECT_TRUE(app->Folder()->Wrote("Two.html"));
    EXPECT_EQ(app->PageInPlace("Two.html"), std::nullopt);
    EXPECT_TRUE(shell.messenger.shown.empty());
    app->ExitInstance(0);
    EXPECT_TRUE(TempEntries().empty());
}

// A part released on its day that cannot be written is still read, from
// the package, and never from what half a write left.
TEST_F(StartupTest, APartThatCannotBeWrittenOnItsDayIsReadFromThePackage)
{
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 6 * 86400};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    // A directory under that name makes it impossible to create the file, whatever rights the test
    // runs with.
    fs::create_directory(app->ExtractFolder() + "Two.html"); // something else holds its name
    clock.now += 86400;
    // The text itself is returned here, where a successful write would have returned no value. The
    // reader gets the part without a message.
    EXPECT_EQ(app->PageInPlace("Two.html"), "two");
    EXPECT_TRUE(shell.messenger.shown.empty());
    // Once the name is free, the next request writes the file after all, so a failed attempt must
    // not be remembered as final.
    fs::remove(app->ExtractFolder() + "Two.html");
    EXPECT_EQ(app->PageInPlace("Two.html"), std::nullopt);
    EXPECT_EQ(ReadFileBytes(app->ExtractFolder() + "Two.html"), "two");
    app->ExitInstance(0);
    EXPECT_TRUE(TempEntries().empty());
}

// With the terms accepted before, the files are written beside the
// window's start, by the shell's task or, without one, after the window; the
// reader sees the same either way: the window first, then any message.
struct EarlyCase {
    // One way of starting with the terms accepted. An empty list of errors means that the start
    // has to succeed; otherwise it has to fail with exactly these messages.
    const char* name;
    TaskMode mode;
    std::function<void(FakeFileSystem&)> arrange;
    std::vector<std::string> errors;
    // The window program begins before its toolkit exists: nothing may be
    // said until InitInstance.
    bool begunBeforeTheToolkit = false;
};

void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

// StartupTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class EarlyFilesTest : public StartupTest, public testing::WithParamInterface<EarlyCase> {};

TEST_P(EarlyFilesTest, WindowComesBeforeAnyMessageAndThePageAfterEveryFile)
{
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 7 * 86400};
    shell.taskMode = GetParam().mode;
    GetParam().arrange(files);
    auto app = MakeApp();
    // With the fake shell the task has run to its end when BeginStart returns, including a
    // failure. Even so no message and no title may have appeared; the failure is kept for
    // InitInstance.
    if (GetParam().begunBeforeTheToolkit) {
        app->BeginStart();
        EXPECT_TRUE(shell.messenger.shown.empty());
        EXPECT_EQ(std::count(log.begin(), log.end(), "app name Ebook"), 0);
        EXPECT_EQ(std::count(log.begin(), log.end(), "task"), 1);
    }
    const StartOutcome outcome = app->InitInstance();
    // InitInstance has to take over a task begun by BeginStart. Starting another would raise the
    // count to two.
    EXPECT_EQ(std::count(log.begin(), log.end(), "task"), GetParam().mode == TaskMode::AtOnce ? 1 : 0);
    EXPECT_EQ(outcome, GetParam().errors.empty() ? StartOutcome::Started : StartOutcome::Failed);
    EXPECT_EQ(shell.messenger.Errors(), GetParam().errors);
    // Gives the position of the event's first entry, or the size of the log if there is none. That
    // is why the title's position is checked against the size before anything is compared with it.
    const auto at = [&](const std::string& event) { return std::find(log.begin(), log.end(), event) - log.begin(); };
    const auto caption = at("app name Ebook");
    ASSERT_LT(caption, static_cast<std::ptrdiff_t>(log.size()));
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].starts_with("error ")) {
            EXPECT_GT(static_cast<std::ptrdiff_t>(i), caption) << log[i];
        }
    }
    // With a task, the files are begun before the title is set and waited for after it. Without
    // one, the same work is done after the title, so its first step, "temp", comes later.
    if (GetParam().mode == TaskMode::AtOnce) {
        EXPECT_LT(at("temp"), caption);
        EXPECT_LT(caption, at("task waited"));
    } else {
        EXPECT_GT(at("temp"), caption);
    }
    if (outcome == StartOutcome::Started) {
        // The clean-up worker is the last step of a start that succeeds; the course is not shown
        // until Run.
        EXPECT_EQ(log.back(), "worker");
        app->Run();
        // The last event is "course closed", so the showing is the one before it.
        EXPECT_EQ(log.end()[-2], "show PackageIndex2.html");
        EXPECT_EQ(ReadFileBytes(app->m_strContentsPage),
                  "<html><body>AAAA<p><a href='One.html' style='color:#0000ff'>One</a><BR><BR>"
                  "<a href='Two.html' style='color:#0000ff'>Two</a><BR><BR></p></body></html>");
        EXPECT_EQ(ReadFileBytes(Folder() + "zvzbgimage.gif"), "GIF");
    }
    // Exit is called after a failed start too, and in both cases it has to leave the temporary
    // directory empty.
    app->ExitInstance(outcome == StartOutcome::Started ? 0 : 1);
    EXPECT_TRUE(TempEntries().empty());
}

// The folder that cannot be created appears three times with the same message: from the task,
// without a task, and begun before the toolkit. The way the files are written must not change what
// the reader is told.
INSTANTIATE_TEST_SUITE_P(
    Starts, EarlyFilesTest,
    testing::Values(EarlyCase{"BesideTheWindow", TaskMode::AtOnce, [](FakeFileSystem&) {}, {}},
                    EarlyCase{"NoThread", TaskMode::NoThread, [](FakeFileSystem&) {}, {}},
                    EarlyCase{"NoTempDirectoryBesideTheWindow", TaskMode::AtOnce,
                              [](FakeFileSystem& f) { f.failTemp = true; },
                              {"Error - unable to determine Windows TEMP directory"}},
                    EarlyCase{"FolderNotCreatedBesideTheWindow", TaskMode::AtOnce,
                              [](FakeFileSystem& f) { f.failCreate = true; }, {"Error - unable to create TEMP folder"}},
                    EarlyCase{"FolderNotCreatedWithoutThread", TaskMode::NoThread,
                              [](FakeFileSystem& f) { f.failCreate = true; }, {"Error - unable to create TEMP folder"}},
                    EarlyCase{"BegunBeforeTheToolkit", TaskMode::AtOnce, [](FakeFileSystem&) {}, {}, true},
                    EarlyCase{"FolderNotCreatedBegunBeforeTheToolkit", TaskMode::AtOnce,
                              [](FakeFileSystem& f) { f.failCreate = true; }, {"Error - unable to create TEMP folder"},
                              true}),
    [](const auto& info) { return std::string(info.param.name); });

// The table is given as a function, so it is built when the test runs and not while the tests are
// being registered.
struct TitleCase {
    const char* name;
    std::function<std::vector<unsigned char>()> table;
    std::string title;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class TitleTest : public StartupTest, public testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, NamesCaptionsAndStore)
{
    brandTable = GetParam().table();
    shell.messenger.answers = {true};
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    const std::string& title = GetParam().title;
    EXPECT_EQ(app->AppTitle(), title);
    // The title names the store as well as the window, and the store is opened first. A table
    // without a title, or with an empty one, leads to "Ebook" in both places.
    EXPECT_EQ(log[0], "store Kestravale/" + title);
    EXPECT_EQ(log[1], "app name " + title);
    app->Run();
    ASSERT_TRUE(shell.shown.has_value());
    EXPECT_EQ(shell.shown->caption, title);
    // The acceptance is found under the title's own store, so another title would ask its own
    // question.
    EXPECT_EQ(Store(title).GetProfileInt("LU", Key(), 0), clock.now);
    app->ExitInstance(0);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TitleTest,
    testing::Values(TitleCase{"NotFilled", [] { return ShippedBrandTable(); }, "Ebook"},
                    TitleCase{"FilledWithTitle", [] { return FilledBrandTable("Pond Life"); }, "Pond Life"},
                    TitleCase{"FilledWithEmptyTitle", [] { return FilledBrandTable(""); }, "Ebook"}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is saved after a refusal, so the next start asks again. The missing "temp" event shows
// that the question is settled before any folder is looked for.
TEST_F(StartupTest, RefusedDisclaimerEndsWithCodeOneAndLeavesNothing)
{
    shell.messenger.answers = {false};
    auto app = MakeApp();
    EXPECT_EQ(RunLoftmere(*app), 1);
    EXPECT_TRUE(TempEntries().empty());
    EXPECT_TRUE(Store().values.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "temp"), 0);
}

TEST_F(StartupTest, FailedBrandCheckEndsBeforeAnythingElse)
{
    brandTable = FilledBrandTable("Pond Life");
    // One bit changed after the table was filled is enough to make the check fail. The empty map
    // of stores shows that the check comes before the settings are opened.
    brandTable[brand::kDataOffset + brand::kTitleOffset] ^= 1;
    auto app = MakeApp();
    EXPECT_EQ(RunLoftmere(*app), 1);
    EXPECT_EQ(log, EventLog{"error Branding check failure (software corrupted)"});
    EXPECT_TRUE(shell.stores.empty());
}

// Begun before the toolkit, a failed brand check is still the first and
// only thing the reader hears of, once InitInstance can say it.
TEST_F(StartupTest, FailedBrandCheckBegunEarlyIsSaidByInitInstance)
{
    brandTable = FilledBrandTable("Pond Life");
    brandTable[brand::kDataOffset + brand::kTitleOffset] ^= 1;
    auto app = MakeApp();
    app->BeginStart();
    // The failure is found early but kept back. InitInstance then reports EndProcess, not the
    // Failed that other errors give.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app->InitInstance(), StartOutcome::EndProcess);
    EXPECT_EQ(log, (EventLog{"error Branding check failure (software corrupted)"}));
    EXPECT_TRUE(shell.stores.empty());
    EXPECT_TRUE(TempEntries().empty());
}

// A start that ends before it waits for the files begun early (the
// toolkit never came) still ends with nothing on disk: exit waits for
// them, then deletes them.
TEST_F(StartupTest, FilesBegunEarlyGoWhenTheStartEndsBeforeThem)
{
    Store().values[{"LU", Key()}] = std::int64_t{clock.now - 86400};
    auto app = MakeApp();
    app->BeginStart();
    // The fake shell runs the task inside BeginStart, so the files are already on disk although
    // InitInstance has not been called.
    EXPECT_TRUE(fs::exists(Folder() + "PackageIndex2.html"));
    EXPECT_EQ(app->ExitInstance(1), 1);
    EXPECT_TRUE(shell.messenger.shown.empty());
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(StartupTest, FiveStartsInOneSecondTheFifthUnguessable)
{
    // The applications stay in this vector so that all five folders exist together. If one exited
    // early, its name would be free again and the next start would take it.
    Store().values[{"LU", Key()}] = clock.now;
    std::vector<std::unique_ptr<CLoftmereApp>> apps;
    for (const char* suffix : {"", "x", "xx", "xxx"}) {
        apps.push_back(MakeApp());
        ASSERT_EQ(apps.back()->InitInstance(), StartOutcome::Started) << suffix;
        EXPECT_EQ(apps.back()->ExtractFolder(), Folder(suffix));
    }
    // The fifth gets a name nobody could have made first.
    apps.push_back(MakeApp());
    ASSERT_EQ(apps.back()->InitInstance(), StartOutcome::Started);
    const std::string fifth = apps.back()->ExtractFolder();
    // The hyphen stands where Folder() has its closing slash, so the sixteen digits begin at
    // Folder().size(). Put back behind a hyphen, they must give the whole path again.
    EXPECT_EQ(fifth, Folder("-" + fifth.substr(Folder().size(), 16)));
    // The name alone is wanted here: the part in front is Temp(), and the 1 takes off the closing
    // slash. A name the check refused would be passed over by the sweep at a later start.
    EXPECT_TRUE(IsExtractFolderName(fifth.substr(Temp().size(), fifth.size() - Temp().size() - 1))) << fifth;
    EXPECT_TRUE(shell.messenger.Errors().empty());
    for (auto& app : apps)
        app->ExitInstance(0);
    EXPECT_TRUE(TempEntries().empty());
}

// On Windows the folder's access list stands for the mode (win32/).
#ifndef _WIN32
TEST_F(StartupTest, ExtractionFolderIsPrivate)
{
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    struct stat st {};
    ASSERT_EQ(::stat(app->ExtractFolder().c_str(), &st), 0);
    // The mask drops the bits for the file type and leaves the permissions: everything for the
    // owner, nothing for the group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    app->ExitInstance(0);
}
#endif

TEST_F(StartupTest, ExitDeletesFilesAndFolderAfterClosingTheWindow)
{
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    // The log is cleared while the course is open, so the comparison below covers just what
    // follows: the course closes first, then the folder is removed. The page is read here because
    // it is gone after exit.
    shell.whileShown = [&] {
        EXPECT_EQ(ReadFileBytes(Folder() + "One.html"), "one");
        log.clear();
    };
    // A value other than 0 and 1 shows that the front end's own exit code is passed through.
    shell.showResult = 3;
    EXPECT_EQ(RunLoftmere(*app), 3);
    EXPECT_EQ(log, (EventLog{"course closed", "rmdir"}));
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(StartupTest, ForeignFileKeepsTheFolder)
{
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    ASSERT_EQ(app->InitInstance(), StartOutcome::Started);
    const std::string folder = app->ExtractFolder();
    // Written through m_dir, not through the application's folder, so it is unrecorded. Exit
    // deletes the course's files around it and leaves the folder.
    m_dir.Write("tmp/Package" + std::to_string(clock.now) + "/notes.txt", "mine");
    app->ExitInstance(0);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(folder))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"notes.txt"});
}

TEST_F(StartupTest, MissingContentsPageIsReportedAndLeavesNothing)
{
    // The name differs only in its capitals, so this also shows that the contents page is looked
    // up case-sensitively.
    UsePackage(BuildTestPackage({{"PACKAGEINDEX2.HTML", kContentsTemplate}, {"One.html", "one"}}));
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    EXPECT_EQ(app->InitInstance(), StartOutcome::Failed);
    EXPECT_EQ(shell.messenger.Errors(), std::vector<std::string>{"PackageIndex2.html is missing from package"});
    // This is checked before ExitInstance, so the failed start itself must leave nothing behind.
    EXPECT_TRUE(TempEntries().empty());
    app->ExitInstance(1);
}

TEST_F(StartupTest, FailedLoadIsCleanedUpAtExit)
{
    // The picture and One.html are stored ahead of the contents page without a tag, so the load
    // fails with other files stored before it. Whatever was written by then has to be gone after
    // exit.
    UsePackage(BuildTestPackage({{"zvzbgimage.gif", "GIF"}, {"One.html", "one"}, {"PackageIndex2.html", "no tag"}}));
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    EXPECT_EQ(RunLoftmere(*app), 1);
    EXPECT_EQ(shell.messenger.Errors(),
              std::vector<std::string>{"Cannot find REPLACEPRODUCTS tag in PackageIndex2.html page"});
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(StartupTest, HostileNameDeletesNothingOutsideTheFolder)
{
    m_dir.Write("victim.html", "keep");
    auto built = BuildTestPackage({kContents, {"One.html", "one"}});
    // Entry 1 is One.html, as counting starts at 0. From the extraction folder inside tmp, two
    // steps up lead to the directory that holds victim.html, so the name would really reach it.
    built.SetRawName(1, "../../victim.html");
    UsePackage(built);
    Store().values[{"LU", Key()}] = clock.now;
    auto app = MakeApp();
    EXPECT_EQ(RunLoftmere(*app), 1);
    EXPECT_EQ(shell.messenger.Errors(), std::vector<std::string>{"Package data is corrupted - invalid file name"});
    EXPECT_EQ(ReadFileBytes(m_dir.file("victim.html")), "keep");
    EXPECT_TRUE(TempEntries().empty());

    // With a foreign file in it the folder stays, so at exit the climbing
    // name would reach the victim; the clean-up must pass it over.
    files.foreignFile = "notes.txt";
    shell.messenger.shown.clear();
    // The first run's folder is gone, so this one gets the plain name again, and Folder() without
    // a suffix finds it below.
    auto again = MakeApp();
    EXPECT_EQ(RunLoftmere(*again), 1);
    EXPECT_EQ(shell.messenger.Errors(), std::vector<std::string>{"Package data is corrupted - invalid file name"});
    ASSERT_TRUE(fs::exists(Folder() + "notes.txt"));
    EXPECT_EQ(ReadFileBytes(m_dir.file("victim.html")), "keep");
}

// A list without errors means that the application itself must stay silent, not that the start
// succeeds. The exit code is 1 in each case.
struct FailureCase {
    const char* name;
    std::function<void(FakeShell&, FakeFileSystem&)> arrange;
    std::vector<std::string> errors;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class StartupFailureTest : public StartupTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, EndsWithNonZeroCodeAndNothingLeft)
{
    Store().values[{"LU", Key()}] = clock.now;
    GetParam().arrange(shell, files);
    auto app = MakeApp();
    EXPECT_EQ(RunLoftmere(*app), 1);
    EXPECT_EQ(shell.messenger.Errors(), GetParam().errors);
    EXPECT_TRUE(TempEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StartupFailureTest,
    testing::Values(
        // A front end that could not show the course said why itself.
        FailureCase{"NotShown", [](FakeShell& s, FakeFileSystem&) { s.showResult = 1; }, {}},
        FailureCase{"NoTempDirectory", [](FakeShell&, FakeFileSystem& f) { f.failTemp = true; },
                    {"Error - unable to determine Windows TEMP directory"}},
        FailureCase{"FolderNotCreated", [](FakeShell&, FakeFileSystem& f) { f.failCreate = true; },
                    {"Error - unable to create TEMP folder"}},
        FailureCase{"NoWorker", [](FakeShell& s, FakeFileSystem&) { s.failWorker = true; },
                    {"Unexpected error - failed to create cleanup thread"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows has its own (win32/).
#ifndef _WIN32
struct TempDirectoryCase {
    // The result always has to end in exactly one slash, because folder names are joined to it
    // directly: "/var/tmp" becomes "/var/tmp/", while "/run/user/5/" stays as it is.
    const char* name;
    const char* tmpdir; // null: not set
    const char* expected;
};

void PrintTo(const TempDirectoryCase& c, std::ostream* os) { *os << c.name; }

// The variable belongs to the whole process, so it is saved before each case and put back by the
// destructor, even when a check has failed. An unset variable is unset again, not left empty.
class TempDirectoryTest : public testing::TestWithParam<TempDirectoryCase> {
protected:
    TempDirectoryTest()
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
    }
    ~TempDirectoryTest() override
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    std::optional<std::string> m_old;
};

TEST_P(TempDirectoryTest, EndsInASlash)
{
    if (GetParam().tmpdir)
        ::setenv("TMPDIR", GetParam().tmpdir, 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(GetTempDirectoryPath(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Environment, TempDirectoryTest,
                         testing::Values(TempDirectoryCase{"Unset", nullptr, "/tmp/"},
                                         TempDirectoryCase{"Empty", "", "/tmp/"},
                                         TempDirectoryCase{"WithoutSlash", "/var/tmp", "/var/tmp/"},
                                         TempDirectoryCase{"WithSlash", "/run/user/5/", "/run/user/5/"}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(JoinableTask, WaitReturnsAfterTheBodyOnAnotherThread)
{
    std::thread::id ranOn;
    bool done = false;
    auto task = StartJoinableTask([&] {
        // The pause gives a Wait that returns too early the time to be noticed: done would still
        // be false. The two variables need no lock, as they are read only after the wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ranOn = std::this_thread::get_id();
        done = true;
    });
    ASSERT_NE(task, nullptr);
    task->Wait();
    EXPECT_TRUE(done);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    task->Wait(); // a second wait returns at once
    bool second = false;
    // Destroying the task has to wait for its body, which writes to a local variable of this test.
    // Without that wait the check could come before the write.
    StartJoinableTask([&] { second = true; }).reset(); // the end of the task waits too
    EXPECT_TRUE(second);
}

// Shows only that the thread can be started. It is never joined, so nothing here waits for the
// worker to finish.
TEST(CleanupWorker, StartsDetached)
{
    // The worker sleeps until the test program ends, as it does in the viewer.
    EXPECT_TRUE(StartDetachedWorker([] { CleanupThreadProc(nullptr); }));
}

} // namespace

} // namespace kv
