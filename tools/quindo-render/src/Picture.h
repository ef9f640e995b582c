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

// A colourful test pattern: colour bars over a checkerboard whose hue runs
// across and whose brightness runs down, so that every bend of the water
// shows.
Picture TestPattern(int width, int height);

// Reads a PNG file of any colour type; pixels without alpha get alpha 255.
bool ReadPng(const std::string& path, Picture* picture, std::string* error);

// Writes a PNG file so that `path` either keeps what it held or holds the
// whole new picture: the picture goes to a temporary file in the same folder,
// which then replaces `path`.
bool WritePng(const std::string& path, const Picture& picture, std::string* error);

// Removes a temporary file that WritePng is writing, if any; safe inside a
// signal handler.
void RemovePartialFile();

}  // namespace render

#endif
