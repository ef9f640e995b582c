// Benchmarks of the engine, at 1920 x 1080 unless a name says otherwise.
// Fast paths run at the instruction-set level the engine chose for this
// processor unless a benchmark names its path (path:0 is the reference code).
//
//   Floor              one pass that reads a host frame and writes one (alpha
//                      255, colour bytes moved): the least work of any render
//   SequentialFrame    Filter_ProcessFrame for frame k + 1 after frame k
//   Step               one SimulateStep, by path
//   LaneStep           one step of a replay before its last, on lanes alone
//   Replay300          a request for frame 300 right after frame 10, with
//                      settings that match those of frames 0..10 only
//   Scrub290           a request for frame 290 after frames 0 to 300 were
//                      played in order with unchanged settings
//   Render, Upscale, PixelPass
//                      the reference RenderFrame, and within it the two
//                      Lanczos upscales and the resample-and-shade pass
//   RenderFast, UpscaleFast
//                      the fast render (node displacements, the upscales'
//                      horizontal pass, then their vertical pass summed in
//                      the pixel pass that writes the host's output rows),
//                      and the two fast upscales alone, into field pictures
//   Cli/frames:N       quindo-render run on a noisy 1080p picture for N
//                      frames, PNG files written into a temporary folder;
//                      the difference of two lengths is the time a frame
//                      costs once the run is under way
//   CliPeak8192        quindo-render run for one frame of a flat 8192 x 8192
//                      picture: its peak resident memory
//   CliReversePeak     quindo-render run on a 64 x 48 picture for frames
//                      5000..5099 in reverse order, then in order: the ratio
//                      of their peak resident memories, which an out-of-order
//                      list must not raise
//
// Every benchmark is repeated, the repetitions of all of them interleaved in
// random order, and reported by its median; the run ends with a summary, one
// `name: value` a line.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Cpu.h"
#include "Grid.h"
#include "Picture.h"
#include "ImageKit/LanczosRows.h"
#include "ImageKit/Resize.h"
#include "IppiImage.h"
#include "Render.h"
#include "RenderFast.h"
#include "Settings.h"
#include "Step.h"
#include "StepFast.h"
#include "quindoWaveLib.h"

namespace {

constexpr int kRepetitions = 7;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The path the engine chose for this processor (set first thing in main).
EnginePath gBestPath = EnginePath::kPlain;

// A host frame pair: input pixels with structure everywhere, and an output.
struct HostFrame {
    int width;
    int height;
    int rowBytes;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;

    HostFrame(int w, int h) : width(w), height(h), rowBytes(4 * w) {
        in.resize(size_t(rowBytes) * h);
        out.resize(in.size());
        uint32_t state = 12345;
        for (uint8_t& b : in) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
    }
};

HostFrame& FrameOfSize(int width, int height) {
    static std::map<std::pair<int, int>, HostFrame> frames;
    auto it = frames.find({width, height});
    if (it == frames.end()) it = frames.emplace(std::pair{width, height}, HostFrame(width, height)).first;
    return it->second;
}

// The scene's settings: a drop in the middle of the frame every 25.75
// frames.  `epoch` moves the drop by a pixel, so that a new epoch's settings
// match no history the engine has kept.
struct Scene {
    int width;
    int height;
    int epoch = 0;
};

int SceneSettings(void* context, int, float* dropX, float* dropY, float* density,
                  float* strength, float* viscosity, float* tension, float* resistance,
                  float* inertia) {
    const Scene& s = *static_cast<const Scene*>(context);
    *dropX = float(s.width / 2 + s.epoch % 64) * 65536;
    *dropY = float(s.height / 2) * 65536;
    *density = 0.75f;
    *strength = 0.5f;
    *viscosity = 0.2f;
    *tension = 0.5f;
    *resistance = 0.7f;
    *inertia = 0.5f;
    return 0;
}

void SetParameters(const Scene& s) {
    Filter_SetParameters(s.width, s.height, 4 * s.width, float(s.width / 2) * 65536,
                         float(s.height / 2) * 65536, 0.75f, 0.5f, 0.2f, 0.5f, 0.7f, 0.5f, 0.6f);
}

// One render request as the plug-in makes it.
void Request(HostFrame& frame, Scene& scene, int index) {
    SetParameters(scene);
    const int result = Filter_ProcessFrame(frame.in.data(), frame.out.data(), frame.rowBytes,
                                           frame.rowBytes, frame.width, frame.height, nullptr,
                                           nullptr, SceneSettings, &scene, index, 100000);
    if (result != 0) std::fprintf(stderr, "Filter_ProcessFrame refused frame %d\n", index);
}

// Plays frames 0..last in order from a fresh engine.
void PlayInOrder(HostFrame& frame, Scene& scene, int last) {
    Filter_InitPlugin();
    for (int k = 0; k <= last; ++k) Request(frame, scene, k);
}

// ---------------------------------------------------------------------------

// Alpha is byte 0 of each host pixel, the low byte of a little-endian word.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "host pixels are read as words");

void CopyOpaque(const HostFrame& frame, uint8_t* out) {
    for (int r = 0; r < frame.height; ++r) {
        const uint8_t* in = frame.in.data() + size_t(r) * frame.rowBytes;
        uint8_t* o = out + size_t(r) * frame.rowBytes;
        for (int x = 0; x < frame.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, in + 4 * x, 4);
            pixel |= 0xFFu;
            std::memcpy(o + 4 * x, &pixel, 4);
        }
    }
}

void Floor(benchmark::State& state) {
    HostFrame& frame = FrameOfSize(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        CopyOpaque(frame, frame.out.data());
        benchmark::DoNotOptimize(frame.out.data());
        benchmark::ClobberMemory();
    }
}

void SequentialFrame(benchmark::State& state) {
    Scene scene{int(state.range(0)), int(state.range(1))};
    HostFrame& frame = FrameOfSize(scene.width, scene.height);
    PlayInOrder(frame, scene, 2);
    int next = 3;
    for (auto _ : state) Request(frame, scene, next++);
}

// A surface in motion at 1080p, with gLastFrame where the next step expects it.
void PrepareMovingSurface(Scene& scene, int frames) {
    HostFrame& frame = FrameOfSize(scene.width, scene.height);
    PlayInOrder(frame, scene, frames);
}

// One step on a surface in motion, by the reference code (state.range(0) =
// -1) or a fast path (the EnginePath as a number).
void Step(benchmark::State& state) {
    Scene scene{kWidth, kHeight};
    PrepareMovingSurface(scene, 40);
    const auto path = static_cast<EnginePath>(state.range(0));
    const EnginePath saved = ActiveEnginePath();
    if (!SetEnginePath(path)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    for (auto _ : state) {
        SimulateStep(SceneSettings, &scene, 0);
        ++gLastFrame;
    }
    SetEnginePath(saved);
}

// One step of a replay on the lanes alone, as the steps before a replay's
// last one run (state.range(0) is the EnginePath).
void LaneStep(benchmark::State& state) {
    Scene scene{kWidth, kHeight};
    PrepareMovingSurface(scene, 40);
    static TSurfaceLanes lanes[2];
    static float inverseMass[kPaddedNodes];
    LoadSurfaceLanes(gWorkGrid, lanes[0], inverseMass);
    const kit::SimdLevel level = SimdLevelOf(static_cast<EnginePath>(state.range(0)));
    if (!kit::SimdLevelSupported(level)) {
        state.SkipWithError("this processor lacks the path");
        return;
    }
    int now = 0;
    for (auto _ : state) {
        ApplyFrameSettings(FetchFrameSettings(SceneSettings, &scene, 0));
        LanePassFast(level, lanes[now], inverseMass, lanes[1 - now]);
        now = 1 - now;
        ++gLastFrame;
    }
}

void Replay300(benchmark::State& state) {
    Scene scene{kWidth, kHeight};
    HostFrame& frame = FrameOfSize(scene.width, scene.height);
    Filter_InitPlugin();
    for (auto _ : state) {
        state.PauseTiming();
        ++scene.epoch;
        Request(frame, scene, 10);
        state.ResumeTiming();
        Request(frame, scene, 300);
    }
}

void Scrub290(benchmark::State& state) {
    Scene scene{kWidth, kHeight};
    HostFrame& frame = FrameOfSize(scene.width, scene.height);
    PlayInOrder(frame, scene, 300);
    for (auto _ : state) {
        Request(frame, scene, 290);
        // Back to "frames 0 to 300 played in order", untimed.
        state.PauseTiming();
        for (int k = 291; k <= 300; ++k) Request(frame, scene, k);
        state.ResumeTiming();
    }
}

// The render's stages over a surface in motion and the host frame as the
// three-byte source picture.
struct RenderBench {
    Scene scene{kWidth, kHeight};
    TIppiImage source{kFormatRgb8};

    RenderBench() {
        PrepareMovingSurface(scene, 60);
        HostFrame& frame = FrameOfSize(scene.width, scene.height);
        source.Allocate(scene.width, scene.height);
        for (int r = 0; r < scene.height; ++r) {
            for (int x = 0; x < scene.width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    source.data[size_t(r) * source.step + 3 * x + c] =
                        frame.in[size_t(r) * frame.rowBytes + 4 * x + 1 + c];
                }
            }
        }
    }
};

void Render(benchmark::State& state) {
    RenderBench bench;
    for (auto _ : state) RenderFrame(bench.source);
}

void Upscale(benchmark::State& state) {
    RenderBench bench;
    RenderFrame(bench.source);
    const double xFactor = FieldFactorX();
    const double yFactor = FieldFactorY();
    for (auto _ : state) {
        for (auto [nodes, field] : {std::pair{&gDispX, &gDispXField}, {&gDispY, &gDispYField}}) {
            field->Allocate(gImageWidth + 1, gImageHeight + 1);
            kit::Resize32fC1(reinterpret_cast<const float*>(nodes->data),
                             {nodes->width, nodes->height}, nodes->step,
                             {0, 0, kGridColumns - 1, kGridRows - 1},
                             reinterpret_cast<float*>(field->data), field->step,
                             {field->width, field->height}, xFactor, yFactor,
                             kit::kitInterLanczos);
        }
    }
}

void PixelPass(benchmark::State& state) {
    RenderBench bench;
    RenderFrame(bench.source);
    for (auto _ : state) ResampleAndShade(bench.source);
}

// The fast render at the best level, and the fast upscales alone.
void RenderFast(benchmark::State& state) {
    RenderBench bench;
    HostFrame& frame = FrameOfSize(kWidth, kHeight);
    const kit::SimdLevel level = SimdLevelOf(gBestPath);
    for (auto _ : state) {
        RenderFrameFast(level, frame.in.data(), frame.rowBytes, frame.out.data(), frame.rowBytes);
    }
}

void UpscaleFast(benchmark::State& state) {
    RenderBench bench;
    RenderFrame(bench.source);
    kit::LanczosRows rows[2] = {kit::LanczosRows(SimdLevelOf(gBestPath)),
                                kit::LanczosRows(SimdLevelOf(gBestPath))};
    for (auto _ : state) {
        int k = 0;
        for (auto [nodes, field] : {std::pair{&gDispX, &gDispXField}, {&gDispY, &gDispYField}}) {
            kit::LanczosRows& r = rows[k++];
            r.Prepare(reinterpret_cast<const float*>(nodes->data), {nodes->width, nodes->height},
                      nodes->step, {0, 0, kGridColumns - 1, kGridRows - 1},
                      reinterpret_cast<float*>(field->data), field->step,
                      {field->width, field->height}, FieldFactorX(), FieldFactorY());
            for (int j = 0; j < r.Rows(); ++j) r.WriteRow(j);
        }
    }
}

// ---------------------------------------------------------------------------
// quindo-render, run as a user runs it.

namespace fs = std::filesystem;

constexpr int kCliShortRun = 4;
constexpr int kCliLongRun = 64;
constexpr int kPeakSide = 8192;

// The peak resident memory of the CliPeak8192 run, in bytes (0: not run).
double gPeak8192Bytes = 0;
// The CliReversePeak runs' peaks, reverse over in order (0: not run).
double gReversePeakRatio = 0;

// A folder of its own for the tool's pictures and frames, removed at exit.
struct CliFolder {
    fs::path path;
    CliFolder() {
        std::string name = (fs::temp_directory_path() / "quindo-bench-XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) path = name;
    }
    ~CliFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

CliFolder& Folder() {
    static CliFolder folder;
    return folder;
}

// The input picture of that name, made on first use: a smooth gradient with
// noise of up to 15 on every sample (`noisy`), like a grainy photograph, in
// which deflate finds little to repeat; or one flat colour.  It is made in a
// child process, so that the pixels do not count in this one's peak memory.
std::string CliPicture(const char* name, int width, int height, bool noisy) {
    const fs::path path = Folder().path / name;
    if (fs::exists(path)) return path.string();
    const pid_t pid = fork();
    if (pid == 0) {
        render::Picture p;
        p.width = width;
        p.height = height;
        p.pixels.resize(size_t(width) * height, PF_Pixel{255, 90, 140, 200});
        uint32_t state = 777;
        auto noise = [&] {
            state = state * 1664525u + 1013904223u;
            return int(state >> 28);
        };
        for (int y = 0; y < height && noisy; ++y) {
            for (int x = 0; x < width; ++x) {
                PF_Pixel& px = p.pixels[size_t(y) * width + x];
                px.red = uint8_t((x * 192 / width + noise()) & 0xFF);
                px.green = uint8_t((y * 192 / height + noise()) & 0xFF);
                px.blue = uint8_t(((x + y) * 96 / (width + height) + noise()) & 0xFF);
            }
        }
        std::string error;
        const bool written = render::WritePng(path.string(), p, &error);
        if (!written) std::fprintf(stderr, "%s\n", error.c_str());
        _exit(written ? 0 : 1);
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    return path.string();
}

// Runs quindo-render on `picture` for the frames of `list`; false unless it
// succeeds.  `peakBytes` gets its peak resident memory.
bool RunTool(const std::string& picture, const std::string& list, double* peakBytes) {
    const std::string out = (Folder().path / "frames").string();
    const char* argv[] = {QUINDO_RENDER_PROGRAM, picture.c_str(), "-f", list.c_str(), "-o",
                          out.c_str(), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], const_cast<char**>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return false;
    *peakBytes = usage.ru_maxrss * 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Cli(benchmark::State& state) {
    const std::string picture = CliPicture("noisy1080.png", kWidth, kHeight, true);
    double peak = 0;
    for (auto _ : state) {
        if (!RunTool(picture, "0-" + std::to_string(state.range(0) - 1), &peak)) {
            state.SkipWithError("quindo-render failed");
            return;
        }
    }
}

void CliPeak8192(benchmark::State& state) {
    const std::string picture = CliPicture("flat8192.png", kPeakSide, kPeakSide, false);
    double peak = 0;
    for (auto _ : state) {
        if (!RunTool(picture, "0", &peak)) {
            state.SkipWithError("quindo-render failed");
            return;
        }
    }
    gPeak8192Bytes = peak;
    state.counters["peak_mb"] = peak / (1 << 20);
}

void CliReversePeak(benchmark::State& state) {
    const std::string picture = CliPicture("small64.png", 64, 48, true);
    std::string reverse;
    for (int frame = 5099; frame >= 5000; --frame) {
        reverse += (reverse.empty() ? "" : ",") + std::to_string(frame);
    }
    double reversePeak = 0, inOrderPeak = 0;
    for (auto _ : state) {
        if (!RunTool(picture, reverse, &reversePeak) ||
            !RunTool(picture, "5000-5099", &inOrderPeak)) {
            state.SkipWithError("quindo-render failed");
            return;
        }
    }
    gReversePeakRatio = reversePeak / inOrderPeak;
    state.counters["reverse_mb"] = reversePeak / (1 << 20);
    state.counters["in_order_mb"] = inOrderPeak / (1 << 20);
}

// ---------------------------------------------------------------------------

// Keeps the console output and remembers every benchmark's median in
// seconds, by name.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            medians_[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }
    // Seconds, or a negative number when the benchmark did not run.
    double Median(const std::string& name) const {
        const auto it = medians_.find(name);
        return it == medians_.end() ? -1.0 : it->second;
    }

private:
    std::map<std::string, double> medians_;
};

void PrintSummary(const MedianReporter& r) {
    const double floor = r.Median("Floor/1920/1080");
    const double frame = r.Median("SequentialFrame/1920/1080");
    const double stepPlain = r.Median("Step/path:0");
    const double stepFast = r.Median("Step/path:" + std::to_string(int(gBestPath)));
    const double replay = r.Median("Replay300");
    const double scrub = r.Median("Scrub290");
    auto line = [](const char* name, double value) {
        if (value >= 0) std::printf("%s: %.3f\n", name, value);
    };
    auto ratio = [](double a, double b) { return a >= 0 && b > 0 ? a / b : -1.0; };
    auto ms = [](double seconds) { return seconds >= 0 ? seconds * 1e3 : -1.0; };
    std::printf("\nsummary (medians; fast paths at the level this processor runs best)\n");
    line("floor_ms", ms(floor));
    line("frame1080_ms", ms(frame));
    line("frame_vs_floor", ratio(frame, floor));
    line("frame576_ms", ms(r.Median("SequentialFrame/720/576")));
    line("frame2160_ms", ms(r.Median("SequentialFrame/3840/2160")));
    line("step_plain_us", stepPlain * 1e6);
    line("step_fast_us", stepFast * 1e6);
    line("step_speedup", ratio(stepPlain, stepFast));
    line("lane_step_us", r.Median("LaneStep/path:" + std::to_string(int(gBestPath))) * 1e6);
    line("replay300_ms", ms(replay));
    if (stepFast > 0 && frame > 0) line("replay300_target_ms", ms(301 * stepFast + frame));
    line("scrub_ms", ms(scrub));
    if (stepFast > 0 && frame > 0) line("scrub_target_ms", ms(10 * stepFast + frame));
    line("render_ms", ms(r.Median("Render")));
    line("upscale_ms", ms(r.Median("Upscale")));
    line("pixel_pass_ms", ms(r.Median("PixelPass")));
    line("render_fast_ms", ms(r.Median("RenderFast")));
    line("upscale_fast_ms", ms(r.Median("UpscaleFast")));
    // The tool: a frame's wall time once under way, and against the engine.
    const double shortRun = r.Median("Cli/frames:" + std::to_string(kCliShortRun));
    const double longRun = r.Median("Cli/frames:" + std::to_string(kCliLongRun));
    const double cliFrame =
        shortRun >= 0 && longRun >= 0 ? (longRun - shortRun) / (kCliLongRun - kCliShortRun) : -1.0;
    line("cli_frame1080_ms", ms(cliFrame));
    line("cli_vs_engine", ratio(cliFrame, frame));
    if (gPeak8192Bytes > 0) {
        line("cli_peak8192_mb", gPeak8192Bytes / (1 << 20));
        line("cli_peak8192_copies", gPeak8192Bytes / (double(kPeakSide) * kPeakSide * 4));
    }
    if (gReversePeakRatio > 0) line("cli_reverse_peak_ratio", gReversePeakRatio);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    line("peak_rss_mb", usage.ru_maxrss / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    gBestPath = ActiveEnginePath();
    using benchmark::kMillisecond;
    using benchmark::kMicrosecond;
    auto add = [](const char* name, void (*fn)(benchmark::State&)) {
        return benchmark::RegisterBenchmark(name, fn)
            ->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->UseRealTime();
    };
    add("Floor", Floor)->Args({1920, 1080})->Unit(kMillisecond);
    add("SequentialFrame", SequentialFrame)
        ->Args({1920, 1080})
        ->Args({720, 576})
        ->Args({3840, 2160})
        ->Unit(kMillisecond);
    add("Step", Step)
        ->ArgName("path")
        ->Arg(int(EnginePath::kPlain))
        ->Arg(int(EnginePath::kFastBaseline))
        ->Arg(int(EnginePath::kFastAvx2))
        ->Arg(int(EnginePath::kFastAvx512))
        ->Unit(kMicrosecond);
    add("LaneStep", LaneStep)
        ->ArgName("path")
        ->Arg(int(EnginePath::kFastBaseline))
        ->Arg(int(EnginePath::kFastAvx2))
        ->Arg(int(EnginePath::kFastAvx512))
        ->Unit(kMicrosecond);
    add("Replay300", Replay300)->Unit(kMillisecond);
    add("Scrub290", Scrub290)->Unit(kMillisecond);
    add("Render", Render)->Unit(kMillisecond);
    add("Upscale", Upscale)->Unit(kMillisecond);
    add("PixelPass", PixelPass)->Unit(kMillisecond);
    add("RenderFast", RenderFast)->Unit(kMillisecond);
    add("UpscaleFast", UpscaleFast)->Unit(kMillisecond);
    add("Cli", Cli)->ArgName("frames")->Arg(kCliShortRun)->Arg(kCliLongRun)->Iterations(1)
        ->Unit(kMillisecond);
    add("CliPeak8192", CliPeak8192)->Iterations(1)->Repetitions(1)->Unit(kMillisecond);
    add("CliReversePeak", CliReversePeak)->Iterations(1)->Repetitions(1)->Unit(kMillisecond);

    // Repetitions run interleaved in random order unless told otherwise, so
    // that a slow spell of a shared machine spreads over every benchmark
    // rather than skewing the ratios between two of them.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    const bool chosen = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0;
    });
    if (!chosen) args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
