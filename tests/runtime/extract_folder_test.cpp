// A file this run made is deleted only while its name still names that very
// file: what another user (or program) put in its place stays.
#include "stub/runtime/extract_folder.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// One thing that can happen to the file between its making and its deletion, with the answer
// DeleteIfStillSame must then give.
struct SwapCase {
    const char* name;
    // Changes what stands at path after the run made it; "" leaves it.
    std::function<void(const TempDir&, const std::string& path)> swap;
    bool deleted;
};

class MadeFileTest : public testing::TestWithParam<SwapCase> {};

TEST_P(MadeFileTest, IsDeletedOnlyWhileItIsStillTheFileMade)
{
    TempDir dir;
    const std::string path = dir.file("temp_webtool_help.html");
    // O_EXCL makes the open fail if the name is taken, so the descriptor belongs to a file made
    // here.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "<html>", 6), 6);
    // Taken from the open descriptor, not from the name, which may later stand for another file.
    const std::optional<FileIdentity> made = IdentityOf(fd);
    ::close(fd);
    ASSERT_TRUE(made);

    GetParam().swap(dir, path);
    // symlink_status looks at the link itself, so a planted link counts as existing whatever it
    // points to.
    const bool existed = fs::exists(fs::symlink_status(path));
    EXPECT_EQ(DeleteIfStillSame(path, *made), GetParam().deleted);
    // A name that was there must remain unless the deletion was due; in the Gone case both sides
    // are false.
    EXPECT_EQ(fs::exists(fs::symlink_status(path)), existed && !GetParam().deleted);
    // Only the two link cases write victim.html; in the others ReadFileBytes must give an empty
    // string for the missing file.
    EXPECT_EQ(ReadFileBytes(dir.file("victim.html")), fs::exists(dir.file("victim.html")) ? "victim's" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, MadeFileTest,
    testing::Values(
        SwapCase{"Unchanged", [](const TempDir&, const std::string&) {}, true},
        SwapCase{"ReplacedByANewFile",
                 [](const TempDir& dir, const std::string& path) {
                     fs::remove(path);
                     dir.Write("temp_webtool_help.html", "planted");
                 },
                 false},
        SwapCase{"ReplacedByALink",
                 [](const TempDir& dir, const std::string& path) {
                     dir.Write("victim.html", "victim's");
                     fs::remove(path);
                     fs::create_symlink(dir.file("victim.html"), path);
                 },
                 false},
        SwapCase{"ReplacedByAHardLink",
                 [](const TempDir& dir, const std::string& path) {
                     dir.Write("victim.html", "victim's");
                     fs::remove(path);
                     // Path and victim.html now name one and the same file, so the identity found
                     // at path is the victim's, not that of the file made.
                     fs::create_hard_link(dir.file("victim.html"), path);
                 },
                 false},
        SwapCase{"Gone", [](const TempDir&, const std::string& path) { fs::remove(path); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
