/*
 * Converts 8-bit images region by region: a weighted grey from four-byte pixels, copies that drop,
 * keep or add a fourth byte, packing of three planes into three-byte pixels, tiled transposes,
 * channel reordering and in-place mirroring. Every public member runs CheckRegion or CheckPair
 * first and returns the first failing status before anything is written. Rows are reached through
 * RowAt with byte steps, so a step may include padding past the row. The per-pixel copies and the
 * grey conversion go through MapPixels, which takes both pixel widths as template arguments and a
 * small function for one pixel.
 */
#include "ImageKit/Convert.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace kit {

namespace {

// The checks every member makes before it writes anything: the addresses,
// then the region, then that each step holds one row of its region.
int CheckRegion(const void* image, int step, KitSize roi, int pixelBytes) {
    if (image == nullptr) return kitNullPtrErr;
    if (roi.width <= 0 || roi.height <= 0) return kitSizeErr;
    // Compared in 64 bits so that width times pixel bytes cannot overflow int; a 1000-pixel region
    // of 4-byte pixels needs a step of at least 4000.
    if (int64_t{step} < int64_t{roi.width} * pixelBytes) return kitStepErr;
    return kitNoErr;
}

// The same for a member that reads one region and writes another; the
// destination region is `dstRoi` (the source region turned, for a transpose).
int CheckPair(const void* src, int srcStep, int srcBytes, KitSize srcRoi, const void* dst,
              int dstStep, int dstBytes, KitSize dstRoi) {
    if (src == nullptr || dst == nullptr) return kitNullPtrErr;
    if (srcRoi.width <= 0 || srcRoi.height <= 0) return kitSizeErr;
    // A transpose passes the turned region here, so a 3-wide, 2-high source of 3-byte pixels needs
    // a destination step of at least 2 * 3 = 6 bytes.
    if (int64_t{srcStep} < int64_t{srcRoi.width} * srcBytes ||
        int64_t{dstStep} < int64_t{dstRoi.width} * dstBytes) {
        return kitStepErr;
    }
    return kitNoErr;
}

// Each entry must name an existing channel; repeats are accepted, so {0, 0, 0} copies channel 0
// into all three.
bool ValidOrder(const int* order, int channels) {
    return std::all_of(order, order + channels, [&](int c) { return c >= 0 && c < channels; });
}

template <typename T>
T* RowAt(T* image, int step, int row) {
    // The offset is formed in ptrdiff_t so that row * step cannot overflow int on a large image.
    return image + static_cast<std::ptrdiff_t>(row) * step;
}

// Runs `fn(sourcePixel, destinationPixel)` over the region, row by row.
template <int SrcBytes, int DstBytes, typename PixelFn>
int MapPixels(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi,
              PixelFn fn) {
    // Source and destination regions are the same size here, so one roi serves both sides of the
    // check.
    const int status = CheckPair(src, srcStep, SrcBytes, roi, dst, dstStep, DstBytes, roi);
    if (status != kitNoErr) return status;
    for (int r = 0; r < roi.height; ++r) {
        const uint8_t* s = RowAt(src, srcStep, r);
        uint8_t* d = RowAt(dst, dstStep, r);
        for (int c = 0; c < roi.width; ++c) fn(s + c * SrcBytes, d + c * DstBytes);
    }
    return kitNoErr;
}

// Only three bytes are written, so any fourth byte of the destination keeps its value; this is how
// the keep-alpha and three-to-four-byte members leave that byte alone.
void CopyColor(const uint8_t* s, uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
}

template <int Bytes>
int Transpose(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    // The destination is roi.height pixels wide and roi.width high: the source pixel at row r,
    // column c lands at row c, column r.
    const int status =
        CheckPair(src, srcStep, Bytes, roi, dst, dstStep, Bytes, {roi.height, roi.width});
    if (status != kitNoErr) return status;
    // In square tiles, so that neither side walks a whole column of rows
    // between two neighbouring bytes.
    constexpr int kTile = 32;
    // Edge tiles are cut short by the min, so a 70-wide region is walked in tiles of 32, 32 and 6
    // columns.
    for (int r0 = 0; r0 < roi.height; r0 += kTile) {
        const int r1 = std::min(r0 + kTile, roi.height);
        for (int c0 = 0; c0 < roi.width; c0 += kTile) {
            const int c1 = std::min(c0 + kTile, roi.width);
            for (int r = r0; r < r1; ++r) {
                const uint8_t* s = RowAt(src, srcStep, r);
                for (int c = c0; c < c1; ++c) {
                    std::memcpy(RowAt(dst, dstStep, c) + r * Bytes, s + c * Bytes, Bytes);
                }
            }
        }
    }
    return kitNoErr;
}

// Exchanges the first `Moved` bytes of two pixels.
template <int Moved>
void SwapPixels(uint8_t* a, uint8_t* b) {
    for (int k = 0; k < Moved; ++k) std::swap(a[k], b[k]);
}

// In-place mirror of `Bytes`-byte pixels of which the first `Moved` bytes
// travel; the rest stay at their place.
template <int Bytes, int Moved>
int Mirror(uint8_t* image, int step, KitSize roi, int axis) {
    const int status = CheckRegion(image, step, roi, Bytes);
    if (status != kitNoErr) return status;
    // The axis is checked after the region, so a bad region reports its own status even when the
    // axis is also bad.
    if (axis != kitAxisHorizontal && axis != kitAxisVertical && axis != kitAxisBoth) {
        return kitMirrorAxisErr;
    }
    // Horizontal and both swap row r with row height - 1 - r; r < q stops at the middle, so a
    // 5-high region swaps rows 0 and 4, 1 and 3, and leaves row 2 as it is.
    if (axis != kitAxisVertical) {
        for (int r = 0, q = roi.height - 1; r < q; ++r, --q) {
            uint8_t* a = RowAt(image, step, r);
            uint8_t* b = RowAt(image, step, q);
            // When every byte travels the two rows are exchanged in one call; otherwise only the
            // first Moved bytes of each pixel move, and the remaining bytes stay in their column.
            if (Moved == Bytes) {
                std::swap_ranges(a, a + static_cast<std::ptrdiff_t>(roi.width) * Bytes, b);
            } else {
                for (int c = 0; c < roi.width; ++c) SwapPixels<Moved>(a + c * Bytes, b + c * Bytes);
            }
        }
    }
    // Vertical and both reverse the pixels of each row; for both this runs after the row swap, and
    // the two flips give the same result in either order.
    if (axis != kitAxisHorizontal) {
        for (int r = 0; r < roi.height; ++r) {
            uint8_t* row = RowAt(image, step, r);
            for (int c = 0, q = roi.width - 1; c < q; ++c, --q) {
                SwapPixels<Moved>(row + c * Bytes, row + q * Bytes);
            }
        }
    }
    return kitNoErr;
}

}  // namespace

int RgbToGray8uAC4C1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    // The weights sum to 4096, so a pixel of three equal bytes keeps its value
    // and nothing exceeds 255; the sum is lifted by 256 (a sixteenth of a grey
    // step) before the shift truncates it.
    return MapPixels<4, 1>(src, srcStep, dst, dstStep, roi, [](const uint8_t* s, uint8_t* d) {
        // For example (100, 0, 0) gives (122500 + 256) >> 12 = 29, and (255, 255, 255) gives
        // 1044736 >> 12 = 255.
        d[0] = static_cast<uint8_t>((1225 * s[0] + 2404 * s[1] + 467 * s[2] + 256) >> 12);
    });
}

int CopyDropAlpha8uAC4C3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                         KitSize roi) {
    // Source byte 3 of each pixel is never read; the destination pixels are three bytes apart.
    return MapPixels<4, 3>(src, srcStep, dst, dstStep, roi, CopyColor);
}

int CopyColorKeepAlpha8uAC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                            KitSize roi) {
    return MapPixels<4, 4>(src, srcStep, dst, dstStep, roi, CopyColor);
}

int CopyIntoColor8uC3AC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep,
                         KitSize roi) {
    return MapPixels<3, 4>(src, srcStep, dst, dstStep, roi, CopyColor);
}

int Copy8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    const int status = CheckPair(src, srcStep, 3, roi, dst, dstStep, 3, roi);
    if (status != kitNoErr) return status;
    // memmove is used, so a source row may overlap its destination row.
    const size_t rowBytes = static_cast<size_t>(roi.width) * 3;
    for (int r = 0; r < roi.height; ++r) {
        std::memmove(RowAt(dst, dstStep, r), RowAt(src, srcStep, r), rowBytes);
    }
    return kitNoErr;
}

int CopyPlanesToPixels8uP3C3(const uint8_t* const planes[3], int planeStep, uint8_t* dst,
                             int dstStep, KitSize roi) {
    // Only planes[0] goes to CheckPair; the other two planes are read with the same step and
    // region.
    if (planes == nullptr || planes[0] == nullptr || planes[1] == nullptr ||
        planes[2] == nullptr) {
        return kitNullPtrErr;
    }
    const int status = CheckPair(planes[0], planeStep, 1, roi, dst, dstStep, 3, roi);
    if (status != kitNoErr) return status;
    for (int r = 0; r < roi.height; ++r) {
        const uint8_t* p0 = RowAt(planes[0], planeStep, r);
        const uint8_t* p1 = RowAt(planes[1], planeStep, r);
        const uint8_t* p2 = RowAt(planes[2], planeStep, r);
        uint8_t* d = RowAt(dst, dstStep, r);
        for (int c = 0; c < roi.width; ++c) {
            // Plane k supplies byte k of each three-byte pixel.
            d[3 * c] = p0[c];
            d[3 * c + 1] = p1[c];
            d[3 * c + 2] = p2[c];
        }
    }
    return kitNoErr;
}

int Transpose8uC1(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    return Transpose<1>(src, srcStep, dst, dstStep, roi);
}

int Transpose8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    return Transpose<3>(src, srcStep, dst, dstStep, roi);
}

int Transpose8uC4(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi) {
    return Transpose<4>(src, srcStep, dst, dstStep, roi);
}

int SwapChannels8uC3(const uint8_t* src, int srcStep, uint8_t* dst, int dstStep, KitSize roi,
                     const int order[3]) {
    if (order == nullptr) return kitNullPtrErr;
    const int status = CheckPair(src, srcStep, 3, roi, dst, dstStep, 3, roi);
    if (status != kitNoErr) return status;
    if (!ValidOrder(order, 3)) return kitChannelOrderErr;
    // Destination byte k takes source byte order[k], so {2, 1, 0} exchanges the first and third
    // bytes.
    const int o0 = order[0], o1 = order[1], o2 = order[2];
    // The pixel is read whole before it is written, so the source may be the
    // destination.
    MapPixels<3, 3>(src, srcStep, dst, dstStep, roi, [=](const uint8_t* s, uint8_t* d) {
        const uint8_t p[3] = {s[0], s[1], s[2]};
        d[0] = p[o0];
        d[1] = p[o1];
        d[2] = p[o2];
    });
    return kitNoErr;
}

int SwapChannelsInPlace8uC4(uint8_t* image, int step, KitSize roi, const int order[4]) {
    if (order == nullptr) return kitNullPtrErr;
    const int status = CheckRegion(image, step, roi, 4);
    if (status != kitNoErr) return status;
    if (!ValidOrder(order, 4)) return kitChannelOrderErr;
    // Byte k takes byte order[k] of the pixel as it was before this pixel's writes, so {3, 2, 1,
    // 0} reverses the four bytes.
    const int o0 = order[0], o1 = order[1], o2 = order[2], o3 = order[3];
    for (int r = 0; r < roi.height; ++r) {
        uint8_t* row = RowAt(image, step, r);
        for (int c = 0; c < roi.width; ++c) {
            uint8_t* d = row + 4 * c;
            const uint8_t p[4] = {d[0], d[1], d[2], d[3]};
            d[0] = p[o0];
            d[1] = p[o1];
            d[2] = p[o2];
            d[3] = p[o3];
        }
    }
    return kitNoErr;
}

int MirrorInPlace8uC1(uint8_t* image, int step, KitSize roi, int axis) {
    return Mirror<1, 1>(image, step, roi, axis);
}

int MirrorInPlace8uC3(uint8_t* image, int step, KitSize roi, int axis) {
    return Mirror<3, 3>(image, step, roi, axis);
}

int MirrorColorInPlace8uAC4(uint8_t* image, int step, KitSize roi, int axis) {
    // Three of the four bytes travel, so the colour mirrors while the fourth byte stays where it
    // was.
    return Mirror<4, 3>(image, step, roi, axis);
}

}  // namespace kit
