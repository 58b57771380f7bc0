#pragma once
// numpy's .npy files (format 1.0), for the reference outputs the Python
// tests read with numpy.load.

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace visionsuite_reference {

// Writes `images` (all of one size and type: 8-bit or 32-bit float, 1 or 3
// channels) as one array of shape (N, H, W) or (N, H, W, 3); with
// `single`, one image as (H, W) or (H, W, 3). Throws std::runtime_error
// when the file cannot be written.
void writeImages(const std::string& path, const std::vector<cv::Mat>& images, bool single = false);

// Writes rows of numbers as a 2-D array of float64 (rows, columns).
void writeTable(const std::string& path, const std::vector<std::vector<double>>& rows, std::size_t columns);

}  // namespace visionsuite_reference
