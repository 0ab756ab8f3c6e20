/*
 * Converts between PNG bytes and RGBA pixels through libpng's simplified png_image interface.
 * Decoding reads the header, checks the size and only then reads the pixels. Encoding measures the
 * result before writing it to memory, and writePngFile puts those bytes on disk. Failures come
 * back as nullopt or false.
 */
#include "PngCodec.h"

#include <png.h>

#include <cstdio>
#include <fstream>

#include "engine/Services.h"
#include "engine/Texture.h"

namespace desktop {

std::optional<Image> decodePng(const std::string& bytes, const std::string& sourceName) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
        engine::logWith(engine::LogLevel::Error, "png", "%s is no readable PNG: %s",
                        sourceName.c_str(), png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    // Checked between header and pixels, so a small file that claims a huge picture is refused
    // before a pixel buffer is made for it.
    if (png.width == 0 || png.height == 0 || png.width > engine::Texture::kMaxSide ||
        png.height > engine::Texture::kMaxSide) {
        engine::logWith(engine::LogLevel::Error, "png", "%s has an unusable size %ux%u",
                        sourceName.c_str(), png.width, png.height);
        png_image_free(&png);
        return std::nullopt;
    }
    png.format = PNG_FORMAT_RGBA;
    Image image(static_cast<int>(png.width), static_cast<int>(png.height));
    // Stride 0 means tightly packed rows, so rgba has to hold width * height * 4 bytes. A
    // successful finish releases libpng's state itself, hence no png_image_free on the good path.
    if (png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) == 0) {
        engine::logWith(engine::LogLevel::Error, "png", "%s could not be decoded: %s",
                        sourceName.c_str(), png.message);
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<std::string> encodePng(const Image& image) {
    // libpng reads the whole picture from this buffer, so its length must match exactly: 2 x 3
    // pixels need 24 bytes.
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

bool writePngFile(const Image& image, const std::string& path) {
    const std::optional<std::string> bytes = encodePng(image);
    if (!bytes) {
        engine::logWith(engine::LogLevel::Error, "png", "cannot encode the picture for %s",
                        path.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes what is still buffered, so the test below sees late write errors as well as
    // a failed open.
    out.close();
    if (!out) {
        engine::logWith(engine::LogLevel::Error, "png", "cannot write %s", path.c_str());
        return false;
    }
    return true;
}

}  // namespace desktop
