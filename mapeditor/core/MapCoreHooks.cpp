#include "mapeditor/core/MapCoreHooks.h"

namespace VorlinMapEditor {

MapCoreHooks& CoreHooks() {
    // Apart from the model instances: a restore or a reset replaces those, the window's wiring stays.
    static MapCoreHooks hooks;
    return hooks;
}

}  // namespace VorlinMapEditor
