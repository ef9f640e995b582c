// Temporary files: in place of their target once committed, gone otherwise,
// and all of them removable at once from a signal handler.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "PartialFiles.h"
#include "Picture.h"
#include "TempFolder.h"

namespace {

using PartialFiles = TempFolderTest;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream f(path);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST_F(PartialFiles, ACommittedFileReplacesItsTargetAndADiscardedOneLeavesNothing) {
    const std::string target = (dir / "a.png").string();
    std::ofstream(target) << "old";
    std::string error;
    {
        render::TempFile temp;
        ASSERT_TRUE(temp.Create(target, &error)) << error;
        ASSERT_TRUE(temp.WriteAll("new", 3));
        EXPECT_EQ(Files().size(), 2u) << "a hidden file beside the target";
        EXPECT_EQ(ReadAll(target), "old");
        ASSERT_TRUE(temp.Commit(target));
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});
    EXPECT_EQ(ReadAll(target), "new");
    // The usual permissions for a new file, not a private temporary's.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    {
        render::TempFile temp;
        ASSERT_TRUE(temp.Create(target, &error)) << error;
        ASSERT_TRUE(temp.WriteAll("lost", 4));
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"a.png"});
    EXPECT_EQ(ReadAll(target), "new");
}

// Files being written by several threads at once, as the encoders do, are
// all removed; nothing can be written afterwards.  In a child process, since
// the list stays closed.
TEST_F(PartialFiles, RemovePartialFilesRemovesEveryThreadsFile) {
    const auto run = [this] {
        constexpr int kThreads = 5;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                render::TempFile temp;
                std::string error;
                if (temp.Create((dir / ("f" + std::to_string(t))).string(), &error)) {
                    temp.WriteAll("part", 4);
                }
                ++ready;
                // Never Commit nor Discard: only RemovePartialFiles can
                // remove the file before the process ends.
                for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            });
        }
        while (ready < kThreads) std::this_thread::yield();
        const bool allMade = Files().size() == std::size_t(kThreads);
        render::RemovePartialFiles();
        const bool noneLeft = Files().empty();
        render::TempFile late;
        std::string error;
        const bool refused = !late.Create((dir / "late").string(), &error);
        _exit(allMade && noneLeft && refused && Files().empty() ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
