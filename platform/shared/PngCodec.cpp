/*
 * Decodes a PNG held in memory through libpng's simplified API, reading the header first and the
 * pixels second. A failure at either stage is logged with the source name and gives nullopt.
 */
#include "PngCodec.h"

#include <png.h>

#include "engine/Services.h"
#include "engine/Texture.h"

namespace front {

std::optional<Image> decodePng(const std::string& bytes, const std::string& sourceName) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        engine::logWith(engine::LogLevel::Error, "png", "%s is no readable PNG: %s",
                        sourceName.c_str(), png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    // Checked before the pixel buffer is allocated, since the header alone decides how large it
    // gets.
    if (png.width == 0 || png.height == 0 || png.width > engine::Texture::kMaxSide ||
        png.height > engine::Texture::kMaxSide) {
        engine::logWith(engine::LogLevel::Error, "png", "%s has an unusable size %ux%u",
                        sourceName.c_str(), png.width, png.height);
        png_image_free(&png);
        return std::nullopt;
    }
    // libpng converts palette, grey or 16-bit files to this format, which matches Image's 4 bytes
    // per pixel.
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // Stride 0 means packed rows from the top. Finishing also releases libpng's state, so success
    // needs no png_image_free().
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
        engine::logWith(engine::LogLevel::Error, "png", "%s could not be decoded: %s",
                        sourceName.c_str(), png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

}  // namespace front
