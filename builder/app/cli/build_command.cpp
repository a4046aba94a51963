#include "builder/app/cli/build_command.h"

#include "builder/app/cli/cli_messenger.h"
#include "builder/app/cli/cli_platform.h"
#include "builder/app/cli/package_signing.h"
#include "builder/app/core/builder_core.h"
#include "builder/app/core/course_parts.h"
#include "builder/app/core/file_selection.h"
#include "builder/app/core/input_validation.h"
#include "builder/app/core/settings_file.h"
#include "builder/app/core/silent_messenger.h"
#include "builder/convert/advert_block.h"
#include "builder/convert/source_kind.h"
#include "builder/convert/source_scan.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/package_check.h"
#include "common/package_table.h"
#include "common/path_utils.h"
#include "common/text_ops.h"
#include "stub/runtime/release_schedule.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUnableToScanFolder = "Unable to scan folder \n\n%s";
constexpr std::string_view kStrictStops = "The course check found the problems above, and --strict stops at them";
constexpr std::string_view kNoCheckFolder = "The check cannot start: no private folder could be made in the temporary directory";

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
        // Read at build time from wherever the run started: made absolute
        // (the settings file then names one inside the course folder
        // relative to it).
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

// The success line of a package no one gets: check builds one only to look.
class CheckMessenger final : public IMessenger {
public:
    explicit CheckMessenger(IMessenger& inner) : m_inner(inner) {}
    void ShowError(const std::string& text) override { m_inner.ShowError(text); }
    void ShowInformation(const std::string& text) override
    {
        if (text != kPackageCreated)
            m_inner.ShowInformation(text);
    }
    bool AskYesNo(const std::string& text, bool defaultYes) override { return m_inner.AskYesNo(text, defaultYes); }

private:
    IMessenger& m_inner;
};

// A private folder of the temporary directory, removed with everything in it.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "coursewright-check.XXXXXX").string();
        if (!ec && ::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The course check's findings: warnings, or with --strict errors that stop
// the build. Warnings are shown under --quiet too.
bool ReviewCourse(const GatheredCourse& course, bool strict, IMessenger& messenger)
{
    const std::vector<CourseFinding> findings = CheckCourse(course);
    for (const CourseFinding& finding : findings) {
        if (strict)
            messenger.ShowError(FindingLine(finding));
        else
            messenger.ShowInformation("warning: " + FindingLine(finding));
    }
    if (!strict || findings.empty())
        return true;
    messenger.ShowError(std::string(kStrictStops));
    return false;
}

} // namespace

std::string PartsListLine(std::span<const unsigned char> tableData)
{
    std::vector<std::string> titles;
    for (const PackageEntry& entry : ReadDirectory(tableData))
        if (IsCoursePart(entry.name))
            titles.push_back(GetBaseNameOfPath(entry.name));
    const auto days = static_cast<std::int64_t>(ReadHeaderWord(tableData, pkg::kDaysBetweenPartsWord));
    std::string line = std::to_string(titles.size()) + (titles.size() == 1 ? " part" : " parts");
    if (titles.size() > 1)
        line += days == 0 ? ", all open at once" : days == 1 ? ", one a day" : ", one every " + std::to_string(days) + " days";
    line += ":";
    const std::vector<std::string> parts = PartLines(titles, days);
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? " " : ", ") + parts[i];
    return line;
}

namespace {

// A build, or with checkOnly a build that writes nothing anyone gets: its
// package goes to a private folder that is removed, and its settings are
// not saved.
int RunBuild(const BuildOptions& options, BuildEnvironment& environment, const StubLoader& loadStub, bool checkOnly)
{
    QuietMessenger quiet(environment.messenger);
    CheckMessenger check(environment.messenger);
    IMessenger& messenger = checkOnly ? check : options.quiet ? quiet : environment.messenger;
    // Only a check needs the folder; a build makes nothing outside its output.
    std::optional<PrivateFolder> privateFolder;
    if (checkOnly)
        privateFolder.emplace();
    if (checkOnly && privateFolder->Path().empty()) {
        messenger.ShowError(std::string(kNoCheckFolder));
        return 1;
    }
    NullProfileStore profile;
    FixedSaveFileDialog saveDialog(checkOnly ? privateFolder->Path() + "/check.run"
                                             : PackagePath(options, environment.currentFolder));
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
    IMessenger& warnings = checkOnly ? messenger : environment.messenger;
    BuilderServices services{messenger, profile, saveDialog, busy, close, environment.clock, advice,
                             [&](const GatheredCourse& course) {
                                 return ReviewCourse(course, options.strict, warnings);
                             }};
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
    const PackagePlatform platform = checkOnly ? PackagePlatform::Linux : PlatformOf(options);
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
    // "--days 0" shows every part at once while the author writes; it is
    // not what the course is to be, so the folder keeps its days.
    const std::string daysBefore = state.DaysApart;
    ApplyOptions(options, environment.currentFolder, state);
    // A course not yet named is checked under its folder's name.
    if (checkOnly && Trim(state.ProductName).empty() && !state.SourcePath.empty())
        state.ProductName = GetFileNameOfPath(GetFolderOfPathNoSlash(state.SourcePath)).substr(0, kMaxProductNameBytes);
    const bool daysZero =
        options.days && std::all_of(options.days->begin(), options.days->end(), [](char c) { return c == '0'; });
    if (options.update)
        core.SetUpdatedPackage(ResolvePath(environment.currentFolder, *options.update));

    // Under --quiet a build would say none of it: the folder is not listed
    // for nothing.
    if (!state.SourcePath.empty() && (checkOnly || !options.quiet))
        TellGathering(messenger, options.quiet || checkOnly ? nullptr : environment.progress, state.SourcePath);

    const auto save = checkOnly ? CBuilderCore::SettingsSave::Never : CBuilderCore::SettingsSave::AfterPackage;
    const auto written = core.Create(save, platform, [&](BuilderState& saved) {
        if (daysZero)
            saved.DaysApart = daysBefore;
    });
    if (!written)
        return 1;
    // The parts list is what check reports; after a build it follows the
    // other lines of the build on standard error.
    if (checkOnly) {
        environment.out << PartsListLine(core.PackageTableData()) << std::endl;
        return 0;
    }
    // Said once for the whole package, after it is written: a refused build has no pages.
    if (!HasAdvertLink(state))
        messenger.ShowInformation(std::string(kNoAdvertLink));
    messenger.ShowInformation(PartsListLine(core.PackageTableData()));
    environment.out << *written << std::endl;
    return 0;
}

} // namespace

int RunBuildCommand(const BuildOptions& options, BuildEnvironment& environment, const StubLoader& loadStub)
{
    return RunBuild(options, environment, loadStub, false);
}

int RunCheckCommand(const BuildOptions& options, BuildEnvironment& environment, const StubLoader& loadStub)
{
    return RunBuild(options, environment, loadStub, true);
}

} // namespace kv
