// The recorded path of the arm, from the thief to the hand, and the distance samples that the
// retraction walks back along.
//
// Two representations, chosen by `isLineRenderer`:
//   line mode     the points of one line renderer; the last one (the live point) follows the hand,
//                 the others stay where the hand was when they were recorded;
//   segment mode  a chain of arm segments (ShoulderController), one per recorded point; the
//                 newest one stretches to the hand.
//
// Beside the chain it keeps `distanceItems`: per point, the path length from the start, the
// position and the direction back towards the start. They are sorted by distance by
// construction, so every distance query is a binary search. They are built in full only when
// empty (lazily, on first read after each clear) and are otherwise extended by one sample per
// AddPoint; neither the queries nor the per-frame wave rebuild them.
//
// Reached only through the static operations, which forward to the live instance (the `_Local` /
// `Local` operation of the same name) and do nothing or answer a fallback without one.
//
// Trace: "pathPoint" (index of the recorded point in the chain, distance along the recorded
// points) for every point added.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Template.h"
#include "game/arm/DistanceItem.h"
#include "game/arm/ShoulderController.h"
#include "game/round/Round.h"

namespace lootline {

class HandController;

class PathManager : public Component {
    LOOTLINE_TYPE(PathManager)

    // ---- authored ----
    Ref<LineRenderer> lineRenderer;              // holds and draws the path in line mode
    TemplateRef<ShoulderController> shoulderPrefab;  // copied for each segment in segment mode
    bool isLineRenderer = true;                  // true: line mode; false: segment mode
    float maxDelta = 0.2f;                       // world units: largest sideways displacement of the wave
    Curve intensiveDeltaCurve = Curve::Constant(1);  // wave strength along the path (0 thief .. 1 hand)
    float wayTime = 1;                           // seconds (> 0): period of the travelling wave
    Curve wayCurve = Curve::Constant(0);         // the wave's shape over one period
    float minDistanceForAllPowerAnim = 1;        // world units (> 0): path length of full wave strength
    Curve minDistnaceChangeCurve = Curve::Constant(1);  // wave strength by path length / the above

    // ---- run time ----
    Ref<ShoulderController> currentShoulder;  // the newest segment; none before the first AddPoint
    std::vector<Ref<ShoulderController>> path;  // the segments in creation order
    std::vector<DistanceItem> distanceItems;    // the samples; use DistanceItems() to read them
    float currentWayTime = 0;                   // seconds: wave clock, never reset
    bool lineAnimIsEnabled = true;

    // ---- static operations (the live instance's, or the fallback) ----
    static void SetLastPointPosition(Vec3 inPoint);  // nothing
    static void AddPoint(Vec3 inPoint);              // nothing
    static void CheckStartPoints();                  // nothing
    static Vec3 GetLastPosition();                   // the start point
    static bool TryDeletePrevPoint();                // false
    static float GetDistancePath();                  // 0
    // With `withDeleteAfterPoint` the path beyond the answered position is removed.
    static Vec3 GetPositionForDistance(float distance, bool withDeleteAfterPoint);  // the start point
    static Vec3 GetDirectionForDistance(float distance);  // the start direction
    static void EnableAnimation();
    static void DisableAnimation();
    static void SetShowPath(bool value);

    // ---- the instance operations they forward to ----
    void SetLastPointPosition_Local(Vec3 inPoint);
    void AddPoint_Local(Vec3 inPoint);
    void CheckStartPointsLocal();
    Vec3 GetLastPositionLocal();
    bool TryDeletePrevPointLocal();
    float GetDistancePathLocal();
    Vec3 GetPositionForDistanceLocal(float distance, bool withDeleteAfterPoint);
    Vec3 GetDirectionForDistanceLocal(float distance);
    void SetShowPathLocal(bool value);

    // The arm's look: a chain of segments (`segments`; a copy of `segment` each, when the path has
    // no prefab of its own) or one line. The old look's points go at once and nothing is drawn
    // until the next round start lays the new look from the hand. Nothing when it is that look.
    void SetLook(bool segments, const TemplateRef<ShoulderController>& segment);

    // The hand hands over its position whenever it moves; the live point follows it (the line
    // animation and AddPoint put it there). Until the first one, AddPoint's own point serves.
    void SetHandPosition(Vec3 position);

    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // The live instance of the current round, or null.
    static PathManager* Instance() { return Round::CurrentInstance<PathManager>(); }

private:
    HandController* Hand() const;  // the round's hand, for the start points and the segments
    void ClearPath();  // GameStart
    // The two modes' storage of the points (PathManager.cpp); the rest of the path is shared.
    class Storage;
    class LineStorage;
    class SegmentStorage;
    const Storage& Store() const;  // by isLineRenderer

    void CalculateDistances();
    // The samples, rebuilt in full first when they are empty.
    std::vector<DistanceItem>& DistanceItems();
    float LengthOf(const std::vector<DistanceItem>& items) const;  // GetDistancePath's answer
    // Every change of the samples, keeping sampleDistances_ beside them.
    void ClearSamples();
    void ReserveSamples(size_t n);
    void AppendSample(const DistanceItem& item);
    void SetLastSample(const DistanceItem& item);
    void LineAnimation();
    // `chainStart`: the point starts the chain (a line starts at its first point instead).
    void TracePoint(int index, Vec3 point, bool chainStart);

    // First sample whose distance is >= d (strictly > d when `strictly`); m when none.
    size_t FirstSampleReaching(float d, bool strictly);

    // The samples' distances, side by side, for the searches: a quarter of the memory the
    // samples take, so a long arm's search stays in cache. Always equal to the samples' (checked
    // on every read of the samples).
    std::vector<float> sampleDistances_;

    // The path length along the recorded points, for the trace only.
    float recordedLength_ = 0;
    Vec3 lastRecorded_{0};

    std::optional<Vec3> handPosition_;  // as the hand last handed it over

    Subscriptions subscriptions;  // end with the component
};

}  // namespace lootline
