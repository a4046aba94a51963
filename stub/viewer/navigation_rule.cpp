#include "stub/viewer/navigation_rule.h"

#include "common/path_utils.h"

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

std::optional<std::string> GetExternalLinkTarget(std::string_view address)
{
    const std::string tested = GetAddressWithoutQuery(address);
    for (const auto& rule : kRules) {
        if (tested.starts_with(rule.marker)) {
            // The tested form is a prefix of the address, so the marker
            // stands at the same place in the whole address.
            std::string target(rule.scheme);
            target.append(address.substr(rule.marker.size()));
            return target;
        }
    }
    return std::nullopt;
}

} // namespace kv
