/*
 * Reads a round file into a RoundFile and writes one back as JSON text. ParseRoundFile hands the
 * input events to a reader while the text is still being parsed, then checks the remaining fields
 * one by one and stops at the first bad one with a Problem that gives its path. The input script
 * comes last, built from its JSON object and the events already read. RoundFileText writes the
 * same fields, leaving out the optional ones that are not set.
 */
#include "app/RoundFile.h"

#include <cmath>
#include <cstdio>

#include "app/Options.h"
#include "engine/core/Json.h"
#include "game/arm/SteeringStyle.h"

namespace lootline {

namespace {

// 20270104 as "2027-01-04" (anything else as text ParseDay refuses).
std::string DayOfNumber(int64_t day) {
    // Inside these bounds the number has eight digits, so the pieces fill the pattern exactly:
    // 20270104 / 10000 is 2027, 202701 % 100 is 1, and the last two digits are 4. A month or day
    // that does not exist still comes out as text, for ParseDay to refuse.
    if (day < 20000101 || day > 99991231) return "";
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100),
                  static_cast<int>(day % 100));
    return text;
}

}  // namespace

// An unknown style gives an empty string, which ParseRoundFile uses as its test for a valid name.
std::string StyleScene(const std::string& style) {
    const SteeringStyle* s = StyleNamed(style);
    return s ? s->scene : std::string();
}

// The way back from StyleScene; a scene that belongs to no style gives an empty string.
std::string SceneStyle(const std::string& scene) {
    for (size_t i = 0; i < SteeringStyleCount(); ++i)
        if (scene == SteeringStyles()[i].scene) return SteeringStyles()[i].name;
    return {};
}

Result<RoundFile> ParseRoundFile(const std::string& text, const std::string& name) {
    // The input's events are read as they come, not kept as a tree: a round of a million events
    // costs its events, not several times the file.
    ScriptEventReader events;
    // The callback holds `events` by reference, and InputScriptFromJson needs the same reader at
    // the end, so it is declared outside the parse.
    Result<Json> parsed =
        ParseJsonTakingList(text, name, {"input", "events"}, [&events](size_t i, Json&& e) { events.Take(i, e); });
    if (!parsed) return parsed.Error();
    const Json& j = *parsed;
    auto bad = [&name](const std::string& path, const std::string& expected) { return Problem{name, path, expected}; };
    if (!j.is_object()) return bad("/", "a round: an object with \"level\", \"style\", \"seed\", \"frameTime\" and \"input\"");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "level" && k != "style" && k != "scene" && k != "seed" && k != "frameTime" && k != "frames" && k != "input" &&
            k != "code" && k != "mode" && k != "date")
            return bad("/" + k, "one of \"level\", \"style\", \"scene\", \"seed\", \"frameTime\", \"frames\", \"code\", \"input\"");
    }
    RoundFile r;
    // Every level the store can hold: its index is a 32-bit whole number, counted from 0.
    if (!j.contains("level") || !j["level"].is_number_integer() || j["level"].get<int64_t>() < 1 ||
        j["level"].get<int64_t>() > kMaxLevel)
        return bad("/level", "the level number, a whole number from 1 to " + std::to_string(kMaxLevel));
    // The test above looks at presence, then type, then range, so get is not called on a missing
    // or wrong value. An integer too large for int64_t turns negative in get and fails the lower
    // bound.
    r.level = j["level"].get<int64_t>();
    // The two sides are equal when both keys are there and also when neither is, so one comparison
    // refuses both cases.
    if (j.contains("style") == j.contains("scene")) return bad("/style", "either \"style\" or \"scene\" (one of them)");
    if (j.contains("style")) {
        if (!j["style"].is_string() || StyleScene(j["style"].get<std::string>()).empty())
            return bad("/style", "one of " + StyleNameList("\""));
        r.style = j["style"].get<std::string>();
    } else {
        if (!j["scene"].is_string() || j["scene"].get<std::string>().empty())
            return bad("/scene", "a scene file relative to the assets folder");
        r.scene = j["scene"].get<std::string>();
    }
    // Seeds go up to 2^64 - 1: an unsigned number, or a non-negative one.
    if (!j.contains("seed") || !(j["seed"].is_number_unsigned() || (j["seed"].is_number_integer() && j["seed"].get<int64_t>() >= 0)))
        return bad("/seed", "a whole number from 0 to 18446744073709551615");
    r.seed = j["seed"].get<uint64_t>();
    if (!j.contains("frameTime") || !j["frameTime"].is_number() || !(j["frameTime"].get<double>() >= kMinFrameTime) ||
        !(j["frameTime"].get<double>() <= kMaxFrameTime))
        return bad("/frameTime", "seconds from 0.0001 to 1");
    r.frameTime = j["frameTime"].get<double>();
    if (j.contains("frames")) {
        if (!j["frames"].is_number_integer() || j["frames"].get<int64_t>() < 0 || j["frames"].get<int64_t>() > kMaxScriptFrame)
            return bad("/frames", "a whole number from 0 to " + std::to_string(kMaxScriptFrame));
        r.frames = j["frames"].get<int64_t>();
    }
    // What the code says is read when the round starts (it needs this game's generator version).
    if (j.contains("code")) {
        if (!j["code"].is_string() || j["code"].get<std::string>().empty()) return bad("/code", "a level code: a string");
        r.code = j["code"].get<std::string>();
    }
    if (j.contains("mode")) {
        if (!j["mode"].is_string() || (j["mode"] != "endless" && j["mode"] != "daily"))
            return bad("/mode", "\"endless\" or \"daily\"");
        r.mode = j["mode"].get<std::string>();
    }
    if (j.contains("date")) {
        // Going through text lets ParseDay hold the calendar rules for both the option and the
        // file: 20270229 becomes "2027-02-29", which gives 0 as 2027 is no leap year.
        if (!j["date"].is_number_integer() || ParseDay(DayOfNumber(j["date"].get<int64_t>())) == 0)
            return bad("/date", "a day as the whole number YYYYMMDD");
        r.date = static_cast<int32_t>(j["date"].get<int64_t>());
    }
    if (!j.contains("input")) return bad("/input", "the round's input script: an object with \"screen\" and \"events\"");
    Result<InputScript> input = InputScriptFromJson(j["input"], &events, name);
    if (!input) {
        Problem p = input.Error();
        // The script reports paths from its own root, so they are moved under the round's:
        // "/events" becomes "/input/events", and "/" becomes "/input".
        p.path = "/input" + (p.path == "/" ? std::string() : p.path);
        return p;
    }
    r.input = std::move(*input);
    return r;
}

std::string RoundFileText(const RoundFile& r) {
    std::string out = "{\"level\": " + std::to_string(r.level) + ",\n";
    // Writes one of the two keys, as ParseRoundFile demands; a style wins over a scene. dump adds
    // the quotes and escapes.
    out += r.style.empty() ? " \"scene\": " + Json(r.scene).dump() : " \"style\": " + Json(r.style).dump();
    // dump writes a double with enough digits to read back as the same value, which an exact
    // replay needs; std::to_string would cut 1/120 to 0.008333.
    out += ",\n \"seed\": " + std::to_string(r.seed) + ",\n \"frameTime\": " + Json(r.frameTime).dump() + ",\n";
    // 0 is a valid count and is written; a negative number means no count and leaves the key out.
    if (r.frames >= 0) out += " \"frames\": " + std::to_string(r.frames) + ",\n";
    if (!r.code.empty()) out += " \"code\": " + Json(r.code).dump() + ",\n";
    if (!r.mode.empty()) out += " \"mode\": " + Json(r.mode).dump() + ",\n";
    if (r.date > 0) out += " \"date\": " + std::to_string(r.date) + ",\n";
    out += " \"input\": " + InputScriptText(r.input);
    // The script's text ends its object with a line end; the round's object closes after it.
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out + "}\n";
}

}  // namespace lootline
