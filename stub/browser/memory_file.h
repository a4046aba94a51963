#pragma once
// Bytes held in memory, read as the server reads an extracted file: the
// preview's rebuilt pages and the tests' folders.

#include "stub/browser/course_server.h"

#include <algorithm>
#include <string>

namespace kv {

class MemoryFile final : public IOpenedFile {
public:
    explicit MemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::optional<std::size_t> Read(std::span<char> buffer) override
    {
        const std::size_t n = std::min(buffer.size(), m_bytes.size() - m_at);
        std::copy_n(m_bytes.data() + m_at, n, buffer.data());
        m_at += n;
        return n;
    }
    bool Seek(std::uint64_t offset) override
    {
        if (offset > m_bytes.size())
            return false;
        m_at = static_cast<std::size_t>(offset);
        return true;
    }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

} // namespace kv
