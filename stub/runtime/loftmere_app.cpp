#include "stub/runtime/loftmere_app.h"

#include "stub/runtime/affiliate_block.h"
#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/disclaimer.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"
#include "stub/runtime/release_schedule.h"

#include "common/brand_table.h"
#include "common/clock.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_check.h"
#include "common/package_contract.h"
#include "common/path_utils.h"
#include "common/text_ops.h"
#include "common/package_messages.h"
#include "common/package_table.h"
#include "common/profile_store.h"

#include <string_view>
#include <utility>
#include <vector>

namespace kv {

namespace {

constexpr std::string_view kNoTempDirectory = "Error - unable to determine Windows TEMP directory";
constexpr std::string_view kCannotCreateTempFolder = "Error - unable to create TEMP folder";
constexpr std::string_view kNoCleanupThread = "Unexpected error - failed to create cleanup thread";

// Package<t>, then up to three "x" for starts within the same second.
constexpr int kFolderAttempts = 4;

// Keeps what work beside the main thread has to say until the main thread
// can say it, in the same order. That work asks no question.
class DeferredMessenger final : public IMessenger {
public:
    void ShowError(const std::string& text) override { m_said.push_back({true, text}); }
    void ShowInformation(const std::string& text) override { m_said.push_back({false, text}); }
    bool AskYesNo(const std::string&, bool defaultYes) override { return defaultYes; }
    void SayTo(IMessenger& messenger) const
    {
        for (const auto& [error, text] : m_said)
            error ? messenger.ShowError(text) : messenger.ShowInformation(text);
    }

private:
    std::vector<std::pair<bool, std::string>> m_said;
};

} // namespace

// The files written beside the toolkit's start, and what that had to say.
struct CLoftmereApp::EarlyFiles {
    DeferredMessenger messages;
    bool prepared = false;
    bool outOfMemory = false;
    std::unique_ptr<IBackgroundTask> task; // last: waited for before the rest goes
};

CLoftmereApp::CLoftmereApp(IStubShell& shell, IStubFileSystem& fileSystem, IClock& clock,
                           StubTables tables, PackageFile package)
    : m_shell(shell), m_fileSystem(fileSystem), m_clock(clock), m_tables(std::move(tables)),
      m_packageFile(std::move(package))
{
}

CLoftmereApp::~CLoftmereApp()
{
    // Work still writing files goes before the folder it writes to.
    m_early.reset();
}

IMessenger& CLoftmereApp::Messenger()
{
    return m_shell.Messenger();
}

std::span<const unsigned char> CLoftmereApp::PackageTableData() const
{
    if (m_tables.packageTable.size() < pkg::kDataOffset + pkg::kDataSize)
        return {};
    return std::span<const unsigned char>(m_tables.packageTable).subspan(pkg::kDataOffset, pkg::kDataSize);
}

std::string CLoftmereApp::AcceptanceKey() const
{
    const auto data = PackageTableData();
    const std::uint32_t packageId = data.empty() ? 0 : ReadHeaderWord(data, pkg::kPackageIdWord);
    // Formatted as "%d" formats the 32-bit word.
    return "Terms" + std::to_string(static_cast<std::int32_t>(packageId));
}

void CLoftmereApp::BeginStart()
{
    if (m_begun)
        return;
    m_begun = true;
    // The brand check comes before any window, store or folder; what it
    // found is said by InitInstance, once messages can be shown.
    const bool brandTableWhole = m_tables.brandTable.size() >= brand::kImageSize;
    const BrandReading brand = brandTableWhole ? CheckBrandTableImage(m_tables.brandTable) : BrandReading{};
    m_brandSound = brandTableWhole && brand.status != BrandStatus::CheckFailed;
    if (!m_brandSound)
        return;

    // The title.
    m_strAppTitle = brand.title.empty() ? std::string(kDefaultTitle) : brand.title;

    // Affiliate text.
    m_strAffiliateId = ReadAffiliateBlock(m_tables.affiliateBlock);

    // The per-user store is named after the title.
    m_profile = m_shell.OpenProfileStore(kProfileOrganisation, m_strAppTitle);

    // Acceptance, asked once per package. When it was given before, the
    // files are written while the front end starts (the toolkit, the window
    // and its browser engine); what that says waits for the window, and
    // nothing of the course is shown before every file is written.
    m_accepted = m_profile ? m_profile->GetProfileInt(kAcceptanceSection, AcceptanceKey(), 0) : 0;
    if (m_accepted == 0)
        return;
    m_early = std::make_unique<EarlyFiles>();
    m_early->task = m_shell.StartTask([this] {
        try {
            m_early->prepared = PrepareFiles(m_early->messages, m_accepted);
        } catch (...) {
            m_early->outOfMemory = true; // only an allocation throws here
        }
    });
    if (!m_early->task)
        m_early.reset(); // no thread: InitInstance writes them after the window
}

StartOutcome CLoftmereApp::InitInstance()
{
    BeginStart();
    if (!m_brandSound) {
        Messenger().ShowError(std::string(kBrandingCheckFailure));
        return StartOutcome::EndProcess;
    }
    const std::string key = AcceptanceKey();

    // The application name: every box is captioned with it from now on,
    // and the front end starts (the window program opens its window).
    m_shell.SetApplicationName(m_strAppTitle);

    bool prepared = false;
    if (m_early) {
        m_early->task->Wait();
        m_early->messages.SayTo(Messenger());
        if (m_early->outOfMemory)
            Messenger().ShowError(std::string(kInsufficientMemory));
        prepared = m_early->prepared;
    } else {
        if (m_accepted == 0) {
            if (!ConfirmDisclaimer())
                return StartOutcome::EndProcess;
            if (m_profile)
                m_profile->WriteProfileInt(kAcceptanceSection, key, m_clock.Now()); // failure not reported
        }
        prepared = PrepareFiles(Messenger(),
                                m_profile ? m_profile->GetProfileInt(kAcceptanceSection, key, 0) : 0);
    }
    if (!prepared) {
        // An empty folder goes now; one with files, at exit.
        if (m_extractFolder && m_extractFolder->WrittenNames().empty())
            m_fileSystem.RemoveFolder(*m_extractFolder);
        return StartOutcome::Failed;
    }

    // A package must hold its contents page, which is also the front page.
    if (m_strFrontPage.empty() || m_strContentsPage.empty()) {
        Messenger().ShowError(std::string(kContentsPageMissing));
        DeleteExtractedFiles();
        m_fileSystem.RemoveFolder(*m_extractFolder);
        return StartOutcome::Failed;
    }

    // The cleanup worker.
    if (!m_shell.StartWorker([] { CleanupThreadProc(nullptr); })) {
        Messenger().ShowError(std::string(kNoCleanupThread));
        return StartOutcome::Failed;
    }
    m_cleanupThreadStarted = true; // detached: nothing to join or free at exit

    // The course is ready; Run shows its first page.
    return StartOutcome::Started;
}

int CLoftmereApp::Run()
{
    return m_shell.ShowCourse(CourseToShow{m_strAppTitle, *m_extractFolder, CourseFileNames(), m_pages.frontPage,
                                           m_pages.contentsPage, m_pages.helpPage,
                                           [this](const std::string& name) { return LockedPartPage(name); },
                                           [this](const std::string& name) { return PageInPlace(name); }});
}

bool CLoftmereApp::PrepareFiles(IMessenger& messenger, std::int64_t acceptance)
{
    // This run's extraction folder.
    const std::optional<std::string> tempPath = m_fileSystem.GetTempDirectory();
    if (!tempPath) {
        messenger.ShowError(std::string(kNoTempDirectory));
        return false;
    }
    // Folders of earlier runs that ended without their clean-up go first.
    m_fileSystem.SweepStaleFolders(*tempPath);
    if (!CreateExtractFolder(*tempPath)) {
        messenger.ShowError(std::string(kCannotCreateTempFolder));
        return false;
    }
    // Extraction; what was written before a failure goes in ExitInstance.
    return LoadPackage(messenger, acceptance, PackageTableData(), m_packageFile);
}

bool CLoftmereApp::CreateExtractFolder(const std::string& tempPath)
{
    std::string folder = tempPath + "Package" + std::to_string(m_clock.Now());
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        if (attempt > 0)
            folder += 'x';
        switch (m_fileSystem.CreatePrivateFolder(folder, m_extractFolder)) {
        case CreateFolderResult::Created:
            m_strExtractFolder = folder + "/";
            return true;
        case CreateFolderResult::AlreadyExists:
            continue;
        case CreateFolderResult::Failed:
            return false;
        }
    }
    // Four names anyone can foresee are taken: one nobody can, made the
    // same way (private, locked, swept and removed like the others).
    const std::optional<std::string> digits = UnguessableDigits();
    if (!digits)
        return false;
    folder = tempPath + "Package" + std::to_string(m_clock.Now()) + "-" + *digits;
    if (m_fileSystem.CreatePrivateFolder(folder, m_extractFolder) != CreateFolderResult::Created)
        return false;
    m_strExtractFolder = folder + "/";
    return true;
}

int CLoftmereApp::ExitInstance(int frameworkResult)
{
    // Files still being written (a start that failed before it waited for
    // them) are whole before they go. The front end let go of the folder
    // when it returned. Nothing is written after the clean-up.
    m_early.reset();
    m_package.reset();
    m_heldBack.clear();
    DeleteExtractedFiles();
    if (m_extractFolder)
        m_fileSystem.RemoveFolder(*m_extractFolder); // stays when foreign files remain
    return frameworkResult;
}

bool CLoftmereApp::ConfirmDisclaimer()
{
    return Messenger().AskYesNo(DisclaimerMessage(), false);
}

void CLoftmereApp::DeleteExtractedFiles()
{
    // By the folder's descriptor: a link put in the folder's place, or a
    // file put in place of one of ours, is not ours to delete.
    if (m_extractFolder)
        m_extractFolder->DeleteWritten();
}

bool CLoftmereApp::LoadPackage(IMessenger& messenger, std::int64_t acceptance,
                               std::span<const unsigned char> tableData, const PackageFile& package)
{
    PackageLoadSettings settings;
    settings.folder = m_extractFolder.get();
    settings.affiliateId = m_strAffiliateId;
    settings.acceptance = acceptance;
    settings.now = m_clock.Now();
    m_acceptance = acceptance;
    std::optional<PackagePages> pages = LoadPackageFiles(messenger, tableData, package, settings, &m_package);
    if (!pages)
        return false;
    m_heldBack = std::move(pages->heldBack);
    m_pages = std::move(*pages);
    // Full paths, as the Home and Help commands were given them; a name
    // the package lacks stays "".
    const auto pathOf = [this](const std::string& name) { return name.empty() ? name : m_strExtractFolder + name; };
    m_strFrontPage = pathOf(m_pages.frontPage);
    m_strContentsPage = pathOf(m_pages.contentsPage);
    m_strHelpPage = pathOf(m_pages.helpPage);
    return true;
}

std::string CLoftmereApp::BuildProductList(std::int32_t days)
{
    const std::int64_t acceptance =
        m_profile ? m_profile->GetProfileInt(kAcceptanceSection, AcceptanceKey(), 0) : 0;
    return kv::BuildProductList(ReadDirectory(PackageTableData()), days, acceptance, m_clock.Now());
}

std::optional<std::string> CLoftmereApp::LockedPartPage(std::string_view name) const
{
    const auto data = PackageTableData();
    if (data.empty() || m_strContentsPage.empty())
        return std::nullopt;
    const auto days = static_cast<std::int32_t>(ReadHeaderWord(data, pkg::kDaysBetweenPartsWord));
    const std::int64_t wait = DaysUntilRelease(ReadDirectory(data), name, days, m_acceptance, m_clock.Now());
    if (wait == 0)
        return std::nullopt;
    return MakeLockedPartPage(m_strAppTitle, name, wait);
}

std::optional<std::string> CLoftmereApp::PageInPlace(std::string_view name) const
{
    if (std::optional<std::string> locked = LockedPartPage(name))
        return locked;
    if (!m_package || m_strContentsPage.empty())
        return std::nullopt;
    const std::string stored(name);
    // The list as it stands now: a part released while the course is open
    // has its link at the next reload. The file written at start stays as
    // it was; a page too large to make again is served from it.
    if (stored == kContentsPageName)
        return m_package->ContentsPage(m_acceptance, m_clock.Now());
    if (m_heldBack.count(stored) == 0)
        return std::nullopt;
    // Released since the start: written now, as the start would have.
    if (m_package->ExtractPage(stored)) {
        m_heldBack.erase(stored);
        return std::nullopt;
    }
    // Not written (a full disk, say): read from the package all the same,
    // and tried again at the next request. What half a write left is never
    // served.
    if (std::optional<std::string> page = m_package->PageText(stored))
        return page;
    return "<!DOCTYPE html>\r\n<HTML><BODY><P>" +
           EscapeHtmlText(FormatMessageText(kFailedToWriteFile, m_strExtractFolder + stored)) +
           "</P></BODY></HTML>\r\n";
}

std::set<std::string> CLoftmereApp::CourseFileNames() const
{
    std::set<std::string> names(m_heldBack);
    if (m_extractFolder)
        for (std::string& name : m_extractFolder->WrittenNames())
            names.insert(std::move(name));
    return names;
}

int RunLoftmere(CLoftmereApp& app)
{
    switch (app.InitInstance()) {
    case StartOutcome::EndProcess:
        return kEndProcessExitCode;
    case StartOutcome::Failed:
        app.ExitInstance(kFailedStartExitCode);
        return kFailedStartExitCode;
    case StartOutcome::Started:
        break;
    }
    return app.ExitInstance(app.Run());
}

} // namespace kv
