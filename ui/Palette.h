#pragma once
// Colours of surfaces and texts whose shade carries no meaning: warm browns, golden borders and
// pale cream text.
#include "core/Color.h"

namespace nookery {

inline constexpr Color SCREEN_BACKDROP{0.13, 0.08, 0.05};  // around the canvas
inline constexpr Color SURFACE_FILL{0.36, 0.23, 0.13, 0.80};
inline constexpr Color SURFACE_BORDER{0.80, 0.62, 0.36, 0.65};
inline constexpr Color DEEP_SURFACE_FILL{0.24, 0.15, 0.08, 0.88};
inline constexpr Color GOLDEN_BORDER{0.92, 0.74, 0.40, 0.95};
inline constexpr Color MESSAGE_FILL{0.20, 0.12, 0.06, 0.90};
inline constexpr Color DIM_TEXT{0.96, 0.90, 0.78, 0.45};

}  // namespace nookery
