/*
 * Plays background music, short effects and dialog lines in answer to events, and sets their
 * loudness through mixer groups. Start builds the scene objects and the source pool before it
 * subscribes, because the handlers use both. Clips are taken from a cache by name, and a name that
 * is not there plays nothing. Effects borrow a pooled source that a timer gives back after the
 * clip's length, while music and dialog each hold on to one source. Volumes set before the mixer
 * has loaded wait in a map and are replayed once it arrives.
 */
#include "scene/AudioManager.h"

#include <charconv>
#include <cmath>

#include "engine/core/Transform.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/SceneUtil.h"
#include "runtime/CSEventTool.h"
#include "runtime/TimerManager2.h"
#include "scene/VideoPlayCtrl.h"

namespace Zentho {

using util::LoggerHelper;

namespace {
std::unique_ptr<AudioManager>& Slot() {
    static std::unique_ptr<AudioManager> instance;
    return instance;
}
// A missing index or another type gives an empty text, which Cached and SetMixer then turn away.
std::string Text(const ObjectArray& a, std::size_t i) {
    if (i >= a.size()) return {};
    if (auto* s = std::any_cast<std::string>(&a[i])) return *s;
    if (auto* s = std::any_cast<const char*>(&a[i])) return *s;
    return {};
}
// Lua numbers arrive as double, while C++ senders may box a float or an int. Any other type counts
// as absent.
std::optional<double> Number(const ObjectArray& a, std::size_t i) {
    if (i >= a.size()) return std::nullopt;
    if (auto* d = std::any_cast<double>(&a[i])) return *d;
    if (auto* f = std::any_cast<float>(&a[i])) return *f;
    if (auto* n = std::any_cast<int>(&a[i])) return *n;
    return std::nullopt;
}
std::optional<bool> Flag(const ObjectArray& a, std::size_t i) {
    if (i >= a.size()) return std::nullopt;
    if (auto* b = std::any_cast<bool>(&a[i])) return *b;
    return std::nullopt;
}
// Looks under the parent first, then in the whole scene, and creates the object last, so a
// repeated Init picks up the existing ones. The result is attached to the parent however it was
// found.
Engine::SceneObject* FindOrCreate(const char* name, Engine::SceneObject* parent) {
    Engine::SceneObject* o = nullptr;
    if (parent)
        if (auto* t = parent->transform()->Find(name)) o = t->sceneObject();
    if (!o) o = Engine::SceneObject::Find(name);
    if (!o) o = Engine::SceneObject::Create(name);
    if (parent) o->transform()->SetParent(parent->transform(), false);
    return o;
}
// Clamps first, because converting a negative float to an unsigned type is undefined. Fractions of
// a millisecond are cut off: 1.5 gives 1500 and -1 gives 0.
std::uint32_t Ms(float seconds) {
    return static_cast<std::uint32_t>(std::max(0.f, seconds) * 1000.f);
}
}  // namespace

AudioManager::AudioManager() = default;

AudioManager& AudioManager::Instance() {
    if (!Slot()) Slot().reset(new AudioManager());
    return *Slot();
}

bool AudioManager::HasInstance() {
    return Slot() != nullptr;
}

// The listeners and the dialog timer hold a raw pointer to the instance, so they go before it is
// destroyed. Environment sounds are returned first, while the pool still exists.
void AudioManager::DisposeClass() {
    if (!Slot()) return;
    Slot()->UnPoolAllEnvironment();
    Slot()->RemoveEventListener();
    if (Slot()->dialogTimeId != 0) util::TimerManager::DelTimer(Slot()->dialogTimeId);
    Slot().reset();
}

void AudioManager::Start() {
    Init();
    AddEventListener();
}

void AudioManager::Init() {
    Engine::SceneObject* r = Engine::SceneObject::Find("soundroot");
    if (!r) {
        r = Engine::SceneObject::Create("soundroot");
        util::SceneUtil::AddToNoDestroy(r);
    }
    root = r;
    auto* bg = FindOrCreate("BGMusic", r);
    effectroot = FindOrCreate("effectroot", r);
    environmentRoot = FindOrCreate("environmentRoot", r);
    auto* src = bg->GetComponent<Engine::AudioSource>();
    if (!src) src = bg->AddComponent<Engine::AudioSource>();
    src->spatialBlend = 0;
    m_BGMusic = src;
    m_pool = std::make_unique<ObjectPool<Engine::AudioSource*>>(
        [this]() -> Engine::AudioSource* {
            // New sources hang under effectroot because SetTimeOut looks for them by name there.
            auto* o = Engine::SceneObject::Create("sound");
            if (auto* parent = effectroot.get()) o->transform()->SetParent(parent->transform(), false);
            o->transform()->SetLocalPosition({});
            o->transform()->SetLocalScale({1, 1, 1});
            return o->AddComponent<Engine::AudioSource>();
        },
        [](Engine::AudioSource*) {});
    audioClipDic.clear();
    currentPlay3dSound.clear();
    currentPlayEnvironment.clear();
    SOUND_PATH = "sound/";
    Prefabs_Path = SOUND_PATH + "prefabs/";
}

void AudioManager::AddEventListener() {
    // Clears earlier subscriptions, so a second Start does not make the handlers run twice.
    RemoveEventListener();
    // Handlers are plain function pointers and cannot capture, so the manager is passed in. The
    // name is stored with the id because removal needs both.
    auto add = [this](const char* name, void (*fn)(AudioManager&, const ObjectArray&)) {
        AudioManager* self = this;
        listenIds_.emplace_back(name,
                                CSEventTool::Add(name, [self, fn](const ObjectArray& a) { fn(*self, a); }));
    };
    add("audio.play.bg", [](AudioManager& m, const ObjectArray& a) {
        m.isInit = true;
        // Set before PlayBG, which copies it to the source when it starts a track. Without a flag
        // the music loops.
        m.isBGLoop = Flag(a, 1).value_or(true);
        m.PlayBG(Text(a, 0));
    });
    add("audio.play.sound", [](AudioManager& m, const ObjectArray& a) { m.PlaySound(Text(a, 0)); });
    add("audio.play.dialog", [](AudioManager& m, const ObjectArray& a) { m.PlayDialog(Text(a, 0)); });
    add("audio.stop.dialog", [](AudioManager& m, const ObjectArray&) { m.StopDialog(); });
    add("audio.silence", [](AudioManager& m, const ObjectArray&) { m.isInit = true; });
    add("audio.silence.lua", [](AudioManager& m, const ObjectArray& a) {
        const std::string name = Text(a, 0);
        const bool silent = Flag(a, 1).value_or(false);
        // The flags are remembered besides the mixer value so that the dialog code can tell a
        // silenced group and leave it silent. Other names change just the mixer.
        if (name == AudioConstant::BGM)
            m.isSlientBgm = silent;
        else if (name == AudioConstant::SoundEffect)
            m.isSlientSoundEffect = silent;
        m.SetMixer(name, silent ? m.m_silenceNum : m.m_musicNum);
    });
    add("audio.start.record", [](AudioManager& m, const ObjectArray&) { m.StartRecord(); });
    add("audio.stop.record", [](AudioManager& m, const ObjectArray&) { m.StopRecord(); });
    add("CHANGE_MIXER_VOLUME", [](AudioManager& m, const ObjectArray& a) { m.ChangeMixerVolume(a); });
    add("ONPOOL_ROLE_SKILL_SOUND", [](AudioManager& m, const ObjectArray& a) {
        Engine::AudioSource* s = nullptr;
        if (!a.empty())
            if (auto* o = std::any_cast<Engine::Object*>(&a[0])) s = dynamic_cast<Engine::AudioSource*>(*o);
        m.OnPool3DSound(s, true);
    });
    add("map.enter.begin", [](AudioManager& m, const ObjectArray&) { m.UnPoolAllEnvironment(); });
    add("CHANGE_PLAYER", [](AudioManager& m, const ObjectArray&) { m.UnPoolAllEnvironment(); });
    add("PLAY_Environment", [](AudioManager&, const ObjectArray&) {});
}

void AudioManager::RemoveEventListener() {
    for (const auto& [name, id] : listenIds_)
        if (id != -1) CSEventTool::Remove(name, id);
    listenIds_.clear();
}

void AudioManager::SetMixer(const std::string& name, double value) {
    if (name.empty()) {
        LoggerHelper::Error("设置音量，但是字符串有异常:空的");
        return;
    }
    if (!gameMixer) {
        // The latest value wins: a setting made before the mixer loads must not be lost to an earlier one.
        minxerUnloadedVolumeInfos[name] = value;
        return;
    }
    // The same name serves as group name and as mixer parameter, so a name without a group under
    // "Master" is logged and not set.
    if (gameAllMixerDic.contains(name))
        gameMixer->SetFloat(name, static_cast<float>(value));
    else
        LoggerHelper::Error("设置音量，但是字符串有异常:" + name);
}

void AudioManager::ChangeMixerVolume(const ObjectArray& args) {
    // A missing or non-numeric value is applied as 0.
    const auto value = Number(args, 1);
    SetMixer(Text(args, 0), value.value_or(0));
}

void AudioManager::LoadGameMixerOverHandler(std::shared_ptr<Engine::AudioMixer> mixer) {
    if (!mixer) return;
    // The mixer and the group table must both be set before the replay: without the mixer SetMixer
    // would queue the values again, and without the groups it would reject them as unknown names.
    // The queue is moved out first so the loop runs over its own copy.
    gameMixer = std::move(mixer);
    for (auto* g : gameMixer->FindMatchingGroups("Master")) gameAllMixerDic.emplace(g->name(), g);
    auto pending = std::move(minxerUnloadedVolumeInfos);
    minxerUnloadedVolumeInfos.clear();
    for (const auto& [name, value] : pending) SetMixer(name, value);
}

std::shared_ptr<Engine::AudioClip> AudioManager::Cached(const std::string& name) const {
    // The text "0" means no sound, just like an empty name.
    if (name.empty() || name == "0") return nullptr;
    auto it = audioClipDic.find(name);
    return it == audioClipDic.end() ? nullptr : it->second;
}

void AudioManager::PlayBG(const std::string& name) {
    // Asking for the current track again does not restart it. The name is recorded after Play, so
    // a request whose clip is not cached leaves the music as it is and can be repeated later.
    if (curBgMusic && *curBgMusic == name) return;
    auto clip = Cached(name);
    auto* src = m_BGMusic.get();
    if (!clip || !src) return;
    src->clip = clip;
    src->volume = 1;
    src->pitch = m_pitch;
    src->loop = isBGLoop;
    src->priority = 0;
    src->panStereo = 0;
    src->spatialBlend = 0;
    auto it = gameAllMixerDic.find(AudioConstant::BGM);
    // Without a loaded mixer or a matching group the source plays unrouted, and the BGM mixer
    // volume does not reach it.
    src->outputAudioMixerGroup = gameMixer && it != gameAllMixerDic.end() ? it->second : nullptr;
    src->Play();
    curBgMusic = name;
}

void AudioManager::StopBG() {
    if (auto* src = m_BGMusic.get()) src->Stop();
}

Engine::AudioSource* AudioManager::TakeSource() {
    // Null until Init has made the pool.
    return m_pool ? m_pool->GetObject() : nullptr;
}

void AudioManager::PlayEffectSound(Engine::AudioSource& s, const std::shared_ptr<Engine::AudioClip>& clip,
                                   float pitch, bool loop, float pan, const std::string& group) {
    s.clip = clip;
    s.volume = 1;
    s.pitch = pitch;
    s.loop = loop;
    s.priority = 0;
    s.panStereo = pan;
    s.spatialBlend = 0;
    auto it = gameAllMixerDic.find(group);
    s.outputAudioMixerGroup =
        !group.empty() && gameMixer && it != gameAllMixerDic.end() ? it->second : nullptr;
    if (loop)
        s.Play();
    else
        s.PlayOneShot(clip);
}

void AudioManager::PlaySound(const std::string& name) {
    auto clip = Cached(name);
    if (clip) PlayAudio(clip, m_musicNum, 1, false);
}

// The volume argument is unnamed and ignored; loudness comes from the SoundEffect group. A clip
// that is not loaded yet is dropped, not queued.
void AudioManager::PlayAudio(const std::shared_ptr<Engine::AudioClip>& clip, float, float pitch, bool loop) {
    if (!clip || !clip->loaded) return;
    auto* s = TakeSource();
    if (!s) return;
    s->SetEnabled(true);
    PlayEffectSound(*s, clip, pitch, loop, 0, AudioConstant::SoundEffect);
    // The source carries its timer's id as its name, so the timer can find it again.
    auto holder = std::make_shared<std::uint32_t>(0);
    // The id is known only once AddTimer returns, so the callback reads it through the shared
    // holder filled in just after. With id 17 the source is renamed "17", and SetTimeOut(17) finds
    // the child of that name.
    const std::uint32_t id =
        util::TimerManager::AddTimer(Ms(clip->length), 0, [this, holder] { SetTimeOut(*holder); });
    *holder = id;
    s->sceneObject()->SetName(std::to_string(id));
}

void AudioManager::SetTimeOut(std::uint32_t timerId) {
    // The timer is removed even when the source can no longer be found. A source moved out from
    // under effectroot or renamed since is left alone.
    util::TimerManager::DelTimer(timerId);
    auto* effects = effectroot.get();
    if (!effects) return;
    const std::string name = std::to_string(timerId);
    if (auto* t = effects->transform()->Find(name))
        if (auto* s = t->sceneObject()->GetComponent<Engine::AudioSource>()) ReturnToPool(s);
}

void AudioManager::ReturnToPool(Engine::AudioSource* s) {
    s->Stop();
    // Drops this source's share of the clip, so an idle source does not keep it in memory.
    s->clip.reset();
    s->SetEnabled(false);
    if (m_pool) m_pool->DisposeObject(s);
}

void AudioManager::PlayDialog(const std::string& name) {
    auto clip = Cached(name);
    if (clip) PlayAudioDialog(clip);
}

void AudioManager::PlayAudioDialog(const std::shared_ptr<Engine::AudioClip>& clip) {
    // One source is borrowed on the first line and reused for later ones, so a new line cuts off
    // the one before.
    if (!dialogSource) dialogSource = TakeSource();
    auto* s = dialogSource.get();
    if (!s) return;
    s->Stop();
    // StopDialog leaves the source disabled, so it has to be enabled again for each line.
    s->SetEnabled(true);
    SetMixer(AudioConstant::UI, 20);
    // Music is lowered under the voice unless the player silenced music or effects; setting the
    // level then could make silenced music audible.
    if (!isSlientBgm && !isSlientSoundEffect) SetMixer(AudioConstant::BGM, m_dialogMusicNum);
    SetMixer(AudioConstant::Dialog_UI, m_dialogNum);
    PlayEffectSound(*s, clip, 1, false, 0, AudioConstant::Dialog_UI);
    // The previous line's timer would otherwise stop the new one. If a 4 s line starts 2 s into a
    // 5 s line, the old timer would cut it after 3 s.
    if (dialogTimeId != 0) util::TimerManager::DelTimer(dialogTimeId);
    auto holder = std::make_shared<std::uint32_t>(0);
    dialogTimeId = util::TimerManager::AddTimer(Ms(clip->length), 0, [this, holder] {
        util::TimerManager::DelTimer(*holder);
        // Clears the stored id only if it is still this timer's, so a newer line's timer stays
        // known and can be cancelled.
        if (dialogTimeId == *holder) dialogTimeId = 0;
        StopDialog();
    });
    *holder = dialogTimeId;
}

void AudioManager::StopDialog() {
    auto* s = dialogSource.get();
    if (!s) return;
    if (auto* bg = m_BGMusic.get(); bg && bg->volume > 0) {
        bg->volume = m_soundValue;
        // Brings the music back from its dialog level, but keeps it down if it was silenced
        // meanwhile.
        SetMixer(AudioConstant::BGM, isSlientBgm ? -80.0 : m_musicNum);
    }
    s->Stop();
    s->clip.reset();
    s->SetEnabled(false);
}

void AudioManager::StartRecord() {
    auto* bg = m_BGMusic.get();
    if (!bg || !(bg->volume > 0)) return;
    bg->volume = 1;
    SetMixer(AudioConstant::BGM, m_recordBgMusicVolume);
}

void AudioManager::StopRecord() {
    auto* bg = m_BGMusic.get();
    // mBGSilence keeps the end of a recording from bringing back music that is switched off.
    if (!bg || bg->volume < 0 || mBGSilence) return;
    bg->volume = 1;
    SetMixer(AudioConstant::BGM, m_musicNum);
}

void AudioManager::RefreshVoice() {
    // Copies the setting into the flag StopRecord checks, provided the music source exists. The
    // effects root is switched on here but not off.
    if (m_BGMusic) mBGSilence = mSilence_BG;
    if (auto* e = effectroot.get(); e && !mSilence_Effect) e->SetActive(true);
}

int AudioManager::GetSceneObjectVocie(std::uint32_t type) const {
    // Uses find, so asking about an unknown type returns 0 without adding an entry.
    auto it = maxVoiceInfos.find(type);
    return it == maxVoiceInfos.end() ? 0 : static_cast<int>(it->second.size());
}

void AudioManager::OnPool3DSound(Engine::AudioSource* s, bool removeDicKey) {
    if (!s) return;
    // A reference to the object's own name, still read after the source is back in the pool, so
    // nothing in between may rename or destroy the object.
    const std::string& name = s->sceneObject()->name();
    if (removeDicKey) {
        // Only a name that is a timer id names a timer to remove.
        std::uint32_t id = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
        // The whole name must be digits: "17" is a timer id, while "sound" or "17a" is not.
        if (ec == std::errc{} && end == name.data() + name.size()) {
            util::TimerManager::DelTimer(id);
            currentPlay3dSound.erase(id);
        }
    }
    s->outputAudioMixerGroup = nullptr;
    // A 3D source may hang elsewhere in the scene; pooled sources belong under effectroot, where
    // SetTimeOut searches.
    if (auto* e = effectroot.get()) s->transform()->SetParent(e->transform(), false);
    ReturnToPool(s);
    // Frees the sound's place in the count GetSceneObjectVocie reports, stopping at the first type
    // that lists the name.
    for (auto& [type, infos] : maxVoiceInfos)
        if (infos.erase(name) > 0) break;
}

void AudioManager::UnpoolCurrent3dSounds() {
    // Passes false because erasing from currentPlay3dSound inside this loop would invalidate its
    // iterator. The map is emptied in one go afterwards.
    for (auto& [id, ref] : currentPlay3dSound) OnPool3DSound(ref.get(), false);
    currentPlay3dSound.clear();
}

void AudioManager::UnPoolAllEnvironment() {
    // References whose source is gone come out null and are skipped by OnPool3DSound.
    for (auto& ref : currentPlayEnvironment) OnPool3DSound(ref.get(), false);
    currentPlayEnvironment.clear();
}

}  // namespace Zentho
