/*
 * Keeps audio as plain state: sources log calls and flip a playing flag, which no clock clears
 * when a clip's length has passed.
 */
#include "engine/audio/Audio.h"

namespace Engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, float lengthSeconds, bool loaded) {
    auto c = std::make_shared<AudioClip>();
    c->SetName(std::move(name));
    c->length = lengthSeconds;
    c->loaded = loaded;
    return c;
}

// Compares whole names, not path prefixes; the returned pointers stay owned by `groups`.
std::vector<AudioMixerGroup*> AudioMixer::FindMatchingGroups(const std::string& path) const {
    std::vector<AudioMixerGroup*> out;
    const bool all = path == "Master";
    for (const auto& g : groups)
        if (all || g->name() == path) out.push_back(g.get());
    return out;
}

bool AudioMixer::SetFloat(const std::string& name, float value) {
    // After writing 1 and then 2 to one name, `writes` holds both and `values_` only 2.
    writes.emplace_back(name, value);
    values_[name] = value;
    return true;
}

// A name never set gives false and leaves `value` untouched.
bool AudioMixer::GetFloat(const std::string& name, float& value) const {
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    value = it->second;
    return true;
}

void AudioSource::Play() {
    // A null clip is still logged, with an empty name.
    calls.push_back("Play " + (clip ? clip->name() : std::string()));
    playing_ = clip != nullptr;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c) {
    calls.push_back("PlayOneShot " + (c ? c->name() : std::string()));
    playing_ = c != nullptr;
}

void AudioSource::Stop() {
    calls.emplace_back("Stop");
    playing_ = false;
}

}  // namespace Engine
