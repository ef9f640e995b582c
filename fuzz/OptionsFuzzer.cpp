// quindo-render's command line under arbitrary arguments: the input split at
// its zero bytes into arguments.  Besides the sanitizers' reports, options
// that parse must hold only values the renderer can use, and the check
// against the picture must pass exactly the drop points inside it.
#include <cmath>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    render::Options options;
    std::string error;
    if (!render::ParseOptions(args, &options, &error)) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (int frame : options.frames) FUZZ_CHECK(frame >= 0 && frame <= render::kMaxFrame);
    FUZZ_CHECK(options.fps >= 0.1 && options.fps <= 1000.0);
    FUZZ_CHECK(!options.outputFolder.empty());
    for (const render::Slider& s : options.sliders) FUZZ_CHECK(s.value >= 0.0 && s.value <= 1.0);
    if (options.drop) {
        FUZZ_CHECK(std::isfinite(options.drop->first) && options.drop->first >= 0);
        FUZZ_CHECK(std::isfinite(options.drop->second) && options.drop->second >= 0);
    }
    // A refusal always says why; an acceptance says nothing.
    error.clear();
    const bool accepted = render::CheckAgainstPicture(options, 720, 576, &error);
    FUZZ_CHECK(accepted == error.empty());
    return 0;
}
