/*
 * Checks StartDetachedProgram with small shell scripts made in a temporary folder: one reports how
 * many arguments it got and the first of them. A missing program and a file that is plain data
 * must both give false.
 */
#include "stub/viewer/program_starter.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace kv {

namespace {

namespace fs = std::filesystem;

std::string MakeProgram(const TempDir& temp, const std::string& name, const std::string& body)
{
    const std::string path = temp.Write(name, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(StartDetachedProgram, PassesTheAddressAsOneIntactArgument)
{
    TempDir temp;
    const std::string out = temp.file("out");
    // The script fills a .part file and renames it, so the polling below cannot read a
    // half-written answer.
    const std::string program =
        MakeProgram(temp, "browser", "printf '%s|%s' \"$#\" \"$1\" > '" + out + ".part' && mv '" + out + ".part' '" + out + "'\n");
    const std::string address = "http://example.com/a b\"c'd<e>$(f)&g;h";

    ASSERT_TRUE(StartDetachedProgram(program, address));
    // A detached program cannot be waited for; this polls 500 times 10 ms, five seconds.
    for (int i = 0; i < 500 && !fs::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileBytes(out), "1|" + address);
}

TEST(StartDetachedProgram, FalseWhenTheProgramCannotRun)
{
    TempDir temp;
    EXPECT_FALSE(StartDetachedProgram(temp.file("absent"), "x"));
    const std::string plain = temp.Write("plain", "data");
    EXPECT_FALSE(StartDetachedProgram(plain, "x"));
}

} // namespace

} // namespace kv
