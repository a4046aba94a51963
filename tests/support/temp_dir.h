#pragma once
// A temporary folder for one test, removed with everything in it at the end.

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <fstream>
#include <string>
#include <string_view>

namespace kv {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvtest.XXXXXX").string();
#ifdef _WIN32
        // No mkdtemp on Windows: try random names until one is new.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
            const std::string name = pattern.substr(0, pattern.size() - 6) + std::to_string(random());
            if (std::filesystem::create_directory(name))
                m_path = name;
        }
        if (m_path.empty())
            throw std::runtime_error("no temporary folder");
#else
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
#endif
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The folder with a trailing "/", as the code under test expects folders.
    std::string folder() const { return m_path.string() + "/"; }
    std::string file(std::string_view name) const { return (m_path / name).string(); }

    // Writes a file below the folder and returns its full path.
    std::string Write(std::string_view name, std::string_view bytes) const
    {
        const auto p = m_path / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

private:
    std::filesystem::path m_path;
};

inline std::string ReadFileBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace kv
