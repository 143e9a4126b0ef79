#pragma once
// What the map model and the file formats ask of the window: a tip, the display of a cell or a camp, the
// settings its tabs keep, the screen mask, the reset of everything it shows of a map. The window sets them
// when it starts; each does nothing (or gives its default) while unset, which is how the command line runs.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {
class Camera;
class Material;
}  // namespace Engine

namespace VorlinMapEditor {

struct MapCoreHooks {
    // A message with one "确定" button.
    std::function<void(const std::string& text)> tell;
    // The rebel-camp display of cell (x, y), when its chunk is shown.
    std::function<void(std::int32_t x, std::int32_t y)> refreshCampCell;
    // A camp read from a save set, for the overview picture.
    std::function<void(std::int32_t index, std::int32_t radius)> campPlaced;
    // The allowed-areas text of the born-point tab (spare: the spare points' tab); empty while unset.
    std::function<std::string(bool spare)> bornAreaText;
    // The land material is ready for the camera's screen mask.
    std::function<void(Engine::Camera* cam, const std::shared_ptr<Engine::Material>& landMat)> landMaterial;
    // Drops the edited map with everything the window shows of it; unset, the model, camps and born
    // points alone are dropped.
    std::function<void()> resetModel;
};

MapCoreHooks& CoreHooks();

}  // namespace VorlinMapEditor
