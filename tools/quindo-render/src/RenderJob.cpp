#include "RenderJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "FrameWriter.h"
#include "OutputFolder.h"
#include "StandInHost/Host.h"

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

// What a code the plug-in returns means, for a message.
const char* Meaning(PF_Err err) {
    switch (err) {
        case PF_Err_OUT_OF_MEMORY: return "out of memory";
        case PF_Err_INTERNAL_STRUCT_DAMAGED: return "an internal failure of the plug-in";
        case PF_Err_INVALID_INDEX: return "it asked for a parameter the host does not have";
        case PF_Err_BAD_CALLBACK_PARAM: return "it refused a call or could not be served";
        default: return "an unknown error";
    }
}

std::string PluginError(const std::string& what, PF_Err err) {
    return what + ": " + Meaning(err) + " (host error " + std::to_string(err) + ")";
}

std::string OutOfMemoryRendering(int frame, const Picture& picture) {
    return "out of memory rendering frame " + std::to_string(frame) + " (" +
           std::to_string(picture.width) + " x " + std::to_string(picture.height) + ")";
}

// Why the plug-in could not render `frame`.  The effect refuses a frame
// (BAD_CALLBACK_PARAM) when its size or time is wrong or when the pictures it
// needs for it cannot be had; the host here always hands it an output of the
// input's size, of at most kMaxSide a side, at a whole frame's time, so that
// only memory is left.
std::string RenderError(int frame, const Picture& picture, PF_Err err) {
    if (err == PF_Err_OUT_OF_MEMORY || err == PF_Err_BAD_CALLBACK_PARAM) {
        return OutOfMemoryRendering(frame, picture);
    }
    return PluginError("the plug-in could not render frame " + std::to_string(frame), err);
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

std::unique_ptr<standin::PluginModule> LoadPlugin(const std::string& path, std::string* error) {
    std::string reason;
    std::unique_ptr<standin::PluginModule> plugin = standin::PluginModule::Load(path, &reason);
    if (plugin == nullptr) *error = "cannot load the plug-in: " + reason;
    return plugin;
}

namespace {

// RunRender, but for memory running out before the first frame.
bool Render(const Options& options, Picture picture, const standin::PluginModule& plugin,
            const Progress& progress, std::string* error) {
    standin::Host host;
    host.SetEntry(plugin.Entry());
    int lastFrame = 0;
    for (int f : options.frames) lastFrame = f > lastFrame ? f : lastFrame;
    host.SetTiming(kTimeStep, static_cast<A_u_long>(std::lround(options.fps * kTimeStep)),
                   (lastFrame + 1) * kTimeStep);
    if (const PF_Err err = host.Start()) {
        *error = err == PF_Err_OUT_OF_MEMORY ? "out of memory starting the plug-in"
                                              : PluginError("the plug-in failed to start", err);
        return false;
    }
    if (!SetParameters(host, options, picture, error)) return false;

    // Only now, so that a run refused earlier leaves no folder; declared
    // before the writer, so that the frames are written (or their temporary
    // files removed) before it removes the folders it made that stay empty.
    MadeFolders folders;
    if (!folders.Make(options.outputFolder, error)) return false;

    // A replay asks for the settings of every frame before the one in hand,
    // in order: their check-outs tell how far it has come.
    FrameProgress now{0, 0, -1};
    if (progress) {
        host.WatchCheckouts([&](PF_ParamIndex, A_long time) {
            const int frame = static_cast<int>(time / kTimeStep);
            if (frame >= now.frame || frame == now.replayed) return;
            now.replayed = frame;
            progress(now);
        });
    }

    // The host lends the plug-in writable layers: the run's own picture.
    host.SetInputLayer(picture.Layer());
    const std::size_t count = options.frames.size();
    const int encoders = static_cast<int>(
        std::min<std::size_t>(std::min(FrameWriter::DefaultEncoders(), kMaxEncoders), count));
    std::unique_ptr<FrameWriter> started;
    try {
        started = std::make_unique<FrameWriter>(encoders, std::size_t(encoders) + kQueuedFrames,
                                                kHeldBytes);
    } catch (const std::system_error& e) {
        *error = std::string("out of memory (or of threads) starting a thread to write frames: ") +
                 e.what();
        return false;
    }
    FrameWriter& writer = *started;
    // A failure to render still lets the frames rendered before be written.
    const auto fail = [&](std::string message) {
        std::string ignored;
        writer.Finish(&ignored);
        *error = std::move(message);
        return false;
    };
    for (std::size_t i = 0; i < count; ++i) {
        now = {i, options.frames[i], -1};
        PF_Err err = PF_Err_NONE;
        bool handedOver = false;
        try {
            if (progress) progress(now);
            Picture output = writer.Blank(picture.width, picture.height);
            PF_LayerDef outputLayer = output.Layer();
            err = host.RenderFrame(now.frame, &outputLayer);
            if (err == PF_Err_NONE) {
                if (i + 1 == count) {
                    // Not needed while the last frame is written.
                    host.SetInputLayer({});
                    std::vector<PF_Pixel>().swap(picture.pixels);
                }
                // The encoders take the frame; the next one is rendered
                // meanwhile.
                handedOver =
                    writer.Submit(FramePath(options.outputFolder, now.frame), std::move(output));
            }
        } catch (const std::bad_alloc&) {
            return fail(OutOfMemoryRendering(now.frame, picture));
        }
        if (err != PF_Err_NONE) return fail(RenderError(now.frame, picture, err));
        if (!handedOver) break; // a write failed: Finish says which
    }
    return writer.Finish(error);
}

}  // namespace

bool RunRender(const Options& options, Picture picture, const standin::PluginModule& plugin,
               const Progress& progress, std::string* error) {
    try {
        return Render(options, std::move(picture), plugin, progress, error);
    } catch (const std::bad_alloc&) {
        // The frames catch their own: this is before the first.
        *error = "out of memory starting the render";
        return false;
    }
}

}  // namespace render
