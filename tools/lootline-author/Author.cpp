/*
 * Writes level files in three ways, each starting from options read off the command line. One way
 * keeps an existing file's own entries and replaces its side walls and obstruction rows: it spawns
 * the scene and the level, takes the placements from them, and splices new entries into the text
 * between the brackets of the root's child list. The second searches a chain of seeds for a level
 * proven in the steering styles and writes that. The third composes a level from a recipe, writes
 * it, then runs the first way on the result, so the file must be on disk by then. Faults come back
 * as a problem in the result, and a dry run fills in the text without touching the disk.
 */
#include "tools/lootline-author/Author.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetRoot.h"
#include "engine/assets/Assets.h"
#include "engine/core/File.h"
#include "engine/core/Random.h"
#include "engine/scene/Scene.h"
#include "game/Register.h"
#include "engine/physics/Collider.h"
#include "game/arm/HandController.h"
#include "game/flow/Manager.h"
#include "game/arm/SteeringStyle.h"
#include "game/generate/Generator.h"
#include "game/generate/LevelProof.h"
#include "game/loot/SafeController.h"
#include "game/playfield/ObstructionController.h"
#include "game/playfield/ObstructionGenerator.h"
#include "game/playfield/WallController.h"
#include "game/round/Round.h"

namespace lootline {

namespace {

using Ordered = nlohmann::ordered_json;

// A file the level or the scene names, by the game's path rule: nothing outside the assets
// folder is read.
bool ReadText(const std::string& assets, const std::string& relative, std::string& out) {
    // A path the asset rule refuses and a file that can't be read both answer false.
    const Result<std::string> file = AssetFile(assets, relative);
    return file && ReadFileBytes(*file, out);
}

// ---- where the root's children lie in the text ----

// Just enough of a JSON reader to find value spans; the text has been parsed once already, so it
// is well formed.
struct Spans {
    // A reference, not a copy: the text has to outlive the reader, and the offsets it gives are
    // byte positions in that same text.
    const std::string& s;
    // The cursor. Each method starts at it and leaves it just past what it read, which is how the
    // calls chain.
    size_t i = 0;

    void Ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\n' || s[i] == '\r' || s[i] == '\t')) ++i;
    }
    // Expects the cursor on the opening quote. A backslash takes the next character with it, so an
    // escaped quote does not end the string: in "a\"b", begun at 0, the cursor steps 1, 2, 4, 5
    // and ends at 6.
    void String() {
        ++i;  // the opening quote
        while (i < s.size() && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
        ++i;
    }
    // Skips one value of any kind by recursion and builds nothing, so the span between the cursor
    // before and after is the value's exact text.
    void Value() {
        Ws();
        if (i >= s.size()) return;
        const char c = s[i];
        if (c == '"') {
            String();
        } else if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++i;
            Ws();
            // An empty container must leave here, because the loop below expects at least one
            // entry.
            if (i < s.size() && s[i] == close) {
                ++i;
                return;
            }
            // Each turn reads one entry (with its key first, in an object) and then one character,
            // which is either the closing bracket or the comma before the next entry.
            for (;;) {
                if (close == '}') {
                    Ws();
                    String();
                    Ws();
                    ++i;  // ':'
                }
                Value();
                Ws();
                if (i >= s.size()) return;
                if (s[i++] == close) return;  // else ','
            }
        } else {
            while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && s[i] != ' ' && s[i] != '\n') ++i;
        }
    }
};

// Byte offsets into the scanned text, good only as long as that text is unchanged. In {"children":
// [1, 2]} the brackets are at 13 and 18 and the entries are [14, 15) and [17, 18).
struct ChildrenSpan {
    bool found = false;
    size_t open = 0, close = 0;                       // the '[' and the ']'
    std::vector<std::pair<size_t, size_t>> elements;  // [begin, end) of each entry
};

// Walks the root object's keys and jumps over other values whole, so a "children" list nested
// deeper is never mistaken for the root's. A root "children" that is not a list is skipped too,
// and `found` then stays false.
ChildrenSpan FindRootChildren(const std::string& text) {
    ChildrenSpan out;
    Spans p{text};
    p.Ws();
    if (p.i >= text.size() || text[p.i] != '{') return out;
    ++p.i;
    for (;;) {
        p.Ws();
        if (p.i >= text.size() || text[p.i] == '}') return out;
        const size_t keyBegin = p.i;
        p.String();
        // The cursor is just past the closing quote, so the two quotes come off the length: a key
        // begun at 1 and ended at 11 gives the 8 characters from 2. Escapes are not decoded.
        const std::string key = text.substr(keyBegin + 1, p.i - keyBegin - 2);
        p.Ws();
        ++p.i;  // ':'
        p.Ws();
        if (key == "children" && text[p.i] == '[') {
            out.found = true;
            out.open = p.i;
            ++p.i;
            p.Ws();
            // An entry's span starts at its first character and ends at its last, leaving commas
            // and the space between entries outside, so that a kept entry can be copied as it is.
            while (p.i < text.size() && text[p.i] != ']') {
                const size_t b = p.i;
                p.Value();
                out.elements.emplace_back(b, p.i);
                p.Ws();
                if (text[p.i] == ',') ++p.i;
                p.Ws();
            }
            out.close = p.i;
            return out;
        }
        p.Value();
        p.Ws();
        if (p.i < text.size() && text[p.i] == ',') ++p.i;
    }
}

// ---- which entries are layout ----

bool HasLayoutComponent(const Json& object) {
    // Looks at the object's own components and not at those of its children.
    if (!object.is_object() || !object.contains("components") || !object["components"].is_array()) return false;
    for (const Json& c : object["components"]) {
        if (!c.is_object()) continue;
        // "component" goes first because "type" can be a field of the component itself: a
        // WallController's holds "Left" or "Right", which would hide its kind.
        const std::string kind = c.contains("component") ? c.value("component", "") : c.value("type", "");
        if (kind == "WallController" || kind == "ObstructionController") return true;
    }
    return false;
}

// An entry is layout by its own components or by those at the root of the template it names. When
// the template can't be read or parsed the entry counts as not layout, so it is kept rather than
// dropped.
bool IsLayoutEntry(const Json& entry, const std::string& assets) {
    if (HasLayoutComponent(entry)) return true;
    if (entry.is_object() && entry.contains("template") && entry["template"].is_string()) {
        std::string text;
        if (ReadText(assets, entry["template"].get<std::string>(), text)) {
            const Json t = Json::parse(text, nullptr, false);
            if (!t.is_discarded() && HasLayoutComponent(t)) return true;
        }
    }
    return false;
}

// ---- writing entries ----

std::string Number(double v) {
    // Anything that would round to zero is answered at once, otherwise a tiny negative value would
    // come out as "-0".
    if (std::fabs(v) < 5e-5) return "0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    // Zeros go first and a bare point after them: 2.5 is printed "2.5000" and ends as "2.5", 3
    // goes from "3.0000" by way of "3." to "3".
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// One line, in the style of the hand-written files: {"key": value, ...}, [a, b].
std::string Compact(const Ordered& j) {
    if (j.is_object()) {
        std::string out = "{";
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // The key goes through the library's own dump to get its quotes and escapes.
            out += (first ? "" : ", ") + Ordered(it.key()).dump() + ": " + Compact(it.value());
            first = false;
        }
        return out + "}";
    }
    if (j.is_array()) {
        std::string out = "[";
        for (size_t k = 0; k < j.size(); ++k) out += (k ? ", " : "") + Compact(j[k]);
        return out + "]";
    }
    // Floats are cut to four decimals here, so a float's widening to double does not show: 0.1f
    // comes out as 0.1 and not as 0.10000000149011612. Whole numbers go through dump unchanged.
    if (j.is_number_float()) return Number(j.get<double>());
    return j.dump();
}

// Each coordinate is rounded through its text form, so 1.23456 is held as 1.2346 and the entry
// carries the same value that gets written.
Ordered Vec(Vec3 v) { return Ordered::array({std::stod(Number(v.x)), std::stod(Number(v.y)), std::stod(Number(v.z))}); }

// The ids of a prefab's objects and components get the entry's name in front, so that ten copies
// of one prefab in one file stay distinct; references to them inside the entry follow.
void CollectIds(const Ordered& j, std::vector<std::string>& ids) {
    // Collecting is a pass of its own, finished before any renaming, because a reference may stand
    // in the prefab ahead of the object whose id it names.
    if (j.is_object()) {
        if (j.contains("id") && j["id"].is_string()) ids.push_back(j["id"].get<std::string>());
        for (const auto& v : j) CollectIds(v, ids);
    } else if (j.is_array()) {
        for (const auto& v : j) CollectIds(v, ids);
    }
}

// A string value is taken for a reference when it equals a collected id exactly. The keys that
// hold names or kinds are left out, since a name may happen to match an id and must not change.
void PrefixIds(Ordered& j, const std::vector<std::string>& ids, const std::string& prefix) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            Ordered& v = it.value();
            const bool nameLike = it.key() == "name" || it.key() == "type" || it.key() == "component" || it.key() == "template";
            if (v.is_string() && !nameLike) {
                // The comparison uses this copy of the old value, so an id that was collected
                // twice still gets the prefix once.
                const std::string s = v.get<std::string>();
                for (const std::string& id : ids)
                    if (s == id) v = prefix + id;
            } else {
                PrefixIds(v, ids, prefix);
            }
        }
    } else if (j.is_array()) {
        for (auto& v : j) PrefixIds(v, ids, prefix);
    }
}

// The prefab's own entry with this name and placement, `patch` applied to its component of `kind`.
bool Entry(const std::string& assets, const std::string& prefab, const std::string& name, Vec3 position, Vec3 scale,
           const char* kind, const Ordered& patch, std::string& out, Problem& problem) {
    std::string text;
    if (!ReadText(assets, prefab, text)) {
        problem = {prefab, "", "a readable prefab file (" + ReadFaultText(errno) + ")"};
        return false;
    }
    Ordered src = Ordered::parse(text, nullptr, false);
    if (src.is_discarded() || !src.is_object()) {
        problem = {prefab, "", "a prefab object"};
        return false;
    }
    std::vector<std::string> ids;
    CollectIds(src, ids);
    std::string prefix;
    // Spaces become dashes: the name "Row 3" gives the prefix "Row-3-", and a prefab id "wall"
    // becomes "Row-3-wall". Ids of two entries stay apart only if the entries' names differ.
    for (char c : name) prefix += (c == ' ' ? '-' : c);
    PrefixIds(src, ids, prefix + "-");
    // The ordered object keeps the order of insertion, so the order of these assignments is the
    // order of the keys in the file: name, id, position, rotation, scale, then the rest as the
    // prefab has them.
    Ordered e;
    e["name"] = name;
    for (auto it = src.begin(); it != src.end(); ++it)
        if (it.key() == "id") e["id"] = it.value();
    e["position"] = Vec(position);
    // Rotation comes from the prefab, while name, position and scale are the caller's and replace
    // the prefab's.
    if (src.contains("rotation")) e["rotation"] = src["rotation"];
    e["scale"] = Vec(scale);
    for (auto it = src.begin(); it != src.end(); ++it) {
        if (it.key() == "name" || it.key() == "id" || it.key() == "position" || it.key() == "rotation" || it.key() == "scale")
            continue;
        e[it.key()] = it.value();
    }
    if (e.contains("components")) {
        for (Ordered& c : e["components"]) {
            // Looked up with find: ordered_json's value() makes g++ 12 report a null dereference
            // inside the JSON library at -O2.
            const auto named = c.find(c.contains("component") ? "component" : "type");
            if (named == c.end() || named->get<std::string>() != kind) continue;
            // The patch goes in after the ids were renamed, so its values are written as given. A
            // field the component already has keeps its place, a new one is added at the end.
            for (auto it = patch.begin(); it != patch.end(); ++it) c[it.key()] = it.value();
        }
    }
    out = Compact(e);
    return true;
}

// The hand's forward limit must end inside the safe's trigger (see Author.h); empty when it does
// or when the scene has no hand or no safe.
std::string ReachProblem(Scene& scene) {
    const SafeController* safe = scene.FindFirst<SafeController>(true);
    const auto* trigger = safe ? dynamic_cast<const BoxCollider*>(safe->thisCollider.Get()) : nullptr;
    // A safe whose collider is not a box has no range to compare with, so it passes as well.
    if (!trigger) return "";
    const Transform& at = trigger->Owner().Xform();
    const Vec3 half = Vec3(trigger->size) * 0.5f;
    // Two opposite corners of the box are taken to world space. A turned or mirrored safe can swap
    // which one has the larger z, hence the min and max below.
    const float nearZ = at.TransformPoint(trigger->center - half).z, farZ = at.TransformPoint(trigger->center + half).z;
    for (const HandController* hand : scene.FindAll<HandController>(true)) {
        // Both ends count as inside. With the trigger from z 29 to 31, a limit of 29 or 31 passes,
        // 28 stops short and 32 runs past.
        if (hand->maxZPos <= std::max(nearZ, farZ) && hand->maxZPos >= std::min(nearZ, farZ)) continue;
        // The first hand that misses ends the check. Its limit is known to lie outside the range
        // here, so comparing it with one end is enough to tell "beyond" from "short of".
        return "a hand whose forward limit ends inside the safe's trigger (z " + Number(std::min(nearZ, farZ)) + " to " +
               Number(std::max(nearZ, farZ)) + "); the hand's maxZPos is " + Number(hand->maxZPos) +
               (hand->maxZPos > farZ ? ", so a hand that passes beside the safe drives on and waits there forever"
                                      : ", so the hand never reaches the safe");
    }
    return "";
}

}  // namespace

// Reads the arguments from left to right and stops at the first bad one. Rules that involve two
// options wait until after the loop, so the options may come in any order. A repeated option
// replaces its earlier value, but a second level file is refused.
Result<AuthorOptions> ParseAuthorOptions(int argc, const char* const* argv) {
    AuthorOptions o;
    o.assets = "assets";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value of an option; an empty one is refused as missing.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return false;
            out = argv[++i];
            return true;
        };
        if (a == "--seed") {
            if (i + 1 >= argc) return Problem{a, "", "a seed after it"};
            const Result<uint64_t> seed = ParseSeed(argv[++i]);
            if (!seed) return Problem{a, "", seed.Error().expected};
            o.seed = *seed;
        } else if (a == "--rows") {
            if (i + 1 >= argc) return Problem{a, "", "a number of rows after it"};
            const std::string v = argv[++i];
            // The tests run in this order for a reason: std::stoi throws on text without digits,
            // so length and digits are checked first. Two characters can't overflow an int, and
            // "07" is accepted as 7.
            if (v.size() > 2 || v.empty() || v.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(v) < 1 || std::stoi(v) > ObstructionGenerator::kRows)
                return Problem{a, "", "a whole number from 1 to 10, not '" + v + "'"};
            o.rows = std::stoi(v);
        } else if (a == "--generated") {
            if (i + 1 >= argc) return Problem{a, "", "a seed after it"};
            const Result<uint64_t> seed = ParseSeed(argv[++i]);
            // The generated path works with a 32-bit seed and casts to it, so a larger one is
            // refused here instead of being cut, which would turn 4294967296 into 0.
            if (!seed || *seed > UINT32_MAX) return Problem{a, "", std::string("a seed from 0 to 4294967295, not '") + argv[i] + "'"};
            o.seed = *seed;
            o.generated = true;
        } else if (a == "--step" || a == "--jewels") {
            if (i + 1 >= argc) return Problem{a, "", "a number after it"};
            const std::string v = argv[++i];
            const int most = a == "--step" ? kMaxGeneratedStep : 40;
            // Seven digits at most keep std::stoi within an int before the value is compared with
            // the option's own limit.
            if (v.empty() || v.size() > 7 || v.find_first_not_of("0123456789") != std::string::npos || std::stoi(v) > most)
                return Problem{a, "", "a whole number from 0 to " + std::to_string(most) + ", not '" + v + "'"};
            (a == "--step" ? o.step : o.jewels) = std::stoi(v);
        } else if (a == "--compose") {
            o.compose = true;
        } else if (a == "--look") {
            if (!value(o.look)) return Problem{a, "", "a look after it"};
        } else if (a == "--officers") {
            if (i + 1 >= argc) return Problem{a, "", "officers after it (SIGHT:SPEED,...)"};
            const std::string v = argv[++i];
            // A second --officers starts a new list instead of adding to the first, and an empty
            // value leaves no officers.
            o.officers.clear();
            size_t at = 0;
            while (at < v.size()) {
                // The last part has no comma after it, so find gives npos and the minimum brings
                // that back to the end. "3:5,4:6" is cut at 3 and 7, and the loop stops with `at`
                // at 8.
                const size_t end = std::min(v.find(',', at), v.size());
                const std::string part = v.substr(at, end - at);
                float sight = 0, speed = 0;
                char tail = 0;
                // The extra %c catches text after the speed: "3:5x" converts three fields instead
                // of two and is refused. The ranges are written as a negated "inside" so that
                // "nan", which %f accepts, fails them too.
                if (std::sscanf(part.c_str(), "%f:%f%c", &sight, &speed, &tail) != 2 || !(sight >= 1 && sight <= 8) ||
                    !(speed >= 1 && speed <= 20))
                    return Problem{a, "", "officers as SIGHT:SPEED,... (sight 1 to 8 units, speed 1 to 20 units/s), not '" + part + "'"};
                o.officers.emplace_back(sight, speed);
                at = end + 1;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return Problem{a, "", "a file after it"};
        } else if (a == "--assets") {
            if (!value(o.assets)) return Problem{a, "", "a folder after it"};
        } else if (a == "--dry-run") {
            o.dryRun = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (!a.empty() && a[0] == '-') {
            return Problem{a, "", "one of the options below (it is not one)"};
        } else if (o.level.empty() && !a.empty()) {
            o.level = a;
        } else {
            return Problem{a, "", a.empty() ? "a level file (the name is empty)" : "one level file at a time"};
        }
    }
    // Help lifts only the need for a level file; the checks on combinations below still apply
    // beside it.
    if (o.level.empty() && !o.help) return Problem{"", "", "a level file to lay out"};
    if (o.generated && o.compose) return Problem{"--compose", "", "either --compose or --generated, not both"};
    if (!o.compose && (!o.look.empty() || !o.officers.empty())) return Problem{o.look.empty() ? "--officers" : "--look", "", "--compose beside it"};
    if (o.compose && o.look.empty()) return Problem{"--compose", "", "a --look beside it"};
    return o;
}

// Rebuilds the walls and rows of an existing level file. The file is replaced as the last step, so
// a fault anywhere before that leaves it as it was. Entries that are not layout keep their exact
// text, and so does everything outside the child list's brackets.
AuthorResult AuthorLevel(const AuthorOptions& options) {
    AuthorResult result;
    RegisterEngineAndGameTypes();
    // Checked before anything is read: a path out of the folder must not show its contents.
    const Result<std::string> levelPath = AssetFile(options.assets, options.level);
    if (!levelPath) {
        result.problem = {options.level, "", levelPath.Error().expected};
        return result;
    }
    const std::string& levelFile = *levelPath;
    std::string text;
    if (!ReadFileBytes(levelFile, text)) {
        result.problem = {options.level, "", "a readable level file (" + ReadFaultText(errno) + ")"};
        return result;
    }
    // A syntax error is named by its line and column.
    if (Result<Json> parsed = ParseJson(text, options.level); !parsed) {
        result.problem = parsed.Error();
        return result;
    }
    // Has to follow the full parse above: the scanner reads some characters without checking for
    // the end of the text, relying on it being well formed.
    const ChildrenSpan children = FindRootChildren(text);
    if (!children.found) {
        result.problem = {options.level, "/children", "a list of the level's objects"};
        return result;
    }

    AssetDatabase db(options.assets);
    Result<std::shared_ptr<Template>> loadedScene = db.LoadTemplate(options.scene);
    if (!loadedScene) {
        result.problem = loadedScene.Error();
        return result;
    }
    const std::shared_ptr<Template> sceneTemplate = *loadedScene;
    Result<std::shared_ptr<Template>> loadedLevel = db.LoadTemplate(options.level);
    if (!loadedLevel || !(*loadedLevel)->Root()) {
        result.problem = loadedLevel ? LoadError{options.level, "", "a level object"} : loadedLevel.Error();
        return result;
    }
    const std::shared_ptr<Template> levelTemplate = *loadedLevel;

    Scene scene;
    scene.GetLog().SetEcho(false, false);
    // The rows are drawn from this same stream further down. A new random draw put between the two
    // would change the layout that a given seed produces.
    scene.Rng().Seed(options.seed);
    scene.SpawnAll(*sceneTemplate);
    Manager* manager = scene.FindFirst<Manager>(true);
    // Kept as a pointer checked here: a Ref looks its target up at each use and may answer null.
    const ObstructionGenerator* generator = manager ? manager->obstructionGenerator.Get() : nullptr;
    if (!generator) {
        result.problem = {options.scene, "", "a Manager with an obstructionGenerator"};
        return result;
    }
    // Checked before the level is spawned, so the hand and the safe looked at are the scene file's
    // own.
    if (const std::string reach = ReachProblem(scene); !reach.empty()) {
        result.problem = {options.level, "", reach + " (in " + options.scene + ")"};
        return result;
    }
    // The level is spawned with the layout it has so far, old walls included.
    SceneObject* level = scene.Spawn(*levelTemplate);
    // The level's side walls register as they would on their first frame, so that the layout
    // replaces them instead of adding a second pair.
    for (WallController* w : level->GetComponentsInChildren<WallController>(true)) {
        // With several walls on one side, the last one visited is the one registered. A wall that
        // is not Left counts as the right one.
        if (w->type == WallType::Left) {
            Round::SetLeftWall(w);
        } else {
            Round::SetRightWall(w);
        }
    }
    // The side walls at the border markers; the rows by the generator's row rule, drawn from the
    // scene's random numbers as the tool has always drawn them.
    manager->ClearWall();
    manager->InitLeftWallInEditorMode();
    manager->InitRightWallInEditorMode();
    const std::vector<LaidRow> laid = LayRows(scene.Rng(), ObstructionGenerator::kRows, options.rows);

    // Entries store positions relative to the level's root, so world positions go through its
    // inverse transform: with the root merely moved to z 10, a piece at world z 25 is written as
    // 15.
    const Transform& root = level->Xform();
    std::vector<std::string> entries;
    const std::string wallPrefab = manager->wallPrefab ? manager->wallPrefab.asset->AssetPath() : "";
    // The left wall comes first in the file, and a side without a wall is passed over and not
    // counted.
    for (WallController* w : {manager->LeftWall(), manager->RightWall()}) {
        if (!w) continue;
        const bool left = w->type == WallType::Left;
        std::string line;
        if (!Entry(options.assets, wallPrefab, left ? "LeftWall" : "RightWall", root.InverseTransformPoint(w->Xform().Position()),
                   w->Xform().LocalScale(), "WallController", Ordered{{"type", left ? "Left" : "Right"}}, line,
                   result.problem))
            return result;
        entries.push_back(line);
        ++result.walls;
    }
    const std::string rowPrefab = generator->wallObstructionPrefab ? generator->wallObstructionPrefab.asset->AssetPath() : "";
    const ObstructionController* prototype = generator->wallObstructionPrefab.Prototype();
    const Round& round = Round::Of(*manager);
    // Three equal lanes between the borders. With borders at -3 and 3 a lane is 2 wide, and the
    // middles of lanes 0, 1 and 2 lie at -2, 0 and 2.
    const float left = round.leftBorder, laneWidth = (round.rightBorder - left) / 3.0f;
    const SceneObject* start = generator->startGameObject.Get();
    // Without a start object the slots are measured from z 0.
    const float startZ = start ? start->Xform().Position().z : 0.0f;
    const Vec3 prefabScale = prototype ? prototype->Owner().Xform().LocalScale() : Vec3(1.0f);
    // A start at z 10, a distance of 8 and slot 3 put the piece at z 34; a piece 2 high has its
    // centre at y 1.
    for (const LaidRow& row : laid) {
        // Placed as the registry's own row layout places a piece (ObstructionGenerator.h): the
        // lane's middle, half the piece's height up, the slot's distance along the corridor.
        const Vec3 at{left + laneWidth * static_cast<float>(row.lane) + laneWidth / 2, prefabScale.y / 2,
                      startZ + generator->distanceWall * static_cast<float>(row.slot)};
        std::string line;
        // The slot goes into both the name and the index. The name also makes the ids distinct, so
        // two rows must not share a slot. Across the corridor the piece is scaled to the lane's
        // width; its height and depth stay the prefab's.
        if (!Entry(options.assets, rowPrefab, "Row " + std::to_string(row.slot), root.InverseTransformPoint(at),
                   {laneWidth, prefabScale.y, prefabScale.z}, "ObstructionController", Ordered{{"index", row.slot}}, line,
                   result.problem))
            return result;
        entries.push_back(line);
        ++result.rows;
    }

    // The entries the file keeps, as they stand, then the layout.
    std::vector<std::string> kept;
    for (const auto& [b, e] : children.elements) {
        // Copied as text and not written again from the parsed value, so spacing, number format
        // and line breaks within the entry survive.
        const std::string part = text.substr(b, e - b);
        if (!IsLayoutEntry(Json::parse(part, nullptr, false), options.assets)) kept.push_back(part);
    }
    // Entries stand on their own lines, indented as the first one is (or two spaces more than
    // the line holding the list).
    std::string indent;
    if (!children.elements.empty()) {
        size_t lineStart = text.rfind('\n', children.elements.front().first);
        lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
        // Everything before the first entry on its line. If the list opens on that same line this
        // holds more than spaces, which the test below detects.
        indent = text.substr(lineStart, children.elements.front().first - lineStart);
    }
    size_t listLine = text.rfind('\n', children.open);
    listLine = listLine == std::string::npos ? 0 : listLine + 1;
    std::string listIndent;
    while (listLine + listIndent.size() < text.size() && text[listLine + listIndent.size()] == ' ') listIndent += ' ';
    // For a line such as "children": [{ indented by two spaces, the text taken above is no indent,
    // so entries get the list's two spaces plus two more, four in all. Tabs end up here as well.
    if (indent.empty() || indent.find_first_not_of(' ') != std::string::npos) indent = listIndent + "  ";
    std::string inner;
    // An empty `inner` marks the first entry, and the string carries over into the next loop, so
    // the comma between the kept entries and the layout comes out right even when nothing was
    // kept.
    for (const std::string& k : kept) inner += (inner.empty() ? "\n" : ",\n") + indent + k;
    for (const std::string& e : entries) inner += (inner.empty() ? "\n" : ",\n") + indent + e;
    inner += "\n" + listIndent;
    // The text after the list begins with its closing bracket, which the line break and indent
    // added above put on a line of its own.
    result.text = text.substr(0, children.open + 1) + inner + text.substr(children.close);

    if (!options.dryRun) {
        // A temporary left by an earlier run that was killed goes first.
        RemoveStaleTemporaries(levelFile);
        if (Result<void> written = ReplaceFileAtomically(levelFile, result.text, "the level file"); !written) {
            result.problem = {options.level, "", written.Error().expected};
            // Tells a failed write from a fault in the input. The text stays in the result in this
            // case.
            result.writeFailed = true;
            return result;
        }
    }
    return result;
}

namespace {

// Keys in the order the level files write them; the rest follow in the document's order.
Ordered InFileOrder(const Json& j) {
    if (j.is_array()) {
        Ordered out = Ordered::array();
        for (const Json& v : j) out.push_back(InFileOrder(v));
        return out;
    }
    // Plain values cross from one JSON type to the other through their text.
    if (!j.is_object()) return Ordered::parse(j.dump());
    static const char* const kFirst[] = {"template", "type", "component", "name", "id", "position", "rotation", "scale", "set", "target"};
    Ordered out = Ordered::object();
    for (const char* k : kFirst)
        if (j.contains(k)) out[k] = InFileOrder(j[k]);
    // Takes what the first list did not cover and leaves the two long lists for the end, so an
    // object's own fields read before the nested ones.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!out.contains(it.key()) && it.key() != "children" && it.key() != "components") out[it.key()] = InFileOrder(it.value());
    for (const char* k : {"components", "children"})
        if (j.contains(k)) out[k] = InFileOrder(j[k]);
    return out;
}

// The text is put into the result first, so a caller has it even when the path is refused or the
// write fails. A dry run still checks the path.
AuthorResult WriteLevelText(const AuthorOptions& options, const std::string& text) {
    AuthorResult result;
    result.text = text;
    const Result<std::string> path = AssetFile(options.assets, options.level);
    if (!path) {
        result.problem = {options.level, "", path.Error().expected};
        return result;
    }
    if (options.dryRun) return result;
    RemoveStaleTemporaries(*path);
    if (Result<void> written = ReplaceFileAtomically(*path, text, "the level file"); !written) {
        result.problem = {options.level, "", written.Error().expected};
        result.writeFailed = true;
    }
    return result;
}

}  // namespace

// Writes the root's name, components and children and no other root key; a level without a name is
// called "Level". Each list entry takes one line, indented by four spaces, and AuthorLevel picks
// up that indent when it lays the file out again.
std::string LevelFileText(const Json& level) {
    // Looked up with find: value() makes g++ 12 report a null dereference inside the JSON library at -O2.
    const auto named = level.find("name");
    std::string out = "{\n  \"name\": " + (named != level.end() ? named->dump() : std::string("\"Level\""));
    for (const char* list : {"components", "children"}) {
        if (!level.contains(list) || !level[list].is_array()) continue;
        out += ",\n  \"" + std::string(list) + "\": [";
        bool first = true;
        for (const Json& e : level[list]) {
            out += (first ? "\n    " : ",\n    ") + Compact(InFileOrder(e));
            first = false;
        }
        out += "\n  ]";
    }
    return out + "\n}\n";
}

// Runner's proof picks a candidate seed, and the other styles must then accept that very seed. If
// one does not, the search goes on from the next seed in the chain. The number of rounds is
// bounded, so a chain without a fitting level ends in a problem instead of a loop without end.
GeneratedFile WriteGeneratedLevel(const AuthorOptions& options) {
    GeneratedFile out;
    RegisterEngineAndGameTypes();
    SetAssetRoot(options.assets);
    AssetDatabase db(options.assets);
    // The chain's first level that passes in every style: proven in one, then tried in the rest.
    auto seed = static_cast<uint32_t>(options.seed);
    for (int tries = 0; tries < kMaxProofSeeds; ++tries) {
        Result<ProvenLevel> first = ProveLevel(db, seed, options.step, InputType::Runner);
        if (!first) {
            out.problem = first.Error();
            return out;
        }
        out.replaced += first->replaced;
        // The proof may have moved along the chain by itself, so the search continues from the
        // seed that passed and not from the one asked for.
        seed = first->level.seed;
        bool all = true;
        for (size_t k = 0; k < SteeringStyleCount() && all; ++k) {
            const InputType style = SteeringStyles()[k].type;
            if (style == InputType::Runner) continue;
            Result<ProvenLevel> other = ProveLevel(db, seed, options.step, style);
            // A style that needed a replacement proved a different level, so that counts as a
            // failure just as an error does. If Runner settles on a seed and another style
            // replaces it, the seed is dropped for all.
            all = other && other->replaced == 0;
        }
        if (all) {
            out.seed = seed;
            // Written as proven and not passed through AuthorLevel, which would draw new rows that
            // no proof has covered.
            const AuthorResult written = WriteLevelText(options, LevelFileText(first->level.level));
            out.problem = written.problem;
            out.writeFailed = written.writeFailed;
            out.text = written.text;
            return out;
        }
        // The seed Runner accepted but another style refused is counted as replaced too, on top of
        // those Runner skipped.
        ++out.replaced;
        seed = NextProofSeed(seed);
    }
    out.problem = {GeneratedLevelName(static_cast<uint32_t>(options.seed), options.step), "",
                   "a level that passes its proof in every style within " + std::to_string(kMaxProofSeeds) + " seeds of the chain"};
    return out;
}

// Works in two passes over the file: the recipe's level is written first, then AuthorLevel reads
// it back and lays out its walls and rows. The level's name comes from the file name, the look
// from the difficulty curve.
AuthorResult ComposeLevelFile(const AuthorOptions& options) {
    AuthorResult result;
    RegisterEngineAndGameTypes();
    AssetDatabase db(options.assets);
    Result<std::shared_ptr<DifficultyCurve>> curve = db.Load<DifficultyCurve>(kDifficultyCurvePath);
    if (!curve) {
        result.problem = curve.Error();
        return result;
    }
    LevelRecipe recipe;
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is taken as
    // the file name.
    const std::string file = options.level.substr(options.level.rfind('/') + 1);
    std::string name = file.substr(0, file.rfind('.'));
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // "level03" is named "Level3", as the catalogue's files are.
    const size_t digits = name.find_first_of("0123456789");
    // Reading the digits as a number drops the leading zeros, and whatever follows them:
    // "levels/level03.json" becomes "level03", then "Level03", then "Level3".
    if (digits != std::string::npos) name = name.substr(0, digits) + std::to_string(std::stoi(name.substr(digits)));
    recipe.name = name;
    recipe.rows = options.rows;
    recipe.jewels = options.jewels;
    // The first campaign level may be won straight on; the campaign script checks the others.
    recipe.blockMiddle = false;
    for (const auto& [sight, speed] : options.officers) recipe.officers.push_back({sight, speed});
    bool found = false;
    for (const LevelLook& look : (*curve)->looks)
        if (look.name == options.look) {
            recipe.look = look;
            found = true;
        }
    if (!found) {
        // The message lists the looks that exist, so that a mistyped name can be put right from
        // the message alone.
        std::string names;
        for (const LevelLook& look : (*curve)->looks) names += (names.empty() ? "" : ", ") + look.name;
        result.problem = {"--look", "", "one of the looks of " + std::string(kDifficultyCurvePath) + " (" + names + "), not '" + options.look + "'"};
        return result;
    }
    const std::string text = LevelFileText(ComposeLevel(recipe, static_cast<uint32_t>(options.seed)));
    // A dry run ends here because AuthorLevel reads the level from disk, where nothing was
    // written. The text it answers is therefore the composed level before the second pass.
    if (options.dryRun) {
        result.text = text;
        return result;
    }
    // From here on the composed level is on disk, so if the second pass fails the file holds that
    // first version and not what it held before the run.
    result = WriteLevelText(options, text);
    if (!result.problem.Empty()) return result;
    // Then the layout, as a level file gets it: side walls at the markers, the rows in their own form.
    return AuthorLevel(options);
}

}  // namespace lootline
