/*
 * Puts something different at the target path for each row, calls WritePrivateFile and checks both
 * its answer and what is on disk afterwards. A new file or the user's own plain file is written
 * and ends up readable by its owner alone. Links, a FIFO, a folder and another user's file are
 * refused with one error message, and whatever they hold or point to must stay as it was.
 */
#include "stub/desktop/posix/private_file.h"

#include "tests/support/recording_messenger.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {

namespace {

namespace fs = std::filesystem;

// Uses lstat so that a link would report its own mode, not its target's. If the call fails, the
// zeroed struct gives 0, which cannot pass for 0600.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

struct PrivateFileCase {
    const char* name;
    // Prepares what lies at target before the write; returns false to skip.
    std::function<bool(const TempDir&, const std::string& target)> prepare;
    bool written;
};

const PrivateFileCase kCases[] = {
    {"NewFile", [](const TempDir&, const std::string&) { return true; }, true},
    {"OwnFileRewrittenAndMadePrivate",
     [](const TempDir& t, const std::string& target) {
         // This is the target file itself. The longer text shows whether the old content is cut
         // off, and mode 0644 whether an existing file is tightened to 0600.
         t.Write("page.html", "an older and much longer text than the new one");
         return ::chmod(target.c_str(), 0644) == 0;
     },
     true},
    {"SymbolicLinkRefused",
     [](const TempDir& t, const std::string& target) {
         t.Write("victim", "keep");
         fs::create_symlink(t.file("victim"), target);
         return true;
     },
     false},
    {"DanglingSymbolicLinkRefused",
     [](const TempDir& t, const std::string& target) {
         // An ordinary creating open would follow this link and make the file "nowhere".
         fs::create_symlink(t.file("nowhere"), target);
         return true;
     },
     false},
    {"HardLinkRefused",
     [](const TempDir& t, const std::string& target) {
         // Both names share one file, so writing to the target would overwrite the victim. It
         // looks like a plain file and only its link count of 2 gives it away.
         t.Write("victim", "keep");
         fs::create_hard_link(t.file("victim"), target);
         return true;
     },
     false},
    {"FifoRefused", [](const TempDir&, const std::string& target) { return ::mkfifo(target.c_str(), 0600) == 0; },
     false},
    {"FolderRefused", [](const TempDir&, const std::string& target) { return fs::create_directory(target); },
     false},
    {"FileOfAnotherUserRefused",
     [](const TempDir& t, const std::string& target) {
         if (::geteuid() != 0)
             return false; // only root can make a file another user owns
         t.Write("page.html", "theirs");
         return ::chown(target.c_str(), 65534, 65534) == 0;
     },
     false},
};

// Rows print as their names in test listings.
void PrintTo(const PrivateFileCase& c, std::ostream* os) { *os << c.name; }

class PrivateFileTest : public testing::TestWithParam<PrivateFileCase> {};

TEST_P(PrivateFileTest, WritesOnlyTheUsersOwnPlainFile)
{
    const PrivateFileCase& c = GetParam();
    TempDir temp;
    const std::string target = temp.file("page.html");
    // The file of another user can be made only by root, so that row is skipped in an ordinary
    // run.
    if (!c.prepare(temp, target))
        GTEST_SKIP() << "cannot prepare this case here";
    const bool victimBefore = fs::exists(temp.file("victim"));
    RecordingMessenger messenger;

    const bool ok = WritePrivateFile(messenger, target, "new page");

    EXPECT_EQ(ok, c.written);
    if (c.written) {
        EXPECT_TRUE(messenger.shown.empty());
        EXPECT_EQ(ReadFileBytes(target), "new page");
        EXPECT_EQ(ModeOf(target), 0600u);
    } else {
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + target});
        if (victimBefore) {
            EXPECT_EQ(ReadFileBytes(temp.file("victim")), "keep");
        }
        // Holds only for the other user's file: the hard link has a count of 2, and the remaining
        // refused targets are not regular files. The link's own status is read, without following
        // it.
        if (fs::is_regular_file(fs::symlink_status(target)) && fs::hard_link_count(target) == 1) {
            EXPECT_EQ(ReadFileBytes(target), "theirs");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WhatLiesThere, PrivateFileTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PrivateFileCase>& info) { return info.param.name; });

} // namespace

} // namespace kv
