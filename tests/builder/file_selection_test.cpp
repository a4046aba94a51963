/*
 * Runs the handlers behind the builder's file pickers without a window: scripted dialogs give the
 * answers, a memory profile holds the remembered folder, and a plain BuilderState takes the
 * result. Each test fills the state, calls one handler, then checks the request the dialog
 * received, the fields changed and the hooks called. Cancel means two things here: it leaves a
 * package selection alone but removes an advert image.
 */
#include "builder/convert/builder_state.h"
#include "builder/app/core/file_selection.h"
#include "fake_file_dialogs.h"
#include "memory_profile_store.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kv {

namespace {

TEST(OnSelectFile, PickSetsThePathRemembersTheFolderAndOffersSettings)
{
    BuilderState state;
    MemoryProfileStore profile;
    // The dialog must open in this folder, and the pick must then replace it with its own.
    profile.WriteProfileString("Brander", "InitDir", "/home/ann/old");
    FakeOpenDialog dialog;
    dialog.answers = {"/home/ann/course/intro.txt"};
    std::vector<std::string> calls;
    // The hooks record the state as it is when they are called, so the list proves both their
    // order and that the new path was already stored by then.
    SelectionHooks hooks{[&] { calls.push_back("show:" + state.SourcePattern); },
                         [&] { calls.push_back("settings:" + state.SourcePath); }};

    EXPECT_TRUE(OnSelectFile(state, dialog, profile, hooks));

    ASSERT_EQ(dialog.requests.size(), 1u);
    EXPECT_EQ(dialog.requests[0].title, "Select any one of the package files");
    EXPECT_EQ(dialog.requests[0].filter, "All Files (*.*)|*.*||");
    EXPECT_EQ(dialog.requests[0].initialFolder, "/home/ann/old");
    EXPECT_EQ(state.SourcePath, "/home/ann/course/intro.txt");
    // The pattern is the picked path with its file name replaced by *.*, so any file of the
    // package selects the whole folder.
    EXPECT_EQ(state.SourcePattern, "/home/ann/course/*.*");
    EXPECT_EQ(profile.GetProfileString("Brander", "InitDir", ""), "/home/ann/course");
    EXPECT_EQ(calls, (std::vector<std::string>{"show:/home/ann/course/*.*", "settings:/home/ann/course/intro.txt"}));
}

TEST(OnSelectFile, CancelKeepsTheSelectionAndTheRememberedFolder)
{
    BuilderState state;
    state.SourcePath = "/c/a.txt";
    state.SourcePattern = "/c/*.*";
    MemoryProfileStore profile;
    // No answer is scripted, which the handler sees as Cancel.
    FakeOpenDialog dialog;
    int calls = 0;
    EXPECT_FALSE(OnSelectFile(state, dialog, profile, {[&] { ++calls; }, [&] { ++calls; }}));
    EXPECT_EQ(dialog.requests.at(0).initialFolder, "");
    EXPECT_EQ(state.SourcePath, "/c/a.txt");
    EXPECT_EQ(state.SourcePattern, "/c/*.*");
    // Cancel must not write the remembered folder at all, not even as an empty value.
    EXPECT_TRUE(profile.values.empty());
    EXPECT_EQ(calls, 0);
}

// The first path and the answer are the input; the title, the initial folder and name, and the
// last two fields are what the handler should produce.
struct BrowseCase {
    const char* name;
    std::string currentPath;
    std::optional<std::string> answer;
    std::string title;
    std::string initialFolder;
    std::string initialFileName;
    std::string path;
    std::string shownName;
};

// GoogleTest finds this by its name and argument type, and prints the case name in failures
// instead of the raw bytes.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

class BrowseAdvertImage : public ::testing::TestWithParam<BrowseCase> {};

TEST_P(BrowseAdvertImage, PickSetsTheImageCancelRemovesIt)
{
    BuilderState state;
    state.AdvertImagePath2 = GetParam().currentPath;
    // This name matches no path in the cases, so each one shows that the handler rewrites it, even
    // CancelWithoutImage, where it has to become "".
    state.AdvertImageName2 = "stale";
    FakeOpenDialog dialog;
    dialog.answers = {GetParam().answer};
    int shown = 0;
    OnBrowseAdvertImage2(state, dialog, {[&] { ++shown; }, {}});
    ASSERT_EQ(dialog.requests.size(), 1u);
    const OpenFileRequest& request = dialog.requests[0];
    EXPECT_EQ(request.title, GetParam().title);
    EXPECT_EQ(request.filter, "Image Files (*.jpg, *.jpeg, *.gif, *.png, *.svg, *.webp)|"
                              "*.jpg;*.jpeg;*.gif;*.png;*.svg;*.webp||");
    EXPECT_EQ(request.initialFolder, GetParam().initialFolder);
    EXPECT_EQ(request.initialFileName, GetParam().initialFileName);
    EXPECT_EQ(state.AdvertImagePath2, GetParam().path);
    EXPECT_EQ(state.AdvertImageName2, GetParam().shownName);
    // The display is refreshed once on Cancel too, since Cancel can take the image away.
    EXPECT_EQ(shown, 1);
}

// In Replace, "/ads/old.jpg" splits into the folder "/ads" and the name "old.jpg" for the dialog
// to start from. The hint about Cancel is in the title only when there is an image to remove.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowseAdvertImage,
    ::testing::Values(
        BrowseCase{"FirstPick", "", "/ads/new.gif", "Select Ad Image", "", "", "/ads/new.gif", "new.gif"},
        BrowseCase{"Replace", "/ads/old.jpg", "/pics/new.jpg", "Select Ad Image (click Cancel for no image)", "/ads",
                   "old.jpg", "/pics/new.jpg", "new.jpg"},
        BrowseCase{"CancelRemoves", "/ads/old.jpg", std::nullopt, "Select Ad Image (click Cancel for no image)", "/ads",
                   "old.jpg", "", ""},
        BrowseCase{"CancelWithoutImage", "", std::nullopt, "Select Ad Image", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OnBrowseAdvertImage, FirstAdvertUsesItsOwnFields)
{
    BuilderState state;
    // The second advert is filled in beforehand, so a handler writing to the wrong pair of fields
    // would show. The call below also passes no hooks, which has to work.
    state.AdvertImagePath2 = "/ads/second.jpg";
    state.AdvertImageName2 = "second.jpg";
    FakeOpenDialog dialog;
    dialog.answers = {"/ads/first.gif"};
    OnBrowseAdvertImage(state, dialog);
    EXPECT_EQ(state.AdvertImagePath, "/ads/first.gif");
    EXPECT_EQ(state.AdvertImageName, "first.gif");
    EXPECT_EQ(state.AdvertImagePath2, "/ads/second.jpg");
}

} // namespace

} // namespace kv
