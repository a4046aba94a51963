#pragma once
// The zoom steps of Ctrl+Plus, Ctrl+Minus and Ctrl+wheel, the ones browsers use.

namespace kv {

inline constexpr double kZoomFactors[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                          1.1,  1.25, 1.5, 1.75, 2.0,  2.5, 3.0, 4.0, 5.0};

// The factor steps levels from current (in when positive, out when negative),
// kept within the first and last level. A current factor between two levels
// goes to the next level in that direction.
double NextZoomFactor(double current, int steps);

} // namespace kv
