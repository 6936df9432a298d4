// Losing the display (the X server goes away) closes the game through its usual path instead of
// Xlib ending the process from inside a call. Runs in a child process on an X server of its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/platform/desktop/DesktopWindow.h"

namespace lootline {
namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// Starts a virtual X server on a free display; answers its process id, or -1.
pid_t StartXServer(std::string& display) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(kXvfb, kXvfb, "-displayfd", fd.c_str(), "-screen", "0", "640x1024x24", "-nolisten", "tcp",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The server writes the number and then a newline, perhaps in two writes: read up to the
    // newline, or it fails writing to a closed pipe.
    std::string number;
    char ch = 0;
    while (number.size() < 16 && read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    if (pid < 0 || number.empty()) return -1;
    display = ":" + number;
    return pid;
}

// The child's whole life: exits 0 when the window closed cleanly after the server died.
[[noreturn]] void RunAndLoseTheDisplay() {
    std::string display;
    const pid_t server = StartXServer(display);
    if (server < 0) std::exit(3);
    setenv("DISPLAY", display.c_str(), 1);
    Result<std::unique_ptr<DesktopWindow>> opened = DesktopWindow::Open(540, 960, "lost");
    if (!opened) std::exit(4);
    std::unique_ptr<DesktopWindow> window = std::move(*opened);
    InputState input;
    for (int i = 0; i < 3; ++i) {
        window->PollInput(input);
        window->Present();
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    for (int i = 0; i < 100 && !window->ShouldClose(); ++i) {
        window->PollInput(input);
        window->Present();
    }
    if (!window->ShouldClose()) std::exit(5);
    window.reset();
    std::exit(0);
}

TEST(DesktopWindowDeathTest, LosingTheDisplayAsksTheGameToQuitInsteadOfEndingTheProcess) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "no " << kXvfb;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndLoseTheDisplay(), ::testing::ExitedWithCode(0), "display connection broke");
}

}  // namespace
}  // namespace lootline
