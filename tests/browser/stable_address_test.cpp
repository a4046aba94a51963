// Browser mode's address of its own: the same for every run of a package,
// another for every other package, and 127.0.0.1 when it is taken.
#include "stub/browser/posix/posix_browser_platform.h"
#include "stub/browser/stable_address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace kv {
namespace {

// Holds StableAddress to its range and its spread, then has PosixBrowserPlatform listen at such
// addresses on real sockets. The kPackages rows serve twice: each is a test of its own, and
// together they are searched for clashes. Listen takes the address as a wish, so its true is not
// enough and the tests read Host() and Port() afterwards.
struct PackageCase {
    const char* name;
    std::uint32_t packageId;
    const char* title;
};
void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

class StableAddressOf : public ::testing::TestWithParam<PackageCase> {};

TEST_P(StableAddressOf, IsItsOwnInLoopbackAndTheSameEveryTime)
{
    const PackageCase& c = GetParam();
    const LoopbackAddress address = StableAddress(c.packageId, c.title);
    // The host is a number with its first part in the top byte: 0x7f0a0b0c >> 24 is 0x7f, which is
    // 127.
    EXPECT_EQ(address.host >> 24, 127u);
    // Never 127.0.x.x, where the fallback origin 127.0.0.1 lives.
    EXPECT_NE((address.host >> 16) & 0xff, 0u);
    EXPECT_NE((address.host >> 16) & 0xff, 255u);
    // The last part keeps off 0 and 255 as well; the third is held to no range here.
    EXPECT_NE(address.host & 0xff, 0u);
    EXPECT_NE(address.host & 0xff, 255u);
    EXPECT_GE(address.port, kFirstStablePort);
    // The range is half open: the first port belongs to it, first plus count does not.
    EXPECT_LT(address.port, kFirstStablePort + kStablePorts);
    const LoopbackAddress again = StableAddress(c.packageId, c.title);
    EXPECT_EQ(again.host, address.host);
    EXPECT_EQ(again.port, address.port);
}

// The four rows after Plain differ from it in one input each, so an address that ignored the id or
// the title would repeat and fail DiffersBetweenPackages. An id of 0 and an empty title are valid
// input.
constexpr PackageCase kPackages[] = {
    {"Plain", 1700000200, "Orchard Basics"},
    {"SameSecondOtherTitle", 1700000200, "Orchard Advanced"},
    {"NextSecondSameTitle", 1700000201, "Orchard Basics"},
    {"NoTitle", 1700000200, ""},
    {"NoId", 0, "Orchard Basics"},
    {"Unicode", 1798852567, "\xd7\x92\xd7\x99\xd7\x96\xd7\x95\xd7\x9d"},
};

INSTANTIATE_TEST_SUITE_P(Packages, StableAddressOf, ::testing::ValuesIn(kPackages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StableAddress, DiffersBetweenPackages)
{
    std::set<std::pair<std::uint32_t, std::uint16_t>> seen;
    for (const PackageCase& c : kPackages) {
        const LoopbackAddress a = StableAddress(c.packageId, c.title);
        // insert gives false for a pair already there. Two packages may share a host or a port
        // here, but not both.
        EXPECT_TRUE(seen.insert({a.host, a.port}).second) << c.name << " shares " << HostText(a.host);
    }
    // Packages built one second apart under one title, as a busy author's are.
    std::set<std::uint32_t> hosts;
    for (std::uint32_t id = 1700000000; id < 1700001000; ++id)
        hosts.insert(StableAddress(id, "Orchard Basics").host);
    // Here the hosts alone must differ, with no help from the port: 1000 ids in a row give 1000
    // hosts.
    EXPECT_EQ(hosts.size(), 1000u);
}

TEST(StableAddress, HostText)
{
    EXPECT_EQ(HostText(kLoopbackHost), "127.0.0.1");
    EXPECT_EQ(HostText(0x7f0a0b0c), "127.10.11.12");
}

TEST(StableListen, TwoRunsOfOnePackageListenAtTheSameAddress)
{
    const LoopbackAddress preferred = StableAddress(1700000200, "Two Runs");
    std::uint32_t firstHost = 0;
    std::uint16_t firstPort = 0;
    {
        PosixBrowserPlatform first;
        ASSERT_TRUE(first.Listen(preferred));
        // Copied out because first ends at the brace below, before second listens: the runs follow
        // each other and do not overlap.
        firstHost = first.Host();
        firstPort = first.Port();
    }
    PosixBrowserPlatform second;
    ASSERT_TRUE(second.Listen(preferred));
    EXPECT_EQ(firstHost, preferred.host) << HostText(firstHost);
    EXPECT_EQ(firstPort, preferred.port);
    EXPECT_EQ(second.Host(), preferred.host) << HostText(second.Host());
    EXPECT_EQ(second.Port(), preferred.port);
}

TEST(StableListen, ASquattedAddressFallsBackToOneTheSystemPicks)
{
    const LoopbackAddress preferred = StableAddress(1700000200, "Squatted");
    // Someone else listens there first.
    const int squatter = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    // bind wants network byte order, while LoopbackAddress holds plain numbers, hence htonl and
    // htons.
    at.sin_addr.s_addr = htonl(preferred.host);
    at.sin_port = htons(preferred.port);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(::listen(squatter, 4), 0);

    PosixBrowserPlatform platform;
    ASSERT_TRUE(platform.Listen(preferred));
    EXPECT_EQ(platform.Host(), kLoopbackHost) << HostText(platform.Host());
    EXPECT_NE(platform.Port(), 0);
    EXPECT_NE(platform.Port(), preferred.port);
    ::close(squatter);
}

TEST(StableListen, NoPreferenceIsTheSystemsPick)
{
    PosixBrowserPlatform platform;
    ASSERT_TRUE(platform.Listen());
    EXPECT_EQ(platform.Host(), kLoopbackHost);
    EXPECT_NE(platform.Port(), 0);
}

} // namespace
} // namespace kv
