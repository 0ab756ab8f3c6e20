/*
 * Encodes an RGBA picture as PNG in memory through libpng and, on request, writes those bytes to a
 * file. writePngFile relies on encodePng, so a picture that cannot be encoded leaves an existing
 * file at the path untouched.
 */
#include "PngWriter.h"

#include <png.h>

#include <fstream>

#include "engine/Services.h"

namespace desktop {

std::optional<std::string> encodePng(const front::Image& image) {
    if (image.empty() ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return std::nullopt;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first pass only yields the byte count in size; the second fills a string of that length
    // and sets size to what it wrote.
    if (png_image_write_get_memory_size(png, size, 0, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    std::string out(size, '\0');
    if (png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

bool writePngFile(const front::Image& image, const std::string& path) {
    const std::optional<std::string> bytes = encodePng(image);
    if (!bytes) {
        engine::logWith(engine::LogLevel::Error, "png", "cannot encode the picture for %s",
                        path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closed before the test so that errors from the final flush count as a failed write too.
    out.close();
    if (!out) {
        engine::logWith(engine::LogLevel::Error, "png", "cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
