/*
 * Hands the package's one descriptor from object to object, so that only its last holder closes
 * it.
 */
#include "stub/runtime/package_file.h"

#include "common/file_io.h"

namespace kv {

PackageFile::~PackageFile()
{
    if (m_fd >= 0)
        CloseDescriptor(m_fd);
}

PackageFile& PackageFile::operator=(PackageFile&& other) noexcept
{
    // Without this check, a move onto itself would close the descriptor and leave -1.
    if (this != &other) {
        if (m_fd >= 0)
            CloseDescriptor(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

PackageFile PackageFile::Open(const std::string& path)
{
    const std::optional<OpenedFile> opened = OpenRegularFile(path);
    // A failed open becomes -1, which Size() and the destructor skip.
    return PackageFile(opened ? opened->fd : -1, path);
}

std::optional<std::uint64_t> PackageFile::Size() const
{
    return m_fd >= 0 ? RegularFileSizeOf(m_fd) : std::nullopt;
}

} // namespace kv
