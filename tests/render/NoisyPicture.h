// Pictures for the writer's tests: smooth colour with noise on it, like a
// photograph, so that rows differ and deflate finds little to repeat.
#ifndef TESTS_RENDER_NOISY_PICTURE_H
#define TESTS_RENDER_NOISY_PICTURE_H

#include <cstdint>

#include "Picture.h"

// Opaque, or with noise in alpha too.
inline render::Picture NoisyPicture(int width, int height, uint32_t seed, bool opaque = true) {
    render::Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(width) * height);
    uint32_t state = seed;
    auto noise = [&] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 24);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PF_Pixel& px = p.pixels[std::size_t(y) * width + x];
            // A gradient in each channel, plus noise up to 63.
            px.red = uint8_t((x * 255 / (width + 1) + noise() / 4) & 0xFF);
            px.green = uint8_t((y * 255 / (height + 1) + noise() / 4) & 0xFF);
            px.blue = uint8_t(((x + y) * 127 / (width + height) + noise() / 4) & 0xFF);
            px.alpha = opaque ? 255 : uint8_t(noise());
        }
    }
    return p;
}

#endif
