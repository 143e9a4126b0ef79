// The map editor's tables and templates: the first byte picks a reader (the three CSV tables of the
// configuration set, the decoration layout and catalogue, the building, hill and dock templates); the rest
// is its text. Odd values are refused with a line; nothing may crash.
#include <cstdint>
#include <string_view>

#include "MapFuzzData.h"
#include "mapeditor/core/unit/UnitTemplateFile.h"
#include "mapeditor/decoration/LandDecorateData.h"

using namespace VorlinMapEditor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 8) {
        case 0:
        case 1:
        case 2: {
            static const char* tables[] = {"resLib.csv", "resConfig.csv", "bornPointRes.csv"};
            const auto work = fuzzkit::FreshMapWork();
            fuzzkit::Put(work / "MapEditor/MapsConfig/common" / tables[data[0] % 8], data + 1, size - 1);
            fuzzkit::ReadEditorConfigs();
            break;
        }
        case 3:
            (void)ReadLandDecorateJson(text);
            break;
        case 4:
            (void)ReadDecorateCatalogue(text);
            break;
        case 5:
            (void)ReadBuildingJson(text, "fuzz");
            break;
        case 6:
            (void)ReadHillJson(text, "fuzz");
            break;
        default:
            (void)ReadDockJson(text, "fuzz");
            break;
    }
    return 0;
}
