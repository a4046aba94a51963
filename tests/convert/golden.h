#pragma once
// Whole generated pages compared against files under golden/. Setting
// KV_UPDATE_GOLDEN=1 rewrites the files from the current output instead.

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kv {

inline void ExpectMatchesGolden(const std::string& actual, const std::string& name)
{
    const std::string path = std::string(KV_CONVERT_GOLDEN_DIR) + "/" + name;
    if (const char* update = std::getenv("KV_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    const std::string expected = ReadFileBytes(path);
    ASSERT_FALSE(expected.empty()) << "missing golden file " << path;
    EXPECT_EQ(actual, expected) << "differs from " << path;
}

} // namespace kv
