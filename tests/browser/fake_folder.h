#pragma once
// An extraction folder in memory, recording which names were opened.

#include "stub/browser/course_server.h"
#include "stub/browser/memory_file.h"

#include <map>
#include <string>
#include <vector>

namespace kv {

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
