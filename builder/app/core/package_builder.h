#pragma once
// Builds a package: validation stage B, the folder scan, the fixed entries,
// the advert images, the course files (articles converted, a single-text
// course split into parts), the PackageTable and BrandTable of the stub, the
// save dialog, and the atomic write of stub plus stored files.

#include "builder/app/core/builder_platform.h"
#include "builder/app/core/course_check.h"
#include "builder/app/core/input_validation.h"
#include "builder/app/core/package_name.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kv {

class IClock;
class IMessenger;
class IProfileStore;
struct BuilderState;
struct EditionRequest;
struct StubImage;

// Everything a build asks of the world.
struct BuilderServices {
    IMessenger& messenger;
    IProfileStore& profile;
    ISaveFileDialog& saveDialog;
    IBusyIndicator& busy;
    ICloseRequest& close;
    IClock& clock;
    // How refusals of the author's values say what changes them.
    ValueAdvice advice = {};
    // Shown the gathered course before the package is written (the command
    // line's warnings and parts list); false stops the build, after its
    // messages. Unset, the course is not checked.
    std::function<bool(const GatheredCourse& course)> review = {};
};

inline constexpr int kTooManyFilesShown = 200; // what the "too many" messages name
inline constexpr std::string_view kSaveDirSection = "Brander";
inline constexpr std::string_view kSaveDirKey = "SaveDir";
inline constexpr std::string_view kSaveDialogTitle = "Select where to save new package";
// The name the save dialog offers when the course has no title; else the
// title's (PackageNameOfTitle).
inline constexpr std::string_view kSavePresetName = kPackageBaseName;
inline constexpr std::string_view kSaveDefaultExtension = kLinuxPackageExtension;
// The save dialog's filter in a builder that carries both stubs.
inline constexpr std::string_view kSaveFilter = "Linux package (*.run)|*.run|Windows package (*.exe)|*.exe||";
inline constexpr std::string_view kPackageCreated = "Package created successfully";

// A stub a build can write, and the kind of package it makes.
struct PackageStub {
    PackagePlatform platform;
    StubImage* stub;
};

// Builds from state into every stub given (each gets the same tables, its
// directory counted from its own length) and writes the package where the
// author chooses, from the stub of the kind chosen in the save dialog (the
// save dialog offers the kinds given, in that order); returns the path
// written. nullopt after a message, or silently when the save dialog was
// cancelled. entryCount is the build's directory count (reset to 0 first).
// A failed write also calls services.close: one run of the builder writes
// at most one package, so it ends after a write. stubs is not empty.
// editions: which old package's PackageId and part order the build keeps
// (package_edition.h); null for a new package.
std::optional<std::string> BuildPackage(BuilderState& state, std::span<const PackageStub> stubs, int& entryCount,
                                        BuilderServices& services, EditionRequest* editions = nullptr);

// The same with one Linux stub.
std::optional<std::string> BuildPackage(BuilderState& state, StubImage& stub, int& entryCount,
                                        BuilderServices& services);

} // namespace kv
