#pragma once
// The two checks of what the author entered: stage A before the settings are
// saved, stage B at the start of the build. Each stops at the first failed
// check and shows its message once.

#include <optional>
#include <string>
#include <string_view>

namespace kv {

class IMessenger;
struct BuilderState;

inline constexpr std::size_t kMaxProductNameBytes = 59; // the Title field with its terminator
inline constexpr std::size_t kMaxDaysApartBytes = 3;

// A non-empty link whose first 4 characters are not exactly "http" gets
// "http://" in front; anything else stays as it is.
void NormaliseLink(std::string& link);

// Stage A: trims ProductName, WebName, WebAdvert, WebLink, AdvertTitle,
// AdvertText and AdvertLink, normalises the three links and checks them.
// False after the message of the first failed check.
bool ValidateDialogInputs(BuilderState& state, IMessenger& messenger);

// Stage B: advert images must exist, DaysApart is trimmed and read as "%d"
// reads it (0 when empty or not a number). A leading minus sign is refused.
// nullopt after the message of the first failed check.
std::optional<int> ValidateBuildInputs(BuilderState& state, IMessenger& messenger);

} // namespace kv
