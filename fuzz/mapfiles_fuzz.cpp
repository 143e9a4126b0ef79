// The map editor's own files as users hand them between machines: the first byte picks one file of the
// sample's save set (read by a load) or of its client export (read by a restore); the rest replaces it.
// A damaged file is refused with a message; nothing may crash.
#include <cstdint>
#include <iterator>

#include "MapFuzzData.h"

namespace {

constexpr const char* kSaveSet[] = {"sample.bytes",       "sample_area.txt",   "sample_building.txt",
                                    "sample_save.txt",    "sample_yijun.txt",  "sample_decorate.bytes",
                                    "sample_river.bytes", "sample_road.bytes", "sample_landEdge.bytes",
                                    "sample_land.png"};
constexpr const char* kExport[] = {
    "sample.bytes",          "sample_0.bytes",          "sample_1.bytes",
    "sample_building.bytes", "sample_decorate_0.bytes", "sample_decoratetotal.bytes",
    "sample_landEdge.bytes", "sample_river.bytes",      "sample_road.bytes"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto work = fuzzkit::FreshMapWork();
    fuzzkit::ReadEditorConfigs();
    const size_t pick = data[0] % (std::size(kSaveSet) + std::size(kExport));
    auto& view = VorlinMapEditor::ShowMapMgrView::Instance();
    if (pick < std::size(kSaveSet)) {
        fuzzkit::Put(work / "MapEditor/MapsConfig/client/sample" / kSaveSet[pick], data + 1, size - 1);
        if (view.LoadMap("sample")) (void)view.SaveClientFile("sample");
    } else {
        fuzzkit::Put(work / "Res/MapConfig/map/sample" / kExport[pick - std::size(kSaveSet)], data + 1,
                     size - 1);
        (void)view.RebuildData("sample");
    }
    return 0;
}
