// A fixture with a fresh folder of its own, removed afterwards.
#ifndef TESTS_RENDER_TEMP_FOLDER_H
#define TESTS_RENDER_TEMP_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/quindo-test-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        dir = folder;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The names in `folder` (default: the test's own), sorted; none if it
    // does not exist.
    std::vector<std::string> Files(const std::filesystem::path& folder = {}) const {
        const std::filesystem::path f = folder.empty() ? dir : folder;
        std::vector<std::string> names;
        if (!std::filesystem::exists(f)) return names;
        for (const auto& e : std::filesystem::directory_iterator(f)) {
            names.push_back(e.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir;
};

#endif
