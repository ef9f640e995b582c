#include "Picture.h"

#include <cmath>

namespace render {

namespace {

// A fully saturated colour of hue h (0..1), as red, green, blue 0..1.
void Hue(double h, double rgb[3]) {
    for (int c = 0; c < 3; ++c) {
        // Each channel is a triangle wave over the hue circle, clipped to 0..1.
        const double k = std::fmod(h * 6.0 + 4.0 - 2.0 * c + 6.0, 6.0);
        rgb[c] = std::fmax(0.0, std::fmin(1.0, std::fabs(k - 3.0) - 1.0));
    }
}

uint8_t Byte(double v) {
    return static_cast<uint8_t>(std::lround(std::fmax(0.0, std::fmin(1.0, v)) * 255.0));
}

}  // namespace

Picture TestPattern(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(std::size_t(width) * height);
    // White, yellow, cyan, green, magenta, red, blue, black.
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255},
                                        {0, 255, 0},     {255, 0, 255}, {255, 0, 0},
                                        {0, 0, 255},     {0, 0, 0}};
    const int barsHeight = height / 4;
    const int square = width / 20 > 2 ? width / 20 : 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PF_Pixel& px = p.pixels[std::size_t(y) * width + x];
            px.alpha = 255;
            if (y < barsHeight) {
                const uint8_t* bar = kBars[x * 8 / width];
                px.red = bar[0], px.green = bar[1], px.blue = bar[2];
                continue;
            }
            double rgb[3];
            Hue(double(x) / width, rgb);
            const double light = 0.35 + 0.65 * (height - y) / double(height - barsHeight);
            const bool dark = ((x / square) + (y / square)) % 2 != 0;
            const double shade = dark ? 0.55 * light : light;
            px.red = Byte(rgb[0] * shade);
            px.green = Byte(rgb[1] * shade);
            px.blue = Byte(rgb[2] * shade);
            // Thin white grid lines: straight lines show the ripples best.
            if (x % (4 * square) == 0 || (y - barsHeight) % (4 * square) == 0) {
                px.red = px.green = px.blue = 240;
            }
        }
    }
    return p;
}

}  // namespace render
