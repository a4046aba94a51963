// kv_join_stub BOOT LAUNCHER [WINDOW_PROGRAM] OUTPUT
//
// Writes the stub the builders carry: the first program (BOOT, stub/boot/),
// then the window program deflated when one is given, then the launcher
// deflated. The launcher's ViewerTable says where the window program lies
// (offset = the first program's size, its deflated length and its length),
// or stays not joined without one;
// the first program's BootTable says where the deflated launcher lies, how
// long it is inflated, and where the launcher's copies of the builder's
// tables lie in it. The window program comes first so its offset is known
// before the launcher that records it is deflated.

#include "common/boot_table.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_table.h"
#include "common/viewer_table.h"
#include "stub/runtime/affiliate_block.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace kv {

namespace {

// libdeflate's strongest level: the programs are deflated once per build
// and inflated at every start, where only the size counts.
constexpr int kDeflateLevel = 12;

class StderrMessenger final : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "kv_join_stub: %s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stdout, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&, bool) override { return false; }
};

std::span<unsigned char> Bytes(std::string& s)
{
    return {reinterpret_cast<unsigned char*>(s.data()), s.size()};
}

std::optional<std::uint32_t> FindTable(IMessenger& messenger, std::string& image, const std::string& what,
                                       const std::string& marker, std::size_t distance)
{
    const auto at = FindMarkerPair(Bytes(image), marker, distance);
    if (!at) {
        messenger.ShowError(what + " (marker pair missing or not " + std::to_string(distance) + " bytes apart)");
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*at);
}

std::optional<std::string> Deflate(IMessenger& messenger, const std::string& bytes, const std::string& what)
{
    libdeflate_compressor* deflater = libdeflate_alloc_compressor(kDeflateLevel);
    if (deflater == nullptr) {
        messenger.ShowError("no memory to deflate " + what);
        return std::nullopt;
    }
    std::string packed(libdeflate_deflate_compress_bound(deflater, bytes.size()), '\0');
    const std::size_t length =
        libdeflate_deflate_compress(deflater, bytes.data(), bytes.size(), packed.data(), packed.size());
    libdeflate_free_compressor(deflater);
    if (length == 0) {
        messenger.ShowError(what + " could not be deflated");
        return std::nullopt;
    }
    packed.resize(length);
    return packed;
}

int Join(const std::string& bootPath, const std::string& launcherPath, const std::string* windowPath,
         const std::string& outputPath)
{
    StderrMessenger messenger;
    const auto bootFile = ReadWholeFile(messenger, bootPath);
    const auto launcherFile = ReadWholeFile(messenger, launcherPath);
    if (!bootFile || !launcherFile)
        return 1;
    std::string boot(reinterpret_cast<const char*>(bootFile->data()), bootFile->size());
    std::string launcher(reinterpret_cast<const char*>(launcherFile->data()), launcherFile->size());
    const auto bootAt = FindTable(messenger, boot, bootPath + ": no BootTable", BootTableMarker(),
                                  KV_BOOT_MARKER_DISTANCE);
    const auto viewerAt = FindTable(messenger, launcher, launcherPath + ": no ViewerTable", ViewerTableMarker(),
                                    viewer::kMarkerDistance);
    const auto brandAt = FindTable(messenger, launcher, launcherPath + ": no BrandTable", BrandTableMarker(),
                                   brand::kMarkerDistance);
    const auto packageAt = FindTable(messenger, launcher, launcherPath + ": no PackageTable",
                                     PackageTableMarker(), pkg::kMarkerDistance);
    const auto affiliateAt = FindTable(messenger, launcher, launcherPath + ": no AffiliateBlock",
                                       AffiliateBlockMarker(), affiliate::kMarkerDistance);
    if (!bootAt || !viewerAt || !brandAt || !packageAt || !affiliateAt)
        return 1;

    std::string window;
    if (windowPath != nullptr) {
        const auto windowFile = ReadWholeFile(messenger, *windowPath);
        if (!windowFile)
            return 1;
        const std::string plain(reinterpret_cast<const char*>(windowFile->data()), windowFile->size());
        const auto packedWindow = Deflate(messenger, plain, "the window program");
        if (!packedWindow)
            return 1;
        window = *packedWindow;
        if (std::uint64_t{boot.size()} + window.size() > UINT32_MAX || plain.size() > UINT32_MAX) {
            messenger.ShowError("the stub would exceed 4 GiB");
            return 1;
        }
        WriteViewerTable(Bytes(launcher).subspan(*viewerAt + viewer::kDataOffset, viewer::kDataSize),
                         static_cast<std::uint32_t>(boot.size()), static_cast<std::uint32_t>(window.size()),
                         static_cast<std::uint32_t>(plain.size()));
    }
    const auto packed = Deflate(messenger, launcher, "the launcher");
    if (!packed)
        return 1;
    const std::uint64_t packedOffset = std::uint64_t{boot.size()} + window.size();
    if (packedOffset + packed->size() > UINT32_MAX || launcher.size() > UINT32_MAX) {
        messenger.ShowError("the stub would exceed 4 GiB");
        return 1;
    }
    kv_boot_table table{};
    table.joined = 1;
    table.packedOffset = static_cast<std::uint32_t>(packedOffset);
    table.packedLength = static_cast<std::uint32_t>(packed->size());
    table.launcherLength = static_cast<std::uint32_t>(launcher.size());
    table.brandAt = *brandAt;
    table.packageAt = *packageAt;
    table.affiliateAt = *affiliateAt;
    kv_write_boot_table(Bytes(boot).subspan(*bootAt + KV_BOOT_DATA_OFFSET).data(), &table);
    return WriteWholeFileAtomically(messenger, outputPath, boot + window + *packed, 0755) ? 0 : 1;
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: kv_join_stub BOOT LAUNCHER [WINDOW_PROGRAM] OUTPUT\n");
        return 2;
    }
    const std::string boot = argv[1];
    const std::string launcher = argv[2];
    const std::string output = argv[argc - 1];
    if (argc == 5) {
        const std::string window = argv[3];
        return Join(boot, launcher, &window, output);
    }
    return Join(boot, launcher, nullptr, output);
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
