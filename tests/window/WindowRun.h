// The window tests' fixture: skipped without a display or a built program, and a scratch folder
// of the process's own (named by `prefix`) for the pictures and stores, removed afterwards;
// `Play` runs the game in its window and answers its picture.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render/Image.h"

namespace lootline::test {

class WindowRun : public ::testing::Test {
protected:
    explicit WindowRun(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no display (xvfb-run -a gives one)";
        exe = std::string(LOOTLINE_BINARY_DIR) + "/app/lootline";
        if (!std::filesystem::exists(exe)) GTEST_SKIP() << "the program is not built";
        dir = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    // Runs the program in its window, in Runner from level 1's store, held at 10 shown frames a
    // second, with `args`, and answers the picture after `frames` game frames (none, counted as a
    // failure, when the run fails or writes no picture).
    Image Play(const std::string& args, int frames) {
        const std::filesystem::path shot = dir / "shot.png", store = dir / "store.json";
        std::ofstream(store) << "{\"LevelIndex\": 0}";
        const std::string cmd = exe + " --style Runner --fps 10 " + args + " --frames " + std::to_string(frames) + " --store " +
                                store.string() + " --screenshot " + shot.string() + " --assets " LOOTLINE_SOURCE_DIR "/assets >" +
                                (dir / "out.txt").string() + " 2>&1";
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
        Result<Image> loaded = LoadImageFile(shot.string());
        EXPECT_TRUE(loaded) << loaded.Error().Message();
        return loaded ? *loaded : Image{};
    }
    std::string exe;
    std::filesystem::path dir;

private:
    std::string prefix_;
};

}  // namespace lootline::test
