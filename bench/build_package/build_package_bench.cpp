// kv_bench_build_package COURSE_FILE OUTPUT
//
// Builds one package from the folder of COURSE_FILE with a stand-in stub
// (program bytes around the shipped table images), answering the save dialog
// with OUTPUT. run.sh times it beside tar of the same folder.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/package_builder.h"
#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"
#include "common/clock.h"
#include "common/messenger.h"
#include "common/profile_store.h"
#include "common/table_images.h"

#include <cstdio>
#include <map>
#include <string>

namespace kv {

namespace {

// Messages go to standard error; a question gets No, whatever default the caller passes.
class PrintingMessenger final : public IMessenger {
public:
    void ShowError(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    void ShowInformation(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool AskYesNo(const std::string&, bool) override { return false; }
};

// Reads hand back the caller's default, so the measured build does not depend on settings saved on
// the machine. Writes report success although nothing is kept, so callers carry on as after a
// stored value.
class NoStore final : public IProfileStore {
public:
    std::int64_t GetProfileInt(const std::string&, const std::string&, std::int64_t d) override { return d; }
    bool WriteProfileInt(const std::string&, const std::string&, std::int64_t) override { return true; }
    std::string GetProfileString(const std::string&, const std::string&, const std::string& d) override { return d; }
    bool WriteProfileString(const std::string&, const std::string&, const std::string&) override { return true; }
};

class FixedAnswer final : public ISaveFileDialog {
public:
    explicit FixedAnswer(std::string path) : m_path(std::move(path)) {}
    std::optional<std::string> AskSaveFile(const SaveFileRequest&) override { return m_path; }

private:
    std::string m_path;
};

class NoBusy final : public IBusyIndicator {
public:
    void BeginBusy() override {}
    void EndBusy() override {}
};

class NoClose final : public ICloseRequest {
public:
    void RequestClose() override {}
};

// About the size of the real viewer program.
std::string StandInStub()
{
    // The filler comes to 2,097,152 + 4,096 + 524,288 bytes, to which the two table images add
    // their own sizes. The images sit apart from each other, with filler before, between and after
    // them.
    std::string stub(2 * 1024 * 1024, 'x');
    // The explicit length matters: without it the string would end at the first zero byte of the
    // image.
    stub += std::string(KV_BRAND_TABLE_INITIALISER, KV_BRAND_TABLE_IMAGE_SIZE);
    stub += std::string(4096, 'y');
    stub += std::string(KV_PACKAGE_TABLE_INITIALISER, KV_PACKAGE_TABLE_IMAGE_SIZE);
    stub += std::string(512 * 1024, 'z');
    return stub;
}

} // namespace


// Exit codes are 2 for wrong usage, 1 when the stub or the build fails, and 0 when the package was
// built.
int ProgramMain(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_bench_build_package COURSE_FILE OUTPUT\n");
        return 2;
    }
    PrintingMessenger messenger;
    const std::string stubBytes = StandInStub();
    // The size comes from the bytes just built, so a change to StandInStub needs no change here.
    const CompilerTable table{true, 0, static_cast<std::uint32_t>(stubBytes.size())};
    // The span only points into stubBytes, which must therefore stay alive and unchanged while it
    // is in use.
    auto stub = ExtractStubImage(
        table, std::span(reinterpret_cast<const unsigned char*>(stubBytes.data()), stubBytes.size()), messenger);
    if (!stub)
        return 1;

    BuilderState state;
    state.ProductName = "Benchmark Course";
    state.SourcePath = argv[1];
    // The days are text here, as in the builder's state, not a number.
    state.DaysApart = "1";
    NoStore store;
    FixedAnswer save(argv[2]);
    NoBusy busy;
    NoClose close;
    SystemClock clock;
    BuilderServices services{messenger, store, save, busy, close, clock};
    int entryCount = 0;
    // entryCount is required by the call, but its result is not read here.
    return BuildPackage(state, *stub, entryCount, services) ? 0 : 1;
}

} // namespace kv

int main(int argc, char** argv)
{
    return kv::ProgramMain(argc, argv);
}
