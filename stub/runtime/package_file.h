#pragma once
// The package's own file, open for reading. The program that starts first
// opens it once and hands it on; from then on every read of the stored
// files goes through this descriptor, never through a path opened again,
// so a package renamed or replaced while it runs still reads whole.

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

class PackageFile {
public:
    PackageFile() = default;
    // Takes fd (a descriptor of common/file_io.h, -1 for none); path names
    // the file in messages only.
    PackageFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PackageFile();
    PackageFile(PackageFile&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) { other.m_fd = -1; }
    PackageFile& operator=(PackageFile&& other) noexcept;
    PackageFile(const PackageFile&) = delete;
    PackageFile& operator=(const PackageFile&) = delete;

    // The regular file at path; one that is not Valid() when it cannot be
    // opened (its path is still kept for the message).
    static PackageFile Open(const std::string& path);

    bool Valid() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    // The file's size now; nullopt when it cannot be told or is no regular file.
    std::optional<std::uint64_t> Size() const;

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace kv
