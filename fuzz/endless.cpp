// Endless play's outside input: a level code as a player types or a link carries it, and the
// difficulty table (DifficultyCurve) through its checking loader, with the lookups the generator
// makes on it. A code that decodes is encoded again and must give the same code.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "game/generate/DifficultyCurve.h"
#include "game/generate/Generator.h"
#include "game/modes/LevelCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    const std::string text = fuzz::Bytes(data, size);
    if (size <= 32) {
        if (Result<LevelCode> code = DecodeLevelCode(text, kGeneratorVersion)) {
            const Result<LevelCode> again = DecodeLevelCode(EncodeLevelCode(*code), kGeneratorVersion);
            if (!again || !(*again == *code)) std::abort();
        }
        return 0;
    }
    Result<std::shared_ptr<DifficultyCurve>> curve = fuzz::Assets().FromText<DifficultyCurve>(text, "game/fuzz-endless.json");
    if (curve) {
        for (int32_t step : {-1, 0, 1, 7, 40, 4095, 1 << 30}) (void)(*curve)->At(step);
    }
    return 0;
}
