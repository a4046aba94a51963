#include "stub/runtime/copy_pool.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <map>
#include <thread>
#include <unistd.h>

namespace kv {

namespace {

struct PoolCase {
    const char* name;
    unsigned threads;
    std::size_t failingCopy; // index of the copy whose source ends early; none when past the last
    int failingClose;        // index of the file whose close fails; -1 for none
};

void PrintTo(const PoolCase& c, std::ostream* os) { *os << c.name; }

class CopyPoolTest : public testing::TestWithParam<PoolCase> {};

// Every file gets its own range of the source, whatever thread copied it;
// every descriptor comes back once, on the caller's thread, to be closed,
// including those of failed copies.
TEST_P(CopyPoolTest, CopiesEveryRangeAndHandsEveryFileBackOnce)
{
    constexpr std::size_t kFiles = 12;
    TempDir dir;
    std::string source;
    for (std::size_t i = 0; i < kFiles; ++i)
        source += std::string(100000 + i * 4099, static_cast<char>('a' + i));
    const std::string sourcePath = dir.Write("package.exe", source);
    const int in = ::open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);

    const std::thread::id caller = std::this_thread::get_id();
    std::map<std::size_t, int> closes; // file: times handed back
    std::map<int, std::size_t> indexOf; // open descriptor: its file
    bool otherThread = false;
    bool ok = true;
    {
        CopyPool pool(
            [&](int fd) {
                otherThread = otherThread || std::this_thread::get_id() != caller;
                const std::size_t index = indexOf[fd];
                ++closes[index];
                return ::close(fd) == 0 && static_cast<int>(index) != GetParam().failingClose;
            },
            GetParam().threads);
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::uint64_t length = 100000 + i * 4099;
            const int out = ::open(dir.file("file" + std::to_string(i)).c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(out, 0);
            indexOf[out] = i;
            // A copy past the end of the source fails, as a shrunken package would.
            const std::uint64_t from = i == GetParam().failingCopy ? source.size() - 10 : offset;
            ok = pool.Add(in, from, length, out) && ok;
            offset += length;
        }
        ok = pool.Finish() && ok;
    }
    ::close(in);

    const bool allGood = GetParam().failingCopy >= kFiles && GetParam().failingClose < 0;
    EXPECT_EQ(ok, allGood);
    EXPECT_FALSE(otherThread);
    EXPECT_EQ(closes.size(), kFiles);
    for (const auto& [index, times] : closes)
        EXPECT_EQ(times, 1) << "file " << index;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::size_t length = 100000 + i * 4099;
        if (i != GetParam().failingCopy) {
            EXPECT_TRUE(ReadFileBytes(dir.file("file" + std::to_string(i))) == source.substr(offset, length))
                << "file " << i;
        }
        offset += length;
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, CopyPoolTest,
                         testing::Values(PoolCase{"OnTheCallersThread", 0, 99, -1},
                                         PoolCase{"OneThread", 1, 99, -1},
                                         PoolCase{"ThreeThreads", 3, 99, -1},
                                         PoolCase{"FailedCopy", 3, 5, -1},
                                         PoolCase{"FailedCopyOnTheCallersThread", 0, 5, -1},
                                         PoolCase{"FailedClose", 3, 99, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

} // namespace kv
