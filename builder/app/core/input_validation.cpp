/*
 * Checks the author's values before a build and tidies some of them in place. ValidateDialogInputs
 * trims fields, completes links, then fills a trial contents page to see whether the viewer would
 * accept it, and checks the advert pictures last. ValidateBuildInputs checks that the pictures
 * exist and turns the days text into a number. Each stops at its first refusal, so the author sees
 * one message at a time, and most refusals also pass a key to the caller's refused hook to
 * identify the field.
 */
#include "builder/app/core/input_validation.h"

#include "builder/app/core/silent_messenger.h"
#include "builder/convert/builder_state.h"
#include "builder/convert/index_pages.h"
#include "builder/convert/page_templates.h"
#include "builder/convert/source_scan.h"
#include "common/package_check.h"
#include "common/file_io.h"
#include "common/package_contract.h"
#include "common/path_utils.h"
#include "common/messenger.h"
#include "common/text_ops.h"

#include <array>
#include <climits>

namespace kv {

namespace {

// In these three, %p is the advert's name, %e the list of picture extensions and %s the path.
// FailImage fills %p and %e first and leaves %s to ShowFormattedError.
constexpr std::string_view kAdvertImageMissing = "%p image file:\n%s\ndoes not exist.";
constexpr std::string_view kAdvertImageNotAPicture = "%p image file:\n%s\nis not a picture (%e).";
constexpr std::string_view kAdvertImageOutsideFolder =
    "%p image file:\n%s\ncomes from the course folder's settings file and is not a file inside the course "
    "folder.";
constexpr std::string_view kZeroByteInText =
    "The %p holds a zero byte, which would end the course's contents page before its list of parts";
// The author's values that reach the contents page, by the names the
// dialog and the options give them.
struct PageField {
    // A pointer to member lets one table serve whichever state is being checked, read as
    // state.*field.member.
    std::string BuilderState::*member;
    std::string_view label;
    std::string_view key;
};
// Order matters: the first field with a zero byte is the one reported, and on equal tag counts the
// earlier field is blamed.
constexpr std::array<PageField, 7> kPageFields{{
    {&BuilderState::ProductName, "Ecourse name", "ProductName"},
    {&BuilderState::WebName, "Site name", "WebName"},
    {&BuilderState::WebLink, "Site link", "WebLink"},
    {&BuilderState::AdvertTitle2, "Ad title", "AdvertTitle2"},
    {&BuilderState::AdvertText2, "Ad text", "AdvertText2"},
    {&BuilderState::AdvertLinkText2, "Ad link text", "AdvertLinkText2"},
    {&BuilderState::AdvertLink2, "Ad link", "AdvertLink2"},
}};

// The result is false in every case, so a check can report and refuse in a single return or ||
// expression.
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
    return !Contains(link, "<") || Fail(messenger, message, advice, key);
}

std::string TooManyTagsMessage(std::string_view label, std::size_t count)
{
    return "The " + std::string(label) + " holds the word REPLACEPRODUCTS " + std::to_string(count) +
           " times; the contents page holds it once itself, and the course's viewer refuses a page that holds it "
           "more than " + std::to_string(kMaxProductsTags) + " times\n\nPlease write it fewer times";
}

std::size_t CountOf(std::string_view text, std::string_view word)
{
    std::size_t count = 0;
    // Matches don't overlap, as each search starts after the last one found. The word must not be
    // empty, or the search would never move on.
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// The contents page this state makes, checked as the viewer checks it: the
// page ends at its first zero byte and may hold kMaxProductsTags list tags.
bool CheckContentsPageText(const BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    for (const PageField& field : kPageFields)
        if (Contains(state.*field.member, std::string_view("\0", 1)))
            return Fail(messenger, ReplaceAll(kZeroByteInText, "%p", field.label), advice, field.key);
    // The page is filled from a copy, so nothing done to it while filling reaches the caller's
    // state. The one-entry table stands in for the real parts, which lets this check run without
    // scanning the folder.
    BuilderState copy = state;
    SilentMessenger silent;
    SourceFileTable onePart;
    onePart.entries.push_back("a.html");
    const std::string page = FillContentsPage(silent, copy, std::string(kContentsPageTemplate), onePart);
    // The whole page is counted, including the template's own tag, and a count equal to the limit
    // still passes.
    if (CountOf(page, kProductsTag) <= kMaxProductsTags)
        return true;
    // The field that holds the word most often is the one to shorten.
    const PageField* most = &kPageFields.front();
    for (const PageField& field : kPageFields)
        if (CountOf(state.*field.member, kProductsTag) > CountOf(state.*most->member, kProductsTag))
            most = &field;
    return Fail(messenger, TooManyTagsMessage(most->label, CountOf(state.*most->member, kProductsTag)), advice,
                most->key);
}

struct AdvertImage {
    std::string_view name;
    // A reference into the BuilderState, so an AdvertImage must not outlive the state it was made
    // from.
    const std::string& path;
    ValueOrigin origin;
    std::string_view remedy;
    std::string_view key;
};

std::array<AdvertImage, 2> AdvertImages(const BuilderState& state, const ValueAdvice& advice)
{
    // Ad 1 comes first, so when both pictures are bad its message is the one shown.
    return {{{"Ad 1", state.AdvertImagePath, state.AdvertImageOrigin, advice.hiddenImageRemedy, "AdvertImage"},
             {advice.visibleAdvert, state.AdvertImagePath2, state.AdvertImageOrigin2, advice.imageRemedy,
              "AdvertImage2"}}};
}

// ".jpg, .jpeg, ... or .webp"
std::string PictureExtensionList()
{
    std::string list;
    for (std::size_t i = 0; i < kPictureExtensions.size(); ++i) {
        // Only the last item is joined by " or ": for three items, i = 1 adds ", " and i = 2 adds
        // " or ", giving "a, b or c".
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
    std::string text = ReplaceAll(format, "%p", image.name);
    text = ReplaceAll(text, "%e", PictureExtensionList());
    // Appended after both replacements, so a %p or %e inside the remedy stays as written.
    text += image.remedy;
    ShowFormattedError(messenger, text, image.path);
    if (advice.refused)
        advice.refused(image.key);
    return false;
}

// An empty path means no picture and passes. The folder rule binds only paths that came from the
// folder's settings; a picture the author chose may lie anywhere, but both kinds must classify as
// a picture.
bool CheckAdvertImages(const BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    const std::string courseFolder = GetFolderOfPath(state.SourcePath);
    for (const AdvertImage& image : AdvertImages(state, advice)) {
        if (image.path.empty())
            continue;
        // A missing one gets stage B's "does not exist", which says what is wrong.
        if (image.origin == ValueOrigin::FolderSettings && FileExists(image.path) &&
            !LiesInsideFolder(image.path, courseFolder))
            return FailImage(messenger, kAdvertImageOutsideFolder, image, advice);
        if (ClassifyStoredFile(image.path) != StoredKind::Picture)
            return FailImage(messenger, kAdvertImageNotAPicture, image, advice);
    }
    return true;
}

} // namespace

void NormaliseLink(std::string& link)
{
    // An empty link stays empty, meaning no link. Text that already starts with "http", which
    // includes "https", is left alone, so running this twice adds nothing more.
    if (!link.empty() && link.compare(0, 4, "http") != 0)
        link.insert(0, "http://");
}

bool ValidateDialogInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    // Trimming comes first, so a name of blanks alone counts as empty below. It writes to the
    // state, and the trimmed values remain even when a later check refuses.
    for (std::string* field : {&state.ProductName, &state.WebName, &state.WebAdvert, &state.WebLink,
                               &state.AdvertTitle, &state.AdvertText, &state.AdvertLink})
        *field = Trim(*field);

    if (state.SourcePath.empty()) {
        messenger.ShowError("Please select the files to be included in the package");
        return false;
    }
    if (state.ProductName.empty())
        return Fail(messenger, "Please enter a name for the package", advice, "ProductName");
    // The limit counts bytes, not characters, so a name in a multi-byte encoding reaches it
    // sooner.
    if (state.ProductName.size() > kMaxProductNameBytes)
        return Fail(messenger, "The name for the package is too long", advice, "ProductName");
    // The order matters: links get their prefix before the trial page is filled, so that page
    // holds them as completed here. The first false ends the chain, and later links are then not
    // normalised.
    return CheckLink(state.WebLink, messenger, "Your Website Link should not include HTML tags", advice, "WebLink") &&
           CheckLink(state.AdvertLink, messenger, "Your Ad 1 link should not include HTML tags", advice,
                     "AdvertLink") &&
           CheckLink(state.AdvertLink2, messenger,
                     "Your " + std::string(advice.visibleAdvert) + " link should not include HTML tags", advice,
                     "AdvertLink2") &&
           CheckContentsPageText(state, messenger, advice) && CheckAdvertImages(state, messenger, advice);
}

std::optional<int> ValidateBuildInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice)
{
    for (const AdvertImage& image : AdvertImages(state, advice))
        if (!image.path.empty() && !FileExists(image.path)) {
            // The false from FailImage is of no use here, because this function signals refusal
            // with nullopt.
            FailImage(messenger, kAdvertImageMissing, image, advice);
            return std::nullopt;
        }
    state.DaysApart = Trim(state.DaysApart);
    // This measures the length of the trimmed text rather than its value, so leading zeros count
    // towards the limit.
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
    // An empty field means 0 days, which is a valid result. Callers must test whether the optional
    // holds a value, not whether the number is zero.
    const long long days = state.DaysApart.empty() ? 0 : ParseLeadingInt(state.DaysApart);
    return static_cast<int>(days);
}

} // namespace kv
