// The authoring layout run from the command line: load a level file with the main scene it plays
// in, lay the side walls at the border markers and ten random obstacle rows, and write the level
// file back. Only the layout changes in the file: the level's other entries keep their text byte
// for byte, and the layout entries (side walls and obstacle pieces, old ones removed) follow them
// at the end of the root's children, one line each, in a fixed order and number format, so the
// same seed gives the same file and a diff shows only the layout.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/Problem.h"

namespace lootline {

struct AuthorOptions {
    std::string assets;                      // the assets folder
    std::string level;                       // relative to it: the level file to lay out
    std::string scene = "game/runner.json";  // the scene with the manager, markers and registry
    uint64_t seed = 1;                       // the random rows
    int rows = 10;                           // --rows N (1..10): keep N of the ten, spread evenly
    bool dryRun = false;                     // print the new text instead of writing it
    bool help = false;                       // --help: print the usage and stop

    // --generated SEED --step N: write the generated level of (SEED, N), proven in every style
    // (the first seed of its chain that passes in all of them), instead of laying out a file.
    bool generated = false;
    int step = 0;
    // --compose: write the whole level afresh by the generator's rules at the campaign's length
    // (floor, look, decoration, officers, jewels), then lay it out as above.
    bool compose = false;
    std::string look;                            // --look NAME: one of the difficulty table's looks
    std::vector<std::pair<float, float>> officers;  // --officers SIGHT:SPEED,...
    int jewels = 4;                              // --jewels N
};

// The command line (argv[0] is the program): the options, or what is wrong with it (the
// problem's `file` is the option at fault). Refused before anything is read, so a bad seed or
// a missing value never lays out a level.
Result<AuthorOptions> ParseAuthorOptions(int argc, const char* const* argv);

struct AuthorResult {
    Problem problem;      // empty on success
    bool writeFailed = false;  // the problem is the write's (a full disk, a file size limit), not a bad file's
    std::string text;     // the level file as written
    int walls = 0;
    int rows = 0;
};

// A scene whose hand can drive on past the end of the safe's trigger (its maxZPos beyond it) or
// stops short of the trigger is refused: a hand that passes beside the safe would wait at its
// far limit forever, with no win and no loss.
//
// The level path follows the game's one path rule (engine/assets/AssetRoot.h) and is checked
// before the file is read; the file is replaced atomically (engine/core/File.h), keeping its
// mode, so a failed or killed write leaves it as it was.
AuthorResult AuthorLevel(const AuthorOptions& options);

// --generated: the level file of a generated level, one entry a line in the style of the level
// files (`text`); `seed` is the seed laid out (the asked one or a later one of its chain).
struct GeneratedFile {
    Problem problem;
    bool writeFailed = false;
    std::string text;
    uint32_t seed = 0;
    int replaced = 0;
};
GeneratedFile WriteGeneratedLevel(const AuthorOptions& options);

// --compose: the level written afresh (then laid out by AuthorLevel).
AuthorResult ComposeLevelFile(const AuthorOptions& options);

// A level document as the level files are written: its name, its components and its children,
// one to a line, keys in the files' order (template, name, id, position, rotation, scale, set,
// then the rest).
std::string LevelFileText(const Json& level);

}  // namespace lootline
