// The command line of quindo-render.
#ifndef QUINDO_RENDER_OPTIONS_H
#define QUINDO_RENDER_OPTIONS_H

#include <optional>
#include <string>
#include <vector>

namespace render {

// The largest frame number accepted: a frame's host time (frame x 1000)
// stays within 32 bits, and a replay to it stays reasonable.
constexpr int kMaxFrame = 99999;
// A frame list names at most this many frames, repeats included: enough for
// every frame once, and a bound on what a long list can ask for.
constexpr int kMaxListedFrames = kMaxFrame + 1;

// The effect's sliders, by the names the plug-in declares, with the values
// the user gave (or the plug-in's defaults when not given).
struct Slider {
    const char* option; // command-line name, without "--"
    const char* name;   // the parameter's name in the plug-in
    double value;
    bool given;
};

struct Options {
    std::string picture;             // empty: the built-in test pattern
    std::string outputFolder = "frames";
    std::vector<int> frames;         // in the order asked for
    double fps = 25.0;
    std::optional<std::pair<double, double>> drop; // pixels; default the centre
    std::vector<Slider> sliders;
    bool help = false;
};

// Parses "0-49", "10,3,4" or a mix ("0-3,9"): frames 0..kMaxFrame, ranges
// ascending.  False with a message for anything else.
bool ParseFrameList(const std::string& text, std::vector<int>* frames, std::string* error);

// Parses the arguments after the program name.  False with a one-line
// message for an unknown option, a missing or malformed value, or a value out
// of range.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// Checks the options that depend on the picture, before anything is made:
// the drop point must lie within a picture of `width` x `height` pixels (its
// right and bottom edges included).  False with a one-line message.
bool CheckAgainstPicture(const Options& options, int width, int height, std::string* error);

// The text of --help.
std::string Usage();

}  // namespace render

#endif
