#pragma once
// The media-player component (a video plug-in's shape) with a fake backend: nothing decodes; each opened
// location plays a scripted timeline on game time, and every call is recorded. Tests script timelines with
// `MediaPlayer::Script`; a location with no script opens when it names an existing file (a 1 s clip).
// Main thread only; notifications are delivered from `Update`.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Component.h"

namespace Engine {

enum class MediaEventType {
    MetaDataReady,
    ReadyToPlay,
    Started,
    FirstFrameReady,
    FinishedPlaying,
    Closing,
    Error,
    SubtitleChange,
};
const char* MediaEventName(MediaEventType type);

// The plug-in's error codes.
enum class MediaErrorCode { None = 0, LoadFailed = 100, DecodeFailed = 200 };

class MediaPlayer : public Component {
  public:
    struct Subtitle {
        double at = 0;
        std::string text;
    };
    // What a location plays: events come at these playback times.
    struct Timeline {
        double duration = 1.0;
        std::vector<Subtitle> subtitles;
        std::optional<double> errorAt;  // playback time of a decode failure
        MediaErrorCode error = MediaErrorCode::DecodeFailed;
    };
    static void Script(std::string location, Timeline timeline);
    static void ClearScripts();

    using Listener = Callback<void(MediaPlayer*, MediaEventType, MediaErrorCode)>;
    // A listener that is already registered (same key) is not added again.
    void AddListener(Listener listener);
    std::size_t listenerCount() const { return listeners_.size(); }

    // False when the location cannot be opened (no script, no such file).
    bool OpenVideoFromFile(std::string_view pathOrUrl, bool autoPlay);
    void Play();
    void Pause();
    void CloseVideo();
    void SetLooping(bool loop);
    void SetMuted(bool muted);
    void SetVolume(float volume);
    // Loads subtitles from text ("seconds|text" per line); the timeline's own subtitles are replaced.
    void EnableSubtitles(std::string_view text);

    bool isOpen() const { return open_; }
    bool isPlaying() const { return playing_; }
    bool looping() const { return loop_; }
    bool muted() const { return muted_; }
    float volume() const { return volume_; }
    double playhead() const { return time_; }
    const std::string& location() const { return location_; }
    const std::string& currentSubtitle() const { return subtitle_; }
    // Every call in order ("Open path", "Play", "Pause", "Close", "Loop 1", "Mute 1", "Volume 0.5",
    // "Subtitles").
    const std::vector<std::string>& calls() const { return calls_; }

    void Update() override;

  private:
    void Emit(MediaEventType type, MediaErrorCode code = MediaErrorCode::None);

    std::vector<Listener> listeners_;
    std::vector<std::string> calls_;
    Timeline timeline_;
    std::string location_;
    std::string subtitle_;
    double time_ = 0;
    float volume_ = 1;
    bool open_ = false, playing_ = false, loop_ = false, muted_ = false;
    bool readySent_ = false, firstFrameSent_ = false, errorSent_ = false;
};

}  // namespace Engine
