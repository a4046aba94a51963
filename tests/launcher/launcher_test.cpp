// The launcher without a window: the choice of mode, the handover, the
// clean-up after the window program, and the window program's start and end
// with a stand-in program (fake_window.cpp).

#include "stub/launcher/extracted_folder.h"
#include "stub/handover/handover.h"
#include "stub/handover/posix/handover_socket.h"
#include "stub/launcher/launch_plan.h"
#include "stub/launcher/window_program.h"

#include "common/package_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <chrono>
#include <optional>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// Tables whose directory names the given files; the brand image is marked
// so the handover can be told apart from zeros.
StubTables TablesNaming(const std::vector<std::string>& names)
{
    StubTables tables;
    // The size 1220, the mark at byte 100 and the package table's size are what check-handover in
    // fake_window.cpp compares against, so a change here has to be made there too or that row ends
    // with code 9.
    tables.brandTable.assign(1220, 0);
    tables.brandTable[100] = 'T';
    tables.packageTable.assign(pkg::kImageSize, 0);
    tables.affiliateBlock.assign(221, 0);
    // A view into packageTable, not a copy: entries written through it land in the table itself.
    // It is taken after the assign above, because giving the vector a new size later could leave
    // it dangling.
    const std::span<unsigned char> data(tables.packageTable.data() + pkg::kDataOffset, pkg::kDataSize);
    for (std::size_t i = 0; i < names.size(); ++i)
        WritePackageEntry(data, i, 0, 0, names[i]);
    WriteHeaderWord(data, pkg::kEntryCountWord, static_cast<std::uint32_t>(names.size()));
    return tables;
}

// Builds the entry list directly, without going through a package table, so a test can hand the
// clean-up names such as "../outside.html" as they are.
std::vector<PackageEntry> EntriesNamed(const std::vector<std::string>& names)
{
    std::vector<PackageEntry> entries;
    for (const auto& name : names)
        entries.push_back(PackageEntry{0, 0, name, true});
    return entries;
}

// A folder that can't be opened gives an empty set instead of an exception, so an empty result
// alone does not prove that the folder exists. The set makes comparisons independent of the order
// in which the directory lists its items. Subfolders are named but not entered.
std::set<std::string> NamesIn(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec))
        names.insert(item.path().filename().string());
    return names;
}

// ---- the choice of mode -------------------------------------------------

struct PlanRow {
    // Becomes the last part of the test's name, so it has to be unique among the rows and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // The text handed to ParseViewChoice; nullptr stands for a variable that is not set.
    const char* variable;
    bool windowInPackage;
    bool display;
    // From here on the expected plan. The rows fill these three by position, so reordering them
    // silently changes what each row demands.
    bool tryWindow;
    bool browserOnFailure;
    bool browserFirst;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const PlanRow& row, std::ostream* os) { *os << row.name; }

class LaunchPlanTest : public ::testing::TestWithParam<PlanRow> {};

TEST_P(LaunchPlanTest, FollowsTheReadersChoiceAndTheMachine)
{
    const PlanRow& row = GetParam();
    const LaunchPlan plan = PlanLaunch(ParseViewChoice(row.variable), row.windowInPackage, row.display);
    EXPECT_EQ(plan.tryWindow, row.tryWindow);
    EXPECT_EQ(plan.browserOnFailure, row.browserOnFailure);
    EXPECT_EQ(plan.browserFirst, row.browserFirst);
}

// Without a choice the machine decides: window program and display both present means window first
// with the browser as fallback, and either one missing means browser first. An unknown word
// behaves like no choice. An explicit choice outweighs the machine: "WINDOW" without a display
// still tries the window and has no fallback, and "browser" skips the window although one could be
// shown.
INSTANTIATE_TEST_SUITE_P(
    Rows, LaunchPlanTest,
    ::testing::Values(
        PlanRow{"unset_with_display", nullptr, true, true, true, true, false},
        PlanRow{"unset_without_display", nullptr, true, false, false, false, true},
        PlanRow{"unset_no_window_program", nullptr, false, true, false, false, true},
        PlanRow{"unknown_word_is_automatic", "kiosk", true, true, true, true, false},
        PlanRow{"window_never_falls_back", "window", true, true, true, false, false},
        PlanRow{"window_in_capitals", "WINDOW", true, false, true, false, false},
        PlanRow{"browser_never_tries_the_window", "browser", true, true, false, false, true},
        PlanRow{"browser_in_mixed_case", "Browser", true, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirstLine, TrimsAndStopsAtTheLineEnd)
{
    // The leading line end and blanks are skipped before the first line is looked for, so the
    // result is the error text and not an empty first line. The blanks after "x" go as well, and
    // "more" is never reached.
    EXPECT_EQ(FirstLine("\n  error while loading shared libraries: x  \nmore\n"),
              "error while loading shared libraries: x");
    EXPECT_EQ(FirstLine(""), "");
    EXPECT_EQ(FirstLine(" \n\t"), "");
}

// ---- the handover -------------------------------------------------------

TEST(Handover, RoundTrips)
{
    const StubTables tables = TablesNaming({"PackageIndex2.html", "help.html"});
    const std::optional<StubTables> back = DecodeHandover(EncodeHandover(tables));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->brandTable, tables.brandTable);
    EXPECT_EQ(back->packageTable, tables.packageTable);
    EXPECT_EQ(back->affiliateBlock, tables.affiliateBlock);
}

// One way to spoil a good message. The function edits the encoded bytes in place, and a plain
// function pointer is enough because the lambdas in the rows capture nothing.
struct DamageRow {
    const char* name;
    void (*damage)(std::vector<unsigned char>&);
};

void PrintTo(const DamageRow& row, std::ostream* os) { *os << row.name; }

class HandoverDamageTest : public ::testing::TestWithParam<DamageRow> {};

TEST_P(HandoverDamageTest, IsRefused)
{
    // Each row starts from a freshly encoded message, which RoundTrips shows to be decodable in
    // kind, so the row's own damage is what causes the refusal.
    std::vector<unsigned char> message = EncodeHandover(TablesNaming({"a.html"}));
    GetParam().damage(message);
    EXPECT_FALSE(DecodeHandover(message).has_value());
}

// The rows cover the tag, the total size in both directions and the lengths in the header. For
// brand_length_changed: 1220 is 0x04C4, and putting 0xC3 in place of the low byte 0xC4 makes it
// 1219 while the message keeps its size.
INSTANTIATE_TEST_SUITE_P(
    Rows, HandoverDamageTest,
    ::testing::Values(
        DamageRow{"wrong_tag", [](std::vector<unsigned char>& m) { m[0] = 'X'; }},
        DamageRow{"cut_short", [](std::vector<unsigned char>& m) { m.pop_back(); }},
        DamageRow{"one_byte_more", [](std::vector<unsigned char>& m) { m.push_back(0); }},
        DamageRow{"header_only", [](std::vector<unsigned char>& m) { m.resize(16); }},
        DamageRow{"empty", [](std::vector<unsigned char>& m) { m.clear(); }},
        DamageRow{"brand_length_changed", [](std::vector<unsigned char>& m) { m[4] = 0xC3; }},
        DamageRow{"lengths_swapped",
                  [](std::vector<unsigned char>& m) {
                      // Exchanges bytes 4 to 7 with bytes 12 to 15. The sum of the lengths stays
                      // the same, so comparing the sum with the message's size would not notice;
                      // each length has to be checked by itself.
                      std::swap_ranges(m.begin() + 4, m.begin() + 8, m.begin() + 12);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandoverSocket, CarriesTheTablesAndBothDescriptors)
{
    TempDir dir;
    const std::string package = dir.Write("course.run", "PACKAGE BYTES");
    int pair[2];
    // SOCK_SEQPACKET keeps message boundaries: one send arrives as one message, so neither side
    // has to look for where a handover or report ends.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    // Owned from here on, so an ASSERT that leaves the test early still closes both ends.
    OwnedFd launcherEnd(pair[0]), windowEnd(pair[1]);
    OwnedFd packageFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    const StubTables tables = TablesNaming({"PackageIndex2.html"});
    // Sending and receiving follow each other on one thread; the message and its descriptors wait
    // in the socket in between.
    ASSERT_TRUE(SendHandover(launcherEnd.Get(), tables, packageFd.Get(), STDERR_FILENO));

    std::optional<ReceivedHandover> received = ReceiveHandover(windowEnd.Get(), 1000);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->tables.packageTable, tables.packageTable);
    char bytes[7] = {};
    // Reads at a fixed offset, because a descriptor passed over a socket shares its file position
    // with the sender's. The bytes show that it refers to the package and not to some other file.
    EXPECT_EQ(::pread(received->packageFile.Get(), bytes, 7, 0), 7);
    EXPECT_EQ(std::string(bytes, 7), "PACKAGE");
    // Nothing the window program starts later inherits them.
    EXPECT_NE(::fcntl(received->packageFile.Get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(::fcntl(received->readerStderr.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST(HandoverSocket, NoHandoverWithinTheWaitIsNone)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    OwnedFd launcherEnd(pair[0]), windowEnd(pair[1]);
    // Nothing has been sent yet, so this call has to run out its short wait. The launcher's end
    // stays open, which makes it a timeout and not a closed socket.
    EXPECT_FALSE(ReceiveHandover(windowEnd.Get(), 50).has_value());
    // A message without its descriptors is no handover either.
    const std::vector<unsigned char> bare = EncodeHandover(TablesNaming({"a.html"}));
    // An ordinary send carries the same bytes that SendHandover would encode but no ancillary
    // data, so the refusal below comes from the missing descriptors and not from the tables.
    ASSERT_EQ(::send(launcherEnd.Get(), bare.data(), bare.size(), 0), static_cast<ssize_t>(bare.size()));
    EXPECT_FALSE(ReceiveHandover(windowEnd.Get(), 1000).has_value());
}

TEST(HandoverSocket, ReportsAreCheckedForTheirDescriptor)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    OwnedFd launcherEnd(pair[0]), windowEnd(pair[1]);
    // One object takes all the reports in turn. Every send below is followed by its receive, so
    // each check concerns the message just sent.
    ReceivedReport report;

    ASSERT_TRUE(SendReport(windowEnd.Get(), WindowReport::Ready));
    ASSERT_EQ(ReceiveReport(launcherEnd.Get(), report), ReportStatus::Report);
    EXPECT_EQ(report.kind, WindowReport::Ready);

    // A folder without its descriptor could only be deleted by path: refused.
    ASSERT_TRUE(SendReport(windowEnd.Get(), WindowReport::Folder, "/tmp/Package1/"));
    EXPECT_EQ(ReceiveReport(launcherEnd.Get(), report), ReportStatus::Unreadable);

    // Standard input serves only as some open descriptor to pass along; this test checks that one
    // arrives, not that it is a folder.
    ASSERT_TRUE(SendReport(windowEnd.Get(), WindowReport::Folder, "/tmp/Package1/", STDIN_FILENO));
    ASSERT_EQ(ReceiveReport(launcherEnd.Get(), report), ReportStatus::Report);
    EXPECT_EQ(report.text, "/tmp/Package1/");
    EXPECT_TRUE(report.fd.Valid());

    // Three bytes go out, without the terminating zero. The message is well delivered but names no
    // known report, which must be told apart from a closed socket.
    const char unknown[] = "Zzz";
    ASSERT_EQ(::send(windowEnd.Get(), unknown, 3, 0), 3);
    EXPECT_EQ(ReceiveReport(launcherEnd.Get(), report), ReportStatus::Unreadable);

    // This has to come last: closing the only window end finishes the conversation, and the
    // launcher's end then reads as Closed instead of Unreadable.
    windowEnd.Reset();
    EXPECT_EQ(ReceiveReport(launcherEnd.Get(), report), ReportStatus::Closed);
}

// ---- the clean-up after the window program --------------------------------

TEST(RemoveExtractedFolder, DeletesTheEntriesAndTheFolder)
{
    TempDir dir;
    const std::vector<std::string> names = {"PackageIndex2.html", "help.html", "Part One.html", "zvzbgimage.gif"};
    for (const auto& name : names)
        dir.Write("Package7/" + name, "x");
    // The clean-up works from an open descriptor of the folder, which is what the launcher
    // receives with the window program's Folder report.
    OwnedFd folder(::open(dir.file("Package7").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    RemoveExtractedFolder(folder.Get(), dir.file("Package7") + "/", EntriesNamed(names));
    EXPECT_FALSE(fs::exists(dir.file("Package7")));
}

TEST(RemoveExtractedFolder, LeavesWhatIsNotOurs)
{
    TempDir dir;
    dir.Write("Package7/PackageIndex2.html", "x");
    dir.Write("Package7/notes.txt", "the reader's own");
    // Lies exactly where "../outside.html" leads from inside Package7, so a clean-up that followed
    // that name would delete it and fail the last check.
    dir.Write("outside.html", "beside the folder");
    OwnedFd folder(::open(dir.file("Package7").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    RemoveExtractedFolder(folder.Get(), dir.file("Package7") + "/",
                          EntriesNamed({"PackageIndex2.html", "../outside.html", "/etc/passwd"}));
    // The listed entry is gone and the unlisted file is left, which also keeps the folder itself
    // in place.
    EXPECT_EQ(NamesIn(dir.file("Package7")), std::set<std::string>{"notes.txt"});
    EXPECT_TRUE(fs::exists(dir.file("outside.html")));
}

TEST(RemoveExtractedFolder, DeletesInsideTheFolderItWasGivenNotAtItsOldPath)
{
    TempDir dir;
    dir.Write("Package7/PackageIndex2.html", "ours");
    // Opened before the rename on purpose: a descriptor stays with its directory when that is
    // moved, while the old path will soon lead to a different one.
    OwnedFd folder(::open(dir.file("Package7").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Someone moves our folder away and puts another in its place.
    fs::rename(dir.file("Package7"), dir.file("moved"));
    dir.Write("Package7/PackageIndex2.html", "someone else's");
    RemoveExtractedFolder(folder.Get(), dir.file("Package7") + "/", EntriesNamed({"PackageIndex2.html"}));
    EXPECT_EQ(ReadFileBytes(dir.file("Package7/PackageIndex2.html")), "someone else's");
    // Shows that the deletion did take place, in the moved folder. Without this check a clean-up
    // that did nothing would pass too.
    EXPECT_TRUE(NamesIn(dir.file("moved")).empty());
}

// ---- the window program's start and end, with a stand-in ------------------

struct WindowRow {
    const char* name;
    const char* mode;
    // Whether the run must count as Ran. When false, the exit code and signal below are not
    // compared, and the zeros in those rows are only fillers.
    bool started;
    int exitCode;
    int endSignal;
    const char* failureHolds; // in startFailure; "" for none
    // What may remain in the private TMPDIR afterwards; empty means that everything made there was
    // removed.
    std::set<std::string> leftInTemp;
};

void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.name; }

class WindowProgramTest : public ::testing::TestWithParam<WindowRow> {};

TEST_P(WindowProgramTest, StartsEndsAndCleansUp)
{
    const WindowRow& row = GetParam();
    TempDir dir;
    const std::string temp = dir.file("tmp");
    fs::create_directories(temp);
    // The package: four bytes, then the window program.
    const std::string package = dir.Write("course.run", "PACK" + ReadFileBytes(KV_FAKE_WINDOW));
    ::chmod(package.c_str(), 0700);
    OwnedFd packageFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    const std::uint64_t length = fs::file_size(KV_FAKE_WINDOW);

    // A core file would land in the current folder: make one possible.
    const fs::path here = fs::current_path();
    fs::current_path(dir.path());
    rlimit oldCore{};
    ::getrlimit(RLIMIT_CORE, &oldCore);
    // Raising the soft limit up to the hard one needs no privilege. Where the hard limit is 0 no
    // core can be written, and the check for one at the end proves nothing.
    const rlimit anyCore{oldCore.rlim_max, oldCore.rlim_max};
    ::setrlimit(RLIMIT_CORE, &anyCore);
    const char* oldTemp = std::getenv("TMPDIR");
    // Copied because the setenv below may invalidate the text getenv returned. After that, oldTemp
    // serves only to tell whether the variable was set.
    const std::string savedTemp = oldTemp != nullptr ? oldTemp : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    ::setenv("KV_FAKE_WINDOW", row.mode, 1);

    // The program starts at offset 4, behind "PACK". The last argument limits the wait for the
    // window's report, and the silent row has to use it up.
    const WindowRunResult run =
        RunWindowProgram(WindowProgram{packageFd.Get(), 4, length},
                         TablesNaming({"PackageIndex2.html", "help.html", "Part One.html"}), 2000);

    ::unsetenv("KV_FAKE_WINDOW");
    if (oldTemp != nullptr)
        ::setenv("TMPDIR", savedTemp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ::setrlimit(RLIMIT_CORE, &oldCore);
    // Current folder, limits and environment belong to the whole process, so they are put back
    // before the checks and do not leak into the next row.
    fs::current_path(here);

    EXPECT_EQ(run.outcome == WindowRunResult::Outcome::Ran, row.started);
    if (row.started) {
        EXPECT_EQ(run.exitCode, row.exitCode);
        EXPECT_EQ(run.endSignal, row.endSignal);
        EXPECT_EQ(run.extracted, row.endSignal == SIGKILL); // the rows that die extracted first
    }
    if (*row.failureHolds != '\0') {
        EXPECT_NE(run.startFailure.find(row.failureHolds), std::string::npos) << run.startFailure;
    }
    EXPECT_EQ(NamesIn(temp), row.leftInTemp);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"course.run", "tmp"})) << "a core file?";
}

// The Shown report decides what a death by signal means. extract-and-die sends Ready, Folder and
// Shown before SIGKILL, so it counts as run, with exit code 1 and the signal kept. die-before-page
// leaves out Shown, and the same signal counts as a failed start. An ordinary exit needs only
// Ready: exit-3 never reports Shown and still passes its 3 through.
INSTANTIATE_TEST_SUITE_P(
    Rows, WindowProgramTest,
    ::testing::Values(
        WindowRow{"loader_error_is_kept_from_the_reader", "loader-error", false, 0, 0,
                  "error while loading shared libraries", {}},
        WindowRow{"abort_without_display_leaves_no_core", "abort", false, 0, 0, "could not connect to display", {}},
        WindowRow{"no_report_in_time", "silent", false, 0, 0, "did not report its window in time", {}},
        WindowRow{"exit_code_passes_through", "exit-3", true, 3, 0, "", {}},
        WindowRow{"handover_arrives_intact", "check-handover", true, 0, 0, "", {}},
        WindowRow{"sigkill_after_extraction_leaves_nothing", "extract-and-die", true, 1, SIGKILL, "", {}},
        WindowRow{"a_foreign_file_keeps_the_folder", "extract-foreign", true, 1, SIGKILL, "", {"Package1"}},
        WindowRow{"killed_before_its_page_could_not_start", "die-before-page", false, 0, 0,
                  "ended by signal 9 before it showed its page", {}},
        WindowRow{"abort_before_its_page_could_not_start", "abort-before-page", false, 0, 0,
                  "ended by signal 6 before it showed its page", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the window program stored deflated, as the join step stores it ------

std::string Deflated(const std::string& bytes)
{
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(6);
    // Sized for the worst case, so the output fits even if the bytes do not shrink.
    std::string packed(libdeflate_deflate_compress_bound(deflater, bytes.size()), '\0');
    // libdeflate returns the size written, or 0 on failure. A failure therefore leaves an empty
    // string, which the caller asserts against.
    packed.resize(libdeflate_deflate_compress(deflater, bytes.data(), bytes.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(deflater);
    return packed;
}

struct DeflatedRow {
    const char* name;
    bool cutShort; // the deflated bytes end half-way
    bool started;
};

void PrintTo(const DeflatedRow& row, std::ostream* os) { *os << row.name; }

class DeflatedWindowProgramTest : public ::testing::TestWithParam<DeflatedRow> {};

TEST_P(DeflatedWindowProgramTest, IsInflatedIntoMemoryOrRefused)
{
    const DeflatedRow& row = GetParam();
    TempDir dir;
    const std::string plain = ReadFileBytes(KV_FAKE_WINDOW);
    std::string packed = Deflated(plain);
    ASSERT_FALSE(packed.empty());
    // Half of the stream has no proper end, so it can't inflate to the full size announced below.
    if (row.cutShort)
        packed.resize(packed.size() / 2);
    // Five bytes before it: the deflated program starts off a page boundary.
    const std::string package = dir.Write("course.run", "PACK5" + packed);
    OwnedFd packageFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    ::setenv("KV_FAKE_WINDOW", "exit-3", 1);
    // The fourth value is the size after inflating and marks the program as stored deflated; the
    // runs from a plain copy leave it out. The length before it counts the packed bytes in the
    // package.
    const WindowRunResult run =
        RunWindowProgram(WindowProgram{packageFd.Get(), 5, packed.size(), static_cast<std::uint32_t>(plain.size())},
                         TablesNaming({"PackageIndex2.html"}), 2000);
    ::unsetenv("KV_FAKE_WINDOW");
    EXPECT_EQ(run.outcome == WindowRunResult::Outcome::Ran, row.started) << run.startFailure;
    if (row.started) {
        EXPECT_EQ(run.exitCode, 3);
    } else {
        EXPECT_NE(run.startFailure.find("could not be copied into memory"), std::string::npos) << run.startFailure;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DeflatedWindowProgramTest,
                         ::testing::Values(DeflatedRow{"whole_runs_with_its_exit_code", false, true},
                                           DeflatedRow{"cut_short_does_not_start", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets an environment variable (or unsets it, for nullptr) for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied at once, because the setenv below may invalidate the pointer.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // An empty optional means the variable was not set before, which differs from set to an
        // empty text; the first is unset again, the second is restored.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, perhaps after someone else had changed it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* m_name;
    std::optional<std::string> m_old;
};

struct RuntimeRow {
    const char* name;
    bool sessionGivesOne; // XDG_RUNTIME_DIR set to a folder of the session
};

void PrintTo(const RuntimeRow& row, std::ostream* os) { *os << row.name; }

class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeRow> {};

// Qt wants a runtime folder; without one of the session's, the window
// program gets a private one, and nothing of it stays.
TEST_P(RuntimeFolderTest, IsPrivateAndGoesAfterTheWindowProgram)
{
    TempDir dir;
    const std::string temp = dir.file("tmp");
    const std::string session = dir.file("session");
    fs::create_directories(temp);
    // The umask shapes the new folder's permissions, hence the chmod that follows: check-runtime
    // accepts exactly 0700 and nothing else.
    fs::create_directories(session);
    ::chmod(session.c_str(), 0700);
    const std::string package = dir.Write("course.run", "PACK" + ReadFileBytes(KV_FAKE_WINDOW));
    OwnedFd packageFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));

    // Declared outside the block so that the result survives it while the three variables are
    // already restored when the checks run.
    WindowRunResult run;
    {
        const ScopedVariable tmpdir("TMPDIR", temp.c_str());
        // For the row without a session folder the variable is actively unset, since the machine
        // running the test may well have one.
        const ScopedVariable runtime("XDG_RUNTIME_DIR", GetParam().sessionGivesOne ? session.c_str() : nullptr);
        const ScopedVariable mode("KV_FAKE_WINDOW", "check-runtime");
        run = RunWindowProgram(WindowProgram{packageFd.Get(), 4, fs::file_size(KV_FAKE_WINDOW)},
                               TablesNaming({"PackageIndex2.html"}), 2000);
    }
    EXPECT_EQ(run.outcome, WindowRunResult::Outcome::Ran);
    // check-runtime ends with 0 only if the folder belongs to this user, has mode 0700 and let it
    // create dconf and a file inside.
    EXPECT_EQ(run.exitCode, 0) << "no private runtime folder for the window program";
    EXPECT_TRUE(NamesIn(temp).empty());
    // The session's own folder is the session's: what was put there stays.
    EXPECT_EQ(NamesIn(session), GetParam().sessionGivesOne ? std::set<std::string>{"dconf"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Rows, RuntimeFolderTest,
                         ::testing::Values(RuntimeRow{"none_in_the_session", false},
                                           RuntimeRow{"the_sessions_own", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window program that is not yet in its event loop never sees its socket
// close: only the launcher's own arrangement with the system ends it when
// the launcher is killed. The stand-in never touches its socket at all.
TEST(WindowProgramLifetime, EndsWithAKilledLauncherWithoutWatchingItsSocket)
{
    using namespace std::chrono_literals;
    TempDir dir;
    const std::string package = dir.Write("course.run", "PACK" + ReadFileBytes(KV_FAKE_WINDOW));
    OwnedFd packageFd(::open(package.c_str(), O_RDONLY | O_CLOEXEC));
    const std::uint64_t length = fs::file_size(KV_FAKE_WINDOW);
    const std::string pidFile = dir.file("window.pid");
    const StubTables tables = TablesNaming({"PackageIndex2.html"});

    // The orphaned window program comes back to this process, so its end can
    // be waited for here, whoever would reap it otherwise.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Three processes take part: this test, the forked launcher, and the window program that the
    // launcher starts. The test learns the third one's id only through the pid file.
    const pid_t launcher = ::fork();
    ASSERT_GE(launcher, 0);
    // The child is expected to stay inside RunWindowProgram until it is killed. Should that
    // return, _exit skips destructors and GoogleTest's exit work, which belong to the parent.
    if (launcher == 0) {
        ::setenv("KV_FAKE_WINDOW", "deaf", 1);
        ::setenv("KV_FAKE_PID_FILE", pidFile.c_str(), 1);
        // The 60 s wait is far longer than the 10 s poll below, so the launcher dies by the test's
        // SIGKILL while still waiting and not after giving up on the silent window by itself.
        RunWindowProgram(WindowProgram{packageFd.Get(), 4, length}, tables, 60'000);
        ::_exit(0);
    }

    pid_t window = 0;
    for (const auto until = std::chrono::steady_clock::now() + 10s;
         window == 0 && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
        const std::string text = ReadFileBytes(pidFile);
        if (!text.empty())
            window = static_cast<pid_t>(std::stol(text));
    }
    ::kill(launcher, SIGKILL);
    int status = 0;
    ::waitpid(launcher, &status, 0);
    ASSERT_NE(window, 0) << "the stand-in did not start within 10 s";

    // Only now can the window program be waited for: it became this process's child when the
    // launcher died, and before that waitpid would refuse its id.
    bool ended = false;
    // With WNOHANG, waitpid gives 0 while the program still runs and its id once it has ended, so
    // the loop stops at the first sign of the end or after 5 s.
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         !ended && std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
        ended = ::waitpid(window, &status, WNOHANG) == window;
    if (!ended) {
        ::kill(window, SIGKILL);
        ::waitpid(window, &status, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_TRUE(ended) << "the window program outlived its killed launcher by 5 s";
}

} // namespace

} // namespace kv
