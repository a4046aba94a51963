#include "builder/app/cli/build_command.h"

#include "builder/app/cli/cli_messenger.h"
#include "builder/app/cli/cli_platform.h"
#include "builder/app/cli/package_signing.h"
#include "builder/app/core/builder_core.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/core/silent_messenger.h"
#include "builder/convert/advert_block.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/path_utils.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnableToScanFolder = "Unable to scan folder \n\n%s";

// Absolute, with "." and ".." and symbolic links resolved as far as the
// path exists, so that two spellings of one folder compare equal.
std::string ResolvePath(const std::string& base, const std::string& path)
{
    fs::path p = fs::path(path);
    if (p.is_relative())
        p = fs::path(base) / p;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec)
        resolved = p.lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

void ApplyOptions(const BuildOptions& options, const std::string& currentFolder, BuilderState& state)
{
    auto set = [](const std::optional<std::string>& value, std::string& field) {
        if (value)
            field = *value;
    };
    set(options.name, state.ProductName);
    set(options.siteName, state.WebName);
    set(options.siteLink, state.WebLink);
    set(options.adTitle, state.AdvertTitle2);
    set(options.adText, state.AdvertText2);
    set(options.adLinkText, state.AdvertLinkText2);
    set(options.adLink, state.AdvertLink2);
    set(options.days, state.DaysApart);
    set(options.yourName, state.YourName);
    // A command does the same every time: the layout is the one named, else classic.
    state.Layout = options.layout ? ParseLayoutName(*options.layout).value_or(PageLayout::Classic)
                                  : PageLayout::Classic;
    if (options.adImage) {
        state.AdvertImageOrigin2 = ValueOrigin::Author;
        // Stored in the settings file and read at build time: keep it absolute.
        state.AdvertImagePath2 = options.adImage->empty() ? std::string()
                                                          : ResolvePath(currentFolder, *options.adImage);
        state.AdvertImageName2 = GetFileNameOfPath(state.AdvertImagePath2);
    }
}

// Where the package goes: -o, or "ecourse.run" ("ecourse.exe" for Windows)
// in the current folder; an existing folder named by -o gets that name
// inside it.
std::string PackagePath(const BuildOptions& options, const std::string& currentFolder)
{
    const std::string defaultName(DefaultPackageName(PlatformOf(options)));
    if (!options.output)
        return ResolvePath(currentFolder, defaultName);
    const std::string path = ResolvePath(currentFolder, *options.output);
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return ResolvePath(path, defaultName);
    return path;
}

// What the build will see of the folder: the files it leaves out (hidden
// files, editors' backups), one line each, so that none goes missing
// unnoticed; then, on a terminal, how many it gathers.
void TellGathering(IMessenger& messenger, std::ostream* progress, const std::string& sourcePath)
{
    SilentMessenger silent;
    SourceFileTable table;
    if (!ScanSourceFolder(silent, sourcePath, table))
        return; // the build reports it
    std::sort(table.skipped.begin(), table.skipped.end(),
              [](const std::string& a, const std::string& b) { return SourceNameLess(a, b); });
    for (const std::string& name : table.skipped)
        messenger.ShowInformation("Skipped \"" + name + "\" (" + std::string(WhyNotContent(name)) + ")");
    if (progress != nullptr)
        *progress << "Gathering " << table.entries.size() << (table.entries.size() == 1 ? " file" : " files")
                  << "..." << std::endl;
}

// What the command line's image messages end with: it has no Browse button.
// The first advert's image has no option; it can only come from the
// folder's settings file, and the note after the message says so.
constexpr std::string_view kImageOptionRemedy = "\n\nUse --ad-image to choose another image,\nor --ad-image \"\" for none";

// Loads the folder's settings file and names, one line each, the values it
// brought that the options do not set. Returns their keys.
std::vector<std::string_view> LoadFolderSettings(BuilderState& state, const BuildOptions& options,
                                                 IMessenger& messenger)
{
    const std::vector<PersistedValue> before = PersistedValues(state);
    AcceptingMessenger accepting(messenger);
    if (LoadSettingsFromFile(state, accepting) == SettingsLoad::NoFile)
        return {};
    const std::vector<PersistedValue> after = PersistedValues(state);
    const std::vector<std::string_view> optionKeys = SettingsKeysSetBy(options);
    std::vector<std::string_view> taken;
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
        if (after[i].value == before[i].value ||
            std::find(optionKeys.begin(), optionKeys.end(), after[i].key) != optionKeys.end())
            continue;
        taken.push_back(after[i].key);
        messenger.ShowInformation("From " + SettingsFilePath(state) + ": " + std::string(after[i].key) + " \"" +
                                  after[i].value + "\"");
    }
    return taken;
}

// After a refusal of a value that came from the folder's settings file, the
// line that says so and names the option that changes it.
void NoteStoredValue(IMessenger& messenger, const std::vector<std::string_view>& taken, const std::string& file,
                     std::string_view key)
{
    if (std::find(taken.begin(), taken.end(), key) == taken.end())
        return;
    const std::string_view option = OptionOfSettingsKey(key);
    std::string note = std::string(key) + " comes from " + file + "; ";
    if (!option.empty())
        note += std::string(option) + " changes it, ";
    note += "--fresh ignores the file";
    messenger.ShowError(note);
}

} // namespace

std::string PickSourceFile(const std::string& folder)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return {};
    std::string first;
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        if (!entry.is_regular_file(typeError))
            continue;
        const std::string name = entry.path().filename().string();
        if (first.empty() || SourceNameLess(name, first))
            first = name;
    }
    return first.empty() ? std::string() : folder + "/" + first;
}

int RunBuildCommand(const BuildOptions& options, BuildEnvironment& environment, const StubLoader& loadStub)
{
    QuietMessenger quiet(environment.messenger);
    IMessenger& messenger = options.quiet ? quiet : environment.messenger;
    NullProfileStore profile;
    FixedSaveFileDialog saveDialog(PackagePath(options, environment.currentFolder));
    NoBusyIndicator busy;
    NoCloseRequest close;
    std::vector<std::string_view> taken; // keys of the values the folder's settings file brought
    std::string settingsFile;
    ValueAdvice advice;
    advice.imageRemedy = kImageOptionRemedy;
    advice.hiddenImageRemedy = {};
    advice.refused = [&](std::string_view key) { NoteStoredValue(messenger, taken, settingsFile, key); };
    // A package to be signed is signed before it counts as made; without
    // the tool to sign it, nothing is built.
    const std::optional<SigningRequest> signing = SigningRequestOf(options);
    std::optional<std::string> signTool;
    if (signing && !(signTool = FindProgram(environment.signTool))) {
        messenger.ShowError(std::string(kNoSigningTool));
        return 1;
    }
    BuilderServices services{messenger, profile, saveDialog, busy, close, environment.clock, advice};
    CBuilderCore core(services);
    if (signing)
        core.SetFinishPackage([&](const std::string& path) {
            SigningRequest request = *signing;
            request.description = core.State().ProductName;
            request.link = core.State().WebLink;
            return SignPackage(request, path, *signTool, messenger);
        });

    // The dialog's start-up: the stub first, then the (default) values.
    if (!loadStub(core))
        return 1;
    const PackagePlatform platform = PlatformOf(options);
    if (platform == PackagePlatform::Windows && !core.HasWindowsStub()) {
        messenger.ShowError(std::string(kNoWindowsStub));
        return 1;
    }
    core.LoadSettingsFromProfile();
    BuilderState& state = core.State();

    // "Select File": the folder named, or the file named and its folder.
    const std::string source = ResolvePath(environment.currentFolder, options.folder);
    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    if (fs::is_regular_file(status)) {
        state.SourcePath = source;
    } else if (fs::is_directory(status)) {
        state.SourcePath = PickSourceFile(source);
        if (state.SourcePath.empty()) {
            fs::directory_iterator probe(source, ec);
            if (ec) {
                ShowFormattedError(messenger, kUnableToScanFolder, source + "/");
                return 1;
            }
        }
    } else {
        ShowFormattedError(messenger, kUnableToScanFolder, source + "/");
        return 1;
    }
    if (!state.SourcePath.empty()) {
        state.SourcePattern = GetFolderOfPath(state.SourcePath) + "*.*";
        settingsFile = SettingsFilePath(state);
        if (!options.fresh)
            taken = LoadFolderSettings(state, options, messenger);
    }
    ApplyOptions(options, environment.currentFolder, state);

    if (!state.SourcePath.empty())
        TellGathering(messenger, options.quiet ? nullptr : environment.progress, state.SourcePath);
    const auto written = core.Create(CBuilderCore::SettingsSave::AfterPackage, platform);
    if (!written)
        return 1;
    // Said once for the whole package, after it is written: a refused build has no pages.
    if (!HasAdvertLink(state))
        messenger.ShowInformation(std::string(kNoAdvertLink));
    environment.out << *written << std::endl;
    return 0;
}

} // namespace kv
