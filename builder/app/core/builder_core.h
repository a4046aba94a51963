#pragma once
// The state the builder's dialog owns for its life, with the dialog's start-up
// and Create steps that are not window work. The dialog and the command-line
// program both drive one of these.

#include "builder/app/core/compiler_table.h"
#include "builder/app/core/package_builder.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/core/stub_image.h"
#include "builder/convert/builder_state.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

// A builder carrying no Windows stub, asked for a Windows package.
inline constexpr std::string_view kNoWindowsStub =
    "This Coursewright cannot make Windows packages: it was built without the Windows launcher";

class CBuilderCore {
public:
    explicit CBuilderCore(BuilderServices services) : m_services(services) {}

    BuilderState& State() { return m_state; }
    const StubImage& Stub() const { return m_stub; }
    int EntryCount() const { return m_entryCount; }
    // The PackageTable data area of the Linux stub as the last build filled it.
    std::span<const unsigned char> PackageTableData() { return m_stub.PackageData(); }
    const StubImage& WindowsStub() const { return m_windowsStub; }
    bool HasWindowsStub() const { return m_hasWindowsStub; }

    // Start-up: the values of the last Create from section "LU".
    void LoadSettingsFromProfile() { kv::LoadSettingsFromProfile(m_state, m_services.profile); }

    // Start-up: takes the stub out of the builder file at ownPath. False after
    // the message; the program then ends with exit code 1.
    bool TakeStubImage(const CompilerTable& table, const std::string& ownPath);

    // Start-up, after TakeStubImage: takes the Windows stub out of the same
    // file when table (the WindowsStubTable) says the builder carries one;
    // true without one. False after the message of a stub that cannot be
    // taken out (the same messages); the program then ends with exit code 1.
    bool TakeWindowsStubImage(const CompilerTable& table, const std::string& ownPath);

    // After a file pick: offers the folder's settings file.
    SettingsLoad LoadFolderSettings() { return LoadSettingsFromFile(m_state, m_services.messenger); }

    // When Create saves the settings. The dialog saves them before the build,
    // so a failed build keeps what the author typed; the command line only
    // after the package is written, so a failed run (a value it then
    // refused) cannot poison the folder for the runs after it.
    // A preview saves nothing and copies nothing into the folder.
    enum class SettingsSave { BeforeBuild, AfterPackage, Never };

    // The Create button, after the controls' values are in State():
    // validation stage A, settings saved, BuildPackage, then "Package created
    // successfully". Returns the package path; nullopt when the dialog stays
    // open (or, after a failed write, when the close request has been made).
    // only: the one kind of package to make (the command line's
    // --platform); unset, the save dialog offers every kind the builder
    // carries (the dialog).
    // The values saved are those stage A leaves, taken before the build
    // (which converts the advert text for its pages), with a picture chosen
    // outside the course folder copied into it first; keep, when given, may
    // change the copy that is saved (the command line keeps out --days 0).
    std::optional<std::string> Create(SettingsSave when = SettingsSave::BeforeBuild,
                                      std::optional<PackagePlatform> only = std::nullopt,
                                      const std::function<void(BuilderState& saved)>& keep = {});

    // Runs on the written package before it counts as made (the command
    // line signs it there); false: it has said why and removed the package.
    void SetFinishPackage(std::function<bool(const std::string& path)> finish) { m_finish = std::move(finish); }
    // The package the next Create builds a new edition of (ReadEdition);
    // "" builds a new package.
    void SetUpdatedPackage(std::string path) { m_updatedPackage = std::move(path); }
    // The dialog's way: a package of the same course that the save replaces
    // is updated rather than replaced by a new package.
    void SetEditionOnReplace(bool on) { m_editionOnReplace = on; }

private:
    BuilderServices m_services;
    std::function<bool(const std::string& path)> m_finish;
    BuilderState m_state;
    StubImage m_stub;
    bool m_hasStub = false;
    StubImage m_windowsStub;
    bool m_hasWindowsStub = false;
    int m_entryCount = 0;
    std::string m_updatedPackage;
    bool m_editionOnReplace = false;
};

} // namespace kv
