/*
 * Checks the marker texts, the search for a marker pair and, with a small separate program, that a
 * brand table patched into an executable file is what the running program reads. The last test
 * ties these together: it finds the table in the probe's bytes, fills it, writes the result as a
 * new program and runs that.
 */
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace kv {

namespace {

// Returns what the program writes to standard output, or an empty string if the pipe cannot be
// opened. The single quotes keep a path with spaces in one piece for the shell, so the path itself
// must not contain one.
std::string RunAndCapture(const std::string& program)
{
    std::string output;
    FILE* pipe = ::popen(("'" + program + "'").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    ::pclose(pipe);
    return output;
}

std::size_t CountOccurrencesIn(const std::string& haystack, const std::string& needle)
{
    std::size_t count = 0;
    // The search goes on one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
        ++count;
    return count;
}

std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

} // namespace

TEST(EmbeddedTable, MarkersAreSixtyCharactersAndDistinct)
{
    const std::array markers{BrandTableMarker(),    PackageTableMarker(), AffiliateBlockMarker(),
                             CompilerTableMarker(), ViewerTableMarker(),  WindowsStubTableMarker(),
                             BootTableMarker()};
    for (const auto& m : markers)
        EXPECT_EQ(m.size(), kMarkerLength) << m;
    // A builder carries all of them (its own tables and both stubs'): no
    // marker may be found where another table lies.
    for (std::size_t i = 0; i < markers.size(); ++i)
        for (std::size_t j = i + 1; j < markers.size(); ++j)
            EXPECT_NE(markers[i], markers[j]);
    EXPECT_EQ(markers[5], "winstubtable[5k2w8r1m6q3z9c4v7b0n5x2p8t1y6u3i9o4a7s0d5f2g8h]");
    EXPECT_EQ(markers[0], "dbaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843");
    EXPECT_EQ(markers[1], "pmaxr[ut095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843");
    EXPECT_EQ(markers[2], "affiliatebrandblock[457j673b4230345p567v623zp3435t565kq7567]");
    EXPECT_EQ(markers[3], "compiler095noosernf34985y9237yrjnlms84thzcne9hwjoelkm8u59843");
    EXPECT_EQ(markers[6], "boottable[3h8d1k6w2q9z5m0x7c4v1b8n3p6r0t5y2u9i4o7a1s6d3f8j2]");
}

TEST(EmbeddedTable, FindMarkerPairTakesTheFirstTwoMatchesOnly)
{
    // A marker of 60 characters and a gap of 1000 put the two starts 1060 apart, the distance
    // searched for. In the third image the first two markers are only 61 apart, and the right pair
    // after them must not be accepted.
    const std::string m = BrandTableMarker();
    const std::string gap(1000, 'x');
    struct Case {
        const char* name;
        std::string image;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"pair", "ab" + m + gap + m + "cd", 2},
        {"third copy ignored", m + gap + m + gap + m, 0},
        {"first two wrong distance, later pair right", m + "y" + m + gap + m, std::nullopt},
        {"only one", "zz" + m, std::nullopt},
        {"none", gap, std::nullopt},
        {"marker at the very end", gap.substr(0, 940) + m + gap + m, 940},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMarkerPair(Bytes(c.image), m, brand::kMarkerDistance), c.expected) << c.name;
}

// The table probe must print what its file holds after the file is patched,
// not what the compiler saw in the initialiser.
TEST(EmbeddedTable, RunningProgramReadsPatchedBytesOfItsFile)
{
    const std::string original = ReadFileBytes(KV_TABLE_PROBE);
    ASSERT_FALSE(original.empty());
    const std::string marker = BrandTableMarker();
    // A further copy elsewhere in the program could be taken for one of the pair, as the search
    // looks at the first two matches only.
    EXPECT_EQ(CountOccurrencesIn(original, marker), 2u) << "the marker must occur exactly twice";

    EXPECT_EQ(RunAndCapture(KV_TABLE_PROBE), "unfilled\n");

    auto at = FindMarkerPair(Bytes(original), marker, brand::kMarkerDistance);
    ASSERT_TRUE(at.has_value());
    std::string patched = original;
    // Points into the string's own memory, so the string must not change size before the table is
    // filled.
    auto* image = reinterpret_cast<unsigned char*>(patched.data()) + *at;
    FillBrandTable({image + brand::kDataOffset, brand::kDataSize},
                   {image + brand::kFallbackOffset, brand::kFallbackSize}, "Patched Course");

    TempDir dir;
    const std::string copy = dir.Write("probe", patched);
    ::chmod(copy.c_str(), 0755);
    EXPECT_EQ(RunAndCapture(copy), "title=Patched Course\n");

    // One byte of the title changed after filling: the check must fail.
    patched[*at + brand::kDataOffset + brand::kTitleOffset] = 'X';
    const std::string altered = dir.Write("probe2", patched);
    ::chmod(altered.c_str(), 0755);
    EXPECT_EQ(RunAndCapture(altered), "check failed\n");
}

} // namespace kv
