/*
 * Binds type name strings to component classes in ComponentRegistry. Text, Image, Button, Slider
 * and Camera are bound here; canvases, groups and masks are not.
 */
#include "engine/ui/ComponentTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Engine {

void RegisterUIComponentTypes() {
    ComponentRegistry::Register<Text>("Engine.Text");
    ComponentRegistry::Register<Image>("Engine.Image");
    ComponentRegistry::Register<Button>("Engine.Button");
    ComponentRegistry::Register<Slider>("Engine.Slider");
    ComponentRegistry::Register<Camera>("Engine.Camera");
}

}  // namespace Engine
