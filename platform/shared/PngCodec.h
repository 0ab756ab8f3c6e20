#pragma once
// PNG pictures read through libpng: the renderer's textures, on the desktop and the phone.
// (Writing them, for screenshots, is the desktop's: platform/desktop/PngWriter.h.)

#include <optional>
#include <string>

#include "Image.h"

namespace front {

// Decodes PNG bytes to RGBA whatever the stored format (palette, grey, 16 bits). nullopt, with
// one log line naming `sourceName`, for bytes that are no readable PNG or a picture larger than
// engine::Texture::kMaxSide on a side.
std::optional<Image> decodePng(const std::string& bytes, const std::string& sourceName);

}  // namespace front

// The desktop's tools, benchmarks and tests name it from there.
namespace desktop {
using front::decodePng;
}  // namespace desktop
