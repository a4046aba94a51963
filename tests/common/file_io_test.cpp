/*
 * Exercises the file helpers on real files in a temporary folder: reading whole files into padded
 * buffers, writing in place or atomically, reserving room, and copying a range between
 * descriptors. The functions that take a messenger must show exactly one message on failure, which
 * a recording messenger captures. Some tests change settings of the whole process, such as the
 * file mode mask or the size limit, and put them back before checking results.
 */
#include "common/file_io.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The length is given because a string made from the bare literal would end at the zero byte.
    const std::string path = dir.Write("page.htm", std::string("abc\0def", 7));
    auto buffer = ReadWholeFile(messenger, path);
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->size(), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->data()), 7), std::string("abc\0def", 7));
    EXPECT_EQ(buffer->text(), "abc");
    // These are the first and last of the four padding bytes, which follow the 7 bytes of content
    // and are not counted in size().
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
        // A new messenger for each case, so that the comparison below sees the messages of that
        // case alone.
        RecordingMessenger messenger;
        EXPECT_FALSE(ReadWholeFile(messenger, c.path).has_value()) << c.name;
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to read file: " + c.path}) << c.name;
    }
}

TEST(WriteWholeFile, WritesAndTruncates)
{
    TempDir dir;
    RecordingMessenger messenger;
    // The earlier content is longer than the new text, so without truncation its tail would remain
    // after "new".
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
    // The link's target must keep its content, which shows that the file was not opened through
    // the link and emptied before the refusal.
    EXPECT_EQ(ReadFileBytes(target), "keep");
}

TEST(WriteFileAtomically, ReplacesWholeAndSetsTheMode)
{
    TempDir dir;
    const std::string path = dir.Write("ecourse.exe", "old");
    // The mask applies to the whole process and is put back after the write. Setting it to 022
    // makes the result independent of the user's own mask, and 0755 passes through it unchanged.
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
    // A write past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write call returns an error instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, because an ordinary process may raise it again up to the
    // hard limit but could not restore a lowered hard limit.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 5000 bytes against a limit of 1000 make the write fail part-way. The result is kept and
    // checked after the limit is restored, since the limit would also hit the test's own output if
    // that goes to a file.
    const bool ok = WriteWholeFileAtomically(messenger, path, std::string(5000, 'n'), 0644);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(ReadFileBytes(path), "earlier");
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Failed to write file " + path});
    // One file in the folder means that the partly written temporary file has been removed.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

// Room taken ahead changes nothing a reader of the file sees: the size grows
// only with what is written.
TEST(ReserveFileRoom, TakesRoomWithoutGrowingTheFile)
{
    TempDir dir;
    const int fd = ::open(dir.file("film.jpg").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // 8u << 20 is 8 MiB, far more than the five bytes written later.
    EXPECT_TRUE(ReserveFileRoom(fd, 8u << 20));
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_size, 0);
    // The file must then hold just these five bytes, so reserving room may not have moved the
    // write position.
    ASSERT_TRUE(WriteAllBytes(fd, "frame", 5));
    ::close(fd);
    EXPECT_EQ(ReadFileBytes(dir.file("film.jpg")), "frame");
}

// The copy goes inside the kernel or through a buffer depending on where the
// two positions lie within a page; either way the bytes and the position
// after it must be the same. Lengths pass the buffer's size unevenly.
TEST(CopyFileBytes, CopiesTheRangeAfterWhatTheFileHolds)
{
    TempDir dir;
    std::string source(3u << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : source) {
        state = state * 1103515245u + 12345u;
        // The high byte is taken because the low bits of such a generator repeat after short
        // cycles. Bytes without a short pattern make a copy from a wrong offset visible, and the
        // fixed seed gives the same data on each run.
        c = static_cast<char>(state >> 24);
    }
    const std::string sourcePath = dir.Write("package.exe", source);
    const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    // With pages of 4096 bytes, offset 4096 + 100 and an output position of 100 both lie 100 bytes
    // into a page. In the last two cases only 4096 and 4095 bytes remain of the 8192 asked for, so
    // the copy must report failure.
    const struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t already; // bytes the output holds before the copy
        std::uint64_t length;
        bool copied;
    } cases[] = {
        {"lined up", 8192, 0, (1u << 20) + 17, true},
        {"source off the page", 4097, 0, (1u << 20) + 17, true},
        {"output off the page", 0, 100, (1u << 20) + 17, true},
        {"both off by the same", 4096 + 100, 100, 700000, true},
        {"to the last byte", 1, 0, source.size() - 1, true},
        {"nothing", 5, 3, 0, true},
        {"source ends early, lined up", source.size() - 4096, 0, 8192, false},
        {"source ends early, off the page", source.size() - 4095, 0, 8192, false},
    };
    for (const auto& c : cases) {
        const std::string outPath = dir.file("out");
        // O_TRUNC empties the output of the previous case, so each case starts from nothing under
        // the same name.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(out, 0) << c.name;
        const std::string before(c.already, 'p');
        ASSERT_TRUE(WriteAllBytes(out, before.data(), before.size())) << c.name;
        // The source offset is passed in each time, so one source descriptor serves all the cases
        // without being rewound.
        EXPECT_EQ(CopyFileBytes(in, c.offset, c.length, out), c.copied) << c.name;
        if (c.copied) {
            // The position follows the copy: what is written next comes after it.
            EXPECT_TRUE(WriteAllBytes(out, "end", 3)) << c.name;
            ::close(out);
            // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of binary
            // data, as EXPECT_EQ would try to do.
            EXPECT_TRUE(ReadFileBytes(outPath) == before + source.substr(c.offset, c.length) + "end") << c.name;
        } else {
            ::close(out);
        }
    }
    ::close(in);
}

TEST(FormattedError, ReplacesTheOnePlaceholder)
{
    RecordingMessenger messenger;
    ShowFormattedError(messenger, "File \"%s\" does not have a file extension", "README");
    EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"File \"README\" does not have a file extension"});
}

} // namespace kv
