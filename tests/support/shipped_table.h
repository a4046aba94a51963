#pragma once
// A table image as the viewer's build ships it: marker, placeholder fields,
// marker, then what follows it.

#include "common/embedded_table.h"

#include <string>
#include <vector>

namespace kv {

inline std::vector<unsigned char> ShippedTable(const std::string& marker, int fields, const std::string& tail)
{
    std::string image = marker;
    for (int i = 0; i < fields; ++i)
        image += std::string(PlaceholderDigits()) + '\0';
    image += marker + tail;
    return std::vector<unsigned char>(image.begin(), image.end());
}

} // namespace kv
