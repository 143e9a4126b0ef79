#pragma once
// Event-driven player for background music, one-shot sound effects and spoken dialog, routed through the
// mixer groups named by `AudioConstant`. Driven by bus events ("audio.play.bg", "audio.play.sound",
// "audio.play.dialog", "CHANGE_MIXER_VOLUME", ...). One instance per process (`Instance`, `DisposeClass`);
// `Start` subscribes and builds the source objects. Plays only clips already cached in `audioClipDic`
// (loading clips and the mixer is left to a loader: `LoadGameMixerOverHandler` takes the mixer). Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/SceneObject.h"
#include "foundation/ObjectPool.h"
#include "runtime/ObjectArray.h"

namespace Zentho {

struct AuidoSilenceMode {
    static constexpr int All = 0, BGSound = 1, EffectSound = 2, DialogSound = 3;
};

class AudioManager {
  public:
    static AudioManager& Instance();
    static bool HasInstance();
    static void DisposeClass();

    float m_musicNum = 0.4f, m_dialogMusicNum = 0.1f, m_recordBgMusicVolume = 0, m_skillSoundNum = 0.7f;
    float m_dialogNum = 1, m_pitch = 1, m_soundValue = 1, m_silenceNum = -80, m_environmemtNum = -40;
    Engine::WeakRef<Engine::AudioSource> m_BGMusic;
    std::unordered_map<std::uint32_t, Engine::WeakRef<Engine::AudioSource>> currentPlay3dSound;
    std::unordered_map<std::string, std::shared_ptr<Engine::AudioClip>> audioClipDic;
    std::string SOUND_PATH = "sound/";
    std::string Prefabs_Path = "sound/prefabs/";
    std::optional<std::string> curBgMusic;
    Engine::WeakRef<Engine::SceneObject> root, effectroot, environmentRoot;
    bool isBGLoop = true, isSlientBgm = false, isSlientSoundEffect = false;
    std::uint32_t dialogTimeId = 0;
    bool isInit = false, mSilence_BG = false, mSilence_Effect = false, mBGSilence = false;
    std::map<std::string, Engine::AudioMixerGroup*> gameAllMixerDic;
    std::map<std::uint32_t, std::map<std::string, std::string>> maxVoiceInfos;
    std::shared_ptr<Engine::AudioMixer> gameMixer;
    std::vector<Engine::WeakRef<Engine::AudioSource>> currentPlayEnvironment;
    // Values asked for before the mixer loaded, applied when it does; the latest request for a name wins.
    std::map<std::string, double> minxerUnloadedVolumeInfos;
    Engine::WeakRef<Engine::AudioSource> dialogSource;

    void Start();
    void Init();
    const std::optional<std::string>& CurrentBgMusicFileName() const { return curBgMusic; }
    void PlayBG(const std::string& name);
    void StopBG();
    void PlaySound(const std::string& name);
    void PlayDialog(const std::string& name);
    void StopDialog();
    void StartRecord();
    void StopRecord();
    void RefreshVoice();
    int GetRoleMaxVocie() const { return _roleMaxVocie; }
    int GetSceneObjectVocie(std::uint32_t type) const;
    void ChangeMixerVolume(const ObjectArray& args);
    void LoadGameMixerOverHandler(std::shared_ptr<Engine::AudioMixer> mixer);
    void OnPool3DSound(Engine::AudioSource* source, bool removeDicKey);
    void UnpoolCurrent3dSounds();
    void UnPoolAllEnvironment();

  private:
    AudioManager();
    void AddEventListener();
    void RemoveEventListener();
    void SetMixer(const std::string& name, double value);
    void PlayAudio(const std::shared_ptr<Engine::AudioClip>& clip, float volume, float pitch, bool loop);
    void PlayAudioDialog(const std::shared_ptr<Engine::AudioClip>& clip);
    void PlayEffectSound(Engine::AudioSource& source, const std::shared_ptr<Engine::AudioClip>& clip,
                         float pitch, bool loop, float pan, const std::string& group);
    void SetTimeOut(std::uint32_t timerId);
    void ReturnToPool(Engine::AudioSource* source);
    Engine::AudioSource* TakeSource();
    std::shared_ptr<Engine::AudioClip> Cached(const std::string& name) const;

    std::unique_ptr<ObjectPool<Engine::AudioSource*>> m_pool;
    std::vector<std::pair<std::string, double>> listenIds_;
    int _roleMaxVocie = -1;
};

}  // namespace Zentho
