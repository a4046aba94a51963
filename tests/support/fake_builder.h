#pragma once
// Fakes of what the builder asks of the world, and a fake builder file: a
// program with its CompilerTable, merged with the fake stub as the merge
// tool does it.

#include "builder/app/core/builder_core.h"
#include "builder/app/core/builder_platform.h"
#include "builder/app/core/compiler_table.h"
#include "builder/app/core/stub_image.h"
#include "builder/app/core/windows_stub_table.h"
#include "fake_file_dialogs.h"
#include "fake_stub.h"
#include "fixed_clock.h"
#include "memory_profile_store.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <optional>
#include <span>
#include <string>

namespace kv {

class FakeBusy : public IBusyIndicator {
public:
    void BeginBusy() override { ++depth, ++begun; }
    void EndBusy() override { --depth, ++ended; }
    int depth = 0;
    int begun = 0;
    int ended = 0;
};

class FakeClose : public ICloseRequest {
public:
    void RequestClose() override { ++requests; }
    int requests = 0;
};

// All fakes of one build, and the services over them.
struct FakeWorld {
    RecordingMessenger messenger;
    MemoryProfileStore profile;
    FakeSaveDialog saveDialog;
    FakeBusy busy;
    FakeClose close;
    FixedClock clock;
    BuilderServices Services() { return {messenger, profile, saveDialog, busy, close, clock}; }
};

// A builder file with its CompilerTable at tableAt, merged with stub, and
// with windowsStub after it when one is given (as the merge tool does it).
inline std::string FakeMergedBuilder(const std::string& stub, std::size_t* tableAt = nullptr,
                                     const std::string* windowsStub = nullptr)
{
    std::string builder = "\x7f" "ELF" + Filler(1500) + CompilerTableImage() + Filler(700, 'K') +
                          WindowsStubTableImage() + Filler(300, 'L');
    const std::size_t at = 4 + 1500;
    if (tableAt)
        *tableAt = at;
    auto* data = reinterpret_cast<unsigned char*>(builder.data()) + at + compiler::kDataOffset;
    WriteCompilerTable({data, compiler::kDataSize}, static_cast<std::uint32_t>(builder.size()),
                       static_cast<std::uint32_t>(stub.size()));
    if (windowsStub != nullptr) {
        const std::size_t windowsAt = at + KV_COMPILER_TABLE_IMAGE_SIZE + 700;
        auto* windows = reinterpret_cast<unsigned char*>(builder.data()) + windowsAt + winstub::kDataOffset;
        WriteWindowsStubTable({windows, winstub::kDataSize}, static_cast<std::uint32_t>(builder.size() + stub.size()),
                              static_cast<std::uint32_t>(windowsStub->size()));
        return builder + stub + *windowsStub;
    }
    return builder + stub;
}

// The table a merged builder of that size carries for a stub of that size.
inline CompilerTable MergedTable(std::size_t builderSize, std::size_t stubSize)
{
    return {true, static_cast<std::uint32_t>(builderSize - stubSize), static_cast<std::uint32_t>(stubSize)};
}

// The fake merged builder written to a file, and the tables it holds
// (windowsTable not merged for a builder without a Windows stub).
struct FakeBuilderFile {
    std::string path;
    CompilerTable table;
    CompilerTable windowsTable = {};
};

inline FakeBuilderFile WriteFakeBuilder(const TempDir& dir, const std::string& name = "coursewright",
                                        bool withWindowsStub = false)
{
    const std::string stub = FakeStub();
    if (!withWindowsStub) {
        const std::string builder = FakeMergedBuilder(stub);
        return {dir.Write(name, builder), MergedTable(builder.size(), stub.size())};
    }
    const std::string windowsStub = FakeWindowsStub();
    const std::string builder = FakeMergedBuilder(stub, nullptr, &windowsStub);
    const std::size_t stubEnd = builder.size() - windowsStub.size();
    return {dir.Write(name, builder), MergedTable(stubEnd, stub.size()),
            MergedTable(builder.size(), windowsStub.size())};
}

// The fake stub as the dialog takes it out of the fake builder; nullopt
// (with its message lost) when the fixture itself is broken.
inline std::optional<StubImage> TakeFakeStubImage()
{
    const std::string stub = FakeStub();
    const std::string builder = FakeMergedBuilder(stub);
    RecordingMessenger messenger;
    return ExtractStubImage(MergedTable(builder.size(), stub.size()),
                            std::span(reinterpret_cast<const unsigned char*>(builder.data()), builder.size()),
                            messenger);
}

} // namespace kv
