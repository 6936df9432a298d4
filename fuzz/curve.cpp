// Curves as fields spell them, and the evaluations the game makes of a curve that loaded.
#include <cmath>
#include <limits>

#include "engine/core/Curve.h"
#include "engine/scene/Component.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    Result<Json> j = ParseJson(fuzz::Bytes(data, size), "fuzz-curve.json");
    if (!j) return 0;
    ReadContext ctx;
    Curve curve;
    if (!FieldTraits<Curve>::Read(*j, curve, ctx)) return 0;
    size_t piece = 0;
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::infinity(), NAN}) {
        (void)curve.Evaluate(t);
        (void)curve.EvaluateFrom(t, piece);
    }
    return 0;
}
