/*
 * Answers a terminal option about the running package and gives the exit code, in place of opening
 * the course. AnswerCommandLineOption parses argv, opens the package file once, has
 * AnswerPackageOption build the whole answer as text, closes the file and only then prints. Help
 * and version need no check; the other options pass through CheckSelf first, whose Verdict carries
 * the entries and brand data they work from. A failed check ends the run with its message on
 * stderr and exit code 1, so the functions behind it can rely on checked entries and an open
 * descriptor.
 */
#include "stub/launcher/package_options.h"

#include "common/brand_table.h"
#include "common/file_io.h"
#include "common/package_check.h"
#include "common/package_contract.h"
#include "common/package_messages.h"
#include "common/path_utils.h"
#include "common/text_ops.h"
#include "stub/runtime/release_schedule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <vector>

#ifndef KV_VERSION
#define KV_VERSION "unknown"
#endif

namespace kv {

namespace {

// Kept apart from the 1 that Refused gives, so a script can tell a wrongly typed command from a
// package that failed.
constexpr int kUsageExitCode = 2;
// The contents page is read this far for the author's site line, which the
// builder writes near its top.
constexpr std::size_t kSiteSearchBytes = 256 * 1024;
// How the builder's site line leads into the author's link, in the classic
// and the modern layout.
constexpr std::array<std::string_view, 2> kSiteLinkLeads{"From&nbsp;&nbsp;<A href=\"",
                                                         "<p class=\"site\" dir=\"auto\">From <a href=\""};

// Right-aligns by adding spaces on the left. Text already at or over the width comes back whole,
// so a long number shifts its row but loses no digit.
std::string Padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), ' ');
    return text;
}

// A stored name as a terminal may show it: control bytes and "\" as \xNN.
std::string Printable(std::string_view name)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : name) {
        // Plain char may be signed; without the cast, bytes from 128 up could be negative, pass
        // the "< 32" test and be escaped. As it is, UTF-8 names stay readable.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, so that an escape in the output can't be confused with the
        // same characters in a name. A name of "a", newline, "b" becomes "a\x0Ab".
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

// Seconds since 1970 as "YYYY-MM-DD HH:MM:SS UTC", the same on every system.
std::string UtcTime(std::uint32_t seconds)
{
    // The 32-bit input ends in the year 2106, so the year has four digits without padding and no
    // value below is negative.
    const std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    const std::int64_t z = days + 719468;
    // An era is 400 years, or 146097 days, and years are counted from 1 March, which puts the leap
    // day last. Example: 951782400 seconds are 11016 days, so z is 730484, era 4 and dayOfEra
    // 146096.
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. In the example (146096 - 100
    // + 4 - 1) / 365 gives 399, and dayOfYear becomes 365, the leap day itself.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March on follow a 153-day pattern per five months. Day 365 gives monthIndex 11,
    // day 29 and month 2; since January and February belong to the next calendar year, the year is
    // 399 + 1600 + 1, so the result is 2000-02-29.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    std::string text = std::to_string(year);
    // Writes exactly two digits, so value must be 0 to 99; 7 comes out as "07".
    const auto two = [&text](char separator, std::int64_t value) {
        text += separator;
        text += static_cast<char>('0' + value / 10);
        text += static_cast<char>('0' + value % 10);
    };
    two('-', month);
    two('-', day);
    two(' ', rest / 3600);
    // Whole minutes of the day, less the full hours: a rest of 3725 seconds gives 01:02:05.
    two(':', rest / 60 % 60);
    two(':', rest % 60);
    text += " UTC";
    return text;
}

// The view points into tables, which must outlive it. An image too short to hold the data gives an
// empty span, and callers must test for that before reading a header word.
std::span<const unsigned char> PackageTableData(const StubTables& tables)
{
    if (tables.packageTable.size() < pkg::kDataOffset + pkg::kDataSize)
        return {};
    return std::span<const unsigned char>(tables.packageTable).subspan(pkg::kDataOffset, pkg::kDataSize);
}

// The reader keeps only the descriptor number, so the file has to stay open for as long as the
// reader is used.
PackageFileReader ReaderOf(int file)
{
    return [file](std::uint64_t offset, std::span<unsigned char> out) { return ReadAllBytesAt(file, offset, out); };
}

// The checks a start makes before it writes anything: the brand table's,
// then the package's. The message of the first that fails, or "".
struct Verdict {
    // Empty means that every check passed; the other two fields may be only partly filled when it
    // is not.
    std::string problem;
    BrandReading brand;
    PackageCheck package;
};

Verdict CheckSelf(const PackageSelf& self)
{
    Verdict verdict;
    verdict.brand = CheckBrandTableImage(self.tables.brandTable);
    // Only a failed check stops here. A table that is merely not filled goes on, and Info then
    // shows the default title.
    if (verdict.brand.status == BrandStatus::CheckFailed) {
        verdict.problem = std::string(kBrandingCheckFailure);
        return verdict;
    }
    const auto table = PackageTableData(self.tables);
    if (table.empty()) {
        verdict.problem = std::string(kBrandingCheckFailure);
        return verdict;
    }
    // Without the file only the table can be judged. A table that fails gives its own message; one
    // that passes still ends in a problem, because the stored files can't be read.
    if (self.file < 0) {
        verdict.package = CheckPackageTable(table);
        verdict.problem = verdict.package.Sound() ? FormatMessageText(kUnableToReadFile, self.programName)
                                                  : std::string(verdict.package.message);
        return verdict;
    }
    verdict.package = CheckPackage(table, self.fileSize, ReaderOf(self.file));
    // A read error is reported as such, with the program's name, and not as a damaged package.
    if (verdict.package.status == PackageStatus::ReadFailed)
        verdict.problem = FormatMessageText(kUnableToReadFile, self.programName);
    else if (!verdict.package.Sound())
        verdict.problem = std::string(verdict.package.message);
    return verdict;
}

OptionAnswer Refused(std::string message)
{
    return OptionAnswer{{}, std::move(message) + "\n", 1};
}

// The entry each name leaves in the folder: the last of that name, as a
// start writes them in order.
std::map<std::string, std::size_t> LastOfEachName(const std::vector<PackageEntry>& entries)
{
    // Later indexes overwrite earlier ones: entries a, b, a give a = 2 and b = 1.
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < entries.size(); ++i)
        last[entries[i].name] = i;
    return last;
}

// What --info reads in the contents page: the author's link from its site
// line ("" when it has none) and its layout.
struct ContentsFacts {
    std::string site;
    // A view of string literals only, so it stays valid after the page text is gone.
    std::string_view layout = "classic";
};

ContentsFacts ReadContentsFacts(const PackageSelf& self, const std::vector<PackageEntry>& entries)
{
    ContentsFacts facts;
    // With a repeated contents page, the one that counts is the last, the same one Extract writes.
    const auto last = LastOfEachName(entries);
    const auto contents = last.find(std::string(kContentsPageName));
    if (contents == last.end())
        return facts;
    const PackageEntry& entry = entries[contents->second];
    // Sized to the smaller of the entry and the search limit, since the read must fill the whole
    // buffer. When it fails, the defaults stand and Info still answers.
    std::string page(std::min<std::size_t>(entry.size, kSiteSearchBytes), '\0');
    if (!ReadAllBytesAt(self.file, entry.offset,
                        {reinterpret_cast<unsigned char*>(page.data()), page.size()}))
        return facts;
    if (page.find(kModernLayoutMarker) != std::string::npos)
        facts.layout = "modern";
    // The first lead found decides. If its closing quote is not in the part that was read, the
    // search ends and the site stays empty instead of showing a cut address.
    for (const std::string_view lead : kSiteLinkLeads) {
        const std::size_t at = page.find(lead);
        if (at == std::string::npos)
            continue;
        const std::size_t start = at + lead.size();
        const std::size_t end = page.find('"', start);
        if (end == std::string::npos)
            break;
        std::string_view marked(page.data() + start, end - start);
        // The viewer's marker comes off: the reader's browser gets the plain
        // address, with the page's "&amp;" as "&".
        std::string link;
        // Each marker stands for a scheme, which is put back in front. A link with neither marker
        // is kept as it stands.
        if (marked.starts_with(kHttpsLinkMarker)) {
            link = "https://";
            marked.remove_prefix(kHttpsLinkMarker.size());
        } else if (marked.starts_with(kHttpLinkMarker)) {
            link = "http://";
            marked.remove_prefix(kHttpLinkMarker.size());
        }
        link += ReplaceAll(marked, "&amp;", "&");
        // The address comes from stored page text, so it is escaped like the names before it
        // reaches the terminal.
        facts.site = Printable(link);
        break;
    }
    return facts;
}

std::string Help(const PackageSelf& self)
{
    return "Usage: " + self.programName +
           " [OPTION]\n"
           "Opens the course it holds: in its own window, or in your web browser.\n"
           "\n"
           "Options (each prints and exits; the course is not opened):\n"
           "  --help          show this text\n"
           "  --version       show the viewer's version and when this package was built\n"
           "  --info          show the course's title, author's site, parts, days between\n"
           "                  parts, layout and the package's system\n"
           "  --list          list the stored files and their sizes in bytes\n"
           "  --check         check the package; exit code 0 when it is sound, else 1\n"
           "  --extract DIR   write the stored files, unchanged, into DIR (a new or empty\n"
           "                  folder)\n"
           "\n"
           "Any other argument is ignored. LOFTMERE_VIEW=browser opens the course in\n"
           "your web browser, LOFTMERE_VIEW=window in the package's own window.\n";
}

OptionAnswer Version(const PackageSelf& self)
{
    std::string out = std::string("Loftmere ") + KV_VERSION + "\n";
    const auto table = PackageTableData(self.tables);
    // The date is taken straight from the table, without CheckSelf, so this answer needs no
    // package file. A viewer without a package is still a valid answer with exit code 0.
    if (!table.empty() && !IsNotMerged(table))
        out += "Package built " + UtcTime(ReadHeaderWord(table, pkg::kPackageIdWord)) + "\n";
    else
        out += "Not a package: no course is attached to this viewer\n";
    return OptionAnswer{std::move(out), {}, 0};
}

OptionAnswer Info(const PackageSelf& self, const Verdict& verdict)
{
    const auto& entries = verdict.package.entries;
    const std::size_t parts = static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const PackageEntry& e) { return IsCoursePart(e.name); }));
    const ContentsFacts facts = ReadContentsFacts(self, entries);
    // The brand's title is used only when the table was filled and the title is not empty.
    const std::string title = verdict.brand.status == BrandStatus::Filled && !verdict.brand.title.empty()
                                  ? verdict.brand.title
                                  : std::string(kDefaultTitle);
    std::string out;
    out += "Title:              " + Printable(title) + "\n";
    out += "Author's site:      " + (facts.site.empty() ? std::string("none") : facts.site) + "\n";
    out += "Parts:              " + std::to_string(parts) + "\n";
    out += "Days between parts: " + std::to_string(verdict.package.days) +
           (verdict.package.days == 0 ? " (every part from the first day)" : "") + "\n";
    out += "Layout:             " + std::string(facts.layout) + "\n";
    out += "Platform:           " + std::string(self.platform) + "\n";
    // The package id word doubles as the build time in seconds. CheckSelf has already refused an
    // empty table, so the word can be read here without another test.
    out += "Built:              " + UtcTime(ReadHeaderWord(PackageTableData(self.tables), pkg::kPackageIdWord)) + "\n";
    return OptionAnswer{std::move(out), {}, 0};
}

OptionAnswer List(const Verdict& verdict)
{
    // "size" ends at column 12, the width Padded gives the numbers below it.
    std::string out = "        size  name\n";
    // 64 bits wide, so that adding up many large entries does not wrap.
    std::uint64_t total = 0;
    for (const PackageEntry& entry : verdict.package.entries) {
        out += Padded(std::to_string(entry.size), 12) + "  " + Printable(entry.name) + "\n";
        total += entry.size;
    }
    out += std::to_string(verdict.package.entries.size()) + " files, " + std::to_string(total) + " bytes\n";
    return OptionAnswer{std::move(out), {}, 0};
}

// Compares two entries in the file piece by piece, so memory use does not grow with their size. A
// failed read counts as different, which makes Extract report a loss rather than claim equality.
// Two empty entries are the same.
bool SameStoredBytes(int file, const PackageEntry& a, const PackageEntry& b)
{
    if (a.size != b.size)
        return false;
    std::array<unsigned char, 16 * 1024> left{};
    std::array<unsigned char, 16 * 1024> right{};
    for (std::uint32_t done = 0; done < a.size;) {
        // The last piece is cut to what is left: 40000 bytes are read as 16384, 16384 and 7232.
        // This also keeps done from passing the size.
        const std::size_t step = std::min<std::size_t>(left.size(), a.size - done);
        // The offsets are widened before adding, so the sum is made in 64 bits.
        if (!ReadAllBytesAt(file, std::uint64_t{a.offset} + done, {left.data(), step}) ||
            !ReadAllBytesAt(file, std::uint64_t{b.offset} + done, {right.data(), step}) ||
            !std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(step), right.begin()))
            return false;
        done += static_cast<std::uint32_t>(step);
    }
    return true;
}

// The folders to make for folder, outermost first; nullopt when something
// that is not a folder stands in the way.
std::optional<std::vector<std::string>> MissingFolders(std::string folder)
{
    std::vector<std::string> missing;
    while (!folder.empty()) {
        const FolderState state = GetFolderState(folder);
        if (state != FolderState::Absent)
            break;
        // The walk goes from the innermost folder outwards, so inserting in front puts parents
        // before children. For a/b/c with only a present, the result is a/b, then a/b/c.
        missing.insert(missing.begin(), folder);
        const std::string parent = GetFolderOfPathNoSlash(folder);
        // A root that is its own parent would loop for ever, and a single relative name has no
        // parent left to look at.
        if (parent == folder || parent.empty())
            break;
        folder = parent;
    }
    return missing;
}

// Undoes a failed extraction. Files go first and folders innermost first, because a folder can be
// removed only once it is empty.
void RemoveWritten(const std::vector<std::string>& files, const std::vector<std::string>& madeFolders)
{
    for (const std::string& file : files)
        RemoveFile(file);
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
        RemoveEmptyFolder(*it);
}

std::string TrimmedFolder(std::string folder)
{
    // One character is always kept, so "/" stays the root and does not become an empty name.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

OptionAnswer Extract(const PackageSelf& self, const Verdict& verdict, const std::string& requested)
{
    const std::string folder = TrimmedFolder(requested);
    std::vector<std::string> madeFolders;
    switch (GetFolderState(folder)) {
    // madeFolders stays empty here, so a later failure removes the written files but leaves the
    // folder the user already had.
    case FolderState::Empty:
        break;
    case FolderState::NotEmpty:
    case FolderState::NotAFolder:
        return Refused(FormatMessageText(kExtractFolderNotEmpty, requested));
    case FolderState::Absent:
        madeFolders = MissingFolders(folder).value_or(std::vector<std::string>{});
        for (const std::string& made : madeFolders)
            if (!MakeFolder(made)) {
                RemoveWritten({}, madeFolders);
                return Refused(FormatMessageText(kCannotCreateFolder, requested));
            }
        break;
    }

    const auto& entries = verdict.package.entries;
    const auto last = LastOfEachName(entries);
    OptionAnswer answer;
    std::vector<std::string> written;
    const std::string prefix = folder + "/";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackageEntry& entry = entries[i];
        // The map was built from these same entries, so at() finds every name.
        const std::size_t kept = last.at(entry.name);
        if (kept != i) {
            // Only the last of a name reaches the folder, as at a start; an
            // earlier one with other bytes is lost, and said so.
            const bool same = SameStoredBytes(self.file, entry, entries[kept]);
            answer.err += "Entry " + std::to_string(i + 1) + " (" + Printable(entry.name) +
                          ") is stored again as entry " + std::to_string(kept + 1) + "; only entry " +
                          std::to_string(kept + 1) + " is written, as the viewer shows it" +
                          (same ? " (both hold the same bytes)" : "") + "\n";
            // Differing bytes set the exit code but do not stop the run; the remaining entries are
            // still written.
            if (!same)
                answer.exitCode = 1;
            continue;
        }
        const std::string target = prefix + entry.name;
        // A link planted in the folder must not carry a write elsewhere.
        const int out = CreateFileForWriting(target, WriteOptions{0666, true});
        const bool ok = out >= 0 && CopyFileBytes(self.file, entry.offset, entry.size, out);
        // Closing can report a write error that came late, so its result counts as much as the
        // copy's.
        const bool closed = out < 0 || CloseDescriptor(out);
        // Noted even when the copy failed, so that RemoveWritten takes away the partial file too.
        if (out >= 0)
            written.push_back(target);
        if (!ok || !closed) {
            RemoveWritten(written, madeFolders);
            return Refused(FormatMessageText(kFailedToWriteFile, target));
        }
    }
    return answer;
}

} // namespace

OptionRequest ParsePackageOption(int argc, const char* const* argv)
{
    OptionRequest request;
    if (argc < 2 || argv[1] == nullptr)
        return request;
    // The match is exact and case-sensitive: "--Info" or "--help=x" leaves None, and the course
    // starts as usual.
    const std::string_view first = argv[1];
    static constexpr std::array<std::pair<std::string_view, PackageOption>, 6> kOptions{{
        {"--help", PackageOption::Help},
        {"--version", PackageOption::Version},
        {"--info", PackageOption::Info},
        {"--list", PackageOption::List},
        {"--check", PackageOption::Check},
        {"--extract", PackageOption::Extract},
    }};
    for (const auto& [name, option] : kOptions)
        if (first == name)
            request.option = option;
    // A missing folder is left empty here and becomes the usage error in AnswerPackageOption.
    if (request.option == PackageOption::Extract && argc >= 3 && argv[2] != nullptr)
        request.folder = argv[2];
    return request;
}

OptionAnswer AnswerPackageOption(const OptionRequest& request, const PackageSelf& self)
{
    // These answers come before CheckSelf, so they also work on a damaged package or a viewer that
    // holds none.
    switch (request.option) {
    case PackageOption::None:
    case PackageOption::Help:
        return OptionAnswer{Help(self), {}, 0};
    case PackageOption::Version:
        return Version(self);
    default:
        break;
    }
    // Tested before the package is read, so a mistyped command gets its usage line even when the
    // package would fail its check.
    if (request.option == PackageOption::Extract && request.folder.empty())
        return OptionAnswer{{}, "--extract needs a folder: " + self.programName + " --extract DIR\n", kUsageExitCode};
    // The gate for all options below: they use the entries and the file without checking them
    // again.
    const Verdict verdict = CheckSelf(self);
    if (!verdict.problem.empty())
        return Refused(verdict.problem);
    switch (request.option) {
    case PackageOption::Info:
        return Info(self, verdict);
    case PackageOption::List:
        return List(verdict);
    case PackageOption::Check:
        return OptionAnswer{"The package is sound: " + std::to_string(verdict.package.entries.size()) +
                                " stored files, checksum and directory as built.\n",
                            {}, 0};
    case PackageOption::Extract:
        return Extract(self, verdict, request.folder);
    default:
        return OptionAnswer{Help(self), {}, 0};
    }
}

std::optional<int> AnswerCommandLineOption(int argc, const char* const* argv, const StubTables& tables,
                                           const std::string& ownPath, std::string_view platform)
{
    const OptionRequest request = ParsePackageOption(argc, argv);
    if (request.option == PackageOption::None)
        return std::nullopt;
    OpenedFile file;
    // A file that can't be opened is no reason to stop yet, since help and version can do without
    // it; CheckSelf reports it to the others.
    if (!ownPath.empty())
        file = OpenRegularFile(ownPath).value_or(OpenedFile{});
    // argv may be empty or hold an empty name, and the messages need something to call the
    // program.
    const std::string programName = argc > 0 && argv[0] != nullptr && *argv[0] != '\0' ? argv[0] : "package";
    const OptionAnswer answer =
        AnswerPackageOption(request, PackageSelf{tables, file.fd, file.size, programName, platform});
    if (file.fd >= 0)
        CloseDescriptor(file.fd);
    // Written by length, and stdout is flushed before stderr begins, so the two keep their order
    // on a shared terminal.
    std::fwrite(answer.out.data(), 1, answer.out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(answer.err.data(), 1, answer.err.size(), stderr);
    std::fflush(stderr);
    return answer.exitCode;
}

} // namespace kv
