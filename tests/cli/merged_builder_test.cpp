// The builder as the build merges it: where its stubs lie, and what a
// package of it weighs beside the files it holds.

#include "builder/app/core/compiler_table.h"
#include "builder/app/core/windows_stub_table.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_table.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace kv {

namespace {

#ifdef KV_COURSEWRIGHT_CLI

std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Each stub starts on a page of the builder's file, so the kernel copies it
// into a package, and its tables' places are recorded where the scan would
// find them.
void ExpectStubOnAPage(const std::string& builder, const CompilerTable& table)
{
    ASSERT_TRUE(table.merged);
    EXPECT_EQ(table.stubOffset % compiler::kStubAlignment, 0u);
    ASSERT_LE(std::uint64_t{table.stubOffset} + table.stubLength, builder.size());
    const auto stub = Bytes(builder).subspan(table.stubOffset, table.stubLength);
    ASSERT_TRUE(table.places.has_value());
    EXPECT_EQ(FindMarkerPair(stub, BrandTableMarker(), brand::kMarkerDistance), table.places->brand);
    EXPECT_EQ(FindMarkerPair(stub, PackageTableMarker(), pkg::kMarkerDistance), table.places->package);
}

TEST(MergedBuilder, StubsLieOnPageBoundariesWithTheirTablesRecorded)
{
    const std::string builder = ReadFileBytes(KV_COURSEWRIGHT_CLI);
    const auto tableAt = FindMarkerPair(Bytes(builder), CompilerTableMarker(), compiler::kMarkerDistance);
    ASSERT_TRUE(tableAt.has_value());
    ExpectStubOnAPage(builder,
                      ReadCompilerTable(Bytes(builder).subspan(*tableAt + compiler::kDataOffset, compiler::kDataSize)));
    const auto windowsAt = FindMarkerPair(Bytes(builder), WindowsStubTableMarker(), winstub::kMarkerDistance);
    ASSERT_TRUE(windowsAt.has_value());
    const CompilerTable windows =
        ReadWindowsStubTable(Bytes(builder).subspan(*windowsAt + winstub::kDataOffset, winstub::kDataSize));
    if (windows.merged)
        ExpectStubOnAPage(builder, windows);
}

// What a package adds to the files it holds is its stub: the first program,
// the window program and the launcher, both deflated (Linux), the launcher alone
// (Windows). The Linux one stays within 1.0 MB; the Windows one within
// what link-time optimisation won.
constexpr std::uint32_t kMaxLinuxStub = 1'000'000;
constexpr std::uint32_t kMaxWindowsStub = 600'000;

TEST(MergedBuilder, PackageOverheadStaysWithinItsGuard)
{
    const std::string builder = ReadFileBytes(KV_COURSEWRIGHT_CLI);
    const auto tableAt = FindMarkerPair(Bytes(builder), CompilerTableMarker(), compiler::kMarkerDistance);
    ASSERT_TRUE(tableAt.has_value());
    const CompilerTable linuxStub =
        ReadCompilerTable(Bytes(builder).subspan(*tableAt + compiler::kDataOffset, compiler::kDataSize));
    EXPECT_LE(linuxStub.stubLength, kMaxLinuxStub);
    const auto windowsAt = FindMarkerPair(Bytes(builder), WindowsStubTableMarker(), winstub::kMarkerDistance);
    ASSERT_TRUE(windowsAt.has_value());
    const CompilerTable windows =
        ReadWindowsStubTable(Bytes(builder).subspan(*windowsAt + winstub::kDataOffset, winstub::kDataSize));
    if (windows.merged) {
        EXPECT_LE(windows.stubLength, kMaxWindowsStub);
    }
}

#endif

} // namespace

} // namespace kv
