#include "game/arm/PathManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Check.h"
#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"
#include "game/round/TraceEvents.h"

namespace lootline {

// What the two modes differ in: where the recorded points live (a line's points or a chain of
// segments), how a point is added, taken back and trimmed, and what the samples are built from.
// The samples, the searches and the wave are the path's own and shared by both. Stateless: every
// operation gets the path it works on.
// One piece of the path, from its start towards its end (world positions).
struct Piece {
    Vec3 from, to;
    Vec3 At(float t) const { return from + t * (to - from); }  // t is not clamped
};

class PathManager::Storage {
public:
    // The round start: only the thief's end of the arm is left.
    virtual void Clear(PathManager& pm) const = 0;
    // The start points before the hand sets off (the line's two points; nothing for segments).
    virtual void CheckStartPoints(PathManager& pm) const = 0;
    // Records `inPoint`, the hand being at `hand`.
    virtual void Add(PathManager& pm, Vec3 inPoint, Vec3 hand) const = 0;
    virtual std::optional<Vec3> LastFixed(const PathManager& pm) const = 0;  // the newest recorded point
    virtual bool TakeBack(PathManager& pm) const = 0;  // TryDeletePrevPoint
    // The samples of the whole path, rebuilt from the points.
    virtual void Rebuild(PathManager& pm) const = 0;
    // The path's length by its samples `items` (at least one sample).
    virtual float Length(const PathManager& pm, const std::vector<DistanceItem>& items) const = 0;
    // The point at fraction `t` of piece `index` (samples index and index + 1) as the piece is
    // now, from `recorded` (its two samples' positions) where the piece has no drawn end; with
    // `trim` the path beyond the answer is removed.
    virtual Vec3 OnPiece(PathManager& pm, int index, float t, Piece recorded, bool trim) const = 0;
    // Trims the path back to its very start: nothing of the arm is left drawn beyond it.
    virtual void TrimToStart(PathManager& pm) const = 0;
    // The line the travelling wave moves, or none.
    virtual LineRenderer* WaveLine(const PathManager& pm) const = 0;

protected:
    // Never deleted through this interface: the two kinds live as constants (Store).
    ~Storage() = default;
};

namespace {

// Pieces shorter than this answer their first sample's position: t would be noise.
constexpr float kShortPiece = 0.005f;

// The sample at `position` one piece on from `before`: `back` runs from it back along that piece.
DistanceItem SampleAfter(const DistanceItem& before, Vec3 position, Vec3 back) {
    DistanceItem item;
    item.position = position;
    item.distance = before.distance + glm::length(back);
    item.direction = Normalized(back);
    return item;
}

// The first sample: its direction is the first point's position plus forward, a fixed convention
// of the level data, not a direction along the path.
DistanceItem FirstSample(Vec3 position) {
    DistanceItem item;
    item.position = position;
    item.direction = Normalized(position + kForward);
    return item;
}

}  // namespace

void PathManager::Describe(TypeBuilder<PathManager>& t) {
    t.Field("lineRenderer", &PathManager::lineRenderer);
    t.Field("shoulderPrefab", &PathManager::shoulderPrefab);
    t.Field("isLineRenderer", &PathManager::isLineRenderer);
    t.Field("maxDelta", &PathManager::maxDelta).Within(kMaxSize).Unit("units");
    t.Field("intensiveDeltaCurve", &PathManager::intensiveDeltaCurve);
    t.Field("wayTime", &PathManager::wayTime).Above(0).Unit("s");
    t.Field("wayCurve", &PathManager::wayCurve);
    t.Field("minDistanceForAllPowerAnim", &PathManager::minDistanceForAllPowerAnim).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("minDistnaceChangeCurve", &PathManager::minDistnaceChangeCurve);
    // The level data still names the path's material and speed; the line's material and the
    // hand's speed are what count.
    t.Ignored("handPathMaterial");
    t.Ignored("speed");
}

// ---- life ----

void PathManager::OnCreate() {
    (void)Round::Of(*this).Claim(*this);
}

void PathManager::OnStart() { subscriptions.Add<&PathManager::ClearPath>(Round::Of(*this).OnGameStart, this); }

void PathManager::OnUpdate() { LineAnimation(); }

void PathManager::OnDestroy() { Round::Of(*this).Unregister(*this); }

// ---- static forwarding ----

void PathManager::SetLastPointPosition(Vec3 inPoint) {
    if (PathManager* p = Instance()) p->SetLastPointPosition_Local(inPoint);
}
void PathManager::AddPoint(Vec3 inPoint) {
    if (PathManager* p = Instance()) p->AddPoint_Local(inPoint);
}
void PathManager::CheckStartPoints() {
    if (PathManager* p = Instance()) p->CheckStartPointsLocal();
}
Vec3 PathManager::GetLastPosition() {
    PathManager* p = Instance();
    return p ? p->GetLastPositionLocal() : Round::GetStartPointPosition();
}
bool PathManager::TryDeletePrevPoint() {
    PathManager* p = Instance();
    return p ? p->TryDeletePrevPointLocal() : false;
}
float PathManager::GetDistancePath() {
    PathManager* p = Instance();
    return p ? p->GetDistancePathLocal() : 0.0f;
}
Vec3 PathManager::GetPositionForDistance(float distance, bool withDeleteAfterPoint) {
    PathManager* p = Instance();
    return p ? p->GetPositionForDistanceLocal(distance, withDeleteAfterPoint) : Round::GetStartPointPosition();
}
Vec3 PathManager::GetDirectionForDistance(float distance) {
    PathManager* p = Instance();
    return p ? p->GetDirectionForDistanceLocal(distance) : Round::GetStartPointDirection();
}
void PathManager::EnableAnimation() {
    if (PathManager* p = Instance()) p->lineAnimIsEnabled = true;
}
void PathManager::DisableAnimation() {
    if (PathManager* p = Instance()) p->lineAnimIsEnabled = false;
}
void PathManager::SetShowPath(bool value) {
    if (PathManager* p = Instance()) p->SetShowPathLocal(value);
}

void PathManager::SetShowPathLocal(bool value) {
    if (LineRenderer* line = lineRenderer.Get()) line->SetEnabled(value);
}

void PathManager::SetHandPosition(Vec3 position) { handPosition_ = position; }

HandController* PathManager::Hand() const { return Round::Of(*this).HostHand(); }

// ---- the line ----

class PathManager::LineStorage final : public Storage {
public:
    void Clear(PathManager& pm) const override {
        if (LineRenderer* line = pm.lineRenderer.Get()) line->SetPositionCount(1);
    }

    void CheckStartPoints(PathManager& pm) const override {
        LineRenderer* line = pm.lineRenderer.Get();
        const HandController* hand = pm.Hand();
        if (!line || !hand) return;
        const Vec3 at = hand->Xform().Position();
        if (line->PositionCount() <= 0) {
            line->SetPositionCount(line->PositionCount() + 1);
            line->SetPosition(0, at);
            pm.lastRecorded_ = at;
            pm.recordedLength_ = 0;
        }
        if (line->PositionCount() <= 1) {
            line->SetPositionCount(line->PositionCount() + 1);
            line->SetPosition(1, at - 0.1f * Normalized(hand->Xform().Forward()));
        }
    }

    void Add(PathManager& pm, Vec3 inPoint, Vec3 hand) const override {
        LineRenderer* line = pm.lineRenderer.Get();
        if (!line) return;
        const int n = line->PositionCount();
        line->SetPositionCount(n + 1);
        line->SetPosition(n - 1, inPoint);
        line->SetPosition(n, hand);
        pm.TracePoint(n - 1, inPoint, false);
        const size_t s = pm.distanceItems.size();
        if (s == 0) return;
        // The live point's sample, appended by the last AddPoint, now ends at the fixed point.
        if (s >= 2) pm.SetLastSample(SampleAfter(pm.distanceItems[s - 2], inPoint, pm.distanceItems[s - 2].position - inPoint));
        const Vec3 fixed = line->GetPosition(n - 1);
        const Vec3 live = line->GetPosition(n);
        pm.AppendSample(SampleAfter(pm.distanceItems.back(), live, fixed - live));
    }

    std::optional<Vec3> LastFixed(const PathManager& pm) const override {
        const LineRenderer* line = pm.lineRenderer.Get();
        if (!line || line->PositionCount() < 2) return std::nullopt;
        return line->GetPosition(line->PositionCount() - 2);
    }

    bool TakeBack(PathManager& pm) const override {
        LineRenderer* line = pm.lineRenderer.Get();
        if (!line || line->PositionCount() < 3) return false;
        line->SetPositionCount(line->PositionCount() - 1);
        return true;
    }

    void Rebuild(PathManager& pm) const override {
        const LineRenderer* line = pm.lineRenderer.Get();
        if (!line) return;
        const std::vector<Vec3>& p = line->Positions();
        pm.ReserveSamples(p.size());
        for (size_t k = 0; k < p.size(); ++k) {
            if (k == 0) {
                pm.AppendSample(FirstSample(p[0]));
            } else {
                pm.AppendSample(SampleAfter(pm.distanceItems[k - 1], p[k], p[k - 1] - p[k]));
            }
        }
    }

    float Length(const PathManager& pm, const std::vector<DistanceItem>& items) const override {
        const size_t m = items.size();
        const LineRenderer* line = pm.lineRenderer.Get();
        if (m < 2 || !line || line->PositionCount() < 1) return 0;
        // The stretch to the hand is measured on the line: the live sample lags one AddPoint.
        const Vec3 live = line->GetPosition(line->PositionCount() - 1);
        return items[m - 2].distance + glm::length(items[m - 2].position - live);
    }

    Vec3 OnPiece(PathManager& pm, int index, float t, Piece piece, bool trim) const override {
        // The line as it is now (wave displacement, earlier trims); a point trimmed away already
        // is answered from its sample.
        LineRenderer* line = pm.lineRenderer.Get();
        const int j = index + 1;
        if (line && index < line->PositionCount()) piece.from = line->GetPosition(index);
        if (line && j < line->PositionCount()) piece.to = line->GetPosition(j);
        const Vec3 r = piece.At(t);
        if (trim && line && line->PositionCount() > j) {
            line->SetPositionCount(index + 2);
            line->SetPosition(j, r);
        }
        return r;
    }

    void TrimToStart(PathManager& pm) const override {
        LineRenderer* line = pm.lineRenderer.Get();
        if (!line || line->PositionCount() < 2) return;
        line->SetPositionCount(2);
        line->SetPosition(1, line->GetPosition(0));
    }

    LineRenderer* WaveLine(const PathManager& pm) const override { return pm.lineRenderer.Get(); }
};

// ---- the chain of segments ----

class PathManager::SegmentStorage final : public Storage {
public:
    void Clear(PathManager& pm) const override {
        for (Ref<ShoulderController>& s : pm.path)
            if (ShoulderController* segment = s.Get()) pm.GetScene().Destroy(&segment->Owner());
        pm.path.clear();
        // currentShoulder keeps pointing at its destroyed segment, which counts as none.
    }

    void CheckStartPoints(PathManager&) const override {}

    void Add(PathManager& pm, Vec3 inPoint, Vec3) const override {
        if (ShoulderController* previous = pm.currentShoulder.Get()) previous->Cookied();
        if (!pm.shoulderPrefab || !pm.HasScene()) return;
        ShoulderController* segment = pm.GetScene().Spawn(pm.shoulderPrefab);
        if (!segment) return;
        pm.currentShoulder = segment;
        segment->Xform().SetPosition(inPoint);
        segment->SetTargetHand(pm.Hand());
        pm.path.push_back(segment);
        const int index = static_cast<int>(pm.path.size()) - 1;
        pm.TracePoint(index, inPoint, index == 0);
        if (pm.distanceItems.empty()) return;
        const Vec3 start = segment->GetStartPosition();
        pm.AppendSample(SampleAfter(pm.distanceItems.back(), start, start - segment->GetEndPosition()));
    }

    std::optional<Vec3> LastFixed(const PathManager& pm) const override {
        const ShoulderController* newest = pm.path.empty() ? nullptr : pm.path.back().Get();
        if (!newest) return std::nullopt;
        return newest->GetStartPosition();
    }

    bool TakeBack(PathManager& pm) const override {
        if (pm.path.size() < 2) return false;
        ShoulderController* newest = pm.path.back().Get();
        pm.path.pop_back();
        if (newest) pm.GetScene().Destroy(&newest->Owner());
        return true;
    }

    void Rebuild(PathManager& pm) const override {
        std::vector<const ShoulderController*> live;
        for (const Ref<ShoulderController>& s : pm.path)
            if (const ShoulderController* segment = s.Get()) live.push_back(segment);
        if (live.empty()) return;
        pm.ReserveSamples(live.size() + 1);
        pm.AppendSample(FirstSample(live[0]->GetStartPosition()));
        for (const ShoulderController* segment : live) {
            const Vec3 start = segment->GetStartPosition();
            pm.AppendSample(SampleAfter(pm.distanceItems.back(), start, start - segment->GetEndPosition()));
        }
    }

    float Length(const PathManager&, const std::vector<DistanceItem>& items) const override {
        return items.back().distance;
    }

    Vec3 OnPiece(PathManager& pm, int index, float t, Piece piece, bool trim) const override {
        ShoulderController* segment = SegmentAt(pm, index);
        if (segment) piece = {segment->GetStartPosition(), segment->GetEndPosition()};
        const Vec3 r = piece.At(t);
        if (!trim) return r;
        while (static_cast<int>(pm.path.size()) > index + 1) {
            if (ShoulderController* s = pm.path.back().Get()) pm.GetScene().Destroy(&s->Owner());
            pm.path.pop_back();
        }
        if (segment) segment->SetEndPosition(r);
        return r;
    }

    void TrimToStart(PathManager& pm) const override {
        while (pm.path.size() > 1) {
            if (ShoulderController* s = pm.path.back().Get()) pm.GetScene().Destroy(&s->Owner());
            pm.path.pop_back();
        }
        if (ShoulderController* first = SegmentAt(pm, 0)) first->SetEndPosition(first->GetStartPosition());
    }

    LineRenderer* WaveLine(const PathManager&) const override { return nullptr; }

private:
    static ShoulderController* SegmentAt(const PathManager& pm, int index) {
        return index >= 0 && index < static_cast<int>(pm.path.size()) ? pm.path[static_cast<size_t>(index)].Get() : nullptr;
    }
};

const PathManager::Storage& PathManager::Store() const {
    static const LineStorage line;
    static const SegmentStorage segments;
    if (isLineRenderer) return line;
    return segments;
}

// ---- recording ----

void PathManager::ClearPath() {
    Store().Clear(*this);
    ClearSamples();
    recordedLength_ = 0;
    if (const LineRenderer* line = lineRenderer.Get(); line && line->PositionCount() > 0)
        lastRecorded_ = line->GetPosition(0);
    lineAnimIsEnabled = true;
}

void PathManager::SetLook(bool segments, const TemplateRef<ShoulderController>& segment) {
    if (isLineRenderer != segments) return;
    if (isLineRenderer) {
        if (LineRenderer* line = lineRenderer.Get()) line->SetPositionCount(0);
    } else {
        Store().Clear(*this);
    }
    isLineRenderer = !segments;
    if (segments && !shoulderPrefab) shoulderPrefab = segment;
}

void PathManager::CheckStartPointsLocal() { Store().CheckStartPoints(*this); }

void PathManager::SetLastPointPosition_Local(Vec3 inPoint) {
    LineRenderer* line = lineRenderer.Get();
    if (line && line->PositionCount() > 0) line->SetPosition(line->PositionCount() - 1, inPoint);
}

void PathManager::AddPoint_Local(Vec3 inPoint) {
    // The new live point goes where the hand last said it is.
    Store().Add(*this, inPoint, handPosition_ ? *handPosition_ : inPoint);
}

void PathManager::TracePoint(int index, Vec3 point, bool chainStart) {
    // A chain of segments starts at its first segment; a line at its first point, the hand's start.
    if (chainStart) lastRecorded_ = point;
    recordedLength_ += glm::length(point - lastRecorded_);
    lastRecorded_ = point;
    if (!HasScene()) return;
    Trace& trace = GetScene().GetTrace();
    if (trace.Enabled()) trace.Write(events::pathPoint, Json{{"index", index}, {"distance", recordedLength_}});
}

Vec3 PathManager::GetLastPositionLocal() {
    const std::optional<Vec3> last = Store().LastFixed(*this);
    return last ? *last : Round::Of(*this).StartPointPosition();
}

bool PathManager::TryDeletePrevPointLocal() { return Store().TakeBack(*this); }

// ---- the samples ----

void PathManager::ClearSamples() {
    distanceItems.clear();
    sampleDistances_.clear();
}

void PathManager::ReserveSamples(size_t n) {
    distanceItems.reserve(n);
    sampleDistances_.reserve(n);
}

void PathManager::AppendSample(const DistanceItem& item) {
    distanceItems.push_back(item);
    sampleDistances_.push_back(item.distance);
}

void PathManager::SetLastSample(const DistanceItem& item) {
    distanceItems.back() = item;
    sampleDistances_.back() = item.distance;
}

void PathManager::CalculateDistances() {
    ClearSamples();
    Store().Rebuild(*this);
}

std::vector<DistanceItem>& PathManager::DistanceItems() {
    if (distanceItems.empty()) CalculateDistances();
    // Every change of the samples goes through AppendSample and SetLastSample, which keep the
    // distances beside them; the samples may only be cleared from outside (they are rebuilt).
    const bool even = sampleDistances_.size() == distanceItems.size() &&
                      (distanceItems.empty() || sampleDistances_.back() == distanceItems.back().distance);
    if (!LOOTLINE_CHECK(even, "path samples edited beside their distances")) {
        sampleDistances_.resize(distanceItems.size());
        for (size_t i = 0; i < distanceItems.size(); ++i) sampleDistances_[i] = distanceItems[i].distance;
    }
    return distanceItems;
}

size_t PathManager::FirstSampleReaching(float d, bool strictly) {
    // A branch-free binary search (the distances never fall): the same answer as lower_bound
    // (upper_bound when strictly), without the mispredicted jumps that dominate a long search.
    const float* base = sampleDistances_.data();
    size_t len = sampleDistances_.size();
    if (len == 0) return 0;
    while (len > 1) {
        const size_t half = len / 2;
        __builtin_prefetch(base + half / 2);
        __builtin_prefetch(base + half + half / 2);
        const float v = base[half - 1];
        base += (strictly ? v <= d : v < d) ? half : 0;
        len -= half;
    }
    const bool past = strictly ? *base <= d : *base < d;
    return static_cast<size_t>(base - sampleDistances_.data()) + (past ? 1 : 0);
}

// ---- distance queries ----

float PathManager::GetDistancePathLocal() { return LengthOf(DistanceItems()); }

float PathManager::LengthOf(const std::vector<DistanceItem>& items) const {
    return items.empty() ? 0.0f : Store().Length(*this, items);
}

Vec3 PathManager::GetPositionForDistanceLocal(float distance, bool withDeleteAfterPoint) {
    const std::vector<DistanceItem>& items = DistanceItems();
    const float total = LengthOf(items);
    const int m = static_cast<int>(items.size());
    // Before the path has a piece there is nothing to interpolate: the thief's position.
    if (m < 2) return Round::Of(*this).StartPointPosition();
    const float d = std::min(distance, total);
    const size_t reach = FirstSampleReaching(d, false);
    const int index = reach == items.size() ? m - 2 : static_cast<int>(reach) - 1;
    if (index < 0) {
        // At the start nothing of the arm is left. Without this trim the line kept what the last
        // step short of the start had left of it: a length set by the frame time (a stub at
        // 1/120 s, most of the first stretch at 0.1 s), since the final step lands exactly on 0.
        if (withDeleteAfterPoint) Store().TrimToStart(*this);
        return Round::Of(*this).StartPointPosition();
    }
    const int j = index + 1;
    const DistanceItem& a = items[static_cast<size_t>(index)];
    const DistanceItem& b = items[static_cast<size_t>(j)];
    if (std::abs(b.distance - a.distance) < kShortPiece) return a.position;
    const float t = (d - a.distance) / (b.distance - a.distance);

    return Store().OnPiece(*this, index, t, {a.position, b.position}, withDeleteAfterPoint);
}
Vec3 PathManager::GetDirectionForDistanceLocal(float distance) {
    const std::vector<DistanceItem>& items = DistanceItems();
    const float total = LengthOf(items);
    const int m = static_cast<int>(items.size());
    // Before the path has a piece: the way back is the reverse of the thief's facing.
    if (m < 2) return -Round::Of(*this).StartPointDirection();
    const float d = std::min(distance, total);
    const size_t above = FirstSampleReaching(d, true);
    const int i = above == items.size() ? m - 2 : static_cast<int>(above) - 1;
    if (i < 0) return Round::Of(*this).StartPointDirection();
    return items[static_cast<size_t>(i)].direction;
}

// ---- the travelling wave ----

void PathManager::LineAnimation() {
    if (!lineAnimIsEnabled) return;
    LineRenderer* line = Store().WaveLine(*this);
    if (!line) return;
    if (handPosition_) SetLastPointPosition_Local(*handPosition_);
    // A period of 0 has no wave to travel: the clock stays at 0 (the loader refuses one).
    currentWayTime = wayTime > 0 ? Mod(currentWayTime + DeltaTime(), wayTime) : 0.0f;
    const int count = line->PositionCount();
    if (count < 3) return;

    const float phase = wayTime > 0 ? currentWayTime / wayTime : 0.0f;
    const std::vector<DistanceItem>& items = DistanceItems();
    const float length = LengthOf(items);
    // Full strength from the first millimetre when no length is needed for it.
    const float power = minDistanceForAllPowerAnim > 0 ? length / minDistanceForAllPowerAnim : 1.0f;
    const float c = minDistnaceChangeCurve.Evaluate(power);
    // Every sample but the last, and never the live point (the line may be shorter than the
    // samples after a point was taken back).
    const int last = std::min(static_cast<int>(items.size()) - 2, count - 2);
    // The points are written through a pointer of their own: the compiler need not read the
    // samples and the curves again after every write.
    Vec3* __restrict points = line->points.data();
    const DistanceItem* __restrict samples = items.data();
    const float* distances = sampleDistances_.data();  // the samples' (checked by DistanceItems)
    const float delta = maxDelta;
    // In blocks that stay in the first-level cache, one step at a time over the block: the
    // curves are read a run of growing times at once (Curve::EvaluateRun), so the arithmetic
    // runs several points wide. Each point gets the same operations in the same order as one by
    // one.
    constexpr int kBlock = 256;
    float u[kBlock], w[kBlock], d[kBlock], e[kBlock];
    for (int begin = 0; begin <= last; begin += kBlock) {
        const int n = std::min(kBlock, last + 1 - begin);
        const float* along = distances + begin;
        if (length > 0) {
            for (int k = 0; k < n; ++k) u[k] = along[k] / length;
        } else {
            std::fill(u, u + n, 0.0f);
        }
        // The remainder by 1, as fmod gives it: exact by subtraction on [0, 2), which is every
        // point but on a wave clock or a path gone wrong; those few are taken again with fmod.
        bool outside = false;
        for (int k = 0; k < n; ++k) {
            const float x = phase + u[k];
            w[k] = x >= 1 ? x - 1 : x;
            outside |= !(x >= 0 && x < 2);
        }
        if (outside) {
            for (int k = 0; k < n; ++k) {
                const float x = phase + u[k];
                if (!(x >= 0 && x < 2)) w[k] = Mod(x, 1.0f);
            }
        }
        intensiveDeltaCurve.EvaluateRun(u, d, static_cast<size_t>(n));
        wayCurve.EvaluateRun(w, e, static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const DistanceItem& s = samples[begin + k];
            const float a = c * d[k] * e[k] * delta;
            points[begin + k] = s.position + a * Vec3(-s.direction.z, 0, s.direction.x);
        }
    }
}

}  // namespace lootline
