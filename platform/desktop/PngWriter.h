#pragma once
// PNG pictures written through libpng: screenshots of the renderer's picture.

#include <optional>
#include <string>

#include "Image.h"

namespace desktop {

// The PNG bytes of `image` (RGBA, no extra chunks, so equal pictures give equal bytes).
// nullopt when the image is empty or libpng refuses it.
std::optional<std::string> encodePng(const front::Image& image);

// Writes `image` as a PNG file; false (logged) when it cannot.
bool writePngFile(const front::Image& image, const std::string& path);

}  // namespace desktop
