#include <png.h>

#include <cstring>

#include "Picture.h"

namespace render {

bool ReadPng(const std::string& path, Picture* picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        *error = "cannot read picture \"" + path + "\": " + image.message;
        return false;
    }
    if (image.width > kMaxSide || image.height > kMaxSide) {
        *error = "picture \"" + path + "\" is " + std::to_string(image.width) + " x " +
                 std::to_string(image.height) + " pixels; at most " +
                 std::to_string(kMaxSide) + " a side can be rendered";
        png_image_free(&image);
        return false;
    }
    // The host's own layout: alpha first, then red, green and blue.
    image.format = PNG_FORMAT_ARGB;
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.pixels.resize(std::size_t(p.width) * p.height);
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
        *error = "cannot read picture \"" + path + "\": " + image.message;
        return false;
    }
    *picture = std::move(p);
    return true;
}

}  // namespace render
