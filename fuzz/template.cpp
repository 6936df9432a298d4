// Scenes and templates: a template file's text, read as a file in the game's folder would be,
// so that it may instance the shipped prefabs (and itself, which must be refused).
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lootline;
    Result<std::shared_ptr<Template>> t = fuzz::Assets().FromText<Template>(fuzz::Bytes(data, size), "game/fuzz.json");
    if (t && (*t)->Root()) {
        // A loaded template is instanced next; copying walks every object it holds.
        Template copy;
        RemapTable table;
        copy.CopyTree(*(*t)->Root(), nullptr, table);
    }
    return 0;
}
