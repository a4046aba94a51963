#include "stub/runtime/loftmere_app.h"

#include "stub/runtime/affiliate_block.h"
#include "stub/runtime/cleanup_worker.h"
#include "stub/runtime/disclaimer.h"
#include "stub/runtime/extract_folder.h"
#include "stub/runtime/package_loader.h"
#include "stub/runtime/release_schedule.h"

#include "common/brand_table.h"
#include "common/clock.h"
#include "common/messenger.h"
#include "common/package_check.h"
#include "common/package_messages.h"
#include "common/package_table.h"
#include "common/profile_store.h"

#include <string_view>

namespace kv {

namespace {

constexpr std::string_view kNoTempDirectory = "Error - unable to determine Windows TEMP directory";
constexpr std::string_view kCannotCreateTempFolder = "Error - unable to create TEMP folder";
constexpr std::string_view kNoCleanupThread = "Unexpected error - failed to create cleanup thread";

// Package<t>, then up to three "x" for starts within the same second.
constexpr int kFolderAttempts = 4;

} // namespace

CLoftmereApp::CLoftmereApp(IStubShell& shell, IStubFileSystem& fileSystem, IClock& clock,
                           StubTables tables, std::string exePath)
    : m_shell(shell), m_fileSystem(fileSystem), m_clock(clock), m_tables(std::move(tables)),
      m_exePath(std::move(exePath))
{
}

CLoftmereApp::~CLoftmereApp() = default;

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

StartOutcome CLoftmereApp::InitInstance()
{
    // The brand check comes before any window, store or folder.
    const bool brandTableWhole = m_tables.brandTable.size() >= brand::kImageSize;
    const BrandReading brand = brandTableWhole ? CheckBrandTableImage(m_tables.brandTable) : BrandReading{};
    if (!brandTableWhole || brand.status == BrandStatus::CheckFailed) {
        Messenger().ShowError(std::string(kBrandingCheckFailure));
        return StartOutcome::EndProcess;
    }

    // Title and application name.
    m_strAppTitle = brand.title.empty() ? std::string(kDefaultTitle) : brand.title;
    m_shell.SetApplicationName(m_strAppTitle);

    // Affiliate text.
    m_strAffiliateId = ReadAffiliateBlock(m_tables.affiliateBlock);

    // The per-user store is named after the title.
    m_profile = m_shell.OpenProfileStore(kProfileOrganisation, m_strAppTitle);

    // Main window, maximized, captioned with the title.
    m_mainWindow = m_shell.CreateMainWindow(*this);
    if (!m_mainWindow)
        return StartOutcome::Failed;
    m_mainWindow->ShowWindowMaximized();
    m_mainWindow->SetCaption(m_strAppTitle);

    // Acceptance, asked once per package.
    const std::string key = AcceptanceKey();
    const std::int64_t accepted = m_profile ? m_profile->GetProfileInt(kAcceptanceSection, key, 0) : 0;
    if (accepted == 0) {
        if (!ConfirmDisclaimer())
            return StartOutcome::EndProcess;
        if (m_profile)
            m_profile->WriteProfileInt(kAcceptanceSection, key, m_clock.Now()); // failure not reported
    }

    // This run's extraction folder.
    const std::optional<std::string> tempPath = m_fileSystem.GetTempDirectory();
    if (!tempPath) {
        Messenger().ShowError(std::string(kNoTempDirectory));
        return StartOutcome::Failed;
    }
    // Folders of earlier runs that ended without their clean-up go first.
    m_fileSystem.SweepStaleFolders(*tempPath);
    if (!CreateExtractFolder(*tempPath)) {
        Messenger().ShowError(std::string(kCannotCreateTempFolder));
        return StartOutcome::Failed;
    }

    // Extraction; what was written before a failure goes in ExitInstance.
    if (!LoadPackage(PackageTableData(), m_exePath)) {
        // An empty folder goes now; one with files, at exit.
        if (m_extractFolder->WrittenNames().empty())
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

    // The first page.
    m_mainWindow->Navigate(m_strFrontPage);
    return StartOutcome::Started;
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
    return false;
}

int CLoftmereApp::ExitInstance(int frameworkResult)
{
    // The window goes first, as the toolkit would destroy it before exit.
    m_mainWindow.reset();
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

bool CLoftmereApp::LoadPackage(std::span<const unsigned char> tableData, const std::string& exePath)
{
    PackageLoadSettings settings;
    settings.folder = m_extractFolder.get();
    settings.affiliateId = m_strAffiliateId;
    settings.acceptance = m_profile ? m_profile->GetProfileInt(kAcceptanceSection, AcceptanceKey(), 0) : 0;
    settings.now = m_clock.Now();
    std::optional<PackagePages> pages = LoadPackageFiles(Messenger(), tableData, exePath, settings);
    if (!pages)
        return false;
    m_strFrontPage = std::move(pages->frontPage);
    m_strContentsPage = std::move(pages->contentsPage);
    m_strHelpPage = std::move(pages->helpPage);
    return true;
}

std::string CLoftmereApp::BuildProductList(std::int32_t days)
{
    const std::int64_t acceptance =
        m_profile ? m_profile->GetProfileInt(kAcceptanceSection, AcceptanceKey(), 0) : 0;
    return kv::BuildProductList(ReadDirectory(PackageTableData()), days, acceptance, m_clock.Now());
}

int RunLoftmere(CLoftmereApp& app, const std::function<int()>& runEventLoop)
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
    return app.ExitInstance(runEventLoop());
}

} // namespace kv
