// The whole-file helpers through their portable surface only, so the same
// cases check the POSIX and the Windows implementation.
#include "common/file_io.h"
#include "common/own_executable.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kv {
namespace {

TEST(WholeFile, WrittenBytesReadBackWithZeroPadding)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.file("data.bin");
    // The length is passed because the literal holds a zero byte; without it the string would end
    // after "a".
    const std::string bytes("a\0b\r\n\xff", 6); // binary: no newline translation
    ASSERT_TRUE(WriteWholeFile(messenger, path, bytes));
    auto buffer = ReadWholeFile(messenger, path);
    // An assertion rather than an expectation, since the lines below dereference the buffer.
    ASSERT_TRUE(buffer);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), buffer->size()), bytes);
    // The padding lies behind size() and is not counted in it, so a reader may run past the last
    // byte and still meet a zero.
    for (std::size_t i = 0; i < FileBuffer::kPadding; ++i)
        EXPECT_EQ(buffer->data()[buffer->size() + i], 0);
    // The text view ends at the first zero byte, while size() still reports all 6 bytes.
    EXPECT_EQ(buffer->text(), "a");
    EXPECT_TRUE(messenger.shown.empty());
}

TEST(WholeFile, EmptyFileReadsAsEmptyText)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("empty", "");
    auto buffer = ReadWholeFile(messenger, path);
    // An empty file is a success with a buffer of size 0, which callers can tell from a failed
    // read by the buffer being there at all.
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->size(), 0u);
    EXPECT_EQ(buffer->text(), "");
}

// The new content is shorter than the old on purpose: writing over the start without truncating
// would leave the tail of the old text behind "new".
TEST(WholeFile, WriteTruncatesALongerFile)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("f.txt", "a much longer old content");
    ASSERT_TRUE(WriteWholeFile(messenger, path, std::string_view("new")));
    EXPECT_EQ(ReadFileBytes(path), "new");
}

TEST(WholeFile, ReadFailuresAreReportedOnceWithThePath)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    const struct {
        const char* name;
        std::string path;
    } rows[] = {
        {"missing file", dir.file("missing.txt")},
        {"folder", dir.file("folder")},
        {"empty path", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh messenger for each row keeps messages from adding up, so comparing the whole
        // list proves exactly one report per failure.
        RecordingMessenger messenger;
        EXPECT_FALSE(ReadWholeFile(messenger, row.path));
        EXPECT_EQ(messenger.Texts(), std::vector<std::string>{"Unable to read file: " + row.path});
    }
}

// The missing parent folder is not created on the way; the write fails and names the full path.
TEST(WholeFile, WriteIntoAMissingFolderIsReported)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.file("no-such-folder/out.txt");
    EXPECT_FALSE(WriteWholeFile(messenger, path, std::string_view("x")));
    EXPECT_EQ(messenger.Texts(), std::vector<std::string>{"Failed to write file " + path});
}

TEST(WholeFile, AtomicWriteReplacesTheFileAndLeavesNothingBeside)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("out.txt", "old bytes");
    ASSERT_TRUE(WriteWholeFileAtomically(messenger, path, "new bytes", 0644));
    EXPECT_EQ(ReadFileBytes(path), "new bytes");
    // A second write over the first, then the folder holds the one file.
    ASSERT_TRUE(WriteWholeFileAtomically(messenger, path, "newer", 0644));
    EXPECT_EQ(ReadFileBytes(path), "newer");
    int count = 0;
    // Walking the folder catches any helper file the atomic write might leave next to the target,
    // which reading the target back would not show.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string(), "out.txt");
        ++count;
    }
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(messenger.shown.empty());
}

TEST(WholeFile, FailedAtomicWriteIsReportedAndLeavesNothing)
{
    TempDir dir;
    RecordingMessenger messenger;
    std::filesystem::create_directory(dir.path() / "taken");
    std::filesystem::create_directory(dir.path() / "taken" / "inner");
    // A folder with something in it cannot be replaced by a file.
    const std::string path = dir.file("taken");
    EXPECT_FALSE(WriteWholeFileAtomically(messenger, path, "bytes", 0644));
    EXPECT_EQ(messenger.Texts(), std::vector<std::string>{"Failed to write file " + path});
    int count = 0;
    // The walk does not descend, so "inner" is not counted and the one entry is "taken" itself. A
    // second entry would be a leftover of the failed write.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++count;
    EXPECT_EQ(count, 1);
}

// A folder does exist on disk but still yields false, as do a missing path and an empty one.
TEST(WholeFile, FileExistsOnlyForFiles)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_TRUE(FileExists(dir.Write("f", "x")));
    EXPECT_FALSE(FileExists(dir.file("folder")));
    EXPECT_FALSE(FileExists(dir.file("missing")));
    EXPECT_FALSE(FileExists(""));
}

TEST(OwnExecutable, NamesThisTestProgram)
{
    const std::string path = OwnExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(FileExists(path));
    // This ties the test to the name of the test binary: renaming that program means changing the
    // text here too.
    EXPECT_NE(path.find("kv_common_tests"), std::string::npos) << path;
}

} // namespace
} // namespace kv
