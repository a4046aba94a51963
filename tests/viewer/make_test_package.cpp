// Makes a package from a built viewer stub and a few files, with the shared
// format code, for the tests that run a package as a real program:
//
//   kv_make_test_package [--break=brand|checksum|unmerged] STUB OUT TITLE PACKAGE_ID DAYS [NAME=FILE...]
//
// --break makes a package that fails one check: a changed brand table, a
// directory that no longer matches its checksum, or a package table left
// as the stub ships it.

#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kv {

namespace {

// ok tells whether the file could be opened; an empty file gives no bytes and still sets ok.
std::vector<unsigned char> ReadBytes(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the exit code, so a caller can report and leave in one statement.
int Fail(const std::string& what)
{
    std::fprintf(stderr, "kv_make_test_package: %s\n", what.c_str());
    return 2;
}

} // namespace


// Everything is put together in memory and the output is opened last, so a bad argument or
// unreadable input leaves an existing output file untouched.
int ProgramMain(int argc, char** argv)
{
    std::string broken;
    // Dropping the option moves the other arguments down, so STUB is argv[1] with or without it.
    if (argc > 1 && std::string(argv[1]).rfind("--break=", 0) == 0) {
        broken = std::string(argv[1]).substr(8);
        ++argv;
        --argc;
    }
    if (argc < 6)
        return Fail("usage: [--break=brand|checksum|unmerged] STUB OUT TITLE PACKAGE_ID DAYS [NAME=FILE...]");
    bool ok = false;
    std::vector<unsigned char> image = ReadBytes(argv[1], ok);
    if (!ok)
        return Fail("cannot read the stub");
    const std::string out = argv[2];
    const std::string title = argv[3];
    const auto packageId = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    const auto days = static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10));

    const auto brandAt = FindMarkerPair(image, BrandTableMarker(), brand::kMarkerDistance);
    const auto packageAt = FindMarkerPair(image, PackageTableMarker(), pkg::kMarkerDistance);
    if (!brandAt || !packageAt)
        return Fail("the stub's tables were not found");
    // A view into image, not a copy: filling the tables changes image itself. Image must not grow
    // while the views are in use, which is why the files are gathered in a separate vector.
    const std::span<unsigned char> whole(image);
    FillBrandTable(whole.subspan(*brandAt + brand::kDataOffset, brand::kDataSize),
                   whole.subspan(*brandAt + brand::kFallbackOffset, brand::kFallbackSize), title);

    // Changed after the fill, so nothing the fill works out can take the new byte into account.
    if (broken == "brand")
        image[*brandAt + brand::kDataOffset + brand::kTitleOffset] ^= 1;
    const std::span<unsigned char> data = whole.subspan(*packageAt + pkg::kDataOffset, pkg::kDataSize);
    // Leaves before the package table is touched, so the NAME=FILE arguments are not read; the
    // brand table is already filled.
    if (broken == "unmerged") {
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        file.close();
        return file && ::chmod(out.c_str(), 0755) == 0 ? 0 : Fail("cannot write " + out);
    }
    // Clears the placeholder fields, so that unused slots read as zero.
    std::fill(data.begin(), data.end(), 0);
    std::vector<unsigned char> stored;
    std::size_t slot = 0;
    for (int i = 6; i < argc; ++i, ++slot) {
        const std::string arg = argv[i];
        // The first equals sign divides the argument: a=b=c stores the file b=c under the name a.
        const auto eq = arg.find('=');
        if (eq == std::string::npos || slot >= pkg::kSlotCount)
            return Fail("bad entry " + arg);
        const std::vector<unsigned char> bytes = ReadBytes(arg.substr(eq + 1), ok);
        if (!ok)
            return Fail("cannot read " + arg.substr(eq + 1));
        // Offsets count from the start of the finished file. With an image of 5000 bytes and a
        // first file of 10, the entries get 5000 and 5010.
        WritePackageEntry(data, slot, static_cast<std::uint32_t>(image.size() + stored.size()),
                          static_cast<std::uint32_t>(bytes.size()), arg.substr(0, eq));
        stored.insert(stored.end(), bytes.begin(), bytes.end());
    }
    WriteHeaderWord(data, pkg::kEntryCountWord, static_cast<std::uint32_t>(slot));
    WriteHeaderWord(data, pkg::kAllowExtractWord, 1);
    WriteHeaderWord(data, pkg::kConstantOneWord, 1);
    WriteHeaderWord(data, pkg::kPackageIdWord, packageId);
    WriteHeaderWord(data, pkg::kDaysBetweenPartsWord, days);
    // Has to follow the entries and the other header words, since it is computed from the data
    // they are written to.
    WriteHeaderWord(data, pkg::kChecksumWord, PackageChecksum(data));
    // The last slot is unused unless the directory is full, so the listed files keep their names
    // and only the checksum stops matching.
    if (broken == "checksum")
        data[pkg::kDirectoryOffset + (pkg::kSlotCount - 1) * pkg::kSlotSize + pkg::kNameFieldOffset] ^= 1;

    // The image goes first and the files follow in slot order, as the offsets assume.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    file.write(reinterpret_cast<const char*>(stored.data()), static_cast<std::streamsize>(stored.size()));
    file.close();
    // Tested after close, so that a failure to flush the last bytes is noticed too; the mode lets
    // tests run the package as a program.
    if (!file || ::chmod(out.c_str(), 0755) != 0)
        return Fail("cannot write " + out);
    return 0;
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
