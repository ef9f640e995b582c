// Pictures and compressed blocks shared by the PNG and JPEG source tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// An 8-bit RGB picture, rows top first, no padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// Smooth ramps in red and green with a soft diagonal band in blue: every value
// 0..255 appears, and a JPEG encoder at high quality keeps it within a few
// levels.
inline Picture MakeTestPicture(int width, int height) {
    Picture picture{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = &picture.rgb[(size_t(y) * width + x) * 3];
            pixel[0] = uint8_t(255 * x / std::max(width - 1, 1));
            pixel[1] = uint8_t(255 * y / std::max(height - 1, 1));
            pixel[2] = uint8_t(128 + 127 * (x + y - height) / (width + height));
        }
    }
    return picture;
}

// A copy of some bytes in a heap block of exactly their size, so that an
// address sanitizer reports any read past its end.
class ExactBlock {
public:
    explicit ExactBlock(const std::vector<uint8_t>& bytes)
        : size_(static_cast<uint32_t>(bytes.size())), bytes_(new uint8_t[bytes.size()]) {
        std::copy(bytes.begin(), bytes.end(), bytes_.get());
    }

    const uint8_t* data() const { return bytes_.get(); }
    uint32_t size() const { return size_; }

private:
    uint32_t size_;
    std::unique_ptr<uint8_t[]> bytes_;
};
