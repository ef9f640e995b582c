// Reading and writing frames as PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Picture.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

using PngFiles = TempFolderTest;

// Every byte comes back, alpha included.
TEST_F(PngFiles, WriteThenReadGivesThePictureBack) {
    render::Picture p = render::TestPattern(37, 23);
    p.pixels[5].alpha = 10;
    const std::string path = (dir / "a.png").string();
    std::string error;
    ASSERT_TRUE(render::WritePng(path, p, &error)) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"a.png"}) << "no temporary file left";

    render::Picture back;
    ASSERT_TRUE(render::ReadPng(path, &back, &error)) << error;
    EXPECT_EQ(back.width, 37);
    EXPECT_EQ(back.height, 23);
    ASSERT_EQ(back.pixels.size(), p.pixels.size());
    EXPECT_EQ(std::memcmp(back.pixels.data(), p.pixels.data(), p.pixels.size() * 4), 0);
}

// A write that cannot finish leaves the old file as it was and nothing else.
TEST_F(PngFiles, AFailedWriteLeavesNothingBehind) {
    const render::Picture p = render::TestPattern(8, 8);
    std::string error;
    // The target is a folder: the temporary file is written, the rename fails.
    fs::create_directory(dir / "taken.png");
    EXPECT_FALSE(render::WritePng((dir / "taken.png").string(), p, &error));
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_EQ(Files(), std::vector<std::string>{"taken.png"});
    EXPECT_FALSE(render::WritePng((dir / "missing/x.png").string(), p, &error));
}

TEST_F(PngFiles, ANonPictureIsRefusedWithAReason) {
    const std::string path = (dir / "text.png").string();
    std::ofstream(path) << "not a picture";
    render::Picture p;
    std::string error;
    EXPECT_FALSE(render::ReadPng(path, &p, &error));
    EXPECT_NE(error.find("cannot read picture"), std::string::npos) << error;
    EXPECT_FALSE(render::ReadPng((dir / "none.png").string(), &p, &error));
}

}  // namespace
