#include "game/generate/Generator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Random.h"

namespace lootline {

namespace {

// ---- the corridor of the game's scenes (game/base.json) ----
constexpr float kHandStartZ = -11.5f;  // where the hand starts
constexpr float kRowsStartZ = -8.0f;   // row k of the campaign's ten stands at kRowsStartZ + k * kRowSpacing
constexpr float kRowSpacing = 4.2f;
constexpr float kSafeNearZ = 38.8f;    // the near end of the safe's trigger
constexpr float kLaneWidth = 2.1f;     // a third of the corridor between the side walls
constexpr int kCampaignRows = 10;

// ---- the hand as the route rules see it ----
constexpr float kHandSpeed = 5.0f;                          // [units/s]
constexpr float kFrame = 1.0f / 120;                        // [s]
constexpr float kShiftPerFrame = 6 * 15.0f / 540;           // a finger's lane change: 6 px a frame, 15 units a screen
constexpr float kRowBand = 0.2f + 0.35f + 0.2f;             // half a row's depth, the hand's clearance and a margin
constexpr float kSightMargin = 0.5f;

struct Row {
    int index = 0;   // 1..: the row's number along the corridor
    int lane = 0;    // 0 left, 1 middle, 2 right: the lane it blocks
    float z = 0;
};

struct Officer {
    float x = 0, z = 0, sight = 0, speed = 0;
};

struct Corridor {
    float laneWidth = kLaneWidth;
    float safeNearZ = kSafeNearZ;
    std::vector<Row> rows;
    float Half() const { return laneWidth * 1.5f; }
    // Where the hand passes a row in each lane: the outer lanes hug the side walls.
    float LaneX(int lane) const { return (static_cast<float>(lane) - 1) * (Half() - 0.65f); }
    float RowX(int lane) const { return -Half() + laneWidth * (static_cast<float>(lane) + 0.5f); }
};

double Round2(double v) { return std::round(v * 100) / 100; }
double Round1(double v) { return std::round(v * 10) / 10; }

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

bool Seen(const std::vector<Point>& points, const std::vector<Officer>& officers) {
    for (const Point& p : points)
        for (const Officer& o : officers)
            if (std::hypot(p.x - o.x, p.z - o.z) <= o.sight + kSightMargin) return true;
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
        const float zEnd = last ? c.safeNearZ : c.rows[i].z - kRowBand;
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
            best[b] = next[b];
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
        const float zEnd = i < c.rows.size() ? c.rows[i].z + kRowBand : c.safeNearZ + 1.2f;
        Segment(x, c.LaneX(lanes[i]), zStart, zEnd, pts);
        x = c.LaneX(lanes[i]);
    }
    return pts;
}

// ---- the parts of the document ----

const char* const kLooks[] = {"museum", "mansion", "vault", "gallery"};

struct LookColours {
    double sky[3], equator[3], ground[3], shadow[3];
};
const LookColours kLookColours[] = {
    {{0.7, 0.74, 0.86}, {0.48, 0.47, 0.52}, {0.26, 0.24, 0.22}, {0.4, 0.46, 0.62}},
    {{0.86, 0.78, 0.66}, {0.55, 0.5, 0.44}, {0.3, 0.25, 0.2}, {0.5, 0.44, 0.4}},
    {{0.62, 0.76, 0.82}, {0.4, 0.48, 0.52}, {0.2, 0.24, 0.26}, {0.3, 0.42, 0.5}},
    {{0.8, 0.72, 0.9}, {0.52, 0.46, 0.56}, {0.26, 0.22, 0.3}, {0.46, 0.4, 0.6}},
};

std::string Material(const std::string& look, const std::string& part) { return "game/materials/" + look + "-" + part + ".json"; }

Json Triple(const double (&v)[3]) { return Json::array({v[0], v[1], v[2]}); }

Json ViewSettings(int look) {
    const std::string name = kLooks[look];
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
    const LookColours& c = kLookColours[look];
    s["skyColor"] = Triple(c.sky);
    s["equatorColor"] = Triple(c.equator);
    s["groundColor"] = Triple(c.ground);
    s["shadowColor"] = Triple(c.shadow);
    return s;
}

Json Placed(const std::string& templ, const std::string& name, double x, double z) {
    return Json{{"template", templ}, {"name", name}, {"position", Json::array({Round2(x), 0, Round2(z)})}};
}

// The final walls behind the safe, smoke, and display pieces and flower pots along the outside.
void Decoration(Random& rng, int variant, const Corridor& c, Json& children) {
    const float back = c.safeNearZ + 1.2f;  // the safe's middle
    children.push_back(Placed("game/prefabs/final-wall-1.json", "BackWall", 0, back + 2.3));
    children.push_back(Placed("game/prefabs/final-wall-2.json", "PillarLeft", -3.45, back + 2.2));
    children.push_back(Placed("game/prefabs/final-wall-2.json", "PillarRight", 3.45, back + 2.2));
    children.push_back(Placed("game/prefabs/final-wall-3.json", "SafeRoomWalls", 0, back));
    children.push_back(Placed("game/prefabs/smoke.json", "SmokeLeft", -2.4, back + 1.4));
    children.push_back(Placed("game/prefabs/smoke.json", "SmokeRight", 2.2, back + 1.6));
    const char* const kinds[] = {"db-1", "db-2", "db-3", "flower-1", "flower-2"};
    float z = -6.0f + rng.Range(0.0f, 3.0f);
    int k = 0;
    while (z < c.safeNearZ - 0.8f) {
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
    const double length = c.safeNearZ + 2 - (kHandStartZ - 3.5);
    const double middle = (c.safeNearZ + 2 + kHandStartZ - 3.5) / 2;
    Json body{{"name", "Body"},
              {"position", Json::array({0, 0.75, 0})},
              {"components", Json::array({Json{{"type", "MeshRenderer"},
                                               {"id", name + "-renderer"},
                                               {"mesh", Json{{"file", "art/wall.glb"}}},
                                               {"materials", Json::array({"game/materials/placeholder.json"})}},
                                          Json{{"type", "BoxCollider"}, {"size", Json::array({0.3, 1.5, Round2(length)})}},
                                          Json{{"component", "LevelViewItem"}, {"type", "Wall"}, {"meshRenderer", name + "-renderer"}}})}};
    return Json{{"name", name},
                {"position", Json::array({Round2(left ? -c.Half() : c.Half()), 0, Round2(middle)})},
                {"scale", Json::array({1, 1, 1})},
                {"components", Json::array({Json{{"component", "WallController"},
                                                 {"type", left ? "Left" : "Right"},
                                                 {"zPos", Round2(middle)},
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

// ---- what a step asks for ----

struct StepRules {
    int rows = 4;          // of the ten slots
    int officers = 0;
    float sight = 3.0f;    // [units]
    float officerSpeed = 5.5f;  // [units/s]
    int jewels = 3;
};

StepRules RulesOf(int step) {
    StepRules r;
    r.rows = std::min(kCampaignRows, 4 + step / 2);
    r.officers = std::min(3, step / 3);
    r.sight = std::min(4.0f, 3.0f + 0.1f * static_cast<float>(step));
    r.officerSpeed = std::min(7.0f, 5.5f + 0.15f * static_cast<float>(step));
    r.jewels = std::min(7, 3 + step / 2);
    return r;
}

// Row `index` (1..n) is among `keep` rows spread evenly over the n.
bool KeptRow(int index, int keep, int n) { return index * keep / n > (index - 1) * keep / n; }

std::vector<Officer> PlaceOfficers(Random& rng, const Corridor& c, const StepRules& rules) {
    std::vector<Officer> placed;
    std::vector<float> gaps;
    for (size_t i = 0; i + 1 < c.rows.size(); ++i) {
        const float g = (c.rows[i].z + c.rows[i + 1].z) / 2;
        if (g > 2) gaps.push_back(g);
    }
    const float sideX = c.Half() - 0.75f;
    for (int n = 0; n < rules.officers; ++n) {
        const std::vector<int> plain = PlanLanes(c, placed);
        const std::vector<Point> plainPoints = plain.empty() ? std::vector<Point>{} : RoutePoints(c, plain);
        struct Candidate {
            bool threat;
            float tie, x, z;
        };
        std::vector<Candidate> candidates;
        for (const float g : gaps)
            for (const float x : {-sideX, sideX}) {
                bool near = false;
                for (const Officer& o : placed) near = near || std::fabs(g - o.z) < 5;
                const float tie = rng.Value();
                if (near) continue;
                std::vector<Officer> trial = placed;
                trial.push_back({x, g, rules.sight, rules.officerSpeed});
                if (PlanLanes(c, trial).empty()) continue;
                const bool threat = Seen(plainPoints, {trial.back()});
                candidates.push_back({threat, tie, x, g});
            }
        if (candidates.empty()) break;
        // An officer the plain route would walk into first, so that it asks something of the player.
        const Candidate* pick = &candidates.front();
        for (const Candidate& k : candidates)
            if (std::make_pair(!k.threat, k.tie) < std::make_pair(!pick->threat, pick->tie)) pick = &k;
        placed.push_back({pick->x, static_cast<float>(Round2(pick->z)), rules.sight, rules.officerSpeed});
    }
    return placed;
}

void PlaceJewels(Random& rng, const Corridor& c, const std::vector<int>& lanes, int count, int variant, Json& children) {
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
    zs.resize(std::min(zs.size(), static_cast<size_t>(std::max(0, count))));
    std::sort(zs.begin(), zs.end());
    const char* const kinds[] = {"money", "clock", "brilliant"};
    const char* const names[] = {"Money", "Clock", "Brilliant"};
    for (size_t k = 0; k < zs.size(); ++k) {
        float x = 0, best = 1e9f;
        for (const Point& p : pts)
            if (std::fabs(p.z - zs[k]) < best) {
                best = std::fabs(p.z - zs[k]);
                x = p.x;
            }
        const int kind = static_cast<int>((k + static_cast<size_t>(variant)) % 3);
        children.push_back(Placed(std::string("game/jewels/") + kinds[kind] + ".json",
                                  std::string(names[kind]) + " " + std::to_string(k + 1), x, zs[k]));
    }
}

}  // namespace

std::string GeneratedLevelName(uint32_t seed, int step) {
    return "generated/" + std::to_string(seed) + "-" + std::to_string(step) + ".json";
}

Result<GeneratedLevel> GenerateLevel(AssetDatabase& assets, uint32_t seed, int step) {
    (void)assets;
    step = std::clamp(step, 0, kMaxGeneratedStep);
    const StepRules rules = RulesOf(step);
    Random rng(seed);

    Corridor c;
    // The rows: lanes drawn for all ten slots, as the authoring layout draws them, then the kept ones.
    for (int k = 1; k <= kCampaignRows; ++k) {
        const int lane = rng.Range(0, 3);
        if (KeptRow(k, rules.rows, kCampaignRows))
            c.rows.push_back({static_cast<int>(c.rows.size()) + 1, lane, kRowsStartZ + kRowSpacing * static_cast<float>(k)});
    }
    const int look = rng.Range(0, 4);
    const int variant = rng.Range(0, 5);

    Json children = Json::array();
    children.push_back(Json{{"template", "game/prefabs/floor.json"}, {"id", "ground"}, {"name", "Floor"}});
    Decoration(rng, variant, c, children);
    const std::vector<Officer> officers = PlaceOfficers(rng, c, rules);
    for (size_t k = 0; k < officers.size(); ++k) children.push_back(OfficerEntry(static_cast<int>(k) + 1, officers[k]));
    PlaceJewels(rng, c, PlanLanes(c, officers), rules.jewels, variant, children);
    children.push_back(SideWall(true, c));
    children.push_back(SideWall(false, c));
    for (const Row& r : c.rows) children.push_back(RowEntry(r, c));

    GeneratedLevel out;
    out.seed = seed;
    out.step = step;
    out.level = Json{{"name", "Endless" + std::to_string(step + 1)},
                     {"components", Json::array({Json{{"type", "NavSurface"},
                                                      {"floors", Json::array({"ground/floor"})},
                                                      {"agentRadius", 0.4},
                                                      {"agentHeight", 1.8}},
                                                 ViewSettings(look)})},
                     {"children", children}};
    return out;
}

Result<std::shared_ptr<Template>> BakeLevel(AssetDatabase& assets, const GeneratedLevel& level) {
    Result<std::shared_ptr<Template>> t = assets.TemplateFromText(level.level.dump(), GeneratedLevelName(level.seed, level.step));
    if (!t) return t.Error();
    if (!(*t)->Root()) return Problem{GeneratedLevelName(level.seed, level.step), "", "a level object"};
    return t;
}

}  // namespace lootline
