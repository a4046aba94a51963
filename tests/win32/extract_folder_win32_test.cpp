// The extraction folder on Windows: private to the user, held so it cannot
// be swapped while the server opens it too, only this run's own files
// deleted, and the sweep that takes only what it can prove stale.
#include "common/win32/windows_api.h"

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/win32/private_security.h"
#include "stub/runtime/win32/win32_file_system.h"

#include "common/file_io.h"
#include "stub/browser/win32/win32_package_folder.h"

#include "temp_dir.h"

#include <aclapi.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace kv {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Checks ExtractFolder, the sweep of stale folders and the lookup of the temporary folder against
// the real file system. Most tests make a folder with MakeFolder, fill it with WriteThrough,
// disturb it from outside and then compare a listing with the names expected to remain. Remove is
// the orderly end of a folder; destroying the object without it stands for a run that was cut
// short, which is what the sweep cases build on. Each test works in a TempDir of its own.
std::set<std::string> Entries(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    // With an error code the iterator does not throw, so a folder that is already gone lists as
    // empty. A test that must tell the two apart also asks fs::exists.
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// A failed Create is recorded but does not stop the test, so callers must check the result for
// null before using it.
std::unique_ptr<ExtractFolder> MakeFolder(const fs::path& path)
{
    std::unique_ptr<ExtractFolder> folder;
    EXPECT_EQ(ExtractFolder::Create(path.string(), folder), ExtractFolder::Made::Created) << path;
    return folder;
}

// CloseFile stands on the left of && so that the descriptor is closed even when the write failed.
// The result is true only if both succeeded.
bool WriteThrough(ExtractFolder& folder, const std::string& name, std::string_view bytes)
{
    const int fd = folder.CreateFile(name);
    if (fd < 0)
        return false;
    const bool written = WriteAllBytes(fd, bytes.data(), bytes.size());
    return folder.CloseFile(fd) && written;
}

// Protected, owned by the user, and one entry that allows the user all.
void ExpectOnlyTheUser(PSECURITY_DESCRIPTOR descriptor, const std::string& what)
{
    const CurrentUser user;
    ASSERT_NE(user.Sid(), nullptr);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision)) << what;
    // Without the protected flag, inheritable entries of the parent folder could be merged into
    // the list and let others in.
    EXPECT_NE(control & SE_DACL_PROTECTED, 0) << what;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted)) << what;
    EXPECT_TRUE(owner != nullptr && ::EqualSid(owner, user.Sid())) << what;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) << what;
    // A descriptor with a null list grants everyone full access, so being present is not enough.
    ASSERT_TRUE(present && dacl != nullptr) << what;
    ASSERT_EQ(dacl->AceCount, 1) << what;
    void* ace = nullptr;
    ASSERT_TRUE(::GetAce(dacl, 0, &ace)) << what;
    // Every kind of entry begins with the same header, so the type can be read through this cast.
    // The mask and SID below have this layout only for an allow entry.
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE) << what;
    // Masking first means that all file rights must be there, while bits outside FILE_ALL_ACCESS
    // are ignored.
    EXPECT_EQ(allowed->Mask & FILE_ALL_ACCESS, static_cast<DWORD>(FILE_ALL_ACCESS)) << what;
    // SidStart is the first DWORD of a SID stored inside the entry itself, so its address is the
    // SID.
    EXPECT_TRUE(::EqualSid(const_cast<DWORD*>(&allowed->SidStart), user.Sid())) << what;
}

// Wine keeps no access list of a file: it makes one up from the Unix mode.
bool UnderWine()
{
    // Wine's ntdll exports this function and the one of Windows does not.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(Win32ExtractFolder, AsksForTheUserAlone)
{
    PrivateSecurity security;
    ASSERT_TRUE(security.ok());
    ExpectOnlyTheUser(security.Descriptor(), "the descriptor made");
    EXPECT_EQ(security.Attributes()->lpSecurityDescriptor, security.Descriptor());
}

TEST(Win32ExtractFolder, FolderAndFilesAreTheUsersAlone)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine derives access lists from Unix modes";
    TempDir temp;
    const fs::path path = temp.path() / "Package100";
    const auto folder = MakeFolder(path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(WriteThrough(*folder, "One.html", "one"));
    // The lock file is checked along with the folder and the page, as it is made by the folder and
    // not by WriteThrough.
    for (const fs::path& made : {path, path / "One.html", path / std::string(kFolderLockName)}) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        // GetNamedSecurityInfoW takes a pointer to writable characters, hence the copy.
        std::wstring wide = made.wstring();
        ASSERT_EQ(::GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION, nullptr, nullptr,
                                          nullptr, nullptr, &descriptor),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ExpectOnlyTheUser(descriptor, made.string());
        ::LocalFree(descriptor);
    }
    folder->Remove();
}

// The server opens the folder a second time while the run still holds it, so the two holds have to
// share access with each other and still keep the folder from being renamed.
TEST(Win32ExtractFolder, IsHeldAgainstSwapsAndServedAtTheSameTime)
{
    TempDir temp;
    const fs::path path = temp.path() / "Package100";
    const fs::path moved = temp.path() / "Package200";
    auto folder = MakeFolder(path);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->Path(), path.string() + "/");
    ASSERT_TRUE(WriteThrough(*folder, "One.html", "<p>one</p>"));

    EXPECT_FALSE(::MoveFileW(path.wstring().c_str(), moved.wstring().c_str()));
    EXPECT_FALSE(::RemoveDirectoryW(path.wstring().c_str()));
    {
        // The server's own hold on the same folder.
        const std::unique_ptr<IPackageFolder> served = OpenWin32PackageFolder(folder->Path());
        ASSERT_NE(served, nullptr);
        const std::unique_ptr<IOpenedFile> page = served->Open("One.html");
        ASSERT_NE(page, nullptr);
        // "<p>one</p>" is 3 + 3 + 4 = 10 bytes.
        EXPECT_EQ(page->Size(), 10u);
        EXPECT_FALSE(::MoveFileW(path.wstring().c_str(), moved.wstring().c_str()));
    }
    // The block above has ended, so the server's page and folder are closed before the deletion
    // starts.
    folder->Remove();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(Entries(temp.path()).empty());
}

TEST(Win32ExtractFolder, NamesThatAreNoPlainFileAreRefused)
{
    TempDir temp;
    const auto folder = MakeFolder(temp.path() / "Package100");
    ASSERT_NE(folder, nullptr);
    // Each name would lead somewhere other than a plain file in the folder: the parent, a
    // subfolder, a stream of another file or a device, which NUL stays even with an extension.
    // Windows drops a trailing dot, so "page." would land on a different name than the one asked
    // for.
    for (const char* name : {"..\\outside.html", "sub/page.html", "page.html:stream", "NUL.html", "page.", "",
                             ".LOFTMERE-LOCK-HELD-BY-THE-VIEWER-THAT-SHOWS-THIS-FOLDER-AND-LISTS-EVERY-FILE-THAT-IT-WROTE-HERE"})
        EXPECT_EQ(folder->CreateFile(name), -1) << name;
    // The lock file alone shows that no refused name left an empty file behind; the next check
    // shows the same for the parent.
    EXPECT_EQ(Entries(temp.path() / "Package100"), std::set<std::string>{std::string(kFolderLockName)});
    EXPECT_EQ(Entries(temp.path()), std::set<std::string>{"Package100"});
    folder->Remove();
}

TEST(Win32ExtractFolder, ANameTakenAlreadyIsReported)
{
    TempDir temp;
    const fs::path path = temp.path() / "Package100";
    fs::create_directory(path);
    std::unique_ptr<ExtractFolder> folder;
    EXPECT_EQ(ExtractFolder::Create(path.string(), folder), ExtractFolder::Made::AlreadyExists);
    EXPECT_EQ(folder, nullptr);
    // Create makes only the last folder of the path. A missing parent is therefore a failure and
    // not a name already taken, and a caller can tell the two apart.
    EXPECT_EQ(ExtractFolder::Create((temp.path() / "missing" / "Package100").string(), folder),
              ExtractFolder::Made::Failed);
}

TEST(Win32ExtractFolder, ASecondEntryReplacesTheFirstWhateverItsCase)
{
    TempDir temp;
    const fs::path path = temp.path() / "Package100";
    auto folder = MakeFolder(path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(WriteThrough(*folder, "One.html", "first"));
    ASSERT_TRUE(WriteThrough(*folder, "One.html", "second"));
    EXPECT_EQ(ReadFileBytes(path / "One.html"), "second");
    // Windows finds files without regard to case, so this names the file already written. It has
    // to count as the run's own and be replaced.
    ASSERT_TRUE(WriteThrough(*folder, "ONE.HTML", "third"));
    EXPECT_EQ(ReadFileBytes(path / "one.html"), "third");
    EXPECT_TRUE(folder->Wrote("ONE.HTML"));
    // Someone else's file is never replaced.
    temp.Write("Package100/notes.txt", "mine");
    // The spelling differs from notes.txt, so the refusal has to come from the file that is there
    // and not from comparing names exactly.
    EXPECT_EQ(folder->CreateFile("Notes.TXT"), -1);
    EXPECT_EQ(ReadFileBytes(path / "notes.txt"), "mine");
    folder->Remove();
    // Remove takes the page and the lock file, but the folder itself stays because it is not
    // empty.
    EXPECT_EQ(Entries(path), std::set<std::string>{"notes.txt"});
}

// One way the file can change between being written and Remove. An empty left means that the
// folder must be gone too.
struct SwapCase {
    const char* name;
    // Changes what stands at the path of the file the run made.
    std::function<void(const TempDir&, const fs::path& made)> swap;
    std::set<std::string> left; // in the folder after Remove
};

void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class Win32MadeFileTest : public testing::TestWithParam<SwapCase> {};

TEST_P(Win32MadeFileTest, IsDeletedOnlyWhileItIsStillTheFileMade)
{
    TempDir temp;
    // Stands outside the folder; one case links to it from inside. It must keep its bytes in every
    // case.
    temp.Write("victim.html", "victim's");
    const fs::path path = temp.path() / "Package100";
    auto folder = MakeFolder(path);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(WriteThrough(*folder, "One.html", "one"));
    // No case touches this file, and no case lists it as left. Remove must go on to delete it even
    // when it has to leave One.html alone.
    ASSERT_TRUE(WriteThrough(*folder, "Two.html", "two"));
    GetParam().swap(temp, path / "One.html");
    folder->Remove();
    EXPECT_EQ(Entries(path), GetParam().left);
    EXPECT_EQ(fs::exists(path), !GetParam().left.empty());
    EXPECT_EQ(ReadFileBytes(temp.file("victim.html")), "victim's");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, Win32MadeFileTest,
    testing::Values(
        SwapCase{"Unchanged", [](const TempDir&, const fs::path&) {}, {}},
        SwapCase{"Gone", [](const TempDir&, const fs::path& made) { fs::remove(made); }, {}},
        SwapCase{"ReplacedByANewFile",
                 [](const TempDir& temp, const fs::path& made) {
                     // The name is the same but the file is another one, so deleting by name alone
                     // would fail this case.
                     fs::remove(made);
                     temp.Write("Package100/One.html", "planted");
                 },
                 {"One.html"}},
        SwapCase{"ReplacedByAHardLink",
                 [](const TempDir& temp, const fs::path& made) {
                     fs::remove(made);
                     // The link is a second name for the victim's own file. ASSERT_TRUE leaves
                     // only this lambda, and the checks in the test still run.
                     ASSERT_TRUE(::CreateHardLinkW(made.wstring().c_str(),
                                                   fs::path(temp.file("victim.html")).wstring().c_str(), nullptr));
                 },
                 {"One.html"}},
        SwapCase{"ReplacedByAFolder",
                 [](const TempDir&, const fs::path& made) {
                     fs::remove(made);
                     fs::create_directory(made);
                 },
                 {"One.html"}},
        SwapCase{"ForeignFileBeside",
                 [](const TempDir& temp, const fs::path&) { temp.Write("Package100/notes.txt", "mine"); },
                 {"notes.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sweep at start: what a run that ended without its clean-up left.
struct SweepCase {
    // Also used as the name of the test, so it may hold only letters and digits.
    const char* name;
    // Leaves something in temp; what of it the sweep must leave.
    std::function<void(const TempDir&, std::vector<std::unique_ptr<ExtractFolder>>& live)> arrange;
    std::set<std::string> left; // paths below temp, "/"-separated
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// A run that ended without its clean-up: the lock let go, nothing deleted.
void LeaveStale(const TempDir& temp, const std::string& name, const std::vector<std::string>& files)
{
    // Going out of scope without Remove is what makes the folder stale: its files and its lock
    // file stay on disk.
    auto folder = MakeFolder(temp.path() / name);
    ASSERT_NE(folder, nullptr);
    for (const std::string& file : files)
        ASSERT_TRUE(WriteThrough(*folder, file, "page"));
}

// Lists folders as well as files. generic_string turns the backslashes into "/" so that the names
// match the tables.
std::set<std::string> Below(const fs::path& root)
{
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(e.path(), root).generic_string());
    return names;
}

const std::string kLock(kFolderLockName);

class Win32SweepTest : public testing::TestWithParam<SweepCase> {};

TEST_P(Win32SweepTest, TakesOnlyWhatItCanProveStale)
{
    TempDir temp;
    // Keeps folders held during the sweep. It is declared after temp and so destroyed first,
    // before the directory around the folders is removed.
    std::vector<std::unique_ptr<ExtractFolder>> live;
    GetParam().arrange(temp, live);
    SweepStaleFolders(temp.folder());
    EXPECT_EQ(Below(temp.path()), GetParam().left);
    // Only after the comparison, since the held folders belong to the expected listing.
    for (auto& folder : live)
        folder->Remove();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, Win32SweepTest,
    testing::Values(
        SweepCase{"StaleFolderGoesWhole",
                  [](const TempDir& temp, auto&) { LeaveStale(temp, "Package100", {"One.html", "pic.gif"}); },
                  {}},
        SweepCase{"StaleFoldersWithSuffixesGoToo",
                  [](const TempDir& temp, auto&) {
                      // One x and three x's after the number are both taken, while the y further
                      // down is not.
                      LeaveStale(temp, "Package100x", {"One.html"});
                      LeaveStale(temp, "Package100xxx", {"One.html"});
                  },
                  {}},
        SweepCase{"HeldFolderStays",
                  [](const TempDir& temp, auto& live) {
                      // Moving the folder into live keeps its lock held after this lambda returns,
                      // which is the only difference from a stale one.
                      live.push_back(MakeFolder(temp.path() / "Package100"));
                      ASSERT_TRUE(WriteThrough(*live.back(), "One.html", "one"));
                  },
                  {"Package100", "Package100/" + kLock, "Package100/One.html"}},
        SweepCase{"ForeignFileKeepsTheStaleFolder",
                  [](const TempDir& temp, auto&) {
                      LeaveStale(temp, "Package100", {"One.html"});
                      // The run's own page and its lock file are deleted, and the folder stays for
                      // the sake of the one file the run did not write.
                      temp.Write("Package100/notes.txt", "mine");
                  },
                  {"Package100", "Package100/notes.txt"}},
        SweepCase{"FolderWithoutLockFileStays",
                  [](const TempDir& temp, auto&) { temp.Write("Package100/One.html", "one"); },
                  {"Package100", "Package100/One.html"}},
        SweepCase{"OtherNamesStay",
                  [](const TempDir& temp, auto&) {
                      // Both folders have a lock file that nobody holds, so only their names keep
                      // them from being swept.
                      LeaveStale(temp, "Package100y", {"One.html"});
                      LeaveStale(temp, "Packages", {"One.html"});
                  },
                  {"Package100y", "Package100y/" + kLock, "Package100y/One.html", "Packages",
                   "Packages/" + kLock, "Packages/One.html"}},
        SweepCase{"RecordNamingFilesOutsideDeletesOnlyInside",
                  [](const TempDir& temp, auto&) {
                      temp.Write("victim.html", "keep");
                      temp.Write("Package100/sub/inner.html", "keep");
                      temp.Write("Package100/One.html", "one");
                      // The lock file holds the names of the files written, each closed by a NUL.
                      // Of these four, one leads outside, one into a subfolder and one is a
                      // folder, so just One.html is deleted, and the lock file with it. The s
                      // suffix is needed because a plain literal would end at the first NUL.
                      temp.Write("Package100/" + kLock,
                                 "..\\victim.html\0sub\\inner.html\0sub\0One.html\0"s);
                  },
                  {"Package100", "Package100/sub", "Package100/sub/inner.html", "victim.html"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The temporary folder as the core joins names to it.
struct TempPathCase {
    const char* name;
    std::function<std::wstring(const fs::path& existing)> tmp; // TMP as set
};

void PrintTo(const TempPathCase& c, std::ostream* os) { *os << c.name; }

class Win32TempPathTest : public testing::TestWithParam<TempPathCase> {
protected:
    Win32TempPathTest()
    {
        // The call returns the length without the NUL on success, the size needed when the buffer
        // is too small, and 0 when the variable is unset or empty. Only a length inside the buffer
        // is kept.
        wchar_t old[32768];
        const DWORD n = ::GetEnvironmentVariableW(L"TMP", old, 32768);
        if (n > 0 && n < 32768)
            m_old = std::wstring(old, n);
    }
    // A null value deletes the variable, so a TMP that was not set before is unset again.
    ~Win32TempPathTest() override { ::SetEnvironmentVariableW(L"TMP", m_old ? m_old->c_str() : nullptr); }

private:
    std::optional<std::wstring> m_old;
};

TEST_P(Win32TempPathTest, UsesSlashesAndEndsInOne)
{
    TempDir temp;
    // The space and the length do not fit the 8.3 form, so a short name, where the volume makes
    // one, differs from this.
    const fs::path existing = temp.path() / "Course Temp";
    fs::create_directory(existing);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", GetParam().tmp(existing).c_str()));
    const std::optional<std::string> path = GetWindowsTempDirectory();
    ASSERT_TRUE(path);
    // Each setting must give the same long path with one slash at its end: a trailing backslash
    // must not become a second slash, and a short name must be expanded.
    EXPECT_EQ(*path, existing.generic_string() + "/");
    // A folder made from it opens where the system says it is.
    std::unique_ptr<ExtractFolder> folder;
    // The name is appended without a separator, which works only because the path ends in one.
    ASSERT_EQ(ExtractFolder::Create(*path + "Package1", folder), ExtractFolder::Made::Created);
    EXPECT_TRUE(fs::is_directory(existing / "Package1"));
    folder->Remove();
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Win32TempPathTest,
    testing::Values(TempPathCase{"Backslashes", [](const fs::path& p) { return p.wstring(); }},
                    TempPathCase{"TrailingBackslash", [](const fs::path& p) { return p.wstring() + L"\\"; }},
                    TempPathCase{"ShortName",
                                 [](const fs::path& p) {
                                     wchar_t shortName[MAX_PATH];
                                     const DWORD n = ::GetShortPathNameW(p.wstring().c_str(), shortName, MAX_PATH);
                                     // If there is no short path, or it does not fit, the long
                                     // path is used and the case repeats the first one.
                                     return n > 0 && n < MAX_PATH ? std::wstring(shortName, n) : p.wstring();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kv
