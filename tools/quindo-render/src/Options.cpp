/*
 * Turns the program's arguments into an Options value, starting from the plug-in's slider defaults
 * and frames 0-49 and overriding only what the arguments name. Each argument is either the single
 * picture path, --help, or an option that takes a value, given as the next argument or after "=".
 * Frame lists are expanded into explicit frame numbers in the order asked for, repeats included,
 * up to kMaxListedFrames in all. Numbers go through IsDecimal before strtod, so only plain
 * decimals are taken. CheckAgainstPicture is a separate step for the one check that needs the
 * picture's size, and Usage builds the help text from the same limits the parser uses.
 */
#include "Options.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>

#include "Picture.h"
#include "Quoted.h"

namespace render {

namespace {

// The plug-in's own defaults, so that leaving an option out changes nothing.
std::vector<Slider> DefaultSliders() {
    // Every slider starts with given false; ParseOptions sets it true only when its option
    // appears, so the plug-in can tell a default from a choice.
    return {{"density", "Drop Density", 0.95, false},  {"strength", "Drop Strength", 0.5, false},
            {"viscosity", "Viscosity", 0.2, false},    {"tension", "Tension", 0.5, false},
            {"resistance", "Resistance", 0.7, false},  {"inertia", "Inertia", 0.5, false},
            {"light", "Light", 0.6, false}};
}

// Whether `text` is a plain decimal number: an optional sign, digits with
// at most one point among them, and an optional exponent ("e" or "E", an
// optional sign, digits).  strtod alone would also take hexadecimal
// ("0x10"), "inf", "nan" and leading spaces.
bool IsDecimal(const std::string& text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Digits may sit on either side of the point, but there must be at least one in all: "1." and
    // ".5" pass, while "." and "-" reach the check below with mantissa 0 and fail.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // An exponent needs at least one digit, so "1e" and "1e+" are refused.
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// A plain decimal number.  One too small for a double reads as 0 (or the
// nearest subnormal); one too large is refused.
bool ParseNumber(const std::string& text, double* value) {
    if (!IsDecimal(text)) return false;
    // An overflow such as "1e400" makes strtod return HUGE_VAL, which the isfinite check refuses;
    // an underflow returns 0 or a subnormal and is accepted.
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v)) return false;
    *value = v;
    return true;
}

bool ParseFrame(const std::string& text, int* frame) {
    // Six digits at most keeps atoi within int (999999 at the most) before the range check;
    // leading zeros pass, so "007" reads as 7.
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    *frame = std::atoi(text.c_str());
    return *frame <= kMaxFrame;
}

// "N" or "A-B".
bool ParseItem(const std::string& item, int* first, int* last) {
    const std::size_t dash = item.find('-');
    // Without a dash both ends are N. With one, the split is at the first dash: "-5" leaves an
    // empty left part and "3-5-7" leaves "5-7", and ParseFrame refuses both.
    if (dash == std::string::npos) return ParseFrame(item, first) && ParseFrame(item, last);
    return ParseFrame(item.substr(0, dash), first) && ParseFrame(item.substr(dash + 1), last);
}

Slider* FindSlider(std::vector<Slider>& sliders, const std::string& name) {
    for (Slider& s : sliders) {
        // Sliders have only the long "--" form.
        if (name == std::string("--") + s.option) return &s;
    }
    return nullptr;
}

bool IsOption(const std::string& name) {
    // These options take a value; "-h" and "--help" are handled before this check and take none.
    for (const char* known : {"-o", "--output", "-f", "--frames", "--fps", "--drop"}) {
        if (name == known) return true;
    }
    return false;
}

}  // namespace

bool ParseFrameList(const std::string& text, std::vector<int>* frames, std::string* error) {
    std::vector<int> parsed;
    std::stringstream items(text);
    std::string item;
    bool any = false;
    // An empty item in the middle, as in "1,,2", reaches ParseItem and fails there, since
    // ParseFrame refuses empty text.
    while (std::getline(items, item, ',')) {
        any = true;
        int first, last;
        if (!ParseItem(item, &first, &last)) {
            *error = "bad frame list " + Quoted(text) + ": " + Quoted(item) + " is not a frame 0.." +
                     std::to_string(kMaxFrame) + " or a range A-B";
            return false;
        }
        if (last < first) {
            *error = "bad frame range " + Quoted(item) + ": it runs backwards";
            return false;
        }
        // The size is checked before a range is expanded, so "0-99999,0" fails on its second item
        // without pushing it; int64_t keeps the sum from overflowing.
        if (static_cast<int64_t>(parsed.size()) + (last - first + 1) > kMaxListedFrames) {
            *error = "bad frame list: more than " + std::to_string(kMaxListedFrames) + " frames";
            return false;
        }
        for (int f = first; f <= last; ++f) parsed.push_back(f);
    }
    // getline drops a trailing empty item: "1," must fail like ",1".
    if (!any || text.back() == ',') {
        *error = "bad frame list " + Quoted(text) + ": expected frames such as 0-49 or 10,3,4";
        return false;
    }
    *frames = std::move(parsed);
    return true;
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    // Parsed into a local copy, so *options is left untouched when any argument fails.
    Options o;
    o.sliders = DefaultSliders();
    // This list is valid, so error is not written; a later -f replaces the whole list, and only if
    // the new one parses.
    ParseFrameList("0-49", &o.frames, error);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help does not stop the parse, so errors in the other arguments are still reported.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        // A lone "-" or anything not starting with '-' counts as the picture path.
        if (arg.size() < 2 || arg[0] != '-') {
            if (!o.picture.empty()) {
                *error = "more than one picture given (" + Quoted(o.picture) + ", " + Quoted(arg) + ")";
                return false;
            }
            o.picture = arg;
            continue;
        }
        // Every option takes a value: "--name value" or "--name=value".
        std::string name = arg, value;
        // The split is at the first '=': "--drop=1,2" gives the value "1,2", and "--fps=" gives an
        // empty value rather than taking the next argument.
        const std::size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        Slider* slider = FindSlider(o.sliders, name);
        // An unknown name is refused before a value is taken, so it never consumes the argument
        // after it.
        if (slider == nullptr && !IsOption(name)) {
            *error = "unknown option " + Quoted(name) + " (see --help)";
            return false;
        }
        if (equals == std::string::npos) {
            if (i + 1 == args.size()) {
                *error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it starts with '-': "-o -x" sets
            // the folder "-x".
            value = args[++i];
        }

        if (name == "-o" || name == "--output") {
            if (value.empty()) {
                *error = "option " + name + " needs a folder";
                return false;
            }
            o.outputFolder = value;
        } else if (name == "-f" || name == "--frames") {
            if (!ParseFrameList(value, &o.frames, error)) return false;
        } else if (name == "--fps") {
            double fps;
            if (!ParseNumber(value, &fps) || fps < 0.1 || fps > 1000.0) {
                *error = "bad frame rate " + Quoted(value) + ": expected a number 0.1..1000";
                return false;
            }
            o.fps = fps;
        } else if (name == "--drop") {
            // The split is at the first comma, so "1,2,3" fails because "2,3" is not a decimal;
            // upper bounds wait for CheckAgainstPicture.
            const std::size_t comma = value.find(',');
            double x, y;
            if (comma == std::string::npos || !ParseNumber(value.substr(0, comma), &x) ||
                !ParseNumber(value.substr(comma + 1), &y) || x < 0 || y < 0) {
                *error = "bad drop point " + Quoted(value) + ": expected X,Y in pixels, e.g. 160,120";
                return false;
            }
            o.drop = std::make_pair(x, y);
        } else {
            // The name reaches this branch only when FindSlider found it, because every name
            // IsOption knows is handled by an earlier branch, so slider is not null here.
            double v;
            if (!ParseNumber(value, &v) || v < 0.0 || v > 1.0) {
                *error = "bad value " + Quoted(value) + " for " + name + ": expected 0..1";
                return false;
            }
            slider->value = v;
            slider->given = true;
        }
    }
    *options = std::move(o);
    return true;
}

bool CheckAgainstPicture(const Options& options, int width, int height, std::string* error) {
    // No drop point means the centre, which always lies within the picture.
    if (!options.drop) return true; // the centre
    const auto [x, y] = *options.drop;
    // The edges are inclusive: 320,240 passes for a 320 x 240 picture, and so does a fractional
    // point such as 319.5,0.
    if (x <= width && y <= height) return true;
    char text[160];
    std::snprintf(text, sizeof text, "drop point %g,%g lies outside the %d x %d picture", x, y,
                  width, height);
    *error = text;
    return false;
}

std::string Usage() {
    return "usage: quindo-render [options] [PICTURE.png]\n"
           "\n"
           "Renders frames of a picture lying under water on which drops keep falling,\n"
           "through the quindoWave effect plug-in, and writes each frame as a PNG file\n"
           "(frame_NNNNN.png).  The picture is a PNG file of at most " +
           std::to_string(kMaxSide) + " pixels a side;\n"
           "without one, a built-in " + std::to_string(kPatternWidth) + " x " +
           std::to_string(kPatternHeight) + " test pattern is used.\n"
           "\n"
           "options:\n"
           "  -f, --frames LIST    frames to render, in order: a range, a list or both,\n"
           "                       e.g. 0-49, 10,3,4 or 0-9,20 (default 0-49; 0..99999)\n"
           "  -o, --output DIR     folder for the frames, made if missing (default frames)\n"
           "      --fps RATE       the host's frame rate, 0.1..1000 (default 25); it changes\n"
           "                       no picture: the water moves one step a frame at any rate\n"
           "      --drop X,Y       drop point in pixels from the top-left corner, within\n"
           "                       the picture (default: the picture's centre)\n"
           "      --density V      Drop Density, 0..1 (default 0.95)\n"
           "      --strength V     Drop Strength, 0..1 (default 0.5)\n"
           "      --viscosity V    Viscosity, 0..1 (default 0.2)\n"
           "      --tension V      Tension, 0..1 (default 0.5)\n"
           "      --resistance V   Resistance, 0..1 (default 0.7)\n"
           "      --inertia V      Inertia, 0..1 (default 0.5)\n"
           "      --light V        Light, 0..1 (default 0.6)\n"
           "  -h, --help           show this text\n"
           "\n"
           "Numbers are decimal (such as 0.25, 160 or 1e-3).  The source layer is always\n"
           "the picture itself.  A frame that does not follow the one before it (such as\n"
           "3 after 10) makes the effect replay its water surface: from the latest state\n"
           "it kept before that frame, or else from frame 0.\n"
           "\n"
           "exit status: 0 done; 2 bad usage or a bad picture, refused before anything\n"
           "is made; 1 a failure while rendering or writing, or memory running out.\n";
}

}  // namespace render
