// The image object's picture operations and container conversions under
// arbitrary sizes, formats, rectangles (inclusive, x0 <= x1 and y0 <= y1, as
// the operations require), factors, interpolation codes, angles and centres,
// on a small pool of images and one container, any of which may be both
// source and destination.
//
// Pixel buffers come from the heap at exactly their size, so the sanitizers
// see any access past them.  After every operation each image must still be
// laid out as its format and size say, with the spare bytes at its row ends
// still zero (no operation writes them); the crops are compared with a plain
// reading of what they promise, and a container written from an image and
// read back must give the picture back.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "FuzzInput.h"
#include "IppiImage.h"

namespace {

constexpr int kImages = 3;
constexpr int kMaxSide = 40;         // sizes given directly
constexpr double kMaxResized = 256;  // sides a resize may produce
constexpr int kMaxOperations = 16;

// A copy of an image's fields and bytes, to compare with after an operation.
struct Snapshot {
    explicit Snapshot(const TIppiImage& image)
        : format(image.format), width(image.width), height(image.height), step(image.step),
          held(image.buffer != nullptr),
          bytes(held ? image.buffer : nullptr, held ? image.buffer + image.size : nullptr) {}

    // Picture pixel (x, y): memory row height - 1 - y.
    const uint8_t* Pixel(int x, int y) const {
        return bytes.data() + size_t(height - 1 - y) * step + size_t(x) * BytesPerPixel(format);
    }
    bool Same(const TIppiImage& image) const {
        return image.format == format && image.width == width && image.height == height &&
               (image.buffer != nullptr) == held &&
               (!held || std::equal(bytes.begin(), bytes.end(), image.buffer));
    }

    int32_t format, width, height, step;
    bool held;
    std::vector<uint8_t> bytes;
};

uint8_t* PixelOf(const TIppiImage& image, int x, int y) {
    return image.buffer + size_t(image.height - 1 - y) * image.step +
           size_t(x) * BytesPerPixel(image.format);
}

bool IsByteFormat(int32_t format) {
    return format == kFormatGray8 || format == kFormatRgb8 || format == kFormatRgba8;
}

// What every image must look like between operations.
void CheckLayout(const TIppiImage& image) {
    if (image.buffer == nullptr) {
        FUZZ_CHECK(image.data == nullptr);
        return;
    }
    FUZZ_CHECK(image.data == image.buffer);
    FUZZ_CHECK(image.width >= 0 && image.height >= 0);
    FUZZ_CHECK(image.roiWidth == image.width && image.roiHeight == image.height);
    FUZZ_CHECK(image.step == RowStep(image.format, image.width));
    FUZZ_CHECK(int64_t{image.size} == int64_t{image.step} * image.height);
    const size_t used = size_t(image.width) * BytesPerPixel(image.format);
    for (int m = 0; m < image.height; ++m) {
        const uint8_t* row = image.buffer + size_t(m) * image.step;
        FUZZ_CHECK(std::all_of(row + used, row + image.step, [](uint8_t b) { return b == 0; }));
    }
}

// A rectangle that satisfies the crops' contract, around a picture of the
// given size: from well outside on either side to well inside.
struct Rect {
    int32_t x0, y0, x1, y1;
};

class ImageSession {
public:
    explicit ImageSession(fuzz::FuzzInput& in) : in_(in) {
        for (auto& image : images_) image = std::make_unique<TIppiImage>(kFormatRgb8);
    }

    void Run() {
        for (int n = 0; n < kMaxOperations && !in_.Empty(); ++n) {
            const uint8_t op = in_.Byte();
            const int ia = in_.Byte() % kImages, ib = in_.Byte() % kImages;
            TIppiImage& a = *images_[ia];
            TIppiImage& b = *images_[ib];
            fuzz::Trace("op %d on images %d, %d\n", op % 15, ia, ib);
            switch (op % 15) {
                case 0: Remake(a); break;
                case 1: {
                    const int width = Side();
                    a.Allocate(width, Side());
                    break;
                }
                case 2: Paint(a); break;
                case 3: CopyInto(a, b); break;
                case 4: case 5: Crop(a, b, /*replicate=*/op % 15 == 5); break;
                case 6: Resize(a, b); break;
                case 7: Rotate(a, b); break;
                case 8: a.LoadFromBitmap(bitmap_); CheckLoaded(a); break;
                case 9: Store(a); break;
                case 10: {
                    const int width = Side();
                    bitmap_.Allocate(width, Side());
                    break;
                }
                case 11: bitmap_.SetTrueColour(); bitmap_.FillStandardPalette(); break;
                case 12: a.ReleaseBuffer(); break;
                case 13: PaintBitmap(); break;
                default: a.floorResize ^= 1; break;  // the other rounding of ResizeBy
            }
            for (const auto& image : images_) CheckLayout(*image);
        }
    }

private:
    int Side() { return in_.Int(-2, kMaxSide); }

    void Remake(TIppiImage& image) {
        for (auto& slot : images_) {
            if (slot.get() != &image) continue;
            // Formats 0 to 5, and one code no operation knows.
            const int32_t code = in_.Byte() % 7;
            const int32_t format = code == 6 ? 9 : code;
            slot = std::make_unique<TIppiImage>(format);
            const int width = Side(), height = Side();
            fuzz::Trace("  format %d, %d x %d\n", format, width, height);
            slot->Allocate(width, height);
            return;
        }
    }

    // Fills the picture's pixels, and only those, with a pattern.
    void Paint(TIppiImage& image) {
        if (image.buffer == nullptr) return;
        const uint8_t seed = in_.Byte();
        const size_t used = size_t(image.width) * BytesPerPixel(image.format);
        for (int m = 0; m < image.height; ++m) {
            uint8_t* row = image.buffer + size_t(m) * image.step;
            for (size_t k = 0; k < used; ++k) row[k] = uint8_t(seed + 31 * m + 7 * k);
        }
    }

    void PaintBitmap() {
        const uint8_t seed = in_.Byte();
        for (int i = 0; i < bitmap_.width; ++i) {
            for (int j = 0; j < bitmap_.height; ++j) {
                bitmap_.columns[i][j] = {uint8_t(seed + i), uint8_t(seed * 3 + j),
                                         uint8_t(i * j), uint8_t(seed ^ 0x5A)};
            }
        }
    }

    void CopyInto(TIppiImage& destination, const TIppiImage& source) {
        const Snapshot before(source);
        destination.CopyFrom(source);
        if (&destination == &source) {
            FUZZ_CHECK(before.Same(destination));  // already a copy of itself
            return;
        }
        FUZZ_CHECK(destination.format == source.format);
        if (destination.buffer == nullptr) return;
        FUZZ_CHECK(destination.width == source.width && destination.height == source.height);
        // Byte pictures copy whole; float pictures come out zero.
        const bool copied = IsByteFormat(source.format) && source.buffer != nullptr;
        for (int y = 0; y < destination.height; ++y) {
            for (int x = 0; x < destination.width; ++x) {
                const int n = BytesPerPixel(destination.format);
                const uint8_t* got = PixelOf(destination, x, y);
                for (int c = 0; c < n; ++c) {
                    FUZZ_CHECK(got[c] == (copied ? before.Pixel(x, y)[c] : FreshByte(destination, c)));
                }
            }
        }
    }

    // A fresh picture's byte c of a pixel: 255 for format 2's alpha, else 0.
    static uint8_t FreshByte(const TIppiImage& image, int c) {
        return image.format == kFormatRgba8 && c == 3 ? 255 : 0;
    }

    Rect PickRect(const TIppiImage& source) {
        const int32_t x0 = in_.Int(-12, std::max(source.width, 0) + 12);
        const int32_t y0 = in_.Int(-12, std::max(source.height, 0) + 12);
        return {x0, y0, x0 + in_.Int(0, kMaxSide), y0 + in_.Int(0, kMaxSide)};
    }

    void Crop(const TIppiImage& source, TIppiImage& destination, bool replicate) {
        const Rect r = PickRect(source);
        const bool keepSize = in_.Bool();
        fuzz::Trace("  %s (%d, %d, %d, %d) keepSize %d\n", replicate ? "replicate" : "zero",
                    r.x0, r.y0, r.x1, r.y1, keepSize);
        const Snapshot sourceBefore(source);
        const Snapshot destinationBefore(destination);
        if (replicate) {
            source.CropReplicateBorder(destination, r.x0, r.y0, r.x1, r.y1, keepSize);
        } else {
            source.CropZeroBorder(destination, r.x0, r.y0, r.x1, r.y1, keepSize);
        }
        const int32_t w = r.x1 - r.x0 + 1, h = r.y1 - r.y0 + 1;
        if (keepSize) {
            // Only a destination that already is the rectangle in the
            // source's format is written; any other is left as it was.
            const bool fits = destinationBefore.held && destinationBefore.format == sourceBefore.format &&
                              destinationBefore.width == w && destinationBefore.height == h;
            if (!fits) {
                FUZZ_CHECK(destinationBefore.Same(destination));
                return;
            }
        }
        FUZZ_CHECK(destination.format == sourceBefore.format);
        FUZZ_CHECK(destination.buffer != nullptr && destination.width == w && destination.height == h);
        if (!IsByteFormat(sourceBefore.format)) return;
        CheckCrop(sourceBefore, destination, r, replicate, keepSize ? &destinationBefore : nullptr);
    }

    // The crop's promise, read plainly: zero border, each pixel of the
    // rectangle inside the picture copied and every other 0; replicated
    // border, each pixel the nearest of the copied part.  With nothing of the
    // picture inside the rectangle (or no pixels to read), nothing is copied
    // and the destination keeps what it held: a fresh picture, or its pixels.
    static void CheckCrop(const Snapshot& s, const TIppiImage& d, const Rect& r, bool replicate,
                          const Snapshot* kept) {
        const int xa = std::max(r.x0, 0), xb = std::min(r.x1, s.width - 1);
        const int ya = std::max(r.y0, 0), yb = std::min(r.y1, s.height - 1);
        const bool overlaps = s.held && xa <= xb && ya <= yb;
        const int n = BytesPerPixel(s.format);
        for (int j = 0; j < d.height; ++j) {
            for (int i = 0; i < d.width; ++i) {
                const uint8_t* got = PixelOf(d, i, j);
                const int x = r.x0 + i, y = r.y0 + j;
                for (int c = 0; c < n; ++c) {
                    uint8_t want;
                    if (!overlaps) {
                        want = kept ? kept->Pixel(i, j)[c] : FreshByte(d, c);
                    } else if (replicate) {
                        want = s.Pixel(std::clamp(x, xa, xb), std::clamp(y, ya, yb))[c];
                    } else {
                        const bool inside = x >= 0 && x < s.width && y >= 0 && y < s.height;
                        want = inside ? s.Pixel(x, y)[c] : 0;
                    }
                    if (got[c] != want) fuzz::Trace("  pixel (%d, %d) byte %d: %d, not %d\n", i, j, c, got[c], want);
                    FUZZ_CHECK(got[c] == want);
                }
            }
        }
    }

    void Resize(const TIppiImage& source, TIppiImage& destination) {
        const double factor = in_.Double();
        constexpr int kCodes[] = {1, 2, 4, 8, 16, 0, 3, -1, 32};
        const int interpolation = kCodes[in_.Byte() % 9];
        // Sides as the destination's rounding flag gives them: rounded down
        // (from just below the factor) when set, to nearest when clear.  Too
        // large a result is not asked for.
        const bool down = destination.floorResize != 0;
        const double w = down ? std::floor(source.width * (factor - 2e-16))
                              : std::nearbyint(source.width * factor);
        const double h = down ? std::floor(source.height * (factor - 2e-16))
                              : std::nearbyint(source.height * factor);
        if (w > kMaxResized || h > kMaxResized) return;
        const int32_t format = source.format;
        source.ResizeBy(destination, factor, interpolation);
        FUZZ_CHECK(destination.format == format);
        if (w >= 0 && h >= 0) {
            FUZZ_CHECK(destination.width == int32_t(w) && destination.height == int32_t(h));
        } else {
            FUZZ_CHECK(destination.buffer == nullptr);
        }
    }

    void Rotate(const TIppiImage& source, TIppiImage& destination) {
        const double angle = in_.Double();
        const int32_t format = source.format, width = source.width, height = source.height;
        if (in_.Bool()) {
            source.RotateAboutCentre(destination, angle);
        } else {
            const double cx = in_.Double();
            source.RotateAbout(destination, angle, cx, in_.Double());
        }
        FUZZ_CHECK(destination.format == format);
        FUZZ_CHECK(destination.width == width && destination.height == height);
    }

    void CheckLoaded(const TIppiImage& image) const {
        if (image.buffer == nullptr) return;
        FUZZ_CHECK(image.width == bitmap_.width && image.height == bitmap_.height);
    }

    // Writes the image into the container and reads it back into a new
    // image of its format: formats 0 and 1 come back as they were, format 2
    // with alpha 255.
    void Store(const TIppiImage& image) {
        image.StoreToBitmap(bitmap_);
        FUZZ_CHECK(bitmap_.bitDepth == 24 && bitmap_.palette == nullptr);
        if (image.buffer == nullptr || image.width == 0 || image.height == 0 ||
            !IsByteFormat(image.format)) {
            return;
        }
        FUZZ_CHECK(bitmap_.width == image.width && bitmap_.height == image.height);
        TIppiImage back(image.format);
        back.LoadFromBitmap(bitmap_);
        FUZZ_CHECK(back.width == image.width && back.height == image.height);
        const int n = BytesPerPixel(image.format);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* was = PixelOf(image, x, y);
                const uint8_t* got = PixelOf(back, x, y);
                for (int c = 0; c < n; ++c) FUZZ_CHECK(got[c] == (c == 3 ? 255 : was[c]));
            }
        }
    }

    fuzz::FuzzInput& in_;
    std::unique_ptr<TIppiImage> images_[kImages];
    TBitmap bitmap_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzInput in(data, size);
    ImageSession(in).Run();
    return 0;
}
