#pragma once
// The Lua classes of the platform layer (the channel facade, the avatar service). Installed with the
// facade's first use, before the Lua host opens its state; safe to call more than once.

namespace Zentho::Sys {
void InstallLuaBindings();
}
