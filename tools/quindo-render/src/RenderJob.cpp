#include "RenderJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "FrameWriter.h"
#include "StandInHost/Host.h"
#include "StandInHost/PluginModule.h"

namespace render {

namespace {

// Where the plug-in declared the parameter of that name, or -1.
PF_ParamIndex IndexOf(const standin::Host& host, const char* name) {
    const std::vector<PF_ParamDef>& declared = host.Declared();
    for (std::size_t i = 0; i < declared.size(); ++i) {
        if (std::string(declared[i].name) == name) return static_cast<PF_ParamIndex>(i + 1);
    }
    return -1;
}

std::string HostError(const char* what, PF_Err err) {
    return std::string(what) + " (host error " + std::to_string(err) + ")";
}

// Sets the sliders the user gave and the drop point; false when the plug-in
// lacks one of them.
bool SetParameters(standin::Host& host, const Options& options, const Picture& picture,
                   std::string* error) {
    for (const Slider& s : options.sliders) {
        if (!s.given) continue; // the plug-in's default stands
        const PF_ParamIndex index = IndexOf(host, s.name);
        if (index < 0) {
            *error = std::string("the plug-in has no parameter \"") + s.name + "\"";
            return false;
        }
        host.SetSlider(index, s.value);
    }
    const PF_ParamIndex drop = IndexOf(host, "Drop Coordinate");
    if (drop < 0) {
        *error = "the plug-in has no parameter \"Drop Coordinate\"";
        return false;
    }
    const auto point = options.drop.value_or(std::make_pair(picture.width / 2.0,
                                                            picture.height / 2.0));
    host.SetPoint(drop, ToFixed(point.first), ToFixed(point.second));
    return true;
}

// More encoders than this would outrun any render thread; it also keeps
// within the slots for temporary files (PartialFiles.cpp).
constexpr int kMaxEncoders = 32;
// Frames waiting for an encoder, beyond one for each: enough that an encoder
// that finishes finds the next frame ready.
constexpr std::size_t kQueuedFrames = 2;
// The most pixel bytes the writer holds, so that large frames do not pile up
// (an 8192 x 8192 frame is 256 MiB: one at a time).
constexpr std::size_t kHeldBytes = std::size_t(256) << 20;

}  // namespace

PF_Fixed ToFixed(double pixels) {
    return static_cast<PF_Fixed>(std::lround(pixels * 65536.0));
}

std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame);
    return (std::filesystem::path(folder) / name).string();
}

bool RunRender(const Options& options, Picture picture, const std::string& pluginPath,
               const Progress& progress, std::string* error) {
    std::string reason;
    const std::unique_ptr<standin::PluginModule> plugin =
        standin::PluginModule::Load(pluginPath, &reason);
    if (plugin == nullptr) {
        *error = "cannot load the plug-in: " + reason;
        return false;
    }
    standin::Host host;
    host.SetEntry(plugin->Entry());
    int lastFrame = 0;
    for (int f : options.frames) lastFrame = f > lastFrame ? f : lastFrame;
    host.SetTiming(kTimeStep, static_cast<A_u_long>(std::lround(options.fps * kTimeStep)),
                   (lastFrame + 1) * kTimeStep);
    if (const PF_Err err = host.Start()) {
        *error = HostError("the plug-in failed to start", err);
        return false;
    }
    if (!SetParameters(host, options, picture, error)) return false;

    // Only now, so that a run refused before its first frame leaves no folder.
    std::error_code ec;
    std::filesystem::create_directories(options.outputFolder, ec);
    if (ec) {
        *error = "cannot make output folder \"" + options.outputFolder + "\": " + ec.message();
        return false;
    }

    // The host lends the plug-in writable layers: the run's own picture.
    host.SetInputLayer(picture.Layer());
    const std::size_t count = options.frames.size();
    const int encoders = static_cast<int>(
        std::min<std::size_t>(std::min(FrameWriter::DefaultEncoders(), kMaxEncoders), count));
    FrameWriter writer(encoders, std::size_t(encoders) + kQueuedFrames, kHeldBytes);
    Picture output = writer.Blank(picture.width, picture.height);
    for (std::size_t i = 0; i < count; ++i) {
        const int frame = options.frames[i];
        if (progress) progress(i, frame);
        PF_LayerDef outputLayer = output.Layer();
        if (const PF_Err err = host.RenderFrame(frame, &outputLayer)) {
            std::string ignored; // the frames rendered before are still written
            writer.Finish(&ignored);
            *error = HostError(("the plug-in could not render frame " +
                                std::to_string(frame)).c_str(), err);
            return false;
        }
        const bool last = i + 1 == count;
        if (last) {
            // Not needed while the last frame is written.
            host.SetInputLayer({});
            std::vector<PF_Pixel>().swap(picture.pixels);
        }
        // The encoders take the frame; the next one is rendered meanwhile.
        if (!writer.Submit(FramePath(options.outputFolder, frame), std::move(output))) break;
        if (!last) output = writer.Blank(picture.width, picture.height);
    }
    return writer.Finish(error);
}

}  // namespace render
