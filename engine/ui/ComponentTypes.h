#pragma once
// Registers the engine's UI building blocks (and the camera) under their "Engine." type names, so that
// object templates can name them. Registering again is harmless. Main thread, before templates load.

namespace Engine {

void RegisterUIComponentTypes();

}  // namespace Engine
