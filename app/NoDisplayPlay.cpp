/*
 * Turns a run's options into a headless one that plays a route from the assets folder, with its
 * store in a new temporary folder, and tidies up afterwards.
 */
#include "app/NoDisplayPlay.h"

#include <stdlib.h>

#include <filesystem>

namespace lootline {

bool LeavesPlayToProgram(const RunOptions& o) {
    return o.input.empty() && o.scene.empty() && o.style.empty() && o.frames < 0;
}

Result<NoDisplayPlay> PrepareNoDisplayPlay(RunOptions& o, const std::string& assetsFolder) {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "lootline-XXXXXX").string();
    // mkdtemp writes the name it chose into pattern itself, which from here on is the folder's
    // path.
    if (ec || !mkdtemp(pattern.data())) return Problem{"", "", "a temporary folder for the store (none could be made)"};
    NoDisplayPlay play;
    play.folder = pattern;
    play.store = play.folder + "/store.json";
    o.headless = true;
    o.input = (std::filesystem::path(assetsFolder) / kNoDisplayRoute).string();
    o.store = play.store;
    o.untilRoundEnd = true;
    o.summary = true;
    if (o.screenshot.empty()) o.screenshot = play.screenshot = play.folder + "/level01.png";
    return play;
}

void EndNoDisplayPlay(const NoDisplayPlay& play, bool screenshotWritten) {
    std::error_code ec;
    std::filesystem::remove(play.store, ec);
    // The folder is kept when it holds a picture that was written there, and goes otherwise.
    if (play.screenshot.empty() || !screenshotWritten) std::filesystem::remove_all(play.folder, ec);
}

}  // namespace lootline
