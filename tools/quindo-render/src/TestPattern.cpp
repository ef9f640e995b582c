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
    // Squares of about a thirtieth of the width: small enough that a ripple
    // bends several of them, large enough to see; a grid line every second
    // square's edge.
    const int square = width / 30 > 2 ? width / 30 : 2;
    const int grid = 2 * square;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            PF_Pixel& px = p.pixels[std::size_t(y) * width + x];
            px.alpha = 255;
            // Thin light lines: straight lines show the ripples best.
            if (x % grid == 0 || y % grid == 0) {
                px.red = px.green = px.blue = 235;
                continue;
            }
            double rgb[3];
            Hue(double(x) / width, rgb);
            const double light = 0.4 + 0.6 * (height - y) / double(height);
            const bool dark = ((x / square) + (y / square)) % 2 != 0;
            const double shade = dark ? 0.6 * light : light;
            px.red = Byte(rgb[0] * shade);
            px.green = Byte(rgb[1] * shade);
            px.blue = Byte(rgb[2] * shade);
        }
    }
    return p;
}

}  // namespace render
