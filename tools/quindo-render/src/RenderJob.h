// Renders frames of a picture through the effect plug-in on the stand-in
// host, writing each as a PNG file.
#ifndef QUINDO_RENDER_RENDER_JOB_H
#define QUINDO_RENDER_RENDER_JOB_H

#include <functional>
#include <string>

#include "Options.h"
#include "Picture.h"

namespace render {

// Host time: 1000 units a frame, so a frame's time is its number x 1000 and
// the frame rate sets the units a second.
constexpr A_long kTimeStep = 1000;

// The drop point in 16.16 fixed point, as the host holds a point parameter.
PF_Fixed ToFixed(double pixels);

// Called before each frame: its position in the list (from 0) and its number.
using Progress = std::function<void(std::size_t position, int frame)>;

// Loads the plug-in at `pluginPath`, starts it, sets the parameters from
// `options`, makes the output folder and renders `options.frames` in order
// into `options.outputFolder`/frame_NNNNN.png; encoder threads write the
// frames while the next ones are rendered.  False with a one-line message at
// the first failure: the render stops there, and every frame file that
// exists is whole.  The picture is lent to the plug-in as the input layer.
bool RunRender(const Options& options, Picture picture, const std::string& pluginPath,
               const Progress& progress, std::string* error);

// The file a frame is written to.
std::string FramePath(const std::string& folder, int frame);

}  // namespace render

#endif
