#pragma once
// The start-up layer's Lua surface: `Zentho.Sys.SilentDownloadMgr` (the background downloader) and
// `Zentho.Sys.RemoteAssetMgr` (the screen check). Registering also routes `LuaUtil.SetSilentDownRate` to the
// downloader's `maxDownRate`.

namespace ZenthoBind {
class LuaState;
}

namespace Zentho::Sys {

// Registers the classes in `state` (after the host's own bindings).
void RegisterStartupLuaBindings(ZenthoBind::LuaState& state);

}  // namespace Zentho::Sys
