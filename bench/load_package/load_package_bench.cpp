// Makes a package file from a folder and extracts it the way the viewer
// does, so run.sh can time the extraction beside tar.
//
//   kv_bench_load_package make <folder> <package>   (writes <package>.table too)
//   kv_bench_load_package load <package> <folder>

#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"

#include "common/embedded_table.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_table.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kv {

namespace {

namespace fs = std::filesystem;

class ConsoleMessenger : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&, bool) override { return false; }
};

int Make(const fs::path& folder, const std::string& packagePath)
{
    ConsoleMessenger messenger;
    // The fixed entries come first, as the builder writes them.
    std::vector<std::string> names = {"PackageIndex3.html", "PackageIndex2.html", "help.html"};
    std::vector<std::string> rest;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(names.begin(), names.end(), name) == names.end())
            rest.push_back(name);
    }
    std::sort(rest.begin(), rest.end());
    names.insert(names.end(), rest.begin(), rest.end());
    if (names.size() > pkg::kSlotCount) {
        std::fprintf(stderr, "too many files: %zu\n", names.size());
        return 1;
    }

    std::vector<unsigned char> table(pkg::kDataSize, 0);
    std::string stub = "\x7f" "ELF pretend stub ";
    stub.resize(64 * 1024, '\0');
    const std::string marker = PackageTableMarker();
    const std::size_t stubSize = stub.size() + pkg::kImageSize;
    std::string stored;
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        auto file = ReadWholeFile(messenger, (folder / names[slot]).string());
        if (!file)
            return 1;
        WritePackageEntry(table, slot, static_cast<std::uint32_t>(stubSize + stored.size()),
                          static_cast<std::uint32_t>(file->size()), names[slot]);
        stored.append(reinterpret_cast<const char*>(file->data()), file->size());
    }
    WriteHeaderWord(table, pkg::kEntryCountWord, static_cast<std::uint32_t>(names.size()));
    WriteHeaderWord(table, pkg::kConstantOneWord, 1);
    WriteHeaderWord(table, pkg::kPackageIdWord, 1780000000);
    WriteHeaderWord(table, pkg::kDaysBetweenPartsWord, 7);
    WriteHeaderWord(table, pkg::kChecksumWord, PackageChecksum(table));

    const std::string tableBytes(table.begin(), table.end());
    const std::string image = marker + tableBytes + marker + std::string(1, '\0');
    if (!WriteWholeFile(messenger, packagePath, stub + image + stored) ||
        !WriteWholeFile(messenger, packagePath + ".table", tableBytes))
        return 1;
    return 0;
}

int Load(const std::string& packagePath, const std::string& folder)
{
    ConsoleMessenger messenger;
    auto table = ReadWholeFile(messenger, packagePath + ".table");
    if (!table)
        return 1;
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
    const auto start = std::chrono::steady_clock::now();
    const auto pages = LoadPackageFiles(messenger, table->bytes(), packagePath, settings);
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    if (!pages)
        return 1;
    std::fprintf(stderr, "LoadPackage: %.1f ms\n", elapsed.count());
    return 0;
}

} // namespace


int ProgramMain(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "make")
        return Make(argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "load")
        return Load(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s make <folder> <package> | load <package> <folder>\n", argv[0]);
    return 2;
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
