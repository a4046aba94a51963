// kv_join_stub LAUNCHER [WINDOW_PROGRAM] OUTPUT
//
// Writes the stub the builders carry: the launcher, and when a window
// program is given, that program appended with the launcher's ViewerTable
// saying where it lies (flag 0, offset = launcher size, length = its size).
// Without one the launcher travels alone and its table stays not joined.

#include "common/embedded_table.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/viewer_table.h"

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace kv {

namespace {

class StderrMessenger final : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "kv_join_stub: %s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stdout, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&, bool) override { return false; }
};

int Join(const std::string& launcherPath, const std::string* windowPath, const std::string& outputPath)
{
    StderrMessenger messenger;
    const auto launcher = ReadWholeFile(messenger, launcherPath);
    if (!launcher)
        return 1;
    const auto tableAt = FindMarkerPair(launcher->bytes(), ViewerTableMarker(), viewer::kMarkerDistance);
    if (!tableAt) {
        messenger.ShowError(launcherPath + ": no ViewerTable (marker pair missing or not 160 bytes apart)");
        return 1;
    }
    std::string stub(reinterpret_cast<const char*>(launcher->data()), launcher->size());
    if (windowPath != nullptr) {
        const auto window = ReadWholeFile(messenger, *windowPath);
        if (!window)
            return 1;
        if (std::uint64_t{launcher->size()} + window->size() > UINT32_MAX) {
            messenger.ShowError("the stub would exceed 4 GiB");
            return 1;
        }
        stub.append(reinterpret_cast<const char*>(window->data()), window->size());
        auto* table = reinterpret_cast<unsigned char*>(stub.data()) + *tableAt + viewer::kDataOffset;
        WriteViewerTable({table, viewer::kDataSize}, static_cast<std::uint32_t>(launcher->size()),
                         static_cast<std::uint32_t>(window->size()));
    }
    return WriteWholeFileAtomically(messenger, outputPath, stub, 0755) ? 0 : 1;
}

} // namespace

int ProgramMain(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: kv_join_stub LAUNCHER [WINDOW_PROGRAM] OUTPUT\n");
        return 2;
    }
    const std::string launcher = argv[1];
    const std::string output = argv[argc - 1];
    if (argc == 4) {
        const std::string window = argv[2];
        return Join(launcher, &window, output);
    }
    return Join(launcher, nullptr, output);
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
