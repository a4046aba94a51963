// The viewer's package loader on arbitrary bytes. The input is the whole
// package file, and its first 20800 bytes (zero-padded) are taken as the
// PackageTable data area, so a short input describes a whole package: header
// words, directory slots, then stored bytes that the slots' offsets reach.
// The checksum is fixed up so that inputs get past it to the directory walk.
//
// Whatever the directory says, the loader must only write plain files
// directly inside the extraction folder, read nothing outside the file, and
// report each failure exactly once.
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_file.h"
#include "stub/runtime/package_loader.h"

#include "common/messenger.h"
#include "common/package_table.h"
#include "tests/support/counting_messenger.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kv {

namespace {

namespace fs = std::filesystem;

// One scratch folder for the whole run, removed at exit:
//   <root>/package       the package file
//   <root>/out/          the extraction folder, emptied after every input
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "kvfuzz-loader.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        out = root / "out";
    }
    ~Scratch()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    fs::path out;
};

Scratch& TheScratch()
{
    static Scratch scratch;
    return scratch;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Scratch& scratch = TheScratch();
    std::error_code ec;
    fs::remove_all(scratch.out, ec);
    std::unique_ptr<ExtractFolder> folder;
    Check(ExtractFolder::Create(scratch.out.string(), folder) == ExtractFolder::Made::Created);

    std::vector<unsigned char> table(pkg::kDataSize, 0);
    if (size > 0)
        std::memcpy(table.data(), data, size < table.size() ? size : table.size());
    WriteHeaderWord(table, pkg::kChecksumWord, PackageChecksum(table));

    const std::string packagePath = (scratch.root / "package").string();
    {
        std::ofstream file(packagePath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    PackageLoadSettings settings;
    settings.folder = folder.get();
    settings.affiliateId = "p42";
    settings.acceptance = 1700000000;
    settings.now = 1700000000 + 3 * 86400;
    CountingMessenger messenger;
    const auto pages = LoadPackageFiles(messenger, table, PackageFile::Open(packagePath), settings);

    // Failures are shown once; success shows nothing.
    Check(messenger.others == 0);
    Check(pages ? messenger.errors == 0 : messenger.errors == 1);

    // Nothing beside the package file and the extraction folder.
    for (const auto& entry : fs::directory_iterator(scratch.root))
        Check(entry.path() == scratch.out || entry.path() == fs::path(packagePath));
    // Only plain files directly inside the extraction folder, each named by
    // an entry of the directory.
    const std::vector<PackageEntry> entries = ReadDirectory(table);
    for (const auto& written : fs::directory_iterator(scratch.out)) {
        Check(written.is_regular_file() && !written.is_symlink());
        if (written.path().filename() == kFolderLockName)
            continue;
        bool named = false;
        for (const auto& entry : entries)
            named = named || entry.name == written.path().filename().string();
        Check(named);
    }
    if (pages) {
        for (const std::string* page : {&pages->frontPage, &pages->contentsPage, &pages->helpPage})
            Check(page->empty() || (page->find('/') == std::string::npos && fs::is_regular_file(scratch.out / *page)));
    }
    return 0;
}

} // namespace kv
