/*
 * Turns script text into a list of events ordered by frame, plays that list into the input, and
 * turns live input back into such a list. Parsing hands each element of "events" to a
 * ScriptEventReader, and InputScriptFromJson then checks the rest and takes over the reader's
 * events. ApplyScriptFrame needs the events sorted by frame, because it searches them and keeps
 * its place in a cursor between calls. InputRecorder and InputScriptText go the other way, and
 * keep to the limits the parser accepts for the screen size.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Json.h"

namespace lootline {

namespace {

// "/events/3/x: expected pixels ..." as the Problem of the script `name`.
Problem ScriptProblem(const std::string& name, const std::string& error) {
    // For "/events/3/x: expected pixels" the place becomes "/events/3/x" and the expectation
    // "pixels"; 11 is the length of ": expected ". Without that separator the whole text serves as
    // both.
    const size_t colon = error.find(": expected ");
    return Problem{name, error.substr(0, colon), colon == std::string::npos ? error : error.substr(colon + 11)};
}

}  // namespace

// Once a fault is found the later elements are skipped, so the message names the first one. Events
// read before it stay in the list, so a caller must look at `error` before using them.
void ScriptEventReader::Take(size_t i, const Json& e) {
    if (i == 0) {
        events.clear();
        error.clear();
    }
    if (!error.empty()) return;
    const std::string at = "/events/" + std::to_string(i);
    // The order of the tests matters: the value is read as an integer only after it is known to be
    // one.
    if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<int64_t>() < 1 ||
        e["frame"].get<int64_t>() > kMaxScriptFrame) {
        error = at + ": expected an object with \"frame\" (a whole number from 1 to " + std::to_string(kMaxScriptFrame) + ")";
        return;
    }
    ScriptEvent se;
    se.frame = e["frame"].get<int64_t>();
    auto readXY = [&]() {
        if (!e.contains("x") || !e.contains("y") || !e["x"].is_number() || !e["y"].is_number()) {
            error = at + ": expected \"x\" and \"y\" in pixels";
            return false;
        }
        for (const char* axis : {"x", "y"}) {
            // Checked as a double, before the conversion: 1e39 is finite here but too large for a
            // float.
            const double v = e[axis].get<double>();
            if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
                error = at + "/" + axis + ": expected pixels within the range of a float (at most about 3.4e38 either way)";
                return false;
            }
        }
        se.position = {e["x"].get<float>(), e["y"].get<float>()};
        return true;
    };
    // If an event has several of these members, the first in the order pointer, key, click decides
    // and the others are ignored.
    if (e.contains("pointer")) {
        // A value that is not a string becomes empty and so ends in the error below instead of
        // failing in get().
        const std::string p = e["pointer"].is_string() ? e["pointer"].get<std::string>() : "";
        if (p == "down") {
            se.kind = ScriptEvent::Down;
            if (!readXY()) return;
        } else if (p == "move") {
            se.kind = ScriptEvent::Move;
            if (!readXY()) return;
        } else if (p == "up") {
            // An "up" needs no x or y, and any given are not read.
            se.kind = ScriptEvent::Up;
        } else {
            error = at + "/pointer: expected \"down\", \"move\" or \"up\"";
            return;
        }
    } else if (e.contains("key")) {
        if (!e["key"].is_string() || e["key"].get<std::string>() != "Escape") {
            error = at + "/key: expected \"Escape\"";
            return;
        }
        se.kind = ScriptEvent::Key;
        se.key = kKeyEscape;
    } else if (e.contains("click")) {
        if (!e["click"].is_string() || e["click"].get<std::string>().empty()) {
            error = at + "/click: expected the name of a UI element";
            return;
        }
        se.kind = ScriptEvent::Click;
        se.target = e["click"].get<std::string>();
    } else {
        error = at + ": expected \"pointer\", \"key\" or \"click\"";
        return;
    }
    events.push_back(std::move(se));
}

Result<InputScript> ParseInputScript(const std::string& text, const std::string& name) {
    // The callback has read the events by the time the parser returns, which is why the reader
    // goes along with the remaining JSON below.
    ScriptEventReader reader;
    Result<Json> parsed =
        ParseJsonTakingList(text, name, {"events"}, [&reader](size_t i, Json&& e) { reader.Take(i, e); });
    if (!parsed) return parsed.Error();
    return InputScriptFromJson(*parsed, &reader, name);
}

Result<InputScript> InputScriptFromJson(const Json& j, ScriptEventReader* read, const std::string& name) {
    if (!j.is_object()) return Problem{name, "/", "an input script: an object with \"screen\" and \"events\""};
    InputScript s;
    // An unknown member is a fault, so a misspelt "event" is reported instead of giving a script
    // that does nothing.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "screen" && it.key() != "events") return ScriptProblem(name, "/" + it.key() + ": expected \"screen\" or \"events\"");
    if (j.contains("screen")) {
        const Json& sc = j["screen"];
        // Type and length are tested before any element is read; each side must lie between 1 and
        // 16384.
        if (!sc.is_array() || sc.size() != 2 || !sc[0].is_number_integer() || !sc[1].is_number_integer() ||
            sc[0].get<int64_t>() < 1 || sc[1].get<int64_t>() < 1 || sc[0].get<int64_t>() > 16384 ||
            sc[1].get<int64_t>() > 16384)
            return ScriptProblem(name, "/screen: expected [width, height] in whole pixels");
        s.screenWidth = sc[0].get<int>();
        s.screenHeight = sc[1].get<int>();
    }
    // A script without "events" is valid and has an empty list; without "screen" it keeps the
    // default size.
    if (!j.contains("events")) return s;
    const Json& ev = j["events"];
    if (!ev.is_array()) return ScriptProblem(name, "/events: expected a list");
    ScriptEventReader own;
    // Without a reader from the caller, the list is still in the JSON and goes through the same
    // checks here.
    if (!read) {
        for (size_t i = 0; i < ev.size(); ++i) own.Take(i, ev[i]);
        read = &own;
    }
    if (!read->error.empty()) return ScriptProblem(name, read->error);
    s.events = std::move(read->events);
    // Recorded scripts come in order already; sorting them would take a second list as long.
    const auto byFrame = [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; };
    // The sort is stable because a press and a move on the same frame must stay in file order.
    if (!std::is_sorted(s.events.begin(), s.events.end(), byFrame)) std::stable_sort(s.events.begin(), s.events.end(), byFrame);
    return s;
}

void ApplyScriptFrame(const InputScript& script, int64_t frame, ScriptCursor& cursor, InputState& input,
                      const std::function<bool(const std::string&, Vec2&)>& findElement,
                      std::vector<std::string>& problems) {
    const std::vector<ScriptEvent>& events = script.events;
    // The events of the previous frame (for the second half of its clicks) and of this one.
    const int64_t first = frame - 1;
    // The cursor is good only while the event before it is older than the previous frame. After a
    // jump back it is not: with events[4] on frame 40 and the cursor at 5, asking for frame 30
    // makes `first` 29, and the binary search finds the first event on frame 29 or later. A jump
    // forward just walks on.
    size_t& i = cursor.next;
    if (i > events.size() || (i > 0 && events[i - 1].frame >= first))
        i = static_cast<size_t>(std::lower_bound(events.begin(), events.end(), first,
                                                 [](const ScriptEvent& e, int64_t f) { return e.frame < f; }) -
                                events.begin());
    while (i < events.size() && events[i].frame < first) ++i;
    // A separate index runs over the two frames; the cursor stays at the start of the previous
    // one, since the next call still needs this frame's clicks to release them.
    for (size_t k = i; k < events.size() && events[k].frame <= frame; ++k) {
        const ScriptEvent& e = events[k];
        // Events of the previous frame sort first, so a click made on frame 60 is released on 61
        // before a press of frame 61 goes in.
        if (e.frame == first) {
            if (e.kind == ScriptEvent::Click) input.PointerUp();  // the second half of a click
            continue;
        }
        switch (e.kind) {
            case ScriptEvent::Down: input.PointerDown(e.position); break;
            case ScriptEvent::Move: input.PointerMove(e.position); break;
            case ScriptEvent::Up: input.PointerUp(); break;
            case ScriptEvent::Key: input.PressKey(e.key); break;
            case ScriptEvent::Click: {
                Vec2 centre;
                // A missing lookup function counts as an element not found; the problem is noted
                // and the rest of the frame's events still apply.
                if (findElement && findElement(e.target, centre)) {
                    input.PointerDown(centre);
                } else {
                    problems.push_back("frame " + std::to_string(frame) + ": no UI element named '" + e.target +
                                       "' to click");
                }
                break;
            }
        }
    }
}

void InputRecorder::Take(int64_t frame, const std::vector<InputEvent>& events, float pixelsPerPoint) {
    for (const InputEvent& e : events) {
        ScriptEvent se;
        se.frame = frame;
        // At 2 pixels a point, pixel (540, 600) is kept as (270, 300). The ratio must not be zero.
        se.position = e.position / pixelsPerPoint;
        switch (e.kind) {
            case InputEvent::Down: se.kind = ScriptEvent::Down; break;
            case InputEvent::Move: se.kind = ScriptEvent::Move; break;
            case InputEvent::Up: se.kind = ScriptEvent::Up; break;
            // The `continue` below belongs to the loop over events, not the switch, so another key
            // is left out altogether.
            case InputEvent::Key:
                // Only Escape has a name in a script.
                if (e.key != kKeyEscape) continue;
                se.kind = ScriptEvent::Key;
                se.key = e.key;
                break;
        }
        events_.push_back(se);
    }
}

InputScript InputRecorder::Script(Vec2 screenPoints) const {
    InputScript s;
    // The same range as the parser allows, so the written script can be read back: 539.6 becomes
    // 540, and 0 becomes 1.
    s.screenWidth = std::clamp(static_cast<int>(std::lround(screenPoints.x)), 1, 16384);
    s.screenHeight = std::clamp(static_cast<int>(std::lround(screenPoints.y)), 1, 16384);
    s.events = events_;
    return s;
}

std::string InputScriptText(const InputScript& script) {
    const std::vector<ScriptEvent>& events = script.events;
    std::string out = "{\"screen\": [" + std::to_string(script.screenWidth) + ", " + std::to_string(script.screenHeight) +
                      "],\n \"events\": [";
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& e = events[i];
        // A float's value written as a double reads back as the same float.
        Json j{{"frame", e.frame}};
        switch (e.kind) {
            case ScriptEvent::Down: j["pointer"] = "down"; break;
            case ScriptEvent::Move: j["pointer"] = "move"; break;
            case ScriptEvent::Up: j["pointer"] = "up"; break;
            case ScriptEvent::Key: j["key"] = "Escape"; break;
            case ScriptEvent::Click: j["click"] = e.target; break;
        }
        // Only presses and moves carry a position, matching what the reader asks for.
        if (e.kind == ScriptEvent::Down || e.kind == ScriptEvent::Move) {
            j["x"] = static_cast<double>(e.position.x);
            j["y"] = static_cast<double>(e.position.y);
        }
        // dump() escapes quotes in an element's name and adds no line breaks, which keeps each
        // event on one line. The comma goes before every event but the first, so an empty list
        // still closes as valid JSON.
        out += (i ? ",\n  " : "\n  ") + j.dump();
    }
    out += "]}\n";
    return out;
}

}  // namespace lootline
