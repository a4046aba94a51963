/*
 * Checks and tidies the author's entries in two stages, reporting the first failure through the
 * messenger and, where a settings key applies, through the advice callback. ValidateDialogInputs
 * trims and normalises text in the state itself, then tests it; ValidateBuildInputs tests that the
 * images exist and turns the days text into the number BuildPackage writes to the package header.
 * Both walk the same pair of adverts from AdvertImages.
 */
#include "builder/app/core/input_validation.h"

#include "builder/convert/builder_state.h"
#include "common/file_io.h"
#include "common/package_contract.h"
#include "common/path_utils.h"
#include "common/messenger.h"
#include "common/text_ops.h"

#include <array>
#include <climits>

namespace kv {

namespace {

// In these formats %d is the advert number, %s the path and %e the list of picture extensions;
// FailImage fills them and appends the remedy text.
constexpr std::string_view kAdvertImageMissing = "Ad %d image file:\n%s\ndoes not exist.";
constexpr std::string_view kAdvertImageNotAPicture = "Ad %d image file:\n%s\nis not a picture (%e).";
constexpr std::string_view kAdvertImageOutsideFolder =
    "Ad %d image file:\n%s\ncomes from the course folder's settings file and is not a file inside the course "
    "folder.";

// The result is false in every case, so a caller can return it directly or join it to a test with
// ||.
bool Fail(IMessenger& messenger, std::string_view text, const ValueAdvice& advice, std::string_view key)
{
    messenger.ShowError(std::string(text));
    if (advice.refused)
        advice.refused(key);
    return false;
}

// Normalises the link and refuses markup in it.
bool CheckLink(std::string& link, IMessenger& messenger, std::string_view message, const ValueAdvice& advice,
               std::string_view key)
{
    NormaliseLink(link);
    // Fail runs only when a "<" is found, because || stops at a true left side.
    return !Contains(link, "<") || Fail(messenger, message, advice, key);
}

// The path is a reference into the BuilderState and the views point into the advice, so an
// AdvertImage must not outlive either of them.
struct AdvertImage {
    int number;
    const std::string& path;
    ValueOrigin origin;
    std::string_view remedy;
    std::string_view key;
};

std::array<AdvertImage, 2> AdvertImages(const BuilderState& state, const ValueAdvice& advice)
{
    return {{{1, state.AdvertImagePath, state.AdvertImageOrigin, advice.hiddenImageRemedy, "AdvertImage"},
             {2, state.AdvertImagePath2, state.AdvertImageOrigin2, advice.imageRemedy, "AdvertImage2"}}};
}

// ".jpg, .jpeg, ... or .webp"
std::string PictureExtensionList()
{
    std::string list;
    for (std::size_t i = 0; i < kPictureExtensions.size(); ++i) {
        // With three entries a, b and c the result is "a, b or c": the last index, 2, satisfies i
        // + 1 == 3 and takes " or " in place of the comma.
        if (i > 0)
            list += i + 1 == kPictureExtensions.size() ? " or " : ", ";
        list += kPictureExtensions[i];
    }
    return list;
}

// The message about one advert's image, the path put in last so nothing in
// it is read as a slot.
bool FailImage(IMessenger& messenger, std::string_view format, const AdvertImage& image, const ValueAdvice& advice)
{
    std::string text = ReplaceAll(format, "%d", std::to_string(image.number));
    text = ReplaceAll(text, "%e", PictureExtensionList());
    text += image.remedy;
    ShowFormattedError(messenger, text, image.path);
    if (advice.refused)
        advice.refused(image.key);
    return false;
}

bool CheckAdvertImages(const BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    // Stage A has already refused an empty SourcePath, so there is a course path to take the
    // folder from.
    const std::string courseFolder = GetFolderOfPath(state.SourcePath);
    for (const AdvertImage& image : AdvertImages(state, advice)) {
        if (image.path.empty())
            continue;
        // Only a path that came from the folder's settings file is held to the course folder; an
        // image the author picked may lie anywhere.
        if (image.origin == ValueOrigin::FolderSettings && !LiesInsideFolder(image.path, courseFolder))
            return FailImage(messenger, kAdvertImageOutsideFolder, image, advice);
        if (ClassifyStoredFile(image.path) != StoredKind::Picture)
            return FailImage(messenger, kAdvertImageNotAPicture, image, advice);
    }
    return true;
}

} // namespace

void NormaliseLink(std::string& link)
{
    if (!link.empty() && link.compare(0, 4, "http") != 0)
        link.insert(0, "http://");
}

bool ValidateDialogInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    // Trimming comes first so that a name made only of blanks counts as empty below, and outer
    // blanks do not use up the length limit.
    for (std::string* field : {&state.ProductName, &state.WebName, &state.WebAdvert, &state.WebLink,
                               &state.AdvertTitle, &state.AdvertText, &state.AdvertLink})
        *field = Trim(*field);

    if (state.SourcePath.empty()) {
        // This message goes straight to the messenger, so advice.refused is not called for a
        // missing source file.
        messenger.ShowError("Please select the files to be included in the package");
        return false;
    }
    if (state.ProductName.empty())
        return Fail(messenger, "Please enter a name for the package", advice, "ProductName");
    // The limit counts bytes, not characters: 59 bytes pass and 60 are refused, and a UTF-8 letter
    // outside ASCII takes at least two of them.
    if (state.ProductName.size() > kMaxProductNameBytes)
        return Fail(messenger, "The name for the package is too long", advice, "ProductName");
    // The chain stops at the first false, so one message is shown at most. Links checked up to
    // that point keep their added prefix in the state even when validation fails.
    return CheckLink(state.WebLink, messenger, "Your Website Link should not include HTML tags", advice, "WebLink") &&
           CheckLink(state.AdvertLink, messenger, "Your Ad 1 link should not include HTML tags", advice,
                     "AdvertLink") &&
           CheckLink(state.AdvertLink2, messenger, "Your Ad 2 link should not include HTML tags", advice,
                     "AdvertLink2") &&
           CheckAdvertImages(state, messenger, advice);
}

std::optional<int> ValidateBuildInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    // Both images are tested before the days, so a missing image is reported first.
    for (const AdvertImage& image : AdvertImages(state, advice))
        if (!image.path.empty() && !FileExists(image.path)) {
            FailImage(messenger, kAdvertImageMissing, image, advice);
            return std::nullopt;
        }
    state.DaysApart = Trim(state.DaysApart);
    // Length stands in for the value: "999" passes and "1000" is refused. It also runs before the
    // sign test, so "-100" gets this message and "-5" the one about negative values.
    if (state.DaysApart.size() > kMaxDaysApartBytes) {
        Fail(messenger, "Days Between Parts value cannot exceed 999", advice, "DaysApart");
        return std::nullopt;
    }
    // The package holds the days as an unsigned word; a stored setting can
    // still carry a sign the digits-only field would not let through.
    if (!state.DaysApart.empty() && state.DaysApart[0] == '-') {
        Fail(messenger, "Days Between Parts value cannot be negative", advice, "DaysApart");
        return std::nullopt;
    }
    const long long days = state.DaysApart.empty() ? 0 : ParseLeadingInt(state.DaysApart);
    // At most three characters reach this point, so the value cannot exceed 999 and the cast to
    // int loses nothing.
    return static_cast<int>(days);
}

} // namespace kv
