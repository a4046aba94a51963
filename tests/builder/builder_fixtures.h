#pragma once
// Fakes of what the build asks of the world, and fake stub and builder files
// made from the shipped table images with filler around them.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/compiler_table.h"
#include "builder/app/core/package_builder.h"
#include "common/clock.h"
#include "common/table_images.h"
#include "memory_profile_store.h"
#include "recording_messenger.h"
#include "scripted_answers.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class FakeSaveDialog : public ISaveFileDialog, public ScriptedAnswers<SaveFileRequest> {
public:
    std::optional<std::string> AskSaveFile(const SaveFileRequest& request) override { return Next(request); }
};

class FakeBusy : public IBusyIndicator {
public:
    void BeginBusy() override { ++depth, ++begun; }
    void EndBusy() override { --depth; }
    int depth = 0;
    int begun = 0;
};

class FakeClose : public ICloseRequest {
public:
    void RequestClose() override { ++requests; }
    int requests = 0;
};

class FixedClock : public IClock {
public:
    std::int64_t Now() override { return now; }
    std::int64_t now = 1700000000;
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

inline std::string BrandTableImage() { return std::string(KV_BRAND_TABLE_INITIALISER, KV_BRAND_TABLE_IMAGE_SIZE); }
inline std::string PackageTableImage()
{
    return std::string(KV_PACKAGE_TABLE_INITIALISER, KV_PACKAGE_TABLE_IMAGE_SIZE);
}
inline std::string CompilerTableImage()
{
    return std::string(KV_COMPILER_TABLE_INITIALISER, KV_COMPILER_TABLE_IMAGE_SIZE);
}

// Bytes that hold no marker.
inline std::string Filler(std::size_t size, char seed = 'a')
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(seed + i % 23);
    return s;
}

// A stub as the viewer's build would ship it: program bytes around its two tables.
inline std::string FakeStub()
{
    return "\x7f" "ELF" + Filler(3000) + BrandTableImage() + Filler(500, 'A') + PackageTableImage() + Filler(2000);
}

// A builder file with its CompilerTable at tableAt, merged with stub as the
// merge tool does it.
inline std::string FakeMergedBuilder(const std::string& stub, std::size_t* tableAt = nullptr)
{
    std::string builder = "\x7f" "ELF" + Filler(1500) + CompilerTableImage() + Filler(700, 'K');
    const std::size_t at = 4 + 1500;
    if (tableAt)
        *tableAt = at;
    auto* data = reinterpret_cast<unsigned char*>(builder.data()) + at + compiler::kDataOffset;
    WriteCompilerTable({data, compiler::kDataSize}, static_cast<std::uint32_t>(builder.size()),
                       static_cast<std::uint32_t>(stub.size()));
    return builder + stub;
}

} // namespace kv
