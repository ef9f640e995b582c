// Renders frames of a picture through the effect plug-in on the stand-in
// host, writing each as a PNG file.
#ifndef QUINDO_RENDER_RENDER_JOB_H
#define QUINDO_RENDER_RENDER_JOB_H

#include <functional>
#include <memory>
#include <string>

#include "Options.h"
#include "Picture.h"
#include "StandInHost/PluginModule.h"

namespace render {

// Host time: 1000 units a frame, so a frame's time is its number x 1000 and
// the frame rate sets the units a second.
constexpr A_long kTimeStep = 1000;

// The drop point in 16.16 fixed point, as the host holds a point parameter.
PF_Fixed ToFixed(double pixels);

// Where a run is: the frame in hand, and how far the effect has come in
// replaying its water surface up to it.
struct FrameProgress {
    std::size_t position; // in the list, from 0
    int frame;            // its number
    int replayed;         // the frame of the surface the effect is replaying; -1 outside a replay
};

// Called before each frame, and during a replay each time the effect asks
// for the settings of a frame before the one in hand.
using Progress = std::function<void(const FrameProgress&)>;

// Loads the plug-in at `path` the way the host loads it.  Null with a
// one-line message.
std::unique_ptr<standin::PluginModule> LoadPlugin(const std::string& path, std::string* error);

// Starts the plug-in, sets the parameters from
// `options`, makes the output folder and renders `options.frames` in order
// into `options.outputFolder`/frame_NNNNN.png; encoder threads write the
// frames while the next ones are rendered.  False with a one-line message at
// the first failure: the render stops there, every frame file that exists is
// whole, and folders the run made are removed again if they hold no frame.
// The picture is lent to the plug-in as the input layer.  Memory does not
// depend on the frames asked for: the host keeps no record of the calls.
bool RunRender(const Options& options, Picture picture, const standin::PluginModule& plugin,
               const Progress& progress, std::string* error);

// The file a frame is written to.
std::string FramePath(const std::string& folder, int frame);

}  // namespace render

#endif
