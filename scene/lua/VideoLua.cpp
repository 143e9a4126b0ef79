// Lua binding of the video component Zentho.VideoPlayCtrl, the engine media player it drives, and the mixer
// group names AudioConstant.

#include "runtime/lua/BindingHelpers.h"
#include "runtime/lua/LuaValues.h"
#include "scene/VideoPlayCtrl.h"

namespace Zentho::scene {

void BindVideo(lua_State* L0);

namespace {

using namespace ZenthoBind;

// Gives the component in stack slot 1 to the bindings below. It is called anew in each binding, so
// no reference to the component is kept from one Lua call to the next.
VideoPlayCtrl& Self(lua_State* L) {
    return *Check<VideoPlayCtrl>(L, 1);
}

}  // namespace

// Turns one member name into both the Lua key and the C++ variable behind it, so the two cannot
// drift apart: UI becomes the key "UI" bound to AudioConstant::UI. The setter reads the topmost
// stack slot instead of a fixed index, so it finds the value whether or not something is passed
// before it.
#define ZENTHO_AUDIO_NAME(field)                                          \
    StaticProperty(#field, ZFN(Push(L, AudioConstant::field); return 1;), \
                   ZFN(AudioConstant::field = OptString(L, lua_gettop(L)); return 0;))

void BindVideo(lua_State* L0) {
    // Bound with no members of its own: scripts can hold a player and hand it back through
    // mediaPlayer.
    BindClass<Engine::MediaPlayer, Engine::Component>(L0, "Engine.MediaPlayer");
    // Assigning nil to either reference clears it, while another value has to pass the type check.
    // Strings are copied into locals before the call, and the view given to PlayByUrl points into
    // such a local, so it is valid for the length of that call only. A nil or absent url arrives
    // as nullopt, which differs from an empty string. Flags follow Lua truth: an absent argument
    // is false, but the number 0 is true, so SetAudioMute(0) passes true.
    BindClass<VideoPlayCtrl, Engine::Component>(L0, "Zentho.VideoPlayCtrl")
        .Property("mediaPlayer", ZFN(PushObject(L, Self(L).mediaPlayer.get()); return 1;),
                  ZFN(Self(L).mediaPlayer = lua_isnil(L, 2) ? nullptr : Check<Engine::MediaPlayer>(L, 2);
                      return 0;))
        .Property("videoPlane", ZFN(PushObject(L, Self(L).videoPlane.get()); return 1;),
                  ZFN(Self(L).videoPlane = lua_isnil(L, 2) ? nullptr : Check<Engine::RectTransform>(L, 2);
                      return 0;))
        .Method("Play", ZFN(VideoPlayCtrl& v = Self(L); std::string name = OptString(L, 2);
                            std::string sub = OptString(L, 3);
                            v.Play(name, sub, CheckInt(L, 4), CheckInt(L, 5)); return 0;))
        .Method("PlayLoop", ZFN(VideoPlayCtrl& v = Self(L); std::string name = OptString(L, 2);
                                std::string sub = OptString(L, 3);
                                v.PlayLoop(name, sub, CheckInt(L, 4), CheckInt(L, 5)); return 0;))
        .Method("PlayByUrl",
                ZFN(VideoPlayCtrl& v = Self(L); std::optional<std::string> url;
                    if (!lua_isnoneornil(L, 2)) url = CheckString(L, 2); std::string sub = OptString(L, 3);
                    v.PlayByUrl(url ? std::optional<std::string_view>(*url) : std::nullopt, sub,
                                CheckInt(L, 4), CheckInt(L, 5), lua_toboolean(L, 6) != 0);
                    return 0;))
        .Method("SetPlayOrPause", ZFN(Self(L).SetPlayOrPause(lua_toboolean(L, 2) != 0); return 0;))
        .Method("SetAudioMute", ZFN(Self(L).SetAudioMute(lua_toboolean(L, 2) != 0); return 0;))
        .Method("SetAudioVol",
                ZFN(Self(L).SetAudioVol(ZenthoLua::detail::KeptFloat(L, 2, nullptr)); return 0;))
        .Method("Stop", ZFN(Self(L).Stop(); return 0;));
    // These names are writable: an assignment from Lua changes the C++ static itself, so later C++
    // readers of it see the new text as well.
    BindStatic(L0, "AudioConstant")
        .ZENTHO_AUDIO_NAME(Master)
        .ZENTHO_AUDIO_NAME(BGM)
        .ZENTHO_AUDIO_NAME(SoundEffect)
        .ZENTHO_AUDIO_NAME(SE)
        .ZENTHO_AUDIO_NAME(SceneObject)
        .ZENTHO_AUDIO_NAME(SceneObject_Audio)
        .ZENTHO_AUDIO_NAME(SceneObject_Audio_MainPlayer)
        .ZENTHO_AUDIO_NAME(SceneObject_Audio_OtherPlayer)
        .ZENTHO_AUDIO_NAME(SceneObject_Skill)
        .ZENTHO_AUDIO_NAME(SceneObject_Skill_MainPlayer)
        .ZENTHO_AUDIO_NAME(SceneObject_Skill_OtherPlayer)
        .ZENTHO_AUDIO_NAME(UI)
        .ZENTHO_AUDIO_NAME(Common_UI)
        .ZENTHO_AUDIO_NAME(Dialog_UI);
    ZenthoLua::RegisterDynamicType<Engine::MediaPlayer>();
    ZenthoLua::RegisterDynamicType<VideoPlayCtrl>();
}

#undef ZENTHO_AUDIO_NAME

}  // namespace Zentho::scene
