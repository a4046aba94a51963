#pragma once
// An extraction folder in memory, recording which names were opened.

#include "stub/browser/course_server.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kv {

class MemoryFile final : public IOpenedFile {
public:
    explicit MemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint64_t Size() const override { return m_bytes.size(); }
    std::optional<std::size_t> Read(std::span<char> buffer) override
    {
        const std::size_t n = std::min(buffer.size(), m_bytes.size() - m_at);
        std::memcpy(buffer.data(), m_bytes.data() + m_at, n);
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

class FakeFolder final : public IPackageFolder {
public:
    std::unique_ptr<IOpenedFile> Open(const std::string& name) override
    {
        opened.push_back(name);
        const auto it = files.find(name);
        return it == files.end() ? nullptr : std::make_unique<MemoryFile>(it->second);
    }

    std::map<std::string, std::string> files;
    std::vector<std::string> opened;
};

} // namespace kv
