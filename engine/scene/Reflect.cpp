/*
 * Reads, checks, writes and copies objects through tables of field descriptions, so no code for a
 * particular type is needed. TypeInfo::ReadFields walks a JSON object, looks up the field for a
 * key, calls its read function, and then runs the type's rules on the filled object. The readers
 * share one ReadContext, which holds the path of the value being read and the first failure; a
 * successful read pops what it pushed, while a failed one leaves the path as it stood. Copying
 * takes two steps: CopyFields first, then RemapFields to redirect the copied references.
 */
#include <cctype>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <sstream>

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace lootline {

// ---- enums ----

const char* EnumTable::NameOf(int32_t v) const {
    // Where two names share a value the first listed wins: with "A = 1, B = 1" the value 1 is
    // named A. The returned pointer belongs to the entry and lasts no longer than it.
    for (const auto& [n, x] : entries)
        if (x == v) return n.c_str();
    return nullptr;
}

bool EnumTable::ValueOf(std::string_view name, int32_t& out) const {
    for (const auto& [n, x] : entries)
        if (n == name) {
            out = x;
            return true;
        }
    return false;
}

static std::string Trim(std::string s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

EnumTable ParseEnumTable(const char* text) {
    EnumTable t;
    std::stringstream ss(text);
    std::string item;
    int32_t next = 0;
    while (std::getline(ss, item, ',')) {
        item = Trim(item);
        // A blank item takes no number: "A, , B" gives A 0 and B 1.
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        std::string name = Trim(item.substr(0, eq));
        int32_t value = next;
        // Base 0 makes strtol heed the prefix as C++ does: 0x10 is 16 and 010 is 8.
        if (eq != std::string::npos) value = static_cast<int32_t>(std::strtol(Trim(item.substr(eq + 1)).c_str(), nullptr, 0));
        t.entries.emplace_back(name, value);
        next = value + 1;
    }
    return t;
}

// ---- reading ----

bool ReadContext::Fail(const std::string& expected) {
    // Only the first failure is kept, so a vaguer one reported further up the call chain cannot
    // replace it. The path is saved with it because later pushes and pops change it.
    if (error_.empty()) {
        error_ = expected;
        errorPath_ = Path();
    }
    return false;
}

void ReadContext::Push(std::string_view segment) { path_.emplace_back(segment); }
void ReadContext::Push(size_t index) { path_.push_back(std::to_string(index)); }
void ReadContext::Pop() {
    if (!path_.empty()) path_.pop_back();
}

// Segments "items", "3" and "speed" give "/items/3/speed".
std::string ReadContext::Path() const {
    std::string p;
    for (const std::string& s : path_) p += "/" + s;
    return p.empty() ? "/" : p;
}

Object* ReadContext::ResolveRef(const Json&, const TypeInfo*) {
    Fail("no reference (references cannot be read here)");
    return nullptr;
}

std::shared_ptr<void> ReadContext::LoadAsset(const Json& value, std::type_index, const char* typeName,
                                             AssetLoader fallback) {
    // Without an asset store only the inline form can work, and only for a type that comes with a
    // fallback; a string path fails below.
    if (value.is_object() && fallback) return fallback(value, *this);
    Fail(std::string("an inline ") + typeName + " (asset files cannot be read here)");
    return nullptr;
}

// Runs the check at once, so fields not yet read still hold their earlier values. Its answer is
// not passed on: a failure it records shows in Failed().
void ReadContext::Defer(std::function<bool(ReadContext&)> check) { check(*this); }

// ---- ranges and types ----

static std::string Number(double v) {
    // Streams print up to six significant digits without trailing zeros: 0.5 stays "0.5" and
    // 100000 stays "100000".
    std::ostringstream o;
    o << v;
    return o.str();
}

// NaN compares false with everything, so it fails any range that has a bound and passes one that
// has none. With a minimum of 0 exclusive and a maximum of 10 inclusive, 0 fails as "a number
// above 0 and of at most 10".
Result<void> FieldRange::Check(double v) const {
    const bool lowOk = !hasMin || (minExclusive ? v > min : v >= min);
    const bool highOk = !hasMax || (maxExclusive ? v < max : v <= max);
    if (lowOk && highOk) return {};
    std::string s = "a number";
    if (hasMin) s += (minExclusive ? " above " : " of at least ") + Number(min);
    if (hasMin && hasMax) s += " and";
    if (hasMax) s += (maxExclusive ? " below " : " of at most ") + Number(max);
    return Problem{"", "", s};
}

Result<void> FieldRange::CheckEach(const float* v, size_t n) const {
    for (size_t i = 0; i < n; ++i) {
        if (Check(static_cast<double>(v[i]))) continue;
        // A NaN is outside every range: its problem carries the range's wording.
        const Result<void> each = Check(std::numeric_limits<double>::quiet_NaN());
        if (each) return {};  // a range with no bounds takes every number
        return Problem{"", "", std::string(n == 2 ? "[x, y]" : n == 3 ? "[x, y, z]" : "[x, y, z, w]") + ", each " +
                                   each.Error().expected};
    }
    return {};
}

// The first field of that name wins. The pointer goes into the fields vector, so adding a field
// can invalidate it.
const FieldInfo* TypeInfo::Field(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::Method(std::string_view n) const {
    for (const MethodInfo& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// A set remap function is the only sign of references; a field holding a record counts even if the
// record has none.
bool TypeInfo::HasRefs() const {
    for (const FieldInfo& f : fields)
        if (f.remap) return true;
    return false;
}

// Writes straight into obj, so a failure leaves the fields read before it changed. Fields missing
// from the JSON keep the value they had.
bool TypeInfo::ReadFields(void* obj, const Json& json, ReadContext& ctx,
                          std::initializer_list<std::string_view> ignored) const {
    if (!json.is_object()) return ctx.Fail("an object of " + name + " fields");
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool skip = false;
        for (std::string_view i : ignored) skip = skip || i == it.key();
        for (const std::string& i : ignoredFields) skip = skip || i == it.key();
        if (skip) continue;
        // Pushed before the lookup so that an unknown key is reported at its own path. The failing
        // returns below skip the Pop.
        ctx.Push(it.key());
        const FieldInfo* f = Field(it.key());
        if (!f) {
            std::string known;
            for (const FieldInfo& k : fields) known += (known.empty() ? "" : ", ") + k.name;
            return ctx.Fail("a field of " + name + (known.empty() ? " (it has none)" : " (one of: " + known + ")"));
        }
        if (!f->read(*f, obj, it.value(), ctx)) return false;
        ctx.Pop();
    }
    // Rules see the whole object, including fields the JSON left out, and the first broken one
    // ends the read.
    for (const Rule& rule : rules) {
        const std::string problem = rule.problem(obj);
        if (problem.empty()) continue;
        ctx.Push(rule.field);
        return ctx.Fail(problem);
    }
    return true;
}

Json TypeInfo::WriteFields(const void* obj) const {
    Json j = Json::object();
    for (const FieldInfo& f : fields) j[f.name] = f.write(obj);
    return j;
}

// Both pointers must be to objects of this type. References are copied as they are and still point
// at the source's targets until RemapFields runs.
void TypeInfo::CopyFields(void* dst, const void* src) const {
    for (const FieldInfo& f : fields) f.copy(dst, src);
}

void TypeInfo::RemapFields(void* obj, const RemapTable& table) const {
    for (const FieldInfo& f : fields)
        if (f.remap) f.remap(obj, table);
}

Registry& Registry::Get() {
    static Registry r;
    return r;
}

// Keeps the address, not a copy, so info must outlive the registry. A second type of the same name
// replaces the first.
void Registry::AddInfo(const TypeInfo& info) { byName_[info.name] = &info; }

const TypeInfo* Registry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

// The map keeps its keys sorted, so the list comes out in name order.
std::vector<const TypeInfo*> Registry::All() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : byName_) out.push_back(t);
    return out;
}

// ---- value traits ----

bool ReadNumbers(const Json& j, float* out, size_t n, ReadContext& c, const char* expected) {
    // out must have room for n floats, and the array must have exactly n items. Numbers are stored
    // as they pass, so a bad third item leaves the first two written.
    if (!j.is_array() || j.size() != n) return c.Fail(expected);
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return c.Fail(expected);
        const double d = j[i].get<double>();
        if (!std::isfinite(d)) return c.Fail(expected);
        // Tested before the cast, because converting a double outside the range of float is
        // undefined.
        if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return c.Fail(std::string(expected) + " with numbers within the range of a float (at most about 3.4e38 either way)");
        out[i] = static_cast<float>(d);
    }
    return true;
}

bool FieldTraits<Quat>::Read(const Json& j, Quat& v, ReadContext& c) {
    if (j.is_array() && j.size() == 4) {
        float q[4];
        if (!ReadNumbers(j, q, 4, c, "[x, y, z, w]")) return false;
        // The file order is x, y, z, w but the constructor takes w first. [0, 0, 0, 2] has length
        // 2 and normalizes to no rotation.
        const Quat r(q[3], q[0], q[1], q[2]);
        if (glm::length(r) < 1e-6f) return c.Fail("a rotation (a zero quaternion is none)");
        v = glm::normalize(r);
        return true;
    }
    Vec3 e;
    if (!ReadNumbers(j, &e.x, 3, c, "Euler degrees [x, y, z]")) return false;
    v = QuatFromEuler(e);
    return true;
}

// A rotation read from four numbers is also written as three Euler angles.
Json FieldTraits<Quat>::Write(const Quat& v) {
    const Vec3 e = EulerFromQuat(v);
    return Json::array({e.x, e.y, e.z});
}

static int Hex(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool FieldTraits<Color>::Read(const Json& j, Color& v, ReadContext& c) {
    const char* expected = "a colour: [r, g, b], [r, g, b, a] or \"#rrggbb\"";
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return c.Fail(expected);
        float ch[4] = {1, 1, 1, 1};
        // Each step takes two digits after the '#': "#ff8000" gives 1, about 0.502 and 0, and
        // alpha keeps its 1. Nine characters give a fourth step for alpha.
        for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
            const int hi = Hex(s[1 + i * 2]), lo = Hex(s[2 + i * 2]);
            if (hi < 0 || lo < 0) return c.Fail(expected);
            ch[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        v = {ch[0], ch[1], ch[2], ch[3]};
        return true;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return c.Fail(expected);
    float ch[4] = {1, 1, 1, 1};
    if (!ReadNumbers(j, ch, j.size(), c, expected)) return false;
    v = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

bool FieldTraits<Curve>::Read(const Json& j, Curve& v, ReadContext& c) {
    const char* expected = "a curve: a number, \"linear\", \"easeInOut\", [[t, v], ...] or {\"keys\": [[t, v, in, out], ...]}";
    if (j.is_number()) {
        float constant = 0;
        if (!FieldTraits<float>::Read(j, constant, c)) return false;
        v = Curve::Constant(constant);
        return true;
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "linear") {
            v = Curve::Linear();
        } else if (s == "easeInOut") {
            v = Curve::EaseInOut();
        } else {
            return c.Fail(expected);
        }
        return true;
    }
    const Json* keys = &j;
    bool withTangents = false;
    if (j.is_object()) {
        if (!j.contains("keys") || j.size() != 1) return c.Fail(expected);
        keys = &j["keys"];
        withTangents = true;
    }
    if (!keys->is_array() || keys->empty()) return c.Fail(expected);
    std::vector<CurveKey> out;
    for (size_t i = 0; i < keys->size(); ++i) {
        const Json& k = (*keys)[i];
        float n[4] = {0, 0, 0, 0};
        const size_t want = withTangents ? 4 : 2;
        // The "keys" form takes four numbers or two in each key; the bare list takes two only.
        if (!k.is_array() || (k.size() != want && !(withTangents && k.size() == 2))) return c.Fail(expected);
        if (!ReadNumbers(k, n, k.size(), c, expected)) return false;
        // Equal times pass, which is why the slope below guards against a dt of zero.
        if (!out.empty() && n[0] < out.back().time) return c.Fail("curve keys in increasing time");
        out.push_back({n[0], n[1], n[2], n[3]});
        // NaN can mark a missing tangent because ReadNumbers refuses numbers that are not finite.
        if (k.size() == 2) out.back().inTangent = out.back().outTangent = NAN;  // filled below
    }
    // Keys without tangents get smooth ones: the slope between their neighbours.
    for (size_t i = 0; i < out.size(); ++i) {
        if (!std::isnan(out[i].inTangent)) continue;
        // At the ends the key itself stands in for the missing neighbour. Keys [0, 0], [1, 4], [2,
        // 2] get slopes 4, 1 and -2; a lone key has dt 0 and gets a flat slope.
        const CurveKey& a = out[i == 0 ? 0 : i - 1];
        const CurveKey& b = out[i + 1 < out.size() ? i + 1 : i];
        const float dt = b.time - a.time;
        const float slope = dt > 0 ? (b.value - a.value) / dt : 0;
        out[i].inTangent = out[i].outTangent = slope;
    }
    v = Curve(std::move(out));
    return true;
}

// Every curve is written in the four-number form, so one read as "linear" comes back as explicit
// keys.
Json FieldTraits<Curve>::Write(const Curve& v) {
    Json keys = Json::array();
    for (const CurveKey& k : v.Keys()) keys.push_back(Json::array({k.time, k.value, k.inTangent, k.outTangent}));
    return Json{{"keys", keys}};
}

}  // namespace lootline
