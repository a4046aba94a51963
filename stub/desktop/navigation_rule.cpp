/*
 * Decides from the text of an address alone what becomes of a navigation. One path recognises a
 * marker at the start and rebuilds the real web address; the other reduces the address to a file
 * name in the course folder and asks a lookup for a replacement page. The functions keep no state,
 * and nullopt means the rule does not apply.
 */
#include "stub/desktop/navigation_rule.h"

#include "common/path_utils.h"
#include "common/text_ops.h"

namespace kv {

namespace {

struct MarkerRule {
    std::string_view marker;
    std::string_view scheme; // put back in place of the marker
};

constexpr MarkerRule kRules[] = {
    {kHttpLinkMarker, kHttpScheme},
    {kHttpsLinkMarker, kHttpsScheme},
};


} // namespace

std::optional<std::string> GetCourseFileName(std::string_view address, std::string_view folderAddress)
{
    // The fragment goes first because a "?" after "#" belongs to it. Both cuts come before
    // decoding, so "a%3Fb.html?x#y" gives "a?b.html" and keeps its escaped question mark.
    const std::string_view withoutFragment = address.substr(0, address.find('#'));
    const std::string path = DecodePercents(withoutFragment.substr(0, withoutFragment.find('?')));
    const std::string folder = DecodePercents(folderAddress);
    if (folder.empty() || folder.back() != '/' || path.size() <= folder.size() || !path.starts_with(folder))
        return std::nullopt;
    std::string name = path.substr(folder.size());
    // This runs on the decoded text, so a slash written as "%2F" also counts as a subfolder.
    if (name.find('/') != std::string::npos)
        return std::nullopt;
    return name;
}

std::optional<std::string> GetLockedPartPage(std::string_view address, std::string_view folderAddress,
                                             const LockedPartLookup& lockedPart)
{
    if (!lockedPart)
        return std::nullopt;
    const std::optional<std::string> name = GetCourseFileName(address, folderAddress);
    if (!name)
        return std::nullopt;
    return lockedPart(*name);
}

std::optional<std::string> GetExternalLinkTarget(std::string_view address)
{
    const std::string tested = GetAddressWithoutQuery(address);
    for (const auto& rule : kRules) {
        if (tested.starts_with(rule.marker)) {
            // The tested form is a prefix of the address, so the marker
            // stands at the same place in the whole address.
            std::string target(rule.scheme);
            // Taken from the whole address rather than the tested form, which has lost its query.
            target.append(address.substr(rule.marker.size()));
            return target;
        }
    }
    return std::nullopt;
}

} // namespace kv
