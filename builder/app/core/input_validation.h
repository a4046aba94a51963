#pragma once
// The two checks of what the author entered: stage A before the settings are
// saved, stage B at the start of the build. Each stops at the first failed
// check and shows its message once.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuilderState;

inline constexpr std::size_t kMaxProductNameBytes = 59; // the Title field with its terminator
inline constexpr std::size_t kMaxDaysApartBytes = 3;

// What the dialog's image messages end with: it has a Browse button.
inline constexpr std::string_view kBrowseImageRemedy =
    "\n\nPlease use the Browse button to select a new image\nor to cancel the use of an image";

// How a refusal points the author to the way of changing the value: the
// dialog names its Browse button; the command line names its options and
// says which refused value it read from the folder's settings file.
struct ValueAdvice {
    std::string_view imageRemedy = kBrowseImageRemedy;       // the visible (second) advert
    std::string_view hiddenImageRemedy = kBrowseImageRemedy; // the first advert
    // What the messages call the visible (second) advert: "Ad 2" where both
    // adverts have names, "Ad" in a dialog that shows only that one.
    std::string_view visibleAdvert = "Ad 2";
    // Told the settings key of a refused value ("DaysApart", "AdvertImage2"),
    // right after its message; may be empty.
    std::function<void(std::string_view key)> refused;
};

// A non-empty link whose first 4 characters are not exactly "http" gets
// "http://" in front; anything else stays as it is.
void NormaliseLink(std::string& link);

// Stage A: trims ProductName, WebName, WebAdvert, WebLink, AdvertTitle,
// AdvertText and AdvertLink, normalises the three links and checks them.
// Then the text that reaches the contents page must leave a page the viewer
// takes (no zero byte, at most kMaxProductsTags list tags), each advert
// image must be a picture the viewer writes out (kPictureExtensions), and an
// existing one read from a folder's settings file must lie inside the course
// folder (a missing one is stage B's "does not exist"); checked here, before
// anything is saved, so a refused value never reaches the per-user store.
// False after the message of the first failed check.
bool ValidateDialogInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice = {});

// Stage B: advert images must exist, DaysApart is trimmed and read as "%d"
// reads it (0 when empty or not a number). A leading minus sign is refused.
// nullopt after the message of the first failed check.
std::optional<int> ValidateBuildInputs(BuilderState& state, IMessenger& messenger, const ValueAdvice& advice = {});

} // namespace kv
