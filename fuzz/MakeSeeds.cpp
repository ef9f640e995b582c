// Writes the fuzz targets' seed corpora: for each target a few small inputs
// that read as typical sessions (see the targets for how their input is
// read), and real PNG and JPEG files for the decoders, with hostile ones for
// quindo-render's reader.
//
//   quindo_fuzz_seeds <corpus folder>
//
// The seeds are committed; run this again only when a target's reading of
// its input changes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace {

// Builds an input the way FuzzInput reads it.
class Seed {
public:
    Seed& Byte(int b) { bytes.push_back(uint8_t(b)); return *this; }
    Seed& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Byte(int(v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Int(lo, hi) with a span of at most 256: one byte.
    Seed& Small(int value, int lo) { return Byte(value - lo); }
    // Float()/Double(): a special value by its index, a slider value, a pixel.
    Seed& Special(int index) { return Byte(index); }
    Seed& Slider(double v) { return Byte(150).Byte(int(v * 255 + 0.5)); }
    Seed& DoubleValue(double v) { return Byte(150).U32(uint32_t(v * 256 + 0.5)); }
    Seed& Pixel(int pixels) { return Byte(220).U32(uint32_t(pixels + 64)); }
    Seed& Raw(const std::vector<uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Settings as the plug-in's defaults have them: drop point, then density,
// strength, viscosity, tension, resistance, inertia (and light).
Seed& DefaultSettings(Seed& s, int dropX, int dropY, bool light) {
    s.Pixel(dropX).Pixel(dropY).Slider(0.95).Slider(0.5).Slider(0.2).Slider(0.5).Slider(0.7)
        .Slider(0.5);
    if (light) s.Slider(0.6);
    return s;
}

// --- Engine --------------------------------------------------------------------

enum EngineOp { kInit = 0, kSetParameters = 1, kSetHuge = 2, kProcess = 3, kFinalize = 7 };

Seed& SetParameters(Seed& s, int width, int height, bool hostile) {
    s.Byte(kSetParameters).Small(width, -2).Small(height, -2).U32(uint32_t(width * 4));
    if (!hostile) return DefaultSettings(s, width / 2, height / 2, true);
    // NaN drop x, infinite strength, negative tension, huge inertia, NaN light.
    return s.Special(8).Pixel(height).Slider(1).Special(9).Special(3).Slider(0.5).Special(15)
        .Special(11).Special(8);
}

// A frame of the last size: strides kind (3: tight, 2: padded), settings
// answered by the callback, and the frame chosen by kind (0: the next one,
// 4: any in -40..12, 5: a far negative one).
// A width of 0 or more gives the frame that size instead of the last one.
Seed& Process(Seed& s, int strideKind, int frameKind, int frame = 0, int width = -1,
              int height = -1) {
    s.Byte(kProcess);
    if (width >= 0) {
        s.Byte(0).Small(width, -2).Small(height, -2);
    } else {
        s.Byte(1);
    }
    for (int extra : {16, 8}) {
        s.Byte(strideKind);
        if (strideKind == 2) s.Small(extra, 1);
    }
    s.Byte(0).Byte(7).Byte(0);  // no null pointers, noise seed, one set of settings
    DefaultSettings(s, 4, 3, false);
    s.Byte(0).Small(0, -2);  // one callback result: 0
    s.Byte(frameKind);
    if (frameKind == 4) s.Small(frame, -40);
    if (frameKind == 5) s.Byte(0);
    return s.U32(100);
}

std::vector<Seed> EngineSeeds() {
    std::vector<Seed> seeds(4);
    // Playback: frames 0..5 in order at the starting 8 x 6 size.
    for (int i = 0; i < 6; ++i) Process(seeds[0], 3, 0);
    // A new size, a jump, then back.
    SetParameters(seeds[1], 16, 12, false);
    Process(seeds[1], 2, 4, 6);
    Process(seeds[1], 3, 0);
    Process(seeds[1], 2, 4, 2);
    // Hostile settings, negative and far frames, a refused huge size.
    SetParameters(seeds[2], 5, 1, true);
    Process(seeds[2], 3, 5);
    Process(seeds[2], 3, 0);
    seeds[2].Byte(kSetHuge).Byte(1).Byte(0).Byte(1).Byte(4).U32(0);
    DefaultSettings(seeds[2], 0, 0, true);
    Process(seeds[2], 3, 4, -7, 8, 6);
    // Start-up again between frames.
    Process(seeds[3], 3, 4, 3);
    seeds[3].Byte(kInit);
    SetParameters(seeds[3], 8, 6, false);
    Process(seeds[3], 2, 0);
    seeds[3].Byte(kFinalize);
    return seeds;
}

// --- Image ---------------------------------------------------------------------

enum ImageOp {
    kRemake = 0, kPaint = 2, kCopy = 3, kCropZero = 4, kCropReplicate = 5, kResize = 6,
    kRotate = 7, kLoad = 8, kStore = 9, kBitmapSize = 10, kPaintBitmap = 13
};

Seed& ImageOp(Seed& s, int op, int a, int b) { return s.Byte(op).Byte(a).Byte(b); }

std::vector<Seed> ImageSeeds() {
    std::vector<Seed> seeds(3);
    for (Seed& s : seeds) {
        // Image 0 in format 1 (11 x 7), image 1 in format 2 (6 x 9), painted.
        ImageOp(s, kRemake, 0, 0).Byte(1).Small(11, -2).Small(7, -2);
        ImageOp(s, kRemake, 1, 1).Byte(2).Small(6, -2).Small(9, -2);
        ImageOp(s, kPaint, 0, 0).Byte(17);
        ImageOp(s, kPaint, 1, 1).Byte(99);
    }
    // Crops sticking out on every side, kept and not; one into itself.
    ImageOp(seeds[0], kCropZero, 0, 2).Small(-3, -12).Small(-2, -12).Small(15, 0).Small(10, 0).Byte(0);
    ImageOp(seeds[0], kCropReplicate, 1, 2).Small(4, -12).Small(-5, -12).Small(6, 0).Small(20, 0).Byte(0);
    ImageOp(seeds[0], kCropZero, 0, 0).Small(-1, -12).Small(1, -12).Small(10, 0).Small(6, 0).Byte(1);
    // Resizes by 1.5 (Lanczos) and 0.5 (supersampling), rotations.
    ImageOp(seeds[1], kResize, 0, 2).DoubleValue(1.5).Byte(4);
    ImageOp(seeds[1], kResize, 1, 1).DoubleValue(0.5).Byte(3);
    ImageOp(seeds[1], kRotate, 0, 2).Byte(220).U32(720 + 30).Byte(1);
    ImageOp(seeds[1], kRotate, 1, 0).Byte(220).U32(720 - 90).Byte(0).DoubleValue(2).DoubleValue(1);
    // Through the container and back.
    ImageOp(seeds[2], kStore, 0, 0);
    ImageOp(seeds[2], kLoad, 2, 2);
    ImageOp(seeds[2], kBitmapSize, 0, 0).Small(5, -2).Small(3, -2);
    ImageOp(seeds[2], kPaintBitmap, 0, 0).Byte(40);
    ImageOp(seeds[2], kLoad, 1, 1);
    ImageOp(seeds[2], kStore, 1, 1);
    return seeds;
}

// --- Plug-in -------------------------------------------------------------------

// The host: application, plug-in identifier, timing, refusals, withheld suites.
Seed& Host(Seed& s, int application, int stepKind, int refusals) {
    s.Byte(application).U32(0x51574156).Byte(stepKind).U32(25).U32(250).Byte(refusals);
    return s;
}

// A render of a width x height frame at `frame`, both worlds tight.
Seed& RenderFrame(Seed& s, int width, int height, int frame) {
    s.Byte(5).Small(width, -2).Small(height, -2).Byte(2).Byte(7).Byte(1).Byte(2);
    s.Small(3, -2).Small(3, -2).Byte(0);  // a source layer, not chosen
    return s.Small(frame, -6).Byte(1);
}

std::vector<Seed> PluginSeeds() {
    std::vector<Seed> seeds(3);
    // A whole session: about, global setup, parameters, frames in order.
    Host(seeds[0], 0, 0, 0).Byte(0);
    seeds[0].Byte(0).Byte(1).Byte(2);
    for (int f = 0; f < 4; ++f) RenderFrame(seeds[0], 12, 8, f);
    // PPro, animated sliders, a drop point, a jump back, other commands.
    Host(seeds[1], 0, 2, 0).Byte(0);
    seeds[1].Byte(1).Byte(2);
    seeds[1].Byte(4).Small(4, 2).Byte(1).U32(2000).Byte(1).DoubleValue(0.1).U32(24)
        .DoubleValue(0.9);
    seeds[1].Byte(4).Small(2, 2).Byte(0).U32(5u << 16).U32(3u << 16);
    RenderFrame(seeds[1], 9, 9, 5);
    RenderFrame(seeds[1], 9, 9, 2);
    seeds[1].Byte(3).U32(2).Byte(3).U32(0x80000000u);
    // Refusals: the viscosity check-out, the second suite acquisition.
    Host(seeds[2], 1, 0, 2).Byte(1).Byte(0).Byte(1).Byte(1).Small(5, 0);
    seeds[2].Byte(5).Small(2, 0).Byte(0).Byte(0);
    seeds[2].Byte(0);  // nothing withheld
    seeds[2].Byte(1).Byte(2);
    RenderFrame(seeds[2], 7, 5, 0);
    RenderFrame(seeds[2], 7, 5, 1);
    return seeds;
}

// --- Codec ---------------------------------------------------------------------

std::vector<uint8_t> gEncoded;

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    (void)png;
    gEncoded.insert(gEncoded.end(), data, data + length);
}

void FlushNothing(png_structp) {}

// A PNG of the given colour type and depth, interlaced or not, with a
// pattern that every filter type has something to do with.
std::vector<uint8_t> EncodePng(int width, int height, int colourType, int depth, bool interlaced) {
    gEncoded.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, nullptr, AppendBytes, FlushNothing);
    png_set_IHDR(png, info, width, height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 5)};
        png_set_PLTE(png, info, palette, 16);
    }
    png_write_info(png, info);
    std::vector<uint8_t> pixels(png_get_rowbytes(png, info) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7) ^ (i >> 3));
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        for (uint8_t& p : pixels) p &= depth == 8 ? 0x0F : 0xFF;
    }
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = pixels.data() + png_get_rowbytes(png, info) * y;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return gEncoded;
}

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, bool progressive,
                                int sampling) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &buffer, &size);
    compressor.image_width = JDIMENSION(width);
    compressor.image_height = JDIMENSION(height);
    compressor.input_components = components;
    compressor.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 75, TRUE);
    if (components == 3) {
        compressor.comp_info[0].h_samp_factor = sampling;
        compressor.comp_info[0].v_samp_factor = sampling;
    }
    if (progressive) jpeg_simple_progression(&compressor);
    compressor.restart_in_rows = progressive ? 0 : 1;
    jpeg_start_compress(&compressor, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    while (compressor.next_scanline < compressor.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 5 + compressor.next_scanline * 9);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&compressor);
    std::free(buffer);
    return jpeg;
}

// --- Hostile PNG files ----------------------------------------------------

std::vector<uint8_t> BigEndian(uint32_t v) {
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Join(std::vector<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A whole chunk: length, type, data, and the check of type and data.
std::vector<uint8_t> Chunk(const char* type, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t> typed = Join({Bytes(type), data});
    return Join({BigEndian(uint32_t(data.size())), typed,
                 BigEndian(uint32_t(crc32(0, typed.data(), uInt(typed.size()))))});
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK) std::abort();
    out.resize(size);
    return out;
}

// The first 128 bytes of a display profile for RGB pictures, of `size` bytes.
std::vector<uint8_t> ProfileHeader(uint32_t size) {
    std::vector<uint8_t> h = Join({BigEndian(size), BigEndian(0), BigEndian(0x02100000),
                                   Bytes("mntrRGB XYZ "), std::vector<uint8_t>(12), Bytes("acsp"),
                                   std::vector<uint8_t>(28), BigEndian(0xF6D6), BigEndian(0x10000),
                                   BigEndian(0xD32D)});
    h.resize(128);
    return h;
}

const char* const kSkippedTypes[] = {"tEXt", "zTXt", "iTXt", "iCCP", "quIX"};

// The data of an ordinary small chunk of each type a picture reader may skip.
std::vector<uint8_t> SmallChunkData(const std::string& type) {
    if (type == "tEXt") return Join({Bytes("Title"), {0}, Bytes("Drops on water")});
    if (type == "zTXt") {
        return Join({Bytes("Comment"), {0, 0}, Deflated(Bytes("Ripples over a checkerboard."))});
    }
    if (type == "iTXt") {
        return Join({Bytes("Description"), {0, 1, 0}, Bytes("en"), {0}, Bytes("Description"), {0},
                     Deflated(Bytes("Under water."))});
    }
    if (type == "iCCP") {
        std::vector<uint8_t> profile = ProfileHeader(132 + 256);
        profile.resize(132 + 256);
        for (int i = 0; i < 256; ++i) profile[132 + i] = uint8_t(i * 37 + (i >> 3) * 11);
        return Join({Bytes("Display"), {0, 0}, Deflated(profile)});
    }
    return Bytes("private data of some other program");
}

// Compressed text and a profile that each inflate to 16 MiB, past libpng's
// own limit of 8 MB on what a chunk inflates to.
std::vector<uint8_t> Bomb(const std::string& type) {
    const uint32_t size = 16u << 20;
    if (type == "iCCP") {
        std::vector<uint8_t> profile = ProfileHeader(size);
        profile.resize(size);
        return Chunk("iCCP", Join({Bytes("Display"), {0, 0}, Deflated(profile)}));
    }
    const std::vector<uint8_t> zeros = Deflated(std::vector<uint8_t>(size));
    if (type == "zTXt") return Chunk("zTXt", Join({Bytes("Comment"), {0, 0}, zeros}));
    return Chunk("iTXt", Join({Bytes("Comment"), {0, 1, 0, 0, 0}, zeros}));
}

// A 7 x 5 RGB picture with `chunks` between its header and the rest.
std::vector<uint8_t> Carrying(const std::vector<uint8_t>& chunks) {
    const std::vector<uint8_t> rgb = EncodePng(7, 5, PNG_COLOR_TYPE_RGB, 8, false);
    const auto afterHeader = rgb.begin() + 8 + 25;  // signature and IHDR
    return Join({{rgb.begin(), afterHeader}, chunks, {afterHeader, rgb.end()}});
}

// The same picture cut off inside a chunk of `type` that declares 2 GiB,
// the longest a PNG allows: its header, the start of an ordinary chunk's
// data, and the end of the file, a few hundred bytes in all.
std::vector<uint8_t> CutInA2GiBChunk(const char* type) {
    const std::vector<uint8_t> rgb = EncodePng(7, 5, PNG_COLOR_TYPE_RGB, 8, false);
    return Join({{rgb.begin(), rgb.begin() + 8 + 25}, BigEndian(0x7FFFFFFF), Bytes(type),
                 SmallChunkData(type)});
}

// The codec target's first byte: bit 0 chooses JPEG, the rest the options.
std::vector<Seed> CodecSeeds() {
    std::vector<Seed> seeds;
    auto add = [&](int options, const std::vector<uint8_t>& block) {
        seeds.emplace_back();
        seeds.back().Byte(options).Raw(block);
    };
    add(0x00, EncodePng(7, 5, PNG_COLOR_TYPE_RGB, 8, false));
    add(0x02, EncodePng(9, 6, PNG_COLOR_TYPE_PALETTE, 4, true));
    add(0x0C, EncodePng(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false));
    add(0x1E, EncodePng(6, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true));
    add(0x01, EncodeJpeg(16, 16, 3, false, 2));
    add(0x0B, EncodeJpeg(24, 10, 3, true, 1));
    add(0x63, EncodeJpeg(9, 17, 1, false, 1));
    for (const char* type : kSkippedTypes) add(0x00, CutInA2GiBChunk(type));
    for (const char* type : {"zTXt", "iTXt", "iCCP"}) add(0x00, Carrying(Bomb(type)));
    return seeds;
}

// --- quindo-render's PNG reader ---------------------------------------------

// Small files of several kinds; a picture carrying small text, profile and
// private chunks; files cut inside a 2 GiB chunk of each type; pictures
// carrying chunks that inflate far beyond what they hold.
std::vector<Seed> PngSeeds() {
    std::vector<Seed> seeds;
    auto add = [&](const std::vector<uint8_t>& file) {
        seeds.emplace_back();
        seeds.back().Raw(file);
    };
    add(EncodePng(7, 5, PNG_COLOR_TYPE_RGB, 8, false));
    add(EncodePng(9, 6, PNG_COLOR_TYPE_PALETTE, 4, true));
    add(EncodePng(5, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false));
    add(EncodePng(6, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true));
    add(EncodePng(13, 3, PNG_COLOR_TYPE_GRAY, 2, false));
    std::vector<uint8_t> chunks;
    for (const char* type : kSkippedTypes) {
        chunks = Join({chunks, Chunk(type, SmallChunkData(type))});
    }
    add(Carrying(chunks));
    for (const char* type : kSkippedTypes) add(CutInA2GiBChunk(type));
    for (const char* type : {"zTXt", "iTXt", "iCCP"}) add(Carrying(Bomb(type)));
    return seeds;
}

// --- Command line -------------------------------------------------------------

// Arguments separated by zero bytes.
std::vector<Seed> OptionsSeeds() {
    const std::vector<std::vector<std::string>> lines = {
        {"-f", "0-9,20", "--fps", "30", "--drop=160,120", "--light", "0.3", "picture.png"},
        {"--frames=10,3,4", "-o", "/tmp/x", "--density=1", "-h"},
        // The forms a decimal number takes.
        {"--strength", "1e-400", "--fps=2.5E1", "--drop", "+7.,.5", "--tension", "-0"},
    };
    std::vector<Seed> seeds;
    for (const auto& line : lines) {
        seeds.emplace_back();
        for (size_t i = 0; i < line.size(); ++i) {
            if (i > 0) seeds.back().Byte(0);
            for (char c : line[i]) seeds.back().Byte(c);
        }
    }
    return seeds;
}

void Write(const std::string& folder, const char* target, const std::vector<Seed>& seeds) {
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/" + target + "/seed-" + std::to_string(i);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr ||
            std::fwrite(seeds[i].bytes.data(), 1, seeds[i].bytes.size(), file) != seeds[i].bytes.size() ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    Write(argv[1], "engine", EngineSeeds());
    Write(argv[1], "image", ImageSeeds());
    Write(argv[1], "plugin", PluginSeeds());
    Write(argv[1], "codec", CodecSeeds());
    Write(argv[1], "options", OptionsSeeds());
    Write(argv[1], "png", PngSeeds());
    return 0;
}
