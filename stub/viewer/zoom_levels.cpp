/*
 * Walks the sorted zoom table one level per step. Entries within 0.001 of the factor count as
 * equal, so rounding cannot hold it in place: from 0.7 one step in gives 0.75, one out 0.67.
 */
#include "stub/viewer/zoom_levels.h"

#include <iterator>

namespace kv {

double NextZoomFactor(double current, int steps)
{
    constexpr double kSame = 0.001;
    const int count = static_cast<int>(std::size(kZoomFactors));
    double factor = current;
    for (; steps > 0; --steps) {
        int i = 0;
        while (i < count && kZoomFactors[i] <= factor + kSame)
            ++i;
        factor = i < count ? kZoomFactors[i] : kZoomFactors[count - 1];
    }
    for (; steps < 0; ++steps) {
        int i = count - 1;
        while (i >= 0 && kZoomFactors[i] >= factor - kSame)
            --i;
        factor = i >= 0 ? kZoomFactors[i] : kZoomFactors[0];
    }
    return factor;
}

} // namespace kv
