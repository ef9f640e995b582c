// A picture in the host's frame layout: four bytes a pixel (alpha, red,
// green, blue), rows of exactly `width` pixels, top row first.
#ifndef QUINDO_RENDER_PICTURE_H
#define QUINDO_RENDER_PICTURE_H

#include <string>
#include <vector>

#include "HostSDK/EffectTypes.h"

namespace render {

// The largest side accepted from a file.
constexpr int kMaxSide = 16384;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<PF_Pixel> pixels;

    PF_LayerDef Layer() { return {pixels.data(), width * 4, width, height, 0}; }
};

// The size of the built-in test pattern: a frame of standard-definition
// video, large enough for the ripples at the default settings to read as
// ripples.
constexpr int kPatternWidth = 720;
constexpr int kPatternHeight = 576;

// A colourful test pattern: a checkerboard with thin light grid lines over a
// hue that runs across and a brightness that falls downwards, so that every
// bend of the water shows in a straight line or edge.
Picture TestPattern(int width, int height);

// Reads a PNG file of any colour type and bit depth.  Each sample reads as
// its own value brought to 8 bits (no gamma or colour-space chunk is
// applied); pixels without alpha get alpha 255, and pixels with alpha keep
// their colour.  Chunks other than IHDR, PLTE, tRNS, IDAT and IEND are
// skipped unread and unkept, whatever length they declare.  False with a
// one-line message saying what is wrong: no such file, a folder, an empty
// file, not a PNG, a file cut short or damaged, or a side longer than
// kMaxSide (refused before the pixels are allocated).  Throws std::bad_alloc
// when memory is short, for the picture or for libpng.
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

// Writes a PNG file so that `path` either keeps what it held or holds the
// whole new picture: the picture goes to a temporary file in the same folder,
// which then replaces `path`.  Opaque pictures are stored as RGB.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

// Removes every temporary file being written, on any thread; safe inside a
// signal handler.  Nothing can be written after it: for a process that is
// about to end.
void RemovePartialFiles();

}  // namespace render

#endif
