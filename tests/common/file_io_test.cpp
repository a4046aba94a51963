#include "common/file_io.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kv {

TEST(ReadWholeFile, EmptyFileGivesFourZeroBytes)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("empty.txt", "");
    auto buffer = ReadWholeFile(messenger, path);
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->size(), 0u);
    for (std::size_t i = 0; i < FileBuffer::kPadding; ++i)
        EXPECT_EQ(buffer->data()[i], 0);
    EXPECT_TRUE(messenger.shown.empty());
}

TEST(ReadWholeFile, BytesArePaddedAndTextStopsAtTheFirstZero)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("page.htm", std::string("abc\0def", 7));
    auto buffer = ReadWholeFile(messenger, path);
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->size(), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), 7), std::string("abc\0def", 7));
    EXPECT_EQ(buffer->text(), "abc");
    EXPECT_EQ(buffer->data()[7], 0);
    EXPECT_EQ(buffer->data()[10], 0);
}

TEST(ReadWholeFile, FailuresShowTheMessageOnce)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", dir.file("missing.txt")},
        {"a folder", dir.folder()},
    };
    for (const auto& c : cases) {
        RecordingMessenger messenger;
        EXPECT_FALSE(ReadWholeFile(messenger, c.path).has_value()) << c.name;
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to read file: " + c.path}) << c.name;
    }
}

TEST(WriteWholeFile, WritesAndTruncates)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("out.html", "a much longer earlier content");
    EXPECT_TRUE(WriteWholeFile(messenger, path, std::string_view("new")));
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_TRUE(messenger.shown.empty());
}

TEST(WriteWholeFile, MissingFolderShowsTheMessage)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.file("no/such/folder/out.html");
    EXPECT_FALSE(WriteWholeFile(messenger, path, std::string_view("x")));
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + path});
}

TEST(WriteWholeFile, NoFollowRefusesASymbolicLink)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string target = dir.Write("target", "keep");
    const std::string link = dir.file("link");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    WriteOptions options;
    options.noFollow = true;
    EXPECT_FALSE(WriteWholeFile(messenger, link, std::string_view("over"), options));
    EXPECT_EQ(ReadFileBytes(target), "keep");
}

TEST(WriteFileAtomically, ReplacesWholeAndSetsTheMode)
{
    TempDir dir;
    const std::string path = dir.Write("ecourse.exe", "old");
    const mode_t oldMask = ::umask(022);
    EXPECT_TRUE(WriteFileAtomically(path, "new package", 0755));
    ::umask(oldMask);
    EXPECT_EQ(ReadFileBytes(path), "new package");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // Nothing but the target is left in the folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// A file-size limit makes the write fail part-way, as a full disk would.
TEST(WriteFileAtomically, FailureLeavesTheEarlierFileAndNoTemporary)
{
    TempDir dir;
    RecordingMessenger messenger;
    const std::string path = dir.Write("ecourse.exe", "earlier");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = WriteWholeFileAtomically(messenger, path, std::string(5000, 'n'), 0644);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(path), "earlier");
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + path});
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(FormattedError, ReplacesTheOnePlaceholder)
{
    RecordingMessenger messenger;
    ShowFormattedError(messenger, "File \"%s\" does not have a file extension", "README");
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"File \"README\" does not have a file extension"});
}

} // namespace kv
