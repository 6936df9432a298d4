// The game's own word on the sound output is the only one: without a sound card the audio
// libraries print their probing errors themselves (nine "ALSA lib ... cannot find card '0'"
// lines and OpenAL's "Could not open playback device"), before the game's "runs silent".
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/ProgramRuns.h"

namespace lootline {
namespace {

class QuietAudioLibraries : public ProgramRuns {};

TEST_F(QuietAudioLibraries, OnlyTheGamesOwnLineTellsOfTheSoundOutput) {
    const std::string out = (dir / "out.txt").string();
    ASSERT_EQ(Run("--headless --audio --frames 5 --assets " + assets.string(), out), 0);
    std::istringstream lines(ReadText(out));
    int silent = 0, opened = 0;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        EXPECT_NE(line.rfind("ALSA lib", 0), 0u);
        EXPECT_NE(line.rfind("AL lib:", 0), 0u);
        silent += line.find("audio: no output device, so the game runs silent") != std::string::npos;
        opened += line.rfind("audio: ", 0) == 0;
    }
    EXPECT_EQ(opened, 1) << "one line: the device opened, or the game runs silent";
    EXPECT_LE(silent, 1);
}

}  // namespace
}  // namespace lootline
