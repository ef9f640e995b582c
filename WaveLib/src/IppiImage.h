// TIppiImage: the engine's picture.  A pixel format, a size and an owned,
// zero-filled pixel buffer laid out so that the image kit can be handed the
// buffer, the row step and the sizes as they stand.
//
// Memory rows run from the start of the buffer; picture rows run the other
// way: picture row y of an image of height h is memory row h - 1 - y.
#pragma once

#include <cstdint>

struct TBitmap;

// Pixel format codes.
enum TPixelFormat : int32_t {
    kFormatGray8 = 0,   // 8-bit grey
    kFormatRgb8 = 1,    // 8-bit red, green, blue
    kFormatRgba8 = 2,   // 8-bit red, green, blue, alpha (alpha 255 at allocation)
    kFormatGray32f = 3, // 32-bit float, one channel
    kFormatRgb32f = 4,  // 32-bit float, three channels
    kFormatRgba32f = 5, // 32-bit float, four channels
};

// Bytes a pixel occupies in the row step; unknown formats count one byte.
int BytesPerPixel(int32_t format);

// The row step of a picture `width` pixels wide: room for the width rounded
// up to a multiple of four plus 28 pixels (not the usual byte rounding).
// Computed in 64 bits so that callers can check that it fits.
int64_t RowStep(int32_t format, int64_t width);

class TIppiImage {
public:
    explicit TIppiImage(int32_t format);

    TIppiImage(const TIppiImage&) = delete;
    TIppiImage& operator=(const TIppiImage&) = delete;

    // The virtual operations are declared in the order of their slots in
    // the table of virtual operations, the destructor last.

    // Conversions to and from the column-wise container.
    virtual void LoadFromBitmap(const TBitmap& bitmap);
    virtual void StoreToBitmap(TBitmap& bitmap) const;
    // Picture operations into another image.
    virtual void ResizeBy(TIppiImage& destination, double factor, int interpolation) const;
    virtual void RotateAboutCentre(TIppiImage& destination, double angle) const;
    virtual void RotateAbout(TIppiImage& destination, double angle, double centreX,
                             double centreY) const;
    // Copies the inclusive picture rectangle (x0, y0)..(x1, y1) into
    // `destination`, zero outside this picture.  With keepSize false the
    // destination is first sized to the rectangle in this image's format.
    virtual void CropZeroBorder(TIppiImage& destination, int32_t x0, int32_t y0, int32_t x1,
                                int32_t y1, bool keepSize) const;
    // The same, with the picture's edge pixels repeated outside it.
    virtual void CropReplicateBorder(TIppiImage& destination, int32_t x0, int32_t y0, int32_t x1,
                                     int32_t y1, bool keepSize) const;
    virtual ~TIppiImage();

    // Gives the image a zero-filled picture of width x height in its format
    // (format 2: alpha 255).  Returns false, leaving the image empty (no
    // buffer, 0 x 0), when the size is negative, its byte count does not fit
    // in 32 bits, or the heap cannot supply it.
    bool Allocate(int32_t width, int32_t height);
    // Returns the pixels to the heap; the recorded sizes stay.
    void ReleaseBuffer();
    // Makes this image a copy of `source` (format, size and pixels).
    void CopyFrom(const TIppiImage& source);

    uint8_t* buffer = nullptr;  // owned pixel memory (C heap), null when empty
    uint8_t* data = nullptr;    // first byte of the pixels
    int32_t width = 0;
    int32_t height = 0;
    int32_t roiWidth = 0;       // region handed to kit operations
    int32_t roiHeight = 0;
    int32_t step = 0;           // bytes from one memory row to the next
    int32_t size = 0;           // step x height
    int32_t format;
    uint8_t floorResize = 1;    // ResizeBy rounds the destination size down when set
};

// The engine's process-wide pictures; they live from the library's load to
// its unload and are destroyed in the reverse order of their construction.
extern TIppiImage gOutputImage;  // format 1, the rendered frame
extern TIppiImage gDispX;        // format 3, 101 x 81 node x displacements
extern TIppiImage gDispY;        // format 3, 101 x 81 node y displacements
extern TIppiImage gDispXField;   // format 3, per-pixel x displacement, (W + 1) x (H + 1)
extern TIppiImage gDispYField;   // format 3, per-pixel y displacement, (W + 1) x (H + 1)
