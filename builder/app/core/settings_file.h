#pragma once
// The author's values kept twice: in the per-user store (section "LU", the
// last Create) and in "BrackenloomSettings.dat" in the course folder (the
// values used for that course). This module alone knows the file's layout.
//
// File: version (u32, written 3), UseFrontPage, AllowExtract, ShowDisclaimer
// (u32 each), then length-prefixed strings: ProductName, WebAdvert, WebLink,
// WebName, AdvertLink, AdvertLinkText, AdvertText, AdvertTitle, AdvertImage,
// AdvertLink2, AdvertLinkText2, AdvertText2, AdvertTitle2, AdvertImage2;
// AffilSignupPage from version 2; YourName, three reserved strings and
// DaysApart from version 3. A prefix is one byte below 255; else 0xFF and a
// u16 below 0xFFFE; else 0xFF, 0xFFFF and a u32. All little-endian.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class IMessenger;
class IProfileStore;
struct BuilderState;

inline constexpr std::string_view kSettingsFileName = "BrackenloomSettings.dat";
inline constexpr std::string_view kSettingsSection = "LU";
inline constexpr std::uint32_t kSettingsVersion = 3;
inline constexpr std::string_view kDefaultAdvertLinkText = "Show Me The Details";
inline constexpr std::string_view kLoadSettingsQuestion =
    "You have previously built a package using these items\n\nWould you like to load the settings you used last time?";
inline constexpr std::string_view kUnableToLoadSettings = "Unable to load settings from Settings file:\n";

// GetFolderOfPath(state.SourcePath) + "BrackenloomSettings.dat".
std::string SettingsFilePath(const BuilderState& state);

// The file's bytes for state, version 3. An advert picture inside the course
// folder is written relative to it.
std::string EncodeSettingsFile(const BuilderState& state);

// Reads the fields the file's version holds into state, each as soon as it is
// read. False when the file ends early; the fields read before stay set.
// Strings that are not valid UTF-8 are taken as windows-1252 and converted.
// The image paths read are marked as coming from a folder's settings file;
// a relative one is taken inside the folder of SourcePath.
bool DecodeSettingsFile(std::span<const unsigned char> bytes, BuilderState& state);

// One persisted value by its key, as text (the integers in decimal).
struct PersistedValue {
    std::string_view key;
    std::string value;
};

// Every persisted value of state, in the file's order (reserved fields left out).
std::vector<PersistedValue> PersistedValues(const BuilderState& state);

// Writes section "LU" and then the settings file beside SourcePath
// (atomically). Reports nothing: a file that cannot be written is skipped.
void SaveSettings(const BuilderState& state, IProfileStore& profile);

// From section "LU", defaults for missing values; then the two image names.
void LoadSettingsFromProfile(BuilderState& state, IProfileStore& profile);

enum class SettingsLoad {
    NoFile,   // no settings file beside SourcePath: nothing asked
    Declined, // the author answered No
    Loaded,   // state filled and image names set: refresh the controls
    Failed,   // "Unable to load settings from Settings file:\n" + path shown;
              // fields read before the fault stay in state, controls not refreshed
};

// From the settings file beside SourcePath, after asking the author.
SettingsLoad LoadSettingsFromFile(BuilderState& state, IMessenger& messenger);

} // namespace kv
