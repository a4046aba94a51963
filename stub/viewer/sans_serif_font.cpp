#include "stub/viewer/sans_serif_font.h"

#include <fontconfig/fontconfig.h>

namespace kv {

std::optional<std::string> FindSansSerifFamily()
{
    if (FcInit() == FcFalse)
        return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (pattern == nullptr)
        return std::nullopt;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<std::string> family;
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
        family = std::string(reinterpret_cast<const char*>(name));
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

} // namespace kv
