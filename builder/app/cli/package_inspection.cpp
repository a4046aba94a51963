/*
 * Examines a package held in memory, describes it as text, and writes its stored files into a
 * folder. InspectPackage fills one PackageReport in a fixed order: platform, brand table, package
 * table, version strings, names, layout. What makes the package unsound is collected in
 * report.problems, and the name checks run only while the report is still sound. RunInspectCommand
 * prints that report. RunExtractCommand makes the same inspection first and stops at an unsound
 * package, because its later reads use the stored offsets without testing them again.
 */
#include "builder/app/cli/package_inspection.h"
#include "common/package_contract.h"

#include "common/package_check.h"

#include "common/embedded_table.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/text_ops.h"
#include "common/version_resource.h"
#include "common/windows_name.h"
#include "stub/runtime/extract_folder.h"

#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

// Takes seconds since the start of 1970 in UTC and shows them in the local time zone. A "?" stands
// for a time that cannot be converted, so the report still gets its line.
std::string FormatLocalTime(std::uint32_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr)
        return "?";
    char text[64];
    // A result of 0 means the text did not fit; what the buffer holds is then unspecified and must
    // not be returned.
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local) == 0)
        return "?";
    return text;
}

// Fills the eight places from the right, four bits at a time: for 0x1a2b, "b" goes to index 9, "2"
// to 8, "a" to 7 and "1" to 6, which gives 0x00001a2b. The loop stops at index 2 to leave the "0x"
// alone.
std::string Hex32(std::uint32_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "0x00000000";
    for (int i = 9; i >= 2; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// Lines numbers up on the right: "512" at width 12 gets nine blanks in front. A longer text is
// kept whole, not cut.
std::string PadLeft(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// A missing table and a failed check are problems. A table that was not filled is only noted in
// brandStatus, so it does not make the package unsound here.
void ReadBrand(std::span<const unsigned char> file, PackageReport& report)
{
    const auto at = FindMarkerPair(file, BrandTableMarker(), brand::kMarkerDistance);
    // A table cut short by the end of the file counts as no table, which keeps the subspan below
    // within the file.
    if (!at || file.size() - *at < brand::kImageSize) {
        report.problems.emplace_back(kNoBrandTableFound);
        return;
    }
    report.hasBrandTable = true;
    const BrandReading reading = CheckBrandTableImage(file.subspan(*at, brand::kImageSize));
    report.brandStatus = reading.status;
    report.title = reading.title;
    if (reading.status == BrandStatus::CheckFailed)
        report.problems.emplace_back(kBrandingCheckFailure);
}

// The viewer's own check, which stops at the first problem.
void ReadPackageTable(std::span<const unsigned char> file, PackageReport& report)
{
    const auto at = FindMarkerPair(file, PackageTableMarker(), pkg::kMarkerDistance);
    if (!at) {
        report.problems.emplace_back(kNoPackageTableFound);
        return;
    }
    report.hasPackageTable = true;
    const auto data = file.subspan(*at + pkg::kDataOffset, pkg::kDataSize);
    report.merged = !IsNotMerged(data);
    // The header words are read only from a filled table. For a bare viewer the report keeps its
    // starting values, and FormatPackageReport leaves those lines out.
    if (report.merged) {
        report.entryCount = ReadHeaderWord(data, pkg::kEntryCountWord);
        report.packageId = ReadHeaderWord(data, pkg::kPackageIdWord);
        report.daysBetweenParts = ReadHeaderWord(data, pkg::kDaysBetweenPartsWord);
        report.allowExtract = ReadHeaderWord(data, pkg::kAllowExtractWord);
        report.storedChecksum = ReadHeaderWord(data, pkg::kChecksumWord);
        // Both sums are kept, so the report can show the two numbers when they differ.
        report.computedChecksum = PackageChecksum(data);
        report.entries = ReadDirectory(data);
    }
    // This runs for a table that is not filled as well. CheckPackage gets the file size because
    // the callback copies from memory without comparing offset and length with it.
    const PackageCheck check =
        CheckPackage(data, file.size(), [file](std::uint64_t offset, std::span<unsigned char> out) {
            std::memcpy(out.data(), file.data() + offset, out.size());
            return true;
        });
    if (!check.Sound())
        report.problems.emplace_back(check.message);
}

// Declared ahead of its definition because WindowsNameProblems needs it first.
std::string EntryLabel(std::size_t index, std::string_view name);

// What the Windows viewer would meet writing the directory's names: a name
// it refuses, and a name Windows takes for an earlier one's file.
std::vector<std::string> WindowsNameProblems(const std::vector<PackageEntry>& entries)
{
    std::vector<std::string> problems;
    // Leads from a name's key to the first entry that has it, so a later clash is reported against
    // the earliest entry.
    std::map<std::string, std::size_t> firstOfKey;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        if (const std::string why = WhyNotWindowsName(name); !why.empty()) {
            problems.push_back(EntryLabel(i, name) + " cannot be written on Windows: " + why);
            // A refused name stays out of the map, so it is reported once and not a second time as
            // a clash.
            continue;
        }
        // try_emplace leaves an index already there untouched. If "Page.htm" at index 0 and
        // "PAGE.htm" at index 3 share a key, fresh is false, first still leads to 0, and the
        // message names entries 1 and 4. An exact repeat of a name is no clash and is passed over.
        const auto [first, fresh] = firstOfKey.try_emplace(WindowsNameKey(name), i);
        if (!fresh && entries[first->second].name != name)
            problems.push_back(EntryLabel(first->second, entries[first->second].name) + " and " +
                               EntryLabel(i, name) +
                               " are one file on Windows: their names differ only in letter case");
    }
    return problems;
}

// People count entries from one, so index 0 is shown as "Entry 1". The name goes through
// PrintableName so that a stored control character cannot break the message.
std::string EntryLabel(std::size_t index, std::string_view name)
{
    return "Entry " + std::to_string(index + 1) + " (" + PrintableName(name) + ")";
}

// The layout the builder wrote the contents page in; the viewer shows the
// last entry of that name.
void ReadLayout(std::span<const unsigned char> file, PackageReport& report)
{
    for (auto it = report.entries.rbegin(); it != report.entries.rend(); ++it) {
        if (it->name != kContentsPageName)
            continue;
        // This also runs for packages that failed their check, so the offsets may be wild. With
        // offset 90 and size 20 in a file of 100 bytes, 20 is more than the 10 that remain.
        // Subtracting after the first test cannot wrap, while adding offset and size could. An
        // earlier contents page is not tried instead.
        if (it->offset > file.size() || it->size > file.size() - it->offset)
            return;
        const auto* bytes = reinterpret_cast<const char*>(file.data() + it->offset);
        report.layout = LayoutOfContentsPage(std::string_view(bytes, it->size));
        return;
    }
}

} // namespace

PackageReport InspectPackage(std::span<const unsigned char> file)
{
    PackageReport report;
    report.fileSize = file.size();
    report.platform = PlatformOfProgram(file);
    ReadBrand(file, report);
    ReadPackageTable(file, report);
    // The version strings are extra: without a block, or with one that cannot be read, properties
    // stays unset and no problem is added.
    if (report.platform == PackagePlatform::Windows)
        if (const auto place = FindVersionBlock(file))
            if (const auto reading = ReadVersionBlock(file.subspan(place->offset, place->size)))
                report.properties = reading->strings;
    // Names are judged only while nothing else is wrong, since the directory of a damaged package
    // may hold nonsense. The findings are kept for a Linux package too, where the report shows
    // them as a hint; only for a Windows package do they become problems.
    if (report.Sound()) {
        report.windowsNames = WindowsNameProblems(report.entries);
        if (report.platform == PackagePlatform::Windows)
            report.problems.insert(report.problems.end(), report.windowsNames.begin(), report.windowsNames.end());
        // The Linux viewer keeps its lock file's names for itself.
        if (report.platform == PackagePlatform::Linux)
            for (std::size_t i = 0; i < report.entries.size(); ++i)
                if (report.entries[i].name == kFolderLockName || report.entries[i].name == kFolderLockNewName)
                    report.problems.push_back(EntryLabel(i, report.entries[i].name) +
                                              " cannot be written: the viewer keeps that name for its lock file");
    }
    ReadLayout(file, report);
    return report;
}

// Makes a text fit for one line of output. A newline becomes \x0A and the DEL byte \x7F. The
// backslash is escaped too, as \x5C, so a name that really holds the four characters \x0A cannot
// be mistaken for one with a newline. Bytes from 128 up pass unchanged, which keeps UTF-8 names
// readable.
std::string PrintableName(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        // Needed where char is signed: a UTF-8 byte such as 0xC3 would be negative, count as less
        // than 32 and be escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127 || c == '\\') {
            text += "\\x";
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
        } else {
            text += c;
        }
    }
    return text;
}

// Works from the report alone and does not open the file; path is only shown. Lines that depend on
// a table are left out when that table is missing or not filled.
std::string FormatPackageReport(const PackageReport& report, const std::string& path)
{
    std::string text;
    auto line = [&text](std::string_view label, const std::string& value) {
        text += label;
        text += value;
        text += '\n';
    };
    line("Package:            ", PrintableName(path));
    line("Size:               ", std::to_string(report.fileSize) + " bytes");
    if (!report.platform)
        line("Platform:           ", "unknown (neither a Linux nor a Windows program)");
    else if (*report.platform == PackagePlatform::Windows)
        line("Platform:           ", "Windows (a PE program, opened with a double-click)");
    else
        line("Platform:           ", "Linux (an ELF program)");
    if (!report.hasBrandTable)
        line("Brand check:        ", "no brand table");
    else if (report.brandStatus == BrandStatus::CheckFailed)
        line("Brand check:        ", "FAILED (the table was changed after it was filled)");
    else if (report.brandStatus == BrandStatus::NotFilled)
        line("Brand check:        ", "not filled (the viewer shows the title \"Ebook\")");
    else
        line("Brand check:        ", "passed");
    // A title from a table that failed its check is not shown.
    if (report.hasBrandTable && report.brandStatus == BrandStatus::Filled)
        line("Title:              ", PrintableName(report.title));
    if (report.properties) {
        // What Explorer's properties show: product, company, version.
        std::string shown;
        std::string company;
        std::string version;
        // The properties are lines of key, tab and value. "ProductName\tMaths\nFileVersion\t1.0"
        // sets shown to "Maths" and version to "1.0", and company stays empty. Lines without a tab
        // and other keys are passed over; a repeated key keeps its last value.
        for (std::size_t at = 0; at < report.properties->size();) {
            const std::size_t end = report.properties->find('\n', at);
            // On the last line end is npos, and end - at is then larger than what is left; substr
            // cuts the count to the rest of the text.
            const std::string entry = report.properties->substr(at, end - at);
            const std::size_t tab = entry.find('\t');
            if (tab != std::string::npos) {
                const std::string key = entry.substr(0, tab);
                const std::string value = PrintableName(entry.substr(tab + 1));
                if (key == "ProductName")
                    shown = value;
                else if (key == "CompanyName")
                    company = value;
                else if (key == "FileVersion")
                    version = value;
            }
            // Has to come before the step below: npos + 1 is 0, and the loop would start again
            // from the first line.
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        line("Properties:         ", "\"" + shown + "\", company \"" + company + "\", version " + version);
    }
    if (!report.hasPackageTable) {
        line("Package table:      ", "none");
    } else if (!report.merged) {
        line("Package table:      ", "not filled (a bare viewer, not a package)");
    } else {
        // The package id is the first edition's build time: editions keep it.
        line("First built:        ", FormatLocalTime(report.packageId));
        line("Package id:         ", std::to_string(report.packageId));
        line("Days between parts: ", std::to_string(report.daysBetweenParts));
        if (report.layout)
            line("Layout:             ", std::string(LayoutName(*report.layout)));
        line("Checksum:           ", report.computedChecksum == report.storedChecksum
                                         ? "passed (" + Hex32(report.storedChecksum) + ")"
                                         : "FAILED (stored " + Hex32(report.storedChecksum) + ", computed " +
                                               Hex32(report.computedChecksum) + ")");
        line("Entries:            ", std::to_string(report.entryCount));
        if (!report.entries.empty()) {
            // Of a repeated name the viewer shows the last entry.
            std::map<std::string, std::size_t> lastOfName;
            // Later entries overwrite earlier ones, so each name ends up with its highest index.
            for (std::size_t i = 0; i < report.entries.size(); ++i)
                lastOfName[report.entries[i].name] = i;
            text += "      offset        size  name\n";
            for (std::size_t i = 0; i < report.entries.size(); ++i) {
                const auto& entry = report.entries[i];
                const std::size_t last = lastOfName[entry.name];
                // last counts from zero and the table from one: for a name at indexes 1 and 4, the
                // second row says it is stored again as entry 5, and the fifth row carries no
                // remark. With three copies, both earlier rows point to the last.
                text += PadLeft(std::to_string(entry.offset), 12) + PadLeft(std::to_string(entry.size), 12) +
                        "  " + PrintableName(entry.name) + (entry.terminated ? "" : " (unterminated)") +
                        (last != i ? " (stored again as entry " + std::to_string(last + 1) + ")" : "") + '\n';
            }
        }
    }
    if (report.merged && !report.entries.empty()) {
        if (report.windowsNames.empty())
            line("Names on Windows:   ", "every name can be written");
        else
            line("Names on Windows:   ", std::to_string(report.windowsNames.size()) +
                                             (report.platform == PackagePlatform::Windows
                                                  ? " cannot be written, so the package cannot open there:"
                                                  : " cannot be written (pages copied to a Windows disk lose them):"));
        for (const std::string& why : report.windowsNames)
            text += "  " + why + '\n';
    }
    line("Result:             ", report.Sound() ? "sound package" : "NOT a sound package");
    return text;
}

// Returns 1 for a file that cannot be read and for an unsound package, but in the second case the
// report is printed all the same.
int RunInspectCommand(const std::string& path, std::ostream& out, IMessenger& messenger)
{
    const auto file = ReadWholeFile(messenger, path);
    if (!file)
        return 1;
    const PackageReport report = InspectPackage(file->bytes());
    // Flushed before the problems are shown, so that on a terminal the report stands above them
    // even though they may go to another stream.
    out << FormatPackageReport(report, path) << std::flush;
    for (const auto& problem : report.problems)
        messenger.ShowError(problem);
    return report.Sound() ? 0 : 1;
}

namespace {

// The folders create_directories would make for folder, outermost first.
std::vector<fs::path> MissingFolders(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code ec;
    // symlink_status looks at a link itself, so a link that leads nowhere counts as present and is
    // not listed. For "/a/b/c" with only "/a" there, the result is "/a/b", then "/a/b/c". This has
    // to run before the folders are made; afterwards the new ones cannot be told from the old.
    for (fs::path at = folder; !at.empty() && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path()) {
        missing.insert(missing.begin(), at);
        // A root is its own parent, so the loop would not end there by itself. A relative path
        // ends by becoming empty.
        if (at == at.parent_path())
            break;
    }
    return missing;
}

// Removes what a failed extraction wrote: its files, then the folders it
// made, innermost first (each only if empty, so nothing else goes with it).
void RemoveExtracted(const std::vector<std::string>& files, const std::vector<fs::path>& madeFolders)
{
    // The result is not looked at: one file that cannot be removed must not keep the rest from
    // being tried.
    std::error_code ec;
    for (const auto& file : files)
        fs::remove(file, ec);
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
        fs::remove(*it, ec);
}

// Both indexes count from zero and are shown plus one. Without the remark about equal bytes, the
// message tells of content that is not written.
std::string RepeatedEntryMessage(std::size_t earlier, std::size_t later, std::string_view name, bool same)
{
    std::string text = "Entry " + std::to_string(earlier + 1) + " (" + PrintableName(name) +
                       ") is stored again as entry " + std::to_string(later + 1) + "; only entry " +
                       std::to_string(later + 1) + " is written, as the viewer shows it";
    if (same)
        text += " (both hold the same bytes)";
    return text;
}

} // namespace

// The package and the target folder are both checked before the first write. The target must be
// missing or empty, so no file that was there is replaced, and a clean-up removes nothing older
// than this run.
int RunExtractCommand(const std::string& path, const std::string& folder, IMessenger& messenger)
{
    const auto file = ReadWholeFile(messenger, path);
    if (!file)
        return 1;
    const PackageReport report = InspectPackage(file->bytes());
    if (!report.Sound()) {
        // Taking front() relies on an unsound report holding at least one problem.
        messenger.ShowError(report.problems.front());
        return 1;
    }

    std::error_code ec;
    // A link that leads nowhere counts as existing here. is_directory then fails and the link is
    // refused, instead of being taken for a folder still to be made.
    const bool existed = fs::exists(fs::symlink_status(folder, ec));
    std::vector<fs::path> madeFolders;
    if (existed) {
        if (!fs::is_directory(folder, ec) || !fs::is_empty(folder, ec) || ec) {
            messenger.ShowError(FormatMessageText(kExtractFolderNotEmpty, folder));
            return 1;
        }
    } else {
        // Normalized first, so that "out/./x" is listed as "out" and "out/x" without a step for
        // the dot.
        madeFolders = MissingFolders(fs::path(folder).lexically_normal());
        // This can fail after some outer folders were made; the list taken beforehand lets those
        // be removed again.
        if (!fs::create_directories(folder, ec) || ec) {
            RemoveExtracted({}, madeFolders);
            messenger.ShowError(FormatMessageText(kCannotCreateFolder, folder));
            return 1;
        }
    }

    // The viewer writes the entries in order, so of a repeated name the
    // reader sees the last; that one is written, and each earlier one is
    // reported rather than lost without a word.
    const auto& entries = report.entries;
    // There is no range test here. The return for an unsound report above has to come first.
    const auto bytesOf = [&](const PackageEntry& entry) { return file->bytes().subspan(entry.offset, entry.size); };
    std::map<std::string, std::size_t> lastOfName;
    for (std::size_t i = 0; i < entries.size(); ++i)
        lastOfName[entries[i].name] = i;
    bool lost = false;

    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    std::vector<std::string> written;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        const std::size_t last = lastOfName[entry.name];
        if (last != i) {
            const auto a = bytesOf(entry);
            const auto b = bytesOf(entries[last]);
            // Giving both ends makes std::equal compare the lengths too, so a copy that is merely
            // cut short does not pass as the same.
            const bool same = std::equal(a.begin(), a.end(), b.begin(), b.end());
            if (same) {
                messenger.ShowInformation(RepeatedEntryMessage(i, last, entry.name, true));
            } else {
                messenger.ShowError(RepeatedEntryMessage(i, last, entry.name, false));
                // The extraction goes on, but ends with exit code 1, because some stored bytes did
                // not reach the folder. Equal copies lose nothing and leave the code at 0.
                lost = true;
            }
            continue;
        }
        const std::string target = prefix + entry.name;
        // A link planted in the folder must not carry a write elsewhere.
        if (!WriteWholeFile(messenger, target, bytesOf(entry), WriteOptions{0666, true})) {
            // The file that failed part-way goes too, unless what stands
            // there is a link someone else put in the way.
            if (!fs::is_symlink(fs::symlink_status(target, ec)))
                written.push_back(target);
            // Takes away the files of earlier rounds as well, so that a failure does not leave
            // half a course behind. madeFolders is empty when the folder was there before, so that
            // folder itself stays.
            RemoveExtracted(written, madeFolders);
            return 1;
        }
        written.push_back(target);
    }
    return lost ? 1 : 0;
}

} // namespace kv
