#include "builder/app/core/builder_core.h"

#include "builder/app/core/input_validation.h"
#include "common/messenger.h"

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

std::optional<std::string> CBuilderCore::Create(SettingsSave when)
{
    if (!ValidateDialogInputs(m_state, m_services.messenger, m_services.advice))
        return std::nullopt;
    if (when == SettingsSave::BeforeBuild)
        SaveSettings(m_state, m_services.profile);
    if (!m_hasStub)
        return std::nullopt;
    auto path = BuildPackage(m_state, m_stub, m_entryCount, m_services);
    if (!path)
        return std::nullopt;
    if (when == SettingsSave::AfterPackage)
        SaveSettings(m_state, m_services.profile);
    m_services.messenger.ShowInformation(std::string(kPackageCreated));
    return path;
}

} // namespace kv
