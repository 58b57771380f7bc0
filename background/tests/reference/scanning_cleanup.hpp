#pragma once
// The foreground-mask cleanup written with the library's old scanning
// interface, step by step: opening and closing with cvMorphologyEx, a
// contour scan whose short contours are removed and the rest replaced by
// their polygon or hull (cvSubstituteContour), the outlines drawn filled,
// and for the statistics a whole-image temporary per blob. The reference
// the tests compare background::cleanForegroundMask with; not used by any
// program.

#include "background/mask_cleanup.hpp"

#include <opencv2/core.hpp>

namespace background_reference {

// Cleans `mask` (8-bit, 1 channel) in place as cleanForegroundMask does and
// gives the same statistics.
background::CleanupStatistics scanningCleanup(cv::Mat& mask, const background::CleanupOptions& options);

}  // namespace background_reference
