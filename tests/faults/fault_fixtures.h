#pragma once
// What the fault tests share: a file-size limit that stands in for a full
// disk, a viewer start-up over the real file system in a private temporary
// folder, and packages written by the builder's own code.

#include "fake_builder.h"

#include "builder/app/core/package_builder.h"
#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"
#include "common/brand_table.h"
#include "common/embedded_table.h"
#include "common/package_table.h"
#include "stub/runtime/affiliate_block.h"
#include "stub/runtime/loftmere_app.h"
#include "stub/runtime/posix/posix_file_system.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace kv {

// While alive, no file of this process grows past `bytes`: writes beyond
// fail with EFBIG as on a full disk (SIGXFSZ ignored). Works for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_ok = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_old;
        small.rlim_cur = bytes;
        m_ok = m_ok && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return m_ok; }

private:
    struct rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_ok = false;
};

// Every path below root, relative, with the bytes of each file ("<dir>" for
// folders, "<link>" for links): a snapshot to compare before and after.
inline std::map<std::string, std::string> TreeOf(const std::filesystem::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        if (e.is_symlink())
            tree[rel] = "<link>";
        else if (e.is_directory())
            tree[rel] = "<dir>";
        else
            tree[rel] = ReadFileBytes(e.path());
    }
    return tree;
}

inline std::set<std::string> NamesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

inline std::span<const unsigned char> AsBytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// ---- The viewer ------------------------------------------------------------

class DoneTask : public IBackgroundTask {
public:
    void Wait() override {}
};

// Accepts the disclaimer, keeps the acceptance, starts no real worker.
class ViewerShell : public IStubShell {
public:
    ViewerShell() { messenger.answers.assign(8, true); }
    IMessenger& Messenger() override { return messenger; }
    void SetApplicationName(const std::string&) override {}
    std::unique_ptr<IProfileStore> OpenProfileStore(const std::string&, const std::string&) override
    {
        return std::make_unique<MemoryProfileStore>();
    }
    bool StartWorker(std::function<void()>) override { return true; }
    // No thread: the work is done before the call returns.
    std::unique_ptr<IBackgroundTask> StartTask(std::function<void()> body) override
    {
        body();
        return std::make_unique<DoneTask>();
    }
    // The reader closes the course at once.
    int ShowCourse(const CourseToShow& course) override
    {
        shown = course.frontPage;
        return 0;
    }
    RecordingMessenger messenger;
    std::string shown;
};

// The real file system with the temporary directory set to a test folder.
class TempRootedFileSystem : public IStubFileSystem {
public:
    explicit TempRootedFileSystem(std::string temp) : m_temp(std::move(temp)) {}
    std::optional<std::string> GetTempDirectory() override { return m_temp; }
    void SweepStaleFolders(const std::string& tempPath) override { m_real.SweepStaleFolders(tempPath); }
    CreateFolderResult CreatePrivateFolder(const std::string& path, std::unique_ptr<ExtractFolder>& folder) override
    {
        return m_real.CreatePrivateFolder(path, folder);
    }
    void RemoveFolder(ExtractFolder& folder) override { m_real.RemoveFolder(folder); }

private:
    std::string m_temp;
    PosixFileSystem m_real;
};

// The viewer's tables as the running image carries them: the same bytes as
// the package file, found by their markers.
inline StubTables TablesOfPackageFile(const std::string& file)
{
    StubTables tables;
    const auto bytes = AsBytes(file);
    if (auto at = FindMarkerPair(bytes, BrandTableMarker(), brand::kMarkerDistance))
        tables.brandTable.assign(bytes.begin() + *at, bytes.begin() + *at + brand::kImageSize);
    if (auto at = FindMarkerPair(bytes, PackageTableMarker(), pkg::kMarkerDistance))
        tables.packageTable.assign(bytes.begin() + *at, bytes.begin() + *at + pkg::kImageSize);
    const std::string marker = AffiliateBlockMarker();
    std::string block = marker + std::string(PlaceholderDigits()) + '\0' + marker + '\0';
    tables.affiliateBlock.assign(block.begin(), block.end());
    return tables;
}

// ---- The builder -----------------------------------------------------------

// A course of one text lesson, "Pond Life", in dir/course.
inline BuilderState OneLessonCourse(const TempDir& dir, const std::string& days = "0")
{
    BuilderState state;
    state.ProductName = "Pond Life";
    state.DaysApart = days;
    state.SourcePath = dir.Write("course/lesson.txt", "The first lesson.");
    return state;
}

// Builds the course folder of sourcePath into out with the builder's code.
// The package file's bytes, or "" after a failure (messages in world).
inline std::string BuildWithBuilder(FakeWorld& world, BuilderState& state, const std::string& out)
{
    StubImage stub = TakeFakeStubImage().value();
    world.saveDialog.answers.push_back(out);
    auto services = world.Services();
    int entryCount = 0;
    const auto path = BuildPackage(state, stub, entryCount, services);
    return path ? ReadFileBytes(*path) : std::string();
}

} // namespace kv
