#include "game/generate/Generator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Trace.h"

namespace lootline {

namespace {

// ---- the hand as the route rules see it ----
constexpr float kHandSpeed = 5.0f;                 // [units/s]
constexpr float kFrame = 1.0f / 120;               // [s]
constexpr float kShiftPerFrame = 6 * 15.0f / 540;  // a finger's lane change: 6 px a frame, 15 units a screen
constexpr float kRowBand = 0.2f + 0.35f + 0.2f;    // half a row's depth, the hand's clearance and a margin
constexpr float kSightMargin = 0.5f;
constexpr float kWallLength = 56;                  // [units] the side wall's mesh and collider
constexpr float kFirstOfficerZ = 2;                // [units] no officer nearer the start than this

// Each part of a level draws from a stream of its own, so that a change to one rule leaves the
// others' draws alone.
enum class Stream : uint64_t { Rows = 0, Decoration = 1, Officers = 2, Jewels = 3, Look = 4 };
Random StreamOf(uint32_t seed, Stream s) {
    return Random(static_cast<uint64_t>(seed) | (static_cast<uint64_t>(s) << 32));
}

struct Row {
    int index = 0;  // 1..: the row's number along the corridor
    int lane = 0;
    float z = 0;
};

struct Officer {
    float x = 0, z = 0, sight = 0, speed = 0;
};

struct Corridor {
    float laneWidth = 2.1f;
    float safeZ = kSceneSafeZ;
    std::vector<Row> rows;
    float SafeNearZ() const { return safeZ - 1.2f; }
    float Half() const { return laneWidth * 1.5f; }
    // Where the hand passes a row in each lane: the outer lanes hug the side walls.
    float LaneX(int lane) const { return static_cast<float>(lane - 1) * (Half() - 0.65f); }
    float RowX(int lane) const { return -Half() + laneWidth * (static_cast<float>(lane) + 0.5f); }
    // The floor runs from 2.5 units behind the hand's start to 2 past the safe.
    float FloorMiddle() const { return (safeZ - 12) / 2; }
    float FloorLength() const { return safeZ + 16; }
};

double Round2(double v) { return std::round(v * 100) / 100; }
double Round1(double v) { return std::round(v * 10) / 10; }
Json Xyz(double x, double y, double z) { return Json::array({Round2(x), Round2(y), Round2(z)}); }

// ---- the route: the lanes at each row, for placing officers and jewels ----

struct Point {
    float x, z;
};

// The hand from zStart to zEnd, turning from x0 towards x1 at a finger's pace.
void Segment(float x0, float x1, float zStart, float zEnd, std::vector<Point>& out) {
    float x = x0;
    for (float z = zStart; z < zEnd; z += kHandSpeed * kFrame) {
        if (std::fabs(x1 - x) > 1e-6f) x += std::clamp(x1 - x, -kShiftPerFrame, kShiftPerFrame);
        out.push_back({x, z});
    }
}

bool Seen(const Point& p, const Officer& o) {
    const float dx = p.x - o.x, dz = p.z - o.z, reach = o.sight + kSightMargin;
    return dx * dx + dz * dz <= reach * reach;
}

// Whether any point of a stretch running along z is seen; officers out of its reach along z are
// not looked at.
bool Seen(const std::vector<Point>& points, const std::vector<Officer>& officers) {
    if (points.empty()) return false;
    const float z0 = points.front().z, z1 = points.back().z;
    for (const Officer& o : officers) {
        const float reach = o.sight + kSightMargin;
        if (o.z + reach < z0 || o.z - reach > z1) continue;
        for (const Point& p : points)
            if (Seen(p, o)) return true;
    }
    return false;
}

// The lanes at each row (and one past the last) with the fewest lane changes that keep out of
// every officer's sight; empty when there is none.
std::vector<int> PlanLanes(const Corridor& c, const std::vector<Officer>& officers) {
    struct Best {
        bool set = false;
        int cost = 0;
        std::vector<int> lanes;
    };
    Best best[3];
    best[1].set = true;  // the hand starts in the middle
    std::vector<Point> pts;
    for (size_t i = 0; i <= c.rows.size(); ++i) {
        const bool last = i == c.rows.size();
        const float zStart = i == 0 ? kHandStartZ : c.rows[i - 1].z + kRowBand;
        const float zEnd = last ? c.SafeNearZ() : c.rows[i].z - kRowBand;
        Best next[3];
        for (int a = 0; a < 3; ++a) {
            if (!best[a].set) continue;
            for (int b = 0; b < 3; ++b) {
                if (last ? b != 1 : b == c.rows[i].lane) continue;
                pts.clear();
                Segment(c.LaneX(a), c.LaneX(b), zStart, zEnd + 2 * kRowBand, pts);
                if (Seen(pts, officers)) continue;
                const int cost = best[a].cost + std::abs(a - b);
                if (!next[b].set || cost < next[b].cost) {
                    next[b].set = true;
                    next[b].cost = cost;
                    next[b].lanes = best[a].lanes;
                    next[b].lanes.push_back(b);
                }
            }
        }
        bool any = false;
        for (int b = 0; b < 3; ++b) {
            best[b] = std::move(next[b]);
            any = any || best[b].set;
        }
        if (!any) return {};
    }
    return best[1].lanes;
}

std::vector<Point> RoutePoints(const Corridor& c, const std::vector<int>& lanes) {
    std::vector<Point> pts;
    float x = c.LaneX(1);
    for (size_t i = 0; i < lanes.size(); ++i) {
        const float zStart = i == 0 ? kHandStartZ : c.rows[i - 1].z + kRowBand;
        const float zEnd = i < c.rows.size() ? c.rows[i].z + kRowBand : c.safeZ;
        Segment(x, c.LaneX(lanes[i]), zStart, zEnd, pts);
        x = c.LaneX(lanes[i]);
    }
    return pts;
}

// ---- the parts of the document ----

std::string Material(const std::string& look, const std::string& part) { return "game/materials/" + look + "-" + part + ".json"; }

Json Colour(Vec3 v) { return Json::array({Round2(v.x), Round2(v.y), Round2(v.z)}); }

Json ViewSettings(const LevelLook& look) {
    const std::string& name = look.name;
    Json s{{"type", "LevelViewSettings"},
           {"floorMaterial", Material(name, "floor")},
           {"wallMaterial", Material(name, "wall")},
           {"safeFloorMaterial", Material(name, "safeFloor")},
           {"smokeMaterial", Material(name, "smoke")},
           {"finalWall1Material", Material(name, "final1")},
           {"finalWall2Material", Material(name, "final2")},
           {"finalWall3Material", Material(name, "final3")},
           {"flowerPot", Material(name, "pot")}};
    // Each display piece takes the three display materials, turned by one for the next.
    for (int k = 1; k <= 3; ++k)
        for (int i = 1; i <= 3; ++i)
            s["DB" + std::to_string(k) + "_Mat" + std::to_string(i)] = Material(name, "db" + std::to_string((i + k - 2) % 3 + 1));
    s["skyColor"] = Colour(look.skyColor);
    s["equatorColor"] = Colour(look.equatorColor);
    s["groundColor"] = Colour(look.groundColor);
    s["shadowColor"] = Colour(look.shadowColor);
    return s;
}

Json Placed(const std::string& templ, const std::string& name, double x, double z) {
    return Json{{"template", templ}, {"name", name}, {"position", Xyz(x, 0, z)}};
}

Json Box(const std::string& name, const std::string& id, double y, double z, double width, double length, const char* kind) {
    return Json{{"name", name},
                {"position", Xyz(0, y, z)},
                {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                 {"id", id},
                                                 {"mesh", Json{{"primitive", "box"}, {"size", Xyz(width, 0.1, length)}}},
                                                 {"materials", Json::array({"game/materials/placeholder.json"})}},
                                            Json{{"component", "LevelViewItem"}, {"type", kind}, {"meshRenderer", id}}})}};
}

// The floor prefab is the campaign's corridor; another length or width gets its own, the same
// three boxes (the corridor, the ground outside, the floor under the safe).
Json Floor(const Corridor& c) {
    if (c.safeZ == kSceneSafeZ && c.laneWidth == 2.1f)
        return Json{{"template", "game/prefabs/floor.json"}, {"id", "ground"}, {"name", "Floor"}};
    Json corridor = Box("Corridor", "floorRenderer", -0.05, c.FloorMiddle(), 2 * c.Half(), c.FloorLength(), "Floor");
    corridor["id"] = "floor";
    return Json{{"name", "Floor"},
                {"id", "ground"},
                {"children", Json::array({corridor, Box("Outside", "outsideRenderer", -0.08, c.FloorMiddle(), 2 * c.Half() + 9.7, c.FloorLength() + 4, "SafeFloor"),
                                          Box("SafeFloor", "safeFloorRenderer", -0.04, c.safeZ, 2 * c.Half(), 4, "SafeFloor")})}};
}

// The final walls behind the safe, smoke, and display pieces and flower pots along the outside.
void Decoration(Random& rng, const Corridor& c, Json& children) {
    const double s = c.safeZ, pillar = c.Half() + 0.3;
    children.push_back(Placed("game/prefabs/final-wall-1.json", "BackWall", 0, s + 2.3));
    children.push_back(Placed("game/prefabs/final-wall-2.json", "PillarLeft", -pillar, s + 2.2));
    children.push_back(Placed("game/prefabs/final-wall-2.json", "PillarRight", pillar, s + 2.2));
    children.push_back(Placed("game/prefabs/final-wall-3.json", "SafeRoomWalls", 0, s));
    children.push_back(Placed("game/prefabs/smoke.json", "SmokeLeft", -2.4, s + 1.4));
    children.push_back(Placed("game/prefabs/smoke.json", "SmokeRight", 2.2, s + 1.6));
    const char* const kinds[] = {"db-1", "db-2", "db-3", "flower-1", "flower-2"};
    const int variant = rng.Range(0, 5);
    float z = -6.0f + rng.Range(0.0f, 3.0f);
    int k = 0;
    while (z < c.safeZ - 2) {
        for (const int side : {-1, 1}) {
            const std::string kind = kinds[(k + variant + (side > 0 ? 1 : 0)) % 5];
            const bool flower = kind.rfind("flower", 0) == 0;
            const double x = side * (flower ? c.Half() + 0.8 : c.Half() + 1.15);
            Json item = Placed("game/prefabs/" + kind + ".json", kind + " " + std::to_string(k + 1), x,
                               Round1(z + rng.Range(-0.6f, 0.6f)));
            // The display pieces face -x, into the corridor from the right: turned round on the left.
            if (side < 0 && !flower) item["rotation"] = Json::array({0, 180, 0});
            children.push_back(item);
            ++k;
        }
        z += rng.Range(5.5f, 8.5f);
    }
}

Json SideWall(bool left, const Corridor& c) {
    const std::string name = left ? "LeftWall" : "RightWall";
    Json body{{"name", "Body"},
              {"position", Xyz(0, 0.75, 0)},
              {"scale", Json::array({1, 1, TraceRound(c.FloorLength() / kWallLength)})},
              {"components", Json::array({Json{{"type", "MeshRenderer"},
                                               {"id", name + "-renderer"},
                                               {"mesh", Json{{"file", "art/wall.glb"}}},
                                               {"materials", Json::array({"game/materials/placeholder.json"})}},
                                          Json{{"type", "BoxCollider"}, {"size", Json::array({0.3, 1.5, kWallLength})}},
                                          Json{{"component", "LevelViewItem"}, {"type", "Wall"}, {"meshRenderer", name + "-renderer"}}})}};
    return Json{{"name", name},
                {"position", Xyz(left ? -c.Half() : c.Half(), 0, c.FloorMiddle())},
                {"components", Json::array({Json{{"component", "WallController"},
                                                 {"type", left ? "Left" : "Right"},
                                                 {"zPos", Round2(c.FloorMiddle())},
                                                 {"width", 0.3}}})},
                {"children", Json::array({body})}};
}

Json RowEntry(const Row& r, const Corridor& c) {
    Json e = Placed("game/prefabs/obstacle.json", "Row " + std::to_string(r.index), c.RowX(r.lane), r.z);
    e["position"][1] = 0.6;
    e["scale"] = Json::array({Round2(c.laneWidth), 1.2, 0.4});
    e["set"] = Json::array({Json{{"target", "piece"}, {"component", "ObstructionController"}, {"fields", Json{{"index", r.index}}}}});
    return e;
}

Json OfficerEntry(int n, const Officer& o) {
    Json e = Placed("game/prefabs/officer.json", "Officer " + std::to_string(n), o.x, o.z);
    e["rotation"] = Json::array({0, 180, 0});
    e["set"] = Json::array({Json{{"target", "officer"}, {"component", "PoliceController"}, {"fields", Json{{"showDistance", Round2(o.sight)}}}},
                            Json{{"target", "officer"}, {"component", "NavAgent"}, {"fields", Json{{"speed", Round2(o.speed)}}}}});
    return e;
}

// Officers where a route past them is left, first those the plain route (the fewest lane changes
// so far) would walk into, so that each asks something of the player; fewer when no place is left.
std::vector<Officer> PlaceOfficers(Random& rng, const Corridor& c, const LevelRecipe& recipe) {
    std::vector<Officer> placed;
    std::vector<float> gaps;
    for (size_t i = 0; i + 1 < c.rows.size(); ++i) {
        const float g = static_cast<float>(Round2((c.rows[i].z + c.rows[i + 1].z) / 2));
        if (g > kFirstOfficerZ) gaps.push_back(g);
    }
    const float sideX = c.Half() - 0.75f;
    for (const OfficerRecipe& wanted : recipe.officers) {
        const std::vector<int> plain = PlanLanes(c, placed);
        const std::vector<Point> plainPoints = plain.empty() ? std::vector<Point>{} : RoutePoints(c, plain);
        struct Candidate {
            bool threat;
            float tie, x, z;
        };
        std::vector<Candidate> candidates;
        for (const float g : gaps)
            for (const float x : {-sideX, sideX}) {
                const float tie = rng.Value();
                bool near = false;
                for (const Officer& o : placed) near = near || std::fabs(g - o.z) < recipe.officerGap;
                if (near) continue;
                candidates.push_back({Seen(plainPoints, {Officer{x, g, wanted.sight, wanted.speed}}), tie, x, g});
            }
        // Best first; the route test is the costly part, so it runs only until one passes.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return std::make_pair(!a.threat, a.tie) < std::make_pair(!b.threat, b.tie);
        });
        for (const Candidate& k : candidates) {
            std::vector<Officer> trial = placed;
            trial.push_back({k.x, k.z, wanted.sight, wanted.speed});
            if (PlanLanes(c, trial).empty()) continue;
            placed = std::move(trial);
            break;
        }
    }
    return placed;
}

// Jewels on the safe route between the rows, and `offRoute` of them in another lane than the
// route's there, out of every officer's sight.
void PlaceJewels(Random& rng, const Corridor& c, const std::vector<int>& lanes, const std::vector<Officer>& officers,
                 const LevelRecipe& recipe, Json& children) {
    if (c.rows.empty() || lanes.empty()) return;
    const std::vector<Point> pts = RoutePoints(c, lanes);
    std::vector<float> zs;
    auto add = [&zs](double z) {
        const float v = static_cast<float>(Round1(z));
        if (std::find(zs.begin(), zs.end(), v) == zs.end()) zs.push_back(v);
    };
    add(c.rows.front().z - 2.5);
    for (size_t i = 0; i + 1 < c.rows.size(); ++i) add((c.rows[i].z + c.rows[i + 1].z) / 2);
    add(c.rows.back().z + 2.4);
    // A draw without replacement, in a fixed order.
    for (size_t i = zs.size(); i > 1; --i) std::swap(zs[i - 1], zs[static_cast<size_t>(rng.Range(0, static_cast<int>(i)))]);
    zs.resize(std::min(zs.size(), static_cast<size_t>(std::max(0, recipe.jewels))));
    // Which of them lie off the route: the first ones drawn (the list is still in drawn order).
    std::vector<std::pair<float, bool>> chosen;
    for (size_t k = 0; k < zs.size(); ++k) chosen.push_back({zs[k], static_cast<int>(k) < recipe.jewelsOffRoute});
    std::sort(chosen.begin(), chosen.end());
    const char* const kinds[] = {"money", "clock", "brilliant"};
    const char* const names[] = {"Money", "Clock", "Brilliant"};
    const int first = rng.Range(0, 3);
    int n = 0;
    for (const auto& [z, off] : chosen) {
        float x = 0, best = 1e9f;
        for (const Point& p : pts)
            if (std::fabs(p.z - z) < best) {
                best = std::fabs(p.z - z);
                x = p.x;
            }
        if (off) {
            // The lane beside the route's (the middle one from an outer lane), if no officer sees it.
            int lane = 1;
            for (int l = 0; l < 3; ++l)
                if (std::fabs(c.LaneX(l) - x) < 0.5f) lane = l;
            const int other = lane == 1 ? (rng.Range(0, 2) == 0 ? 0 : 2) : 1;
            const Point there{c.LaneX(other), z};
            bool seen = false;
            for (const Officer& o : officers) seen = seen || Seen(there, o);
            if (!seen) x = there.x;
        }
        const int kind = (n + first) % 3;
        ++n;
        children.push_back(Placed(std::string("game/jewels/") + kinds[kind] + ".json", std::string(names[kind]) + " " + std::to_string(n), x, z));
    }
}

}  // namespace

std::vector<LaidRow> LayRows(Random& rng, int slots, int keep) {
    std::vector<LaidRow> out;
    for (int k = 1; k <= slots; ++k) {
        const int lane = rng.Range(0, 3);
        // Slot k is kept when the share of kept slots passes a whole number at it.
        if (keep >= slots || k * keep / slots > (k - 1) * keep / slots) out.push_back({k, lane});
    }
    return out;
}

int RowSlots(float length) {
    // Slots run from the campaign's first to 4.8 units before the safe's trigger (the campaign's last, 34).
    const float last = kHandStartZ + length - 1.2f - 4.8f;
    return std::max(0, static_cast<int>(std::floor((last - kRowsStartZ) / kRowSpacing + 1e-3f)));
}

Json ComposeLevel(const LevelRecipe& recipe, uint32_t seed) {
    Corridor c;
    c.laneWidth = recipe.laneWidth;
    c.safeZ = kHandStartZ + recipe.length;
    Random rowRng = StreamOf(seed, Stream::Rows);
    const std::vector<LaidRow> laid = LayRows(rowRng, RowSlots(recipe.length), recipe.rows);
    for (const LaidRow& r : laid) c.rows.push_back({static_cast<int>(c.rows.size()) + 1, r.lane, kRowsStartZ + kRowSpacing * static_cast<float>(r.slot)});
    // A straight run is stuck early: one of the first three rows blocks the middle lane, where the
    // hand starts (a player learns at once that the corridor asks for steering).
    const auto early = static_cast<int>(std::min<size_t>(3, c.rows.size()));
    if (recipe.blockMiddle && early > 0 && std::none_of(c.rows.begin(), c.rows.begin() + early, [](const Row& r) { return r.lane == 1; }))
        c.rows[static_cast<size_t>(rowRng.Range(0, early))].lane = 1;

    Json children = Json::array();
    children.push_back(Floor(c));
    Random decoration = StreamOf(seed, Stream::Decoration);
    Decoration(decoration, c, children);
    Random officerRng = StreamOf(seed, Stream::Officers);
    const std::vector<Officer> officers = PlaceOfficers(officerRng, c, recipe);
    for (size_t k = 0; k < officers.size(); ++k) children.push_back(OfficerEntry(static_cast<int>(k) + 1, officers[k]));
    Random jewelRng = StreamOf(seed, Stream::Jewels);
    PlaceJewels(jewelRng, c, PlanLanes(c, officers), officers, recipe, children);
    children.push_back(SideWall(true, c));
    children.push_back(SideWall(false, c));
    for (const Row& r : c.rows) children.push_back(RowEntry(r, c));

    // The prefab's corridor is "floor" inside the instance "ground"; a floor of its own is this file's.
    const char* floorId = children.front().contains("template") ? "ground/floor" : "floor";
    Json components = Json::array({Json{{"type", "NavSurface"}, {"floors", Json::array({floorId})}, {"agentRadius", 0.4}, {"agentHeight", 1.8}},
                                   ViewSettings(recipe.look)});
    if (c.safeZ != kSceneSafeZ) components.push_back(Json{{"type", "LevelLength"}, {"safeZ", Round2(c.safeZ)}});
    return Json{{"name", recipe.name}, {"components", components}, {"children", children}};
}

LevelRecipe RecipeFor(const DifficultyCurve& curve, uint32_t seed, int step) {
    const DifficultyStep d = curve.At(step);
    LevelRecipe r;
    r.name = "Endless" + std::to_string(step + 1);
    r.length = d.length;
    const int slots = RowSlots(d.length);
    r.rows = std::clamp(static_cast<int>(std::lround(d.rowsPer10 * static_cast<float>(slots) * kRowSpacing / 10)), 0, slots);
    r.laneWidth = d.laneWidth;
    for (int k = 0; k < static_cast<int>(d.officers); ++k) r.officers.push_back({d.sight, d.officerSpeed});
    r.officerGap = d.officerGap;
    r.jewels = static_cast<int>(d.jewels);
    r.jewelsOffRoute = static_cast<int>(d.jewelsOffRoute);
    Random look = StreamOf(seed, Stream::Look);
    if (!curve.looks.empty()) r.look = curve.looks[static_cast<size_t>(look.Range(0, static_cast<int>(curve.looks.size())))];
    return r;
}

std::string GeneratedLevelName(uint32_t seed, int step) {
    return "generated/" + std::to_string(seed) + "-" + std::to_string(step) + ".json";
}

Result<GeneratedLevel> GenerateLevel(AssetDatabase& assets, uint32_t seed, int step) {
    step = std::clamp(step, 0, kMaxGeneratedStep);
    Result<std::shared_ptr<DifficultyCurve>> curve = assets.Load<DifficultyCurve>(kDifficultyCurvePath);
    if (!curve) return curve.Error();
    GeneratedLevel out;
    out.seed = seed;
    out.step = step;
    out.level = ComposeLevel(RecipeFor(**curve, seed, step), seed);
    return out;
}

Result<std::shared_ptr<Template>> BakeLevel(AssetDatabase& assets, const GeneratedLevel& level) {
    Result<std::shared_ptr<Template>> t = assets.TemplateFromText(level.level.dump(), GeneratedLevelName(level.seed, level.step));
    if (!t) return t.Error();
    if (!(*t)->Root()) return Problem{GeneratedLevelName(level.seed, level.step), "", "a level object"};
    return t;
}

}  // namespace lootline
