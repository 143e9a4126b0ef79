/*
 * Simulates video playback by moving a playhead along a timeline. OpenVideoFromFile copies the
 * timeline scripted for a location, or a default one for an existing file, and the control calls
 * only record themselves and change state. Update does the rest: it announces readiness, then the
 * first frame, then advances by scaled game time and emits errors, subtitle changes and the
 * finish. Listeners run inside Update and may change the player, so its state is checked again
 * after events that playback continues past.
 */
#include "engine/media/MediaPlayer.h"

#include <charconv>
#include <filesystem>
#include <unordered_map>

#include "engine/loop/Time.h"

namespace Engine {

namespace {
// Shared by all players and kept until ClearScripts, so a script left by one test is still seen by
// the next.
std::unordered_map<std::string, MediaPlayer::Timeline>& Scripts() {
    static std::unordered_map<std::string, MediaPlayer::Timeline> scripts;
    return scripts;
}
}  // namespace

const char* MediaEventName(MediaEventType type) {
    switch (type) {
        case MediaEventType::MetaDataReady:
            return "MetaDataReady";
        case MediaEventType::ReadyToPlay:
            return "ReadyToPlay";
        case MediaEventType::Started:
            return "Started";
        case MediaEventType::FirstFrameReady:
            return "FirstFrameReady";
        case MediaEventType::FinishedPlaying:
            return "FinishedPlaying";
        case MediaEventType::Closing:
            return "Closing";
        case MediaEventType::Error:
            return "Error";
        case MediaEventType::SubtitleChange:
            return "SubtitleChange";
    }
    return "Unknown";
}

void MediaPlayer::Script(std::string location, Timeline timeline) {
    Scripts()[std::move(location)] = std::move(timeline);
}

void MediaPlayer::ClearScripts() {
    Scripts().clear();
}

void MediaPlayer::AddListener(Listener listener) {
    if (!listener) return;
    for (const auto& l : listeners_)
        if (l.Key() == listener.Key()) return;
    listeners_.push_back(std::move(listener));
}

bool MediaPlayer::OpenVideoFromFile(std::string_view pathOrUrl, bool autoPlay) {
    // Recorded before the location is checked, so a failed open appears in the call list too.
    calls_.push_back("Open " + std::string(pathOrUrl));
    auto it = Scripts().find(std::string(pathOrUrl));
    Timeline timeline;
    if (it != Scripts().end()) {
        timeline = it->second;
    } else {
        std::error_code ec;
        // Nothing has been changed yet at this point, so a failed open leaves an already open
        // video as it was.
        if (pathOrUrl.empty() || !std::filesystem::is_regular_file(std::filesystem::path(pathOrUrl), ec))
            return false;
    }
    // This is the player's own copy: later Script or ClearScripts calls do not affect it, and
    // subtitles loaded with EnableSubtitles before this call are replaced.
    timeline_ = std::move(timeline);
    location_ = std::string(pathOrUrl);
    subtitle_.clear();
    time_ = 0;
    open_ = true;
    playing_ = autoPlay;
    readySent_ = firstFrameSent_ = errorSent_ = false;
    return true;
}

void MediaPlayer::Play() {
    calls_.emplace_back("Play");
    if (open_) playing_ = true;
}

void MediaPlayer::Pause() {
    calls_.emplace_back("Pause");
    playing_ = false;
}

void MediaPlayer::CloseVideo() {
    calls_.emplace_back("Close");
    open_ = playing_ = false;
    subtitle_.clear();
    time_ = 0;
}

void MediaPlayer::SetLooping(bool loop) {
    calls_.push_back(std::string("Loop ") + (loop ? "1" : "0"));
    loop_ = loop;
}

void MediaPlayer::SetMuted(bool muted) {
    calls_.push_back(std::string("Mute ") + (muted ? "1" : "0"));
    muted_ = muted;
}

void MediaPlayer::SetVolume(float volume) {
    calls_.push_back("Volume " + std::to_string(volume));
    volume_ = volume;
}

void MediaPlayer::EnableSubtitles(std::string_view text) {
    calls_.emplace_back("Subtitles");
    std::vector<Subtitle> subs;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Moves past the line before it is parsed, so the continue statements below cannot loop
        // forever on a bad line.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        const auto bar = line.find('|');
        if (bar == std::string_view::npos) continue;
        double at = 0;
        // A line whose time does not parse is skipped: "2.5|Hello" gives a subtitle at 2.5, while
        // "x|Hello" gives none.
        if (std::from_chars(line.data(), line.data() + bar, at).ec != std::errc{}) continue;
        subs.push_back({at, std::string(line.substr(bar + 1))});
    }
    timeline_.subtitles = std::move(subs);
}

void MediaPlayer::Emit(MediaEventType type, MediaErrorCode code) {
    // A copy: a listener may close the video or add listeners.
    auto listeners = listeners_;
    for (auto& l : listeners) l(this, type, code);
}

void MediaPlayer::Update() {
    if (!open_) return;
    if (!readySent_) {
        readySent_ = true;
        Emit(MediaEventType::ReadyToPlay);
        // Readiness takes an Update of its own, even when paused, and the playhead does not move
        // in it. An autoplaying 1 s clip at 0.25 s per frame therefore finishes on the fifth
        // Update.
        return;
    }
    if (!playing_) return;
    if (!firstFrameSent_) {
        firstFrameSent_ = true;
        Emit(MediaEventType::FirstFrameReady);
        // The listener may have paused or closed the video, in which case the playhead must stay
        // where it is.
        if (!open_ || !playing_) return;
    }
    const double before = time_;
    time_ += Time::deltaTime();
    // Checked before subtitles and the end, so an error due in the same frame wins and
    // FinishedPlaying is not sent.
    if (timeline_.errorAt && !errorSent_ && time_ >= *timeline_.errorAt) {
        errorSent_ = true;
        playing_ = false;
        Emit(MediaEventType::Error, timeline_.error);
        return;
    }
    std::string text = subtitle_;
    // The last entry in list order whose time has come wins, so entries need ascending times. If
    // one frame passes several, only the final text is announced.
    for (const auto& s : timeline_.subtitles)
        if (s.at <= time_) text = s.text;
    // A frame with zero delta, such as at time scale 0, does not change the subtitle.
    if (text != subtitle_ && before < time_) {
        subtitle_ = text;
        Emit(MediaEventType::SubtitleChange);
        if (!open_ || !playing_) return;
    }
    if (time_ >= timeline_.duration) {
        if (loop_) {
            // Looping restarts at exactly 0, dropping any overshoot, and sends neither
            // FinishedPlaying nor a SubtitleChange for the cleared text.
            time_ = 0;
            subtitle_.clear();
            return;
        }
        playing_ = false;
        Emit(MediaEventType::FinishedPlaying);
    }
}

}  // namespace Engine
