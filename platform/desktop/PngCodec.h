#pragma once
// PNG in and out through libpng: textures for the renderer, screenshots out of it.

#include <optional>
#include <string>

#include "Image.h"

namespace desktop {

// Decodes PNG bytes to RGBA whatever the stored format (palette, grey, 16 bits). nullopt, with
// one log line naming `sourceName`, for bytes that are no readable PNG or a picture larger than
// engine::Texture::kMaxSide on a side.
std::optional<Image> decodePng(const std::string& bytes, const std::string& sourceName);

// The PNG bytes of `image` (RGBA, no extra chunks, so equal pictures give equal bytes).
// nullopt when the image is empty or libpng refuses it.
std::optional<std::string> encodePng(const Image& image);

// Writes `image` as a PNG file; false (logged) when it cannot.
bool writePngFile(const Image& image, const std::string& path);

}  // namespace desktop
