// The window tests' fixture: skipped without a display or a built program, and a scratch folder
// of the process's own (named by `prefix`) for the pictures and stores, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
    std::string exe;
    std::filesystem::path dir;

private:
    std::string prefix_;
};

}  // namespace lootline::test
