#include "builder/app/core/builder_core.h"

#include "builder/app/core/advert_picture.h"
#include "builder/app/core/input_validation.h"
#include "builder/app/core/package_edition.h"
#include "builder/app/core/stub_version.h"
#include "common/messenger.h"

#include <vector>

namespace kv {

bool CBuilderCore::TakeStubImage(const CompilerTable& table, const std::string& ownPath)
{
    auto stub = ExtractStubImage(table, ownPath, m_services.messenger);
    if (!stub)
        return false;
    m_stub = std::move(*stub);
    m_hasStub = true;
    return true;
}

bool CBuilderCore::TakeWindowsStubImage(const CompilerTable& table, const std::string& ownPath)
{
    if (!table.merged)
        return true;
    auto stub = ExtractStubImage(table, ownPath, m_services.messenger);
    if (!stub)
        return false;
    m_windowsStub = std::move(*stub);
    m_hasWindowsStub = true;
    // Its properties (title, author, version) are filled per package; a
    // stub without a version resource makes packages without one.
    TakeVersionBlock(m_windowsStub);
    return true;
}

std::optional<std::string> CBuilderCore::Create(SettingsSave when, std::optional<PackagePlatform> only,
                                                const std::function<void(BuilderState& saved)>& keep)
{
    if (only == PackagePlatform::Windows && !m_hasWindowsStub) {
        m_services.messenger.ShowError(std::string(kNoWindowsStub));
        return std::nullopt;
    }
    if (!ValidateDialogInputs(m_state, m_services.messenger, m_services.advice))
        return std::nullopt;
    // The dialog copies the picture now, as its settings are saved now; the
    // command line once the package is written, so a failed run leaves the
    // folder as it was.
    if (when == SettingsSave::BeforeBuild && !CopyAdvertPicturesIntoCourse(m_state, m_services.messenger))
        return std::nullopt;
    // The build converts the advert text for its pages; what is saved is what
    // the author wrote.
    BuilderState saved = m_state;
    if (keep)
        keep(saved);
    if (when == SettingsSave::BeforeBuild)
        SaveSettings(saved, m_services.profile);
    if (!m_hasStub)
        return std::nullopt;
    // The old package is read before anything is written: the new edition
    // may take its place.
    std::optional<Edition> edition;
    if (!m_updatedPackage.empty()) {
        edition = ReadEdition(m_services.messenger, m_updatedPackage, m_state.ProductName);
        if (!edition)
            return std::nullopt;
    }
    EditionRequest editions;
    editions.edition = edition ? &*edition : nullptr;
    editions.ofReplacedPackage = m_editionOnReplace;
    std::vector<PackageStub> stubs;
    if (only != PackagePlatform::Windows)
        stubs.push_back({PackagePlatform::Linux, &m_stub});
    if (only != PackagePlatform::Linux && m_hasWindowsStub)
        stubs.push_back({PackagePlatform::Windows, &m_windowsStub});
    auto path = BuildPackage(m_state, stubs, m_entryCount, m_services, &editions);
    if (!path || (m_finish && !m_finish(*path)))
        return std::nullopt;
    if (when == SettingsSave::AfterPackage) {
        // A picture that cannot be copied is left out of the settings, so
        // that the next run is not refused what this one took.
        if (!CopyAdvertPicturesIntoCourse(saved, m_services.messenger)) {
            for (std::string* picture : {&saved.AdvertImagePath, &saved.AdvertImagePath2})
                if (PictureLiesOutsideCourse(saved, *picture))
                    picture->clear();
        }
        SaveSettings(saved, m_services.profile);
    }
    if (editions.kept)
        m_services.messenger.ShowInformation(KeptReadersMessage(*editions.kept));
    m_services.messenger.ShowInformation(std::string(kPackageCreated));
    return path;
}

} // namespace kv
