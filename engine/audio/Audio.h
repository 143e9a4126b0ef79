#pragma once
// Audio of the headless engine: clips, sources and a mixer with groups and exposed parameters. Nothing is
// heard; every source call and mixer write is recorded for tests. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {

// An audio clip: its length, whether its data is in memory, and the bytes it came from (a bundle's clip
// keeps its bytes; nothing decodes them headless).
class AudioClip : public Object {
  public:
    AudioClip() = default;
    AudioClip(std::string name, std::vector<std::uint8_t> bytes)
        : Object(std::move(name)), bytes_(std::move(bytes)) {}
    static std::shared_ptr<AudioClip> Create(std::string name, float lengthSeconds, bool loaded = true);
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    float length = 0;
    bool loaded = true;  // the audio data is in memory

  private:
    std::vector<std::uint8_t> bytes_;
};

class AudioMixerGroup : public Object {
  public:
    explicit AudioMixerGroup(std::string groupName) { SetName(std::move(groupName)); }
};

class AudioMixer : public Object {
  public:
    // Groups in declaration order; the first is "Master".
    std::vector<std::shared_ptr<AudioMixerGroup>> groups;
    // The groups whose path matches `path` ("Master" gives every group below and including it).
    std::vector<AudioMixerGroup*> FindMatchingGroups(const std::string& path) const;
    bool SetFloat(const std::string& name, float value);
    bool GetFloat(const std::string& name, float& value) const;
    // Every SetFloat in order.
    std::vector<std::pair<std::string, float>> writes;

  private:
    std::map<std::string, float> values_;
};

class AudioSource : public Component {
  public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1, pitch = 1, panStereo = 0, spatialBlend = 0;
    int priority = 128;
    bool loop = false;
    AudioMixerGroup* outputAudioMixerGroup = nullptr;

    void Play();
    void PlayOneShot(const std::shared_ptr<AudioClip>& c);
    void Stop();
    bool isPlaying() const { return playing_; }
    // "Play name", "PlayOneShot name", "Stop".
    std::vector<std::string> calls;

  private:
    bool playing_ = false;
};

}  // namespace Engine
