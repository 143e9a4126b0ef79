#pragma once
// Plays a video on a UI plane for the Lua scripts and the PC resource-pack screen: by resource name through
// the asset loader, or by an absolute path or URL, on the engine's media player. Progress reaches Lua as
// "ON_VIDEO_FIRSTFRAME_READY", "ON_VIDEO_SUBTITLE_CHANGE" and "ON_VIDEO_COMPLETE" on the event bus.
// Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/media/MediaPlayer.h"
#include "engine/ui/RectTransform.h"

namespace Zentho {

class VideoPlayCtrl : public Engine::Component {
  public:
    // Where a video resource lies ("movie/" + name, lower-cased by the loader); empty for an empty name.
    // The asset loader (`AssetLoader2::GetVideoUrl`) by default; tests may put a table here, and with
    // nothing installed every resource resolves empty.
    using UrlResolver = std::function<std::optional<std::string>(std::string_view fileName)>;
    static UrlResolver& videoUrlResolver();
    static UrlResolver DefaultVideoUrlResolver();

    Engine::WeakRef<Engine::MediaPlayer> mediaPlayer;
    Engine::WeakRef<Engine::RectTransform> videoPlane;
    int width = 0;
    int height = 0;
    bool isLoop = false;
    std::optional<std::string> m_FileName;
    bool isPlay = true;

    void Play(std::string_view fileName, std::string_view subtitle, int w, int h);
    void PlayLoop(std::string_view fileName, std::string_view subtitle, int w, int h);
    void PlayByUrl(std::optional<std::string_view> url, std::string_view subtitle, int w, int h, bool loop);
    void SetPlayOrPause(bool play);
    void SetAudioMute(bool val);
    void SetAudioVol(float val);
    void Stop();

    // The player's notifications.
    void OnVideoEvent(Engine::MediaPlayer* player, Engine::MediaEventType kind, Engine::MediaErrorCode code);

  private:
    void PlayResource(std::string_view fileName, std::string_view subtitle, int w, int h, bool loop);
    void AfterOpen(std::string_view subtitle);
    std::optional<std::string> GetVideoUrl(std::string_view fileName) const;
    void OnComplete();
    void OnError(int errorCode);
    void OnStop();
    void SendComplete() const;
};

// The names of the audio mixer's groups, readable and writable from Lua.
struct AudioConstant {
    static inline std::string Master = "Master";
    static inline std::string BGM = "BGM";
    static inline std::string SoundEffect = "SoundEffect";
    static inline std::string SE = "SE";
    static inline std::string SceneObject = "SceneObject";
    static inline std::string SceneObject_Audio = "SceneObject_Audio";
    static inline std::string SceneObject_Audio_MainPlayer = "SceneObject_Audio_MainPlayer";
    static inline std::string SceneObject_Audio_OtherPlayer = "SceneObject_Audio_OtherPlayer";
    static inline std::string SceneObject_Skill = "SceneObject_Skill";
    static inline std::string SceneObject_Skill_MainPlayer = "SceneObject_Skill_MainPlayer";
    static inline std::string SceneObject_Skill_OtherPlayer = "SceneObject_Skill_OtherPlayer";
    static inline std::string UI = "UI";
    static inline std::string Common_UI = "Common_UI";
    static inline std::string Dialog_UI = "Dialog_UI";
};

}  // namespace Zentho
