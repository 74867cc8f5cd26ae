#pragma once

#include "TarvikViews/Geometry.hpp"
#include "TarvikViews/View.hpp"

#include <optional>
#include <string>

class QImage;

namespace TarvikMacSelfTest {

// The PNG encoding of `image`; none for an empty image or when the encoder refuses it.
std::optional<std::string> pngData(const QImage& image);

// Writes the image as a PNG file in one step, so a failed write leaves no half file behind.
// Prints "wrote <path>" and gives 0 only once the file is in place; prints `failureLine` when
// there is nothing to write, or "could not write <path>: <reason>", and gives 1.
int writePng(const QImage& image, const std::string& path, const std::string& failureLine);

// Draws `view` off screen at two pixels per point, at `size` or, without one, at the size the
// view asks for, and writes it as above.
int writePicture(const tarvik::views::View& view, std::optional<tarvik::views::Size> size, const std::string& path,
                 const std::string& failureLine);

} // namespace TarvikMacSelfTest
