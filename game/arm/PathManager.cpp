#include "game/arm/PathManager.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Scene.h"
#include "game/arm/HandController.h"

namespace lootline {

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

bool HandPosition(Vec3& out) {
    const HandController* h = Round::Hand();
    if (!h) return false;
    out = h->Xform().Position();
    return true;
}

}  // namespace

void PathManager::Describe(TypeBuilder<PathManager>& t) {
    t.Field("lineRenderer", &PathManager::lineRenderer);
    t.Field("handPathMaterial", &PathManager::handPathMaterial);
    t.Field("shoulderPrefab", &PathManager::shoulderPrefab);
    t.Field("speed", &PathManager::speed).Within(kMaxSize);
    t.Field("isLineRenderer", &PathManager::isLineRenderer);
    t.Field("maxDelta", &PathManager::maxDelta).Within(kMaxSize).Unit("units");
    t.Field("intensiveDeltaCurve", &PathManager::intensiveDeltaCurve);
    t.Field("wayTime", &PathManager::wayTime).AtLeast(0).Unit("s");
    t.Field("wayCurve", &PathManager::wayCurve);
    t.Field("minDistanceForAllPowerAnim", &PathManager::minDistanceForAllPowerAnim).AtMost(kMaxSize).Above(0).Unit("units");
    t.Field("minDistnaceChangeCurve", &PathManager::minDistnaceChangeCurve);
}

// ---- life ----

void PathManager::OnCreate() {
    // The one created last is the instance.
    Round& round = Round::Of(*this);
    if (PathManager* old = round.Instance<PathManager>()) round.Unregister(*old);
    round.Register(*this);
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
    PathManager* p = Instance();
    if (LineRenderer* line = p ? p->lineRenderer.Get() : nullptr) line->SetEnabled(value);
}

// ---- recording ----

void PathManager::ClearPath() {
    if (isLineRenderer) {
        if (LineRenderer* line = lineRenderer.Get()) line->SetPositionCount(1);
    } else {
        for (Ref<ShoulderController>& s : path)
            if (ShoulderController* segment = s.Get()) GetScene().Destroy(&segment->Owner());
        path.clear();
        // currentShoulder keeps pointing at its destroyed segment, which counts as none.
    }
    distanceItems.clear();
    sampleDistances_.clear();
    recordedLength_ = 0;
    if (const LineRenderer* line = lineRenderer.Get(); line && line->PositionCount() > 0)
        lastRecorded_ = line->GetPosition(0);
    EnableAnimation();
}

void PathManager::CheckStartPointsLocal() {
    if (!isLineRenderer) return;
    LineRenderer* line = lineRenderer.Get();
    const HandController* hand = Round::Hand();
    if (!line || !hand) return;
    const Vec3 at = hand->Xform().Position();
    if (line->PositionCount() <= 0) {
        line->SetPositionCount(line->PositionCount() + 1);
        line->SetPosition(0, at);
        lastRecorded_ = at;
        recordedLength_ = 0;
    }
    if (line->PositionCount() <= 1) {
        line->SetPositionCount(line->PositionCount() + 1);
        line->SetPosition(1, at - 0.1f * Normalized(hand->Xform().Forward()));
    }
}

void PathManager::SetLastPointPosition_Local(Vec3 inPoint) {
    LineRenderer* line = lineRenderer.Get();
    if (line && line->PositionCount() > 0) line->SetPosition(line->PositionCount() - 1, inPoint);
}

void PathManager::AddPoint_Local(Vec3 inPoint) {
    Vec3 hand = inPoint;
    HandPosition(hand);
    if (isLineRenderer) {
        LineRenderer* line = lineRenderer.Get();
        if (!line) return;
        const int n = line->PositionCount();
        line->SetPositionCount(n + 1);
        line->SetPosition(n - 1, inPoint);
        line->SetPosition(n, hand);
        TracePoint(n - 1, inPoint);
        const size_t s = distanceItems.size();
        if (s == 0) return;
        if (s >= 2) {
            const DistanceItem& prev = distanceItems[s - 2];
            DistanceItem& last = distanceItems[s - 1];
            last = SampleAfter(prev, inPoint, prev.position - inPoint);
            if (sampleDistances_.size() == s) sampleDistances_[s - 1] = last.distance;
        }
        const Vec3 fixed = line->GetPosition(n - 1);
        const Vec3 live = line->GetPosition(n);
        const DistanceItem item = SampleAfter(distanceItems.back(), live, fixed - live);
        distanceItems.push_back(item);
        if (sampleDistances_.size() == s) sampleDistances_.push_back(item.distance);
        return;
    }

    if (ShoulderController* previous = currentShoulder.Get()) previous->Cookied();
    if (!shoulderPrefab || !HasScene()) return;
    ShoulderController* segment = GetScene().Spawn(shoulderPrefab);
    if (!segment) return;
    currentShoulder = segment;
    segment->Xform().SetPosition(inPoint);
    segment->SetTargetHand(Round::Hand());
    path.push_back(segment);
    TracePoint(static_cast<int>(path.size()) - 1, inPoint);
    if (distanceItems.empty()) return;
    const Vec3 start = segment->GetStartPosition();
    const DistanceItem item = SampleAfter(distanceItems.back(), start, start - segment->GetEndPosition());
    const size_t s = distanceItems.size();
    distanceItems.push_back(item);
    if (sampleDistances_.size() == s) sampleDistances_.push_back(item.distance);
}

void PathManager::TracePoint(int index, Vec3 point) {
    // A chain of segments starts at its first segment; a line at its first point, the hand's start.
    if (!isLineRenderer && index == 0) lastRecorded_ = point;
    recordedLength_ += glm::length(point - lastRecorded_);
    lastRecorded_ = point;
    if (!HasScene()) return;
    Trace& trace = GetScene().GetTrace();
    if (trace.Enabled()) trace.Write("pathPoint", Json{{"index", index}, {"distance", recordedLength_}});
}

Vec3 PathManager::GetLastPositionLocal() {
    if (isLineRenderer) {
        const LineRenderer* line = lineRenderer.Get();
        if (!line || line->PositionCount() < 2) return Round::GetStartPointPosition();
        return line->GetPosition(line->PositionCount() - 2);
    }
    const ShoulderController* newest = path.empty() ? nullptr : path.back().Get();
    return newest ? newest->GetStartPosition() : Round::GetStartPointPosition();
}

bool PathManager::TryDeletePrevPointLocal() {
    if (isLineRenderer) {
        LineRenderer* line = lineRenderer.Get();
        if (!line || line->PositionCount() < 3) return false;
        line->SetPositionCount(line->PositionCount() - 1);
        return true;
    }
    if (path.size() < 2) return false;
    ShoulderController* newest = path.back().Get();
    path.pop_back();
    if (newest) GetScene().Destroy(&newest->Owner());
    return true;
}

void PathManager::CalculateDistances() {
    distanceItems.clear();
    sampleDistances_.clear();
    if (isLineRenderer) {
        const LineRenderer* line = lineRenderer.Get();
        if (!line) return;
        const std::vector<Vec3>& p = line->Positions();
        distanceItems.reserve(p.size());
        for (size_t k = 0; k < p.size(); ++k) {
            DistanceItem item;
            item.position = p[k];
            if (k == 0) {
                // The first point's position plus forward: a fixed convention of the level data,
                // not a direction along the path.
                item.direction = Normalized(p[0] + kForward);
            } else {
                item = SampleAfter(distanceItems[k - 1], p[k], p[k - 1] - p[k]);
            }
            distanceItems.push_back(item);
        }
        return;
    }
    std::vector<const ShoulderController*> live;
    for (const Ref<ShoulderController>& s : path)
        if (const ShoulderController* segment = s.Get()) live.push_back(segment);
    if (live.empty()) return;
    distanceItems.reserve(live.size() + 1);
    DistanceItem first;
    first.position = live[0]->GetStartPosition();
    first.direction = Normalized(first.position + kForward);
    distanceItems.push_back(first);
    for (const ShoulderController* segment : live) {
        const Vec3 start = segment->GetStartPosition();
        distanceItems.push_back(SampleAfter(distanceItems.back(), start, start - segment->GetEndPosition()));
    }
}

std::vector<DistanceItem>& PathManager::DistanceItems() {
    if (distanceItems.empty()) CalculateDistances();
    // Everything here keeps the two equal; this catches samples edited from outside.
    if (sampleDistances_.size() != distanceItems.size()) {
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

float PathManager::GetDistancePathLocal() {
    const std::vector<DistanceItem>& items = DistanceItems();
    const size_t m = items.size();
    if (isLineRenderer) {
        const LineRenderer* line = lineRenderer.Get();
        if (m < 2 || !line || line->PositionCount() < 1) return 0;
        // The stretch to the hand is measured on the line: the live sample lags one AddPoint.
        const Vec3 live = line->GetPosition(line->PositionCount() - 1);
        return items[m - 2].distance + glm::length(items[m - 2].position - live);
    }
    return m >= 1 ? items[m - 1].distance : 0.0f;
}

Vec3 PathManager::GetPositionForDistanceLocal(float distance, bool withDeleteAfterPoint) {
    const float total = GetDistancePathLocal();
    const std::vector<DistanceItem>& items = DistanceItems();
    const int m = static_cast<int>(items.size());
    // Before the path has a piece there is nothing to interpolate: the thief's position.
    if (m < 2) return Round::GetStartPointPosition();
    const float d = std::min(distance, total);
    const size_t reach = FirstSampleReaching(d, false);
    const int index = reach == items.size() ? m - 2 : static_cast<int>(reach) - 1;
    if (index < 0) return Round::GetStartPointPosition();
    const int j = index + 1;
    const DistanceItem& a = items[static_cast<size_t>(index)];
    const DistanceItem& b = items[static_cast<size_t>(j)];
    if (std::abs(b.distance - a.distance) < kShortPiece) return a.position;
    const float t = (d - a.distance) / (b.distance - a.distance);

    Vec3 from = a.position, to = b.position;
    LineRenderer* line = isLineRenderer ? lineRenderer.Get() : nullptr;
    ShoulderController* segment = nullptr;
    if (isLineRenderer) {
        // The line as it is now (wave displacement, earlier trims); a point trimmed away already
        // is answered from its sample.
        if (line && index < line->PositionCount()) from = line->GetPosition(index);
        if (line && j < line->PositionCount()) to = line->GetPosition(j);
    } else if (index < static_cast<int>(path.size())) {
        segment = path[static_cast<size_t>(index)].Get();
        if (segment) {
            from = segment->GetStartPosition();
            to = segment->GetEndPosition();
        }
    }
    const Vec3 r = from + t * (to - from);

    if (withDeleteAfterPoint) {
        if (isLineRenderer) {
            if (line && line->PositionCount() > j) {
                line->SetPositionCount(index + 2);
                line->SetPosition(j, r);
            }
        } else {
            while (static_cast<int>(path.size()) > index + 1) {
                if (ShoulderController* s = path.back().Get()) GetScene().Destroy(&s->Owner());
                path.pop_back();
            }
            if (segment) segment->SetEndPosition(r);
        }
    }
    return r;
}

Vec3 PathManager::GetDirectionForDistanceLocal(float distance) {
    const float total = GetDistancePathLocal();
    const std::vector<DistanceItem>& items = DistanceItems();
    const int m = static_cast<int>(items.size());
    // Before the path has a piece: the way back is the reverse of the thief's facing.
    if (m < 2) return -Round::GetStartPointDirection();
    const float d = std::min(distance, total);
    const size_t above = FirstSampleReaching(d, true);
    const int i = above == items.size() ? m - 2 : static_cast<int>(above) - 1;
    if (i < 0) return Round::GetStartPointDirection();
    return items[static_cast<size_t>(i)].direction;
}

// ---- the travelling wave ----

void PathManager::LineAnimation() {
    if (!isLineRenderer || !lineAnimIsEnabled) return;
    LineRenderer* line = lineRenderer.Get();
    if (!line) return;
    Vec3 hand;
    if (HandPosition(hand)) SetLastPointPosition_Local(hand);
    // A period of 0 has no wave to travel: the clock stays at 0 (the loader refuses one).
    currentWayTime = wayTime > 0 ? Mod(currentWayTime + DeltaTime(), wayTime) : 0.0f;
    const int count = line->PositionCount();
    if (count < 3) return;

    const float phase = wayTime > 0 ? currentWayTime / wayTime : 0.0f;
    const float length = GetDistancePathLocal();
    // Full strength from the first millimetre when no length is needed for it.
    const float power = minDistanceForAllPowerAnim > 0 ? length / minDistanceForAllPowerAnim : 1.0f;
    const float c = minDistnaceChangeCurve.Evaluate(power);
    const std::vector<DistanceItem>& items = DistanceItems();
    // Every sample but the last, and never the live point (the line may be shorter than the
    // samples after a point was taken back).
    const int last = std::min(static_cast<int>(items.size()) - 2, count - 2);
    // The points are written through a pointer of their own: the compiler need not read the
    // samples and the curves again after every write.
    Vec3* __restrict points = line->points.data();
    const DistanceItem* __restrict samples = items.data();
    // u grows along the path, and so does the wave's argument but for one wrap: both curves are
    // read on from the key found last.
    size_t alongPiece = 0, wavePiece = 0;
    const float delta = maxDelta;
    for (int i = 0; i <= last; ++i) {
        const DistanceItem& s = samples[i];
        const float u = length > 0 ? s.distance / length : 0.0f;
        const float d = intensiveDeltaCurve.EvaluateFrom(u, alongPiece);
        float w = phase + u;
        // The remainder by 1, as fmod gives it; exact by subtraction on [0, 2).
        w = w >= 0 && w < 2 ? (w >= 1 ? w - 1 : w) : Mod(w, 1.0f);
        const float e = wayCurve.EvaluateFrom(w, wavePiece);
        const float a = c * d * e * delta;
        points[i] = s.position + a * Vec3(-s.direction.z, 0, s.direction.x);
    }
}

}  // namespace lootline
