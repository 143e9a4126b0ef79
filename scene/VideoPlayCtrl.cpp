/*
 * Drives one media player and one UI plane: a play request is resolved to a location, opened, and
 * from then on steered by the player's own notifications. PlayResource and PlayByUrl store the
 * request's loop flag, size and name first, because the later events and the plane's resizing read
 * them back from the component. AfterOpen then sets looping and subtitles and subscribes
 * OnVideoEvent, which starts playback, sizes the plane and reports the end. Endings and failures
 * share one event, ON_VIDEO_COMPLETE, so a script waiting for it also hears of a video that could
 * not be opened.
 */
#include "scene/VideoPlayCtrl.h"

#include "assets/AssetLoader2.h"
#include "engine/platform/Log.h"
#include "foundation/FileManager.h"
#include "runtime/CSEventTool.h"
#include "runtime/CSEventType.h"

namespace Zentho {

namespace {
// A missing name becomes an empty std::any instead of being dropped, so the arguments that follow
// it in an event keep their positions.
std::any NameArg(const std::optional<std::string>& name) {
    return name ? std::any(*name) : std::any();
}
}  // namespace

VideoPlayCtrl::UrlResolver VideoPlayCtrl::DefaultVideoUrlResolver() {
    return [](std::string_view fileName) -> std::optional<std::string> {
        return Sys::AssetLoader2::Instance()->GetVideoUrl(std::string(fileName));
    };
}

VideoPlayCtrl::UrlResolver& VideoPlayCtrl::videoUrlResolver() {
    // Built on the first call and shared by all instances; since a reference is returned,
    // assigning to it replaces the resolver for every later lookup.
    static UrlResolver resolver = DefaultVideoUrlResolver();
    return resolver;
}

std::optional<std::string> VideoPlayCtrl::GetVideoUrl(std::string_view fileName) const {
    // An empty name, or a resolver that was cleared, gives an empty string, which PlayResource
    // treats like nullopt: it completes without opening anything.
    if (fileName.empty() || !videoUrlResolver()) return std::string();
    return videoUrlResolver()(fileName);
}

void VideoPlayCtrl::Play(std::string_view fileName, std::string_view subtitle, int w, int h) {
    PlayResource(fileName, subtitle, w, h, false);
}

void VideoPlayCtrl::PlayLoop(std::string_view fileName, std::string_view subtitle, int w, int h) {
    PlayResource(fileName, subtitle, w, h, true);
}

void VideoPlayCtrl::PlayResource(std::string_view fileName, std::string_view subtitle, int w, int h,
                                 bool loop) {
    isLoop = loop;
    width = w;
    height = h;
    m_FileName = std::string(fileName);
    const auto url = GetVideoUrl(fileName);
    if (!url || url->empty()) {
        OnComplete();
        return;
    }
    auto* player = mediaPlayer.get();
    // isPlay keeps its value from one video to the next, so a pause set through SetPlayOrPause
    // still applies here; PlayByUrl passes true instead.
    if (!player || !player->OpenVideoFromFile(*url, isPlay)) {
        OnError(static_cast<int>(Engine::MediaErrorCode::LoadFailed));
        return;
    }
    AfterOpen(subtitle);
}

void VideoPlayCtrl::PlayByUrl(std::optional<std::string_view> url, std::string_view subtitle, int w, int h,
                              bool loop) {
    isLoop = loop;
    width = w;
    height = h;
    // The events carry only the file name taken from the URL; without a URL the name is unset, and
    // NameArg sends an empty argument.
    m_FileName = url ? Tools::FilePathHelper::GetFileName(*url) : std::nullopt;
    if (!url || url->empty()) {
        OnComplete();
        return;
    }
    auto* player = mediaPlayer.get();
    if (!player || !player->OpenVideoFromFile(*url, true)) {
        OnStop();
        SendComplete();
        return;
    }
    AfterOpen(subtitle);
}

void VideoPlayCtrl::AfterOpen(std::string_view subtitle) {
    // Not checked for null: both callers get here only after opening a video on this same player.
    auto* player = mediaPlayer.get();
    player->SetLooping(isLoop);
    if (!subtitle.empty()) player->EnableSubtitles(subtitle);
    player->AddListener({this, &VideoPlayCtrl::OnVideoEvent});
}

void VideoPlayCtrl::SetPlayOrPause(bool play) {
    isPlay = play;
    if (auto* player = mediaPlayer.get()) play ? player->Play() : player->Pause();
}

void VideoPlayCtrl::SetAudioMute(bool val) {
    if (auto* player = mediaPlayer.get()) player->SetMuted(val);
}

void VideoPlayCtrl::SetAudioVol(float val) {
    if (auto* player = mediaPlayer.get()) player->SetVolume(val);
}

void VideoPlayCtrl::Stop() {
    OnStop();
}

void VideoPlayCtrl::OnVideoEvent(Engine::MediaPlayer* player, Engine::MediaEventType kind,
                                 Engine::MediaErrorCode code) {
    // Errors are handled before the kind is looked at, so a notification with an error code never
    // starts playback or resizes the plane.
    if (code != Engine::MediaErrorCode::None) {
        OnError(static_cast<int>(code));
        return;
    }
    using K = Engine::MediaEventType;
    switch (kind) {
        case K::ReadyToPlay:
            if (isPlay && player) player->Play();
            break;
        case K::FirstFrameReady:
            // The plane gets its size only now, once there is a picture to show; OnStop shrinks it
            // back to 0 by 0.
            if (auto* plane = videoPlane.get())
                plane->SetSizeDelta({static_cast<float>(width), static_cast<float>(height)});
            CSEventTool::Send(CSEventType::ON_VIDEO_FIRSTFRAME_READY, {NameArg(m_FileName)});
            break;
        case K::FinishedPlaying:
            OnComplete();
            break;
        case K::SubtitleChange:
            // A change to an empty subtitle sends no event.
            if (player && !player->currentSubtitle().empty())
                CSEventTool::Send(CSEventType::ON_VIDEO_SUBTITLE_CHANGE,
                                  {std::any(player->currentSubtitle()), NameArg(m_FileName)});
            break;
        default:
            break;
    }
    Engine::Log::Info(std::string("Event: ") + Engine::MediaEventName(kind));
}

void VideoPlayCtrl::OnComplete() {
    // A looping video stays open and visible when it reaches its end, yet the completion event
    // still goes out.
    if (!isLoop) OnStop();
    SendComplete();
}

void VideoPlayCtrl::SendComplete() const {
    CSEventTool::Send(CSEventType::ON_VIDEO_COMPLETE, {NameArg(m_FileName)});
}

void VideoPlayCtrl::OnError(int errorCode) {
    OnStop();
    // The second argument, the error code, is what tells a failure from a normal end, where only
    // the name is sent.
    CSEventTool::Send(CSEventType::ON_VIDEO_COMPLETE, {NameArg(m_FileName), std::any(errorCode)});
}

void VideoPlayCtrl::OnStop() {
    if (auto* player = mediaPlayer.get()) player->CloseVideo();
    if (auto* plane = videoPlane.get()) plane->SetSizeDelta({0, 0});
}

}  // namespace Zentho
