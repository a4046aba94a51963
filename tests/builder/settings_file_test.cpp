#include "builder/app/core/settings_file.h"
#include "builder/convert/builder_state.h"
#include "memory_profile_store.h"
#include "recording_messenger.h"
#include "temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace kv {

namespace {

std::span<const unsigned char> Bytes(const std::string& s)
{
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

std::string Le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Writes the short form only, with one length byte: s may have at most 254 bytes, as FF opens the
// longer forms.
std::string Str(const std::string& s) { return std::string(1, static_cast<char>(s.size())) + s; }

TEST(SettingsFile, EmptyStateIs36Bytes)
{
    BuilderState state;
    const std::string bytes = EncodeSettingsFile(state);
    // Version 3 and three zero ints take 16 bytes, and each of the 20 empty strings takes one zero
    // length byte: 16 + 20 = 36.
    EXPECT_EQ(bytes, Le32(3) + Le32(0) + Le32(0) + Le32(0) + std::string(20, '\0'));
}

struct PrefixCase {
    const char* name;
    std::size_t length;
    std::string prefix;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class SettingsPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(SettingsPrefix, LengthPrefixFormAndRoundTrip)
{
    const auto& c = GetParam();
    BuilderState state;
    state.ProductName = std::string(c.length, 'p');
    const std::string bytes = EncodeSettingsFile(state);
    // ProductName is the first string, right behind the 16 bytes of version and ints.
    EXPECT_EQ(bytes.substr(16, c.prefix.size()), c.prefix);
    // The empty name's single length byte goes, and the real prefix and the name come in. For 254
    // bytes that is 36 - 1 + 1 + 254 = 290, for 255 bytes 36 - 1 + 3 + 255 = 293.
    EXPECT_EQ(bytes.size(), 36 - 1 + c.prefix.size() + c.length);

    BuilderState back;
    ASSERT_TRUE(DecodeSettingsFile(Bytes(bytes), back));
    EXPECT_EQ(back.ProductName, state.ProductName);
}

// The lengths sit on both sides of each change of form: one byte up to 254, FF and 16 bits up to
// 65533, then FF FF FF and 32 bits. 65534 takes the long form although it would fit in 16 bits.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsPrefix,
                         ::testing::Values(PrefixCase{"Bytes254", 254, std::string("\xFE", 1)},
                                           PrefixCase{"Bytes255", 255, std::string("\xFF\xFF\x00", 3)},
                                           PrefixCase{"Bytes65533", 65533, std::string("\xFF\xFD\xFF", 3)},
                                           PrefixCase{"Bytes65534", 65534,
                                                      std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)}),
                         [](const auto& info) { return std::string(info.param.name); });

BuilderState FullState()
{
    BuilderState s;
    s.UseFrontPage = 1;
    s.AllowExtract = 1;
    s.ShowDisclaimer = 0;
    s.ProductName = "Course";
    s.WebAdvert = "wa";
    s.WebLink = "http://site.example";
    s.WebName = "Site";
    s.AdvertLink = "http://ad1.example";
    s.AdvertLinkText = "lt1";
    s.AdvertText = "text one";
    s.AdvertTitle = "title one";
    s.AdvertImagePath = "/img/one.jpg";
    s.AdvertLink2 = "http://ad2.example";
    s.AdvertLinkText2 = "lt2";
    s.AdvertText2 = "text two";
    s.AdvertTitle2 = "title two";
    s.AdvertImagePath2 = "/img/two.gif";
    s.AffilSignupPage = "aff";
    s.YourName = "Ann";
    s.DaysApart = "4";
    return s;
}

TEST(SettingsFile, EveryFieldRoundTrips)
{
    const BuilderState s = FullState();
    BuilderState back;
    ASSERT_TRUE(DecodeSettingsFile(Bytes(EncodeSettingsFile(s)), back));
    // A field left out of the encoding would be missing from both sides here, so the two direct
    // checks below hold decoded fields to their values.
    EXPECT_EQ(EncodeSettingsFile(back), EncodeSettingsFile(s));
    EXPECT_EQ(back.AdvertImagePath2, "/img/two.gif");
    EXPECT_EQ(back.DaysApart, "4");
}

// The version decides which fields follow the first 18; the rest keep
// their values. Fields 2 to 18 are read whatever the version says.
struct VersionCase {
    const char* name;
    std::uint32_t version;
    std::string affilSignupPage; // afterwards
    std::string yourName;
    std::string daysApart;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class SettingsVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SettingsVersion, ReadsTheFieldsItsVersionHolds)
{
    const auto& c = GetParam();
    // The version, the ints 1, 0, 1, the name and the 13 empty strings make up the 18 fields that
    // a file of each version has.
    std::string file = Le32(c.version) + Le32(1) + Le32(0) + Le32(1) + Str("Old Course");
    for (int i = 0; i < 13; ++i)
        file += Str("");
    // Version 2 adds one string and version 3 five more, which brings the strings to 14 + 1 + 5 =
    // 20. Three of them stand between YourName and DaysApart and must be read past to reach the 5.
    if (c.version > 1)
        file += Str("new aff");
    if (c.version > 2)
        file += Str("New Name") + Str("r1") + Str("r2") + Str("r3") + Str("5");
    BuilderState state;
    // Set beforehand, so that a field the version lacks can be seen to keep its value and not be
    // cleared.
    state.AffilSignupPage = "keep aff";
    state.YourName = "keep name";
    state.DaysApart = "9";
    ASSERT_TRUE(DecodeSettingsFile(Bytes(file), state));
    EXPECT_EQ(state.ProductName, "Old Course");
    EXPECT_EQ(state.UseFrontPage, 1);
    EXPECT_EQ(state.ShowDisclaimer, 1);
    EXPECT_EQ(state.AffilSignupPage, c.affilSignupPage);
    EXPECT_EQ(state.YourName, c.yourName);
    EXPECT_EQ(state.DaysApart, c.daysApart);
}

// A version above 3 is read like 3 and not refused, and version 0 is read like 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsVersion,
    ::testing::Values(VersionCase{"Version0", 0, "keep aff", "keep name", "9"},
                      VersionCase{"Version1", 1, "keep aff", "keep name", "9"},
                      VersionCase{"Version2", 2, "new aff", "keep name", "9"},
                      VersionCase{"Version3", 3, "new aff", "New Name", "5"},
                      VersionCase{"LaterVersion", 7, "new aff", "New Name", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFile, Windows1252StringsAreConverted)
{
    // Version 1, so the file ends after the 13 empty strings. The length byte counts the stored
    // bytes: 4 here, though the converted name has 5.
    std::string file = Le32(1) + Le32(0) + Le32(0) + Le32(0) + Str("Caf\xE9");
    for (int i = 0; i < 13; ++i)
        file += Str("");
    BuilderState state;
    ASSERT_TRUE(DecodeSettingsFile(Bytes(file), state));
    EXPECT_EQ(state.ProductName, "Caf\xC3\xA9");
}

// Files as the settings load meets them on disk.
struct LoadCase {
    const char* name;
    std::string bytes;
    bool failed;
    std::string productName; // afterwards
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoadFromFile : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoadFromFile, ReportsDamageAndKeepsWhatWasRead)
{
    const auto& c = GetParam();
    TempDir dir;
    BuilderState state;
    state.ProductName = "before";
    state.SourcePath = dir.Write("intro.txt", "x");
    const std::string path = dir.Write("BrackenloomSettings.dat", c.bytes);
    RecordingMessenger messenger;
    messenger.answers = {true};

    const SettingsLoad result = LoadSettingsFromFile(state, messenger);
    ASSERT_FALSE(messenger.shown.empty());
    EXPECT_EQ(messenger.shown[0].text, std::string(kLoadSettingsQuestion));
    if (c.failed) {
        EXPECT_EQ(result, SettingsLoad::Failed);
        EXPECT_EQ(messenger.Errors(), std::vector<std::string>{"Unable to load settings from Settings file:\n" + path});
    } else {
        EXPECT_EQ(result, SettingsLoad::Loaded);
        EXPECT_TRUE(messenger.Errors().empty());
    }
    EXPECT_EQ(state.ProductName, c.productName);
}

const std::string kGood = EncodeSettingsFile(FullState());

// A failed load does not put back what it has read. 10 bytes end inside the second int after the
// version, so the name stays as it was. 16 + 7 + 2 bytes hold the ints, the name with its length
// byte and two bytes more, so the name is already new when the load fails. The claimed lengths,
// 0xFFFFFFF0 and 0x20, each have 3 bytes behind them. The \x20 is split from abc because the hex
// escape would take in those letters.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoadFromFile,
    ::testing::Values(LoadCase{"Complete", kGood, false, "Course"},
                      LoadCase{"Empty", "", true, "before"},
                      LoadCase{"TruncatedInTheInts", kGood.substr(0, 10), true, "before"},
                      LoadCase{"TruncatedAfterTheName", kGood.substr(0, 16 + 7 + 2), true, "Course"},
                      LoadCase{"PrefixClaimsMoreThanTheFileHolds",
                               Le32(3) + Le32(0) + Le32(0) + Le32(0) + "\xFF\xFF\xFF" + Le32(0xFFFFFFF0u) + "abc",
                               true, "before"},
                      LoadCase{"ShortPrefixRunsPastTheEnd", Le32(3) + Le32(0) + Le32(0) + Le32(0) + "\x20" "abc",
                               true, "before"},
                      LoadCase{"TrailingBytesIgnored", kGood + "more", false, "Course"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a file there is no question; with one, a no leaves the state as it was. The empty name
// shows it, as kGood would have set Course.
TEST(SettingsLoadFromFile, NoFileAsksNothingAndNoLoadsNothing)
{
    TempDir dir;
    BuilderState state;
    state.SourcePath = dir.Write("intro.txt", "x");
    RecordingMessenger messenger;
    EXPECT_EQ(LoadSettingsFromFile(state, messenger), SettingsLoad::NoFile);
    EXPECT_TRUE(messenger.shown.empty());

    dir.Write("BrackenloomSettings.dat", kGood);
    messenger.answers = {false};
    EXPECT_EQ(LoadSettingsFromFile(state, messenger), SettingsLoad::Declined);
    EXPECT_EQ(state.ProductName, "");
}

TEST(SettingsLoadFromFile, SetsTheImageNames)
{
    TempDir dir;
    BuilderState state;
    state.SourcePath = dir.Write("intro.txt", "x");
    dir.Write("BrackenloomSettings.dat", kGood);
    RecordingMessenger messenger;
    messenger.answers = {true};
    ASSERT_EQ(LoadSettingsFromFile(state, messenger), SettingsLoad::Loaded);
    EXPECT_EQ(state.AdvertImageName, "one.jpg");
    EXPECT_EQ(state.AdvertImageName2, "two.gif");
}

TEST(SettingsStore, FirstRunDefaults)
{
    MemoryProfileStore store;
    BuilderState state;
    LoadSettingsFromProfile(state, store);
    // A new BuilderState is empty, as the 36-byte test shows, so these values come from loading an
    // empty store.
    EXPECT_EQ(state.UseFrontPage, 1);
    EXPECT_EQ(state.AllowExtract, 0);
    EXPECT_EQ(state.ShowDisclaimer, 1);
    EXPECT_EQ(state.AdvertLinkText, "Show Me The Details");
    EXPECT_EQ(state.AdvertLinkText2, "Show Me The Details");
    EXPECT_EQ(state.DaysApart, "1");
    EXPECT_EQ(state.ProductName, "");
}

TEST(SettingsStore, SaveWritesSectionLUAndTheFolderFile)
{
    TempDir dir;
    BuilderState state = FullState();
    state.SourcePath = dir.Write("intro.txt", "x");
    MemoryProfileStore store;
    SaveSettings(state, store);

    EXPECT_EQ(std::get<std::string>(store.values.at({"LU", "AdvertImage2"})), "/img/two.gif");
    EXPECT_EQ(std::get<std::int64_t>(store.values.at({"LU", "AllowExtract"})), 1);
    EXPECT_EQ(store.values.size(), 3u + 17u + 1u); // and the layout, which only the store keeps
    EXPECT_EQ(ReadFileBytes(dir.file("BrackenloomSettings.dat")), EncodeSettingsFile(state));

    BuilderState back;
    LoadSettingsFromProfile(back, store);
    EXPECT_EQ(EncodeSettingsFile(back), EncodeSettingsFile(state));
    EXPECT_EQ(back.AdvertImageName, "one.jpg");
}

TEST(SettingsStore, TheLayoutIsKeptInTheStoreNeverInTheFolderFile)
{
    TempDir dir;
    BuilderState state = FullState();
    state.SourcePath = dir.Write("intro.txt", "x");
    const std::string classicFile = EncodeSettingsFile(state);
    state.Layout = PageLayout::Modern;
    MemoryProfileStore store;
    SaveSettings(state, store);

    EXPECT_EQ(std::get<std::string>(store.values.at({"LU", "PageLayout"})), "modern");
    EXPECT_EQ(ReadFileBytes(dir.file("BrackenloomSettings.dat")), classicFile);
    BuilderState back;
    LoadSettingsFromProfile(back, store);
    EXPECT_EQ(back.Layout, PageLayout::Modern);
    store.values[{"LU", "PageLayout"}] = std::string("sideways");
    LoadSettingsFromProfile(back, store);
    EXPECT_EQ(back.Layout, PageLayout::Classic);
}

TEST(SettingsStore, SecondSaveReplacesTheFile)
{
    TempDir dir;
    BuilderState state = FullState();
    state.SourcePath = dir.Write("intro.txt", "x");
    MemoryProfileStore store;
    SaveSettings(state, store);
    state.ProductName = "Second";
    SaveSettings(state, store);
    BuilderState back;
    const std::string file = ReadFileBytes(dir.file("BrackenloomSettings.dat"));
    ASSERT_TRUE(DecodeSettingsFile(Bytes(file), back));
    EXPECT_EQ(back.ProductName, "Second");
}

struct ResaveCase {
    const char* name;
    // Runs between the two saves, on the state and the folder's file.
    std::function<void(BuilderState&, const TempDir&)> between;
    bool rewritten;
};

void PrintTo(const ResaveCase& c, std::ostream* os) { *os << c.name; }

class SettingsResave : public ::testing::TestWithParam<ResaveCase> {};

// The file is written only when its bytes would change: a rewrite always
// makes a new file (a new inode), and a kept one keeps its old time.
TEST_P(SettingsResave, WritesOnlyWhatChanged)
{
    const auto& c = GetParam();
    TempDir dir;
    BuilderState state = FullState();
    state.SourcePath = dir.Write("course/intro.txt", "x");
    const std::string path = dir.file("course/BrackenloomSettings.dat");
    MemoryProfileStore store;
    SaveSettings(state, store);
    // A day back, so that the time of a kept file cannot be mistaken for that of a fresh write.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(path, old);
    c.between(state, dir);
    struct stat before {};
    // Taken after between has run, so that only the save's own work is measured. lstat looks at a
    // link itself and not at its target.
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    SaveSettings(state, store);

    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(ReadFileBytes(path), EncodeSettingsFile(state));
    EXPECT_EQ(after.st_ino != before.st_ino, c.rewritten);
    if (!c.rewritten) {
        EXPECT_EQ(std::filesystem::last_write_time(path), old);
    }
}

// Course and Cours2 have the same length, so the size alone would not show the change; the bytes
// have to be compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsResave,
    ::testing::Values(
        ResaveCase{"SameValues", [](BuilderState&, const TempDir&) {}, false},
        ResaveCase{"ChangedValue", [](BuilderState& s, const TempDir&) { s.ProductName = "Cours2"; }, true},
        ResaveCase{"FileChangedOnDiskToTheSameLength",
                   [](BuilderState& s, const TempDir& d) {
                       std::string bytes = EncodeSettingsFile(s);
                       // The last byte is the digit of DaysApart, and the flipped bit turns 4 into
                       // 5. The state is unchanged, so only a look at the file shows the
                       // difference.
                       bytes.back() = static_cast<char>(bytes.back() ^ 1);
                       d.Write("course/BrackenloomSettings.dat", bytes);
                   },
                   true},
        // The values are the same, but the file is a link to one outside
        // the folder: it is not read through, and becomes a file of its own.
        ResaveCase{"LinkToAFileWithTheSameBytes",
                   [](BuilderState& s, const TempDir& d) {
                       // The bytes outside equal the state's, so a save that followed the link
                       // would find nothing to write. The old file is removed first because
                       // create_symlink fails on an existing path.
                       const std::string outside = d.Write("elsewhere.dat", EncodeSettingsFile(s));
                       const std::string path = d.file("course/BrackenloomSettings.dat");
                       std::filesystem::remove(path);
                       std::filesystem::create_symlink(outside, path);
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, UnwritableFolderIsSkippedSilently)
{
    BuilderState state = FullState();
    state.SourcePath = "/nonexistent-folder-kv/intro.txt";
    MemoryProfileStore store;
    SaveSettings(state, store);
    // The store is still written when the folder is missing; only the file is left out.
    EXPECT_EQ(std::get<std::string>(store.values.at({"LU", "ProductName"})), "Course");
}

} // namespace

} // namespace kv
