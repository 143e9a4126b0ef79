#pragma once
// The "装饰" tab: regenerates the map's ground decorations by tiling the three authored layers over the map
// and keeping those that land on a cell of the layer's land type, and redraws them. Cells are picked by the
// detail-view rule at any zoom. One instance; main thread.

#include <cstdint>
#include <memory>

#include "mapeditor/scene/EditorBaseView.h"

namespace VorlinMapEditor {

struct LandDecorateSubData;

class ShowLandDecorateView : public EditorBaseView {
  public:
    static ShowLandDecorateView& Instance();
    void ShowUI();
    void RemoveAllDecorate();
    void RemoveAllDecorateItem();
    void ReCreateLandDecorate();
    void CreateOneLayerDecorate(std::int32_t layerId);
    void CreateOneAreaDecorate(std::int32_t tx, std::int32_t ty, const LandDecorateSubData& layer,
                               std::int32_t layerId);
    void RefreshAllDecorate();
};

}  // namespace VorlinMapEditor
