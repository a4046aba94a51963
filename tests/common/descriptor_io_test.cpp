// Reading a file where it lies, a piece at a time, and copying ranges of
// it: how a package reads its own file on every system.
#include "common/file_io.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace kv {
namespace {

namespace fs = std::filesystem;

struct OpenCase {
    const char* name;
    // A function and not a finished path, because the parameters are built before the test body
    // creates the TempDir that the path lies in.
    std::function<std::string(const TempDir&)> make; // the path to open
    std::optional<std::uint64_t> size;               // nullopt: refused
};

// GoogleTest finds this overload by the argument's type and uses it to name a failing case.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenRegularFileTest : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegularFileTest, OpensOnlyRegularFilesAndTellsTheirSize)
{
    TempDir dir;
    const std::optional<OpenedFile> opened = OpenRegularFile(GetParam().make(dir));
    // Agreement on success or refusal is asserted first, so past the early return both optionals
    // hold a value and can be dereferenced.
    ASSERT_EQ(opened.has_value(), GetParam().size.has_value());
    if (!opened)
        return;
    EXPECT_EQ(opened->size, *GetParam().size);
    EXPECT_TRUE(CloseDescriptor(opened->fd));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenRegularFileTest,
    testing::Values(OpenCase{"File", [](const TempDir& d) { return d.Write("course.exe", "MZ package"); }, 10},
                    OpenCase{"EmptyFile", [](const TempDir& d) { return d.Write("empty", ""); }, 0},
                    OpenCase{"Folder",
                             [](const TempDir& d) {
                                 fs::create_directory(d.path() / "sub");
                                 return d.file("sub");
                             },
                             std::nullopt},
                    OpenCase{"Missing", [](const TempDir& d) { return d.file("gone"); }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class OpenFileTest : public testing::Test {
protected:
    // The package file is written while m_opened is being initialised, which works only because
    // m_dir is declared, and so constructed, before it.
    OpenFileTest() : m_opened(OpenRegularFile(m_dir.Write("package", "0123456789"))) {}
    ~OpenFileTest() override
    {
        // The descriptor is closed here, before the members are destroyed, and only if the open
        // succeeded.
        if (m_opened)
            CloseDescriptor(m_opened->fd);
    }
    std::string ReadAt(std::uint64_t offset, std::size_t length)
    {
        std::string out(length, '\0');
        // A failed read becomes a word that cannot be mistaken for the digits in the file, so
        // success and content are compared in one step.
        if (!ReadAllBytesAt(m_opened->fd, offset, {reinterpret_cast<unsigned char*>(out.data()), length}))
            return "failed";
        return out;
    }

    TempDir m_dir;
    std::optional<OpenedFile> m_opened;
};

TEST_F(OpenFileTest, ReadsAtTheOffsetGivenWhateverCameBefore)
{
    // ReadAt dereferences m_opened without looking, so each test has to stop here if the open
    // failed.
    ASSERT_TRUE(m_opened);
    EXPECT_EQ(ReadAt(6, 4), "6789");
    EXPECT_EQ(ReadAt(0, 3), "012");
    EXPECT_EQ(ReadAt(3, 0), "");
    // Bytes 7 to 10 are asked for but the last one is byte 9. A range that is only partly there
    // counts as a failure, not as a short result.
    EXPECT_EQ(ReadAt(7, 4), "failed"); // past the end
    EXPECT_EQ(ReadAt(10, 1), "failed");
}

TEST_F(OpenFileTest, PiecesCopyRangesOfTheOpenFile)
{
    ASSERT_TRUE(m_opened);
    const std::string head = "<";
    const std::string out = m_dir.file("out");
    // A piece is either bytes in memory or a range of a descriptor given as offset and length.
    // Here "<" is followed by bytes 2 to 6, "23456", and then byte 0, "0". Going back from 2 to 0
    // shows that each range uses its own offset.
    const std::vector<FilePiece> pieces{
        FilePiece{{reinterpret_cast<const unsigned char*>(head.data()), head.size()}},
        FilePiece{{}, m_opened->fd, 2, 5},
        FilePiece{{}, m_opened->fd, 0, 1},
    };
    ASSERT_TRUE(WritePiecesAtomically(out, pieces, 0644));
    EXPECT_EQ(ReadFileBytes(out), "<234560");

    // A range past the end fails the write and leaves nothing behind.
    ASSERT_FALSE(WritePiecesAtomically(m_dir.file("short"), {FilePiece{{}, m_opened->fd, 8, 3}}, 0644));
    EXPECT_FALSE(fs::exists(m_dir.file("short")));
    // The two entries are "package" and "out". A temporary file left by the failed write would
    // make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.path()), fs::directory_iterator()), 2);
}

// A package of many pieces is handed to the disk in stretches as it is
// written, its room taken at once: the file is the pieces, no byte more.
TEST_F(OpenFileTest, ALargeFileOfPiecesIsExactlyItsPieces)
{
    ASSERT_TRUE(m_opened);
    std::string first(700001, '\0');
    std::string last(300007, '\0');
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>('a' + i % 23);
    for (std::size_t i = 0; i < last.size(); ++i)
        last[i] = static_cast<char>('A' + i % 19);
    const auto bytes = [](const std::string& s) {
        return FilePiece{{reinterpret_cast<const unsigned char*>(s.data()), s.size()}};
    };
    const std::string out = m_dir.file("large");
    ASSERT_TRUE(WritePiecesAtomically(out, {bytes(first), FilePiece{{}, m_opened->fd, 1, 8}, bytes(last), bytes(first)},
                                      0644));
    EXPECT_EQ(ReadFileBytes(out), first + "12345678" + last + first);
}

} // namespace
} // namespace kv
