// Extracts a real package (one written by coursewright-cli build) the way
// the viewer does, with LoadPackage's own code, so run.sh can time it beside
// tar -xf and cp -r of the same files.
//
//   kv_bench_load_package PACKAGE FOLDER   (FOLDER must not exist yet)
//
// The viewer reads its PackageTable from its loaded image; here the table is
// found in the package file by its markers, through a read-only mapping, so
// only the pages of the stub that the search touches come into memory.

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"

#include "common/embedded_table.h"
#include "common/messenger.h"
#include "common/package_table.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kv {

namespace {

class ConsoleMessenger : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&, bool) override { return false; }
};

std::vector<unsigned char> ReadPackageTable(const std::string& packagePath)
{
    std::vector<unsigned char> table;
    const int fd = ::open(packagePath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0)
        return table;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return table;
    const std::span<const unsigned char> bytes(static_cast<const unsigned char*>(map), size);
    if (const auto at = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance))
        table.assign(bytes.begin() + *at + pkg::kDataOffset, bytes.begin() + *at + pkg::kDataOffset + pkg::kDataSize);
    ::munmap(map, size);
    return table;
}

int Load(const std::string& packagePath, const std::string& folder)
{
    ConsoleMessenger messenger;
    const std::vector<unsigned char> table = ReadPackageTable(packagePath);
    if (table.empty()) {
        std::fprintf(stderr, "no package table in %s\n", packagePath.c_str());
        return 1;
    }
    std::unique_ptr<ExtractFolder> extract;
    if (ExtractFolder::Create(folder, extract) != ExtractFolder::Made::Created) {
        std::fprintf(stderr, "cannot create %s\n", folder.c_str());
        return 1;
    }
    PackageLoadSettings settings;
    settings.folder = extract.get();
    settings.affiliateId = "AAAA";
    settings.acceptance = 1780000000;
    settings.now = 1780000000 + 10 * 86400;
    return LoadPackageFiles(messenger, table, PackageFile::Open(packagePath), settings) ? 0 : 1;
}

} // namespace

} // namespace kv

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PACKAGE FOLDER\n", argv[0]);
        return 2;
    }
    return kv::Load(argv[1], argv[2]);
}
