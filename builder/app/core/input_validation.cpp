#include "builder/app/core/input_validation.h"

#include "builder/convert/builder_state.h"
#include "common/file_io.h"
#include "common/messenger.h"
#include "common/text_ops.h"

#include <climits>

namespace kv {

namespace {

constexpr std::string_view kAdvertImageMissing1 =
    "Ad 1 image file:\n%s\ndoes not exist.\n\nPlease use the Browse button to select a new image\nor to cancel the use of an image";
constexpr std::string_view kAdvertImageMissing2 =
    "Ad 2 image file:\n%s\ndoes not exist.\n\nPlease use the Browse button to select a new image\nor to cancel the use of an image";

bool Fail(IMessenger& messenger, std::string_view text)
{
    messenger.ShowError(std::string(text));
    return false;
}

// Normalises the link and refuses markup in it.
bool CheckLink(std::string& link, IMessenger& messenger, std::string_view message)
{
    NormaliseLink(link);
    return !Contains(link, "<") || Fail(messenger, message);
}

} // namespace

void NormaliseLink(std::string& link)
{
    if (!link.empty() && link.compare(0, 4, "http") != 0)
        link.insert(0, "http://");
}

bool ValidateDialogInputs(BuilderState& state, IMessenger& messenger)
{
    for (std::string* field : {&state.ProductName, &state.WebName, &state.WebAdvert, &state.WebLink,
                               &state.AdvertTitle, &state.AdvertText, &state.AdvertLink})
        *field = Trim(*field);

    if (state.SourcePath.empty())
        return Fail(messenger, "Please select the files to be included in the package");
    if (state.ProductName.empty())
        return Fail(messenger, "Please enter a name for the package");
    if (state.ProductName.size() > kMaxProductNameBytes)
        return Fail(messenger, "The name for the package is too long");
    return CheckLink(state.WebLink, messenger, "Your Website Link should not include HTML tags") &&
           CheckLink(state.AdvertLink, messenger, "Your Ad 1 link should not include HTML tags") &&
           CheckLink(state.AdvertLink2, messenger, "Your Ad 2 link should not include HTML tags");
}

std::optional<int> ValidateBuildInputs(BuilderState& state, IMessenger& messenger)
{
    if (!state.AdvertImagePath.empty() && !FileExists(state.AdvertImagePath)) {
        ShowFormattedError(messenger, kAdvertImageMissing1, state.AdvertImagePath);
        return std::nullopt;
    }
    if (!state.AdvertImagePath2.empty() && !FileExists(state.AdvertImagePath2)) {
        ShowFormattedError(messenger, kAdvertImageMissing2, state.AdvertImagePath2);
        return std::nullopt;
    }
    state.DaysApart = Trim(state.DaysApart);
    if (state.DaysApart.size() > kMaxDaysApartBytes) {
        Fail(messenger, "Days Between Parts value cannot exceed 999");
        return std::nullopt;
    }
    // The package holds the days as an unsigned word; a stored setting can
    // still carry a sign the digits-only field would not let through.
    if (!state.DaysApart.empty() && state.DaysApart[0] == '-') {
        Fail(messenger, "Days Between Parts value cannot be negative");
        return std::nullopt;
    }
    const long long days = state.DaysApart.empty() ? 0 : ParseLeadingInt(state.DaysApart);
    return static_cast<int>(days);
}

} // namespace kv
