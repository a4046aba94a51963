/*
 * Asks fontconfig which family it would use for a pattern: the name is parsed, completed by the
 * configuration, matched, and the first family name of the match is returned.
 */
#include "stub/viewer/sans_serif_font.h"

#include <fontconfig/fontconfig.h>

namespace kv {

std::optional<std::string> FindSansSerifFamily()
{
    return FindFontFamily("sans-serif");
}

std::optional<std::string> FindFontFamily(const std::string& name)
{
    if (FcInit() == FcFalse)
        return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str()));
    if (pattern == nullptr)
        return std::nullopt;
    // FcFontMatch expects both substitutions to have been made on the pattern before it runs.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::optional<std::string> family;
    FcChar8* found = nullptr;
    // found points into match, so the text is copied before match is destroyed.
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch && found != nullptr)
        family = std::string(reinterpret_cast<const char*>(found));
    if (match != nullptr)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

} // namespace kv
