/*
 * Checks that a descriptor has one OwnedFd at a time and is closed by the last of them. The empty
 * case runs everywhere; the others open a real file in a temporary folder and ask the system about
 * its number, so they are built only outside Windows.
 */
#include "common/owned_fd.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kv {

TEST(OwnedFd, EmptyIsInvalidAndClosesAsSuccess)
{
    OwnedFd none;
    EXPECT_FALSE(none.Valid());
    EXPECT_TRUE(none.Close());
    EXPECT_EQ(none.Release(), NoFd());
}

#ifndef _WIN32
namespace {

int OpenFile(const TempDir& dir)
{
    return ::open((dir.path() / "f").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool IsOpen(int fd)
{
    // F_GETFD only reads the descriptor's flags and fails on a closed number.
    return ::fcntl(fd, F_GETFD) != -1;
}

} // namespace

TEST(OwnedFd, MovingHandsTheFileOnAndTheLastOwnerClosesIt)
{
    TempDir dir;
    const int raw = OpenFile(dir);
    ASSERT_GE(raw, 0);
    OwnedFd first(raw);
    OwnedFd second(std::move(first));
    // A moved-from owner must be empty, or its destructor would close the number again.
    EXPECT_FALSE(first.Valid());
    OwnedFd third;
    third = std::move(second);
    EXPECT_EQ(third.Get(), raw);
    EXPECT_TRUE(IsOpen(raw));
    EXPECT_TRUE(third.Close());
    EXPECT_FALSE(third.Valid());
    EXPECT_FALSE(IsOpen(raw));
}

TEST(OwnedFd, AReleasedFileStaysOpenForTheCaller)
{
    TempDir dir;
    const int raw = OpenFile(dir);
    ASSERT_GE(raw, 0);
    {
        OwnedFd owner(raw);
        EXPECT_EQ(owner.Release(), raw);
    }
    // The owner's destructor has run by now and must have left the file open.
    EXPECT_TRUE(IsOpen(raw));
    ::close(raw);
}
#endif

} // namespace kv
