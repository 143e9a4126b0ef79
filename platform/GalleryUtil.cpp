/*
 * Fetches and caches avatar pictures, uploads a newly picked one, and saves screenshots and
 * photos. GetFaceSpriteById answers from disk or starts DownloadFace; requests for an id already
 * loading wait in loadingFaceDic until CallLuaCallback answers them together. A picked picture
 * comes in through the methods bound in Awake, is cut to a circle and goes to UploadFace, while
 * `uploading` blocks another pick. Downloads, uploads and screen captures are routines that wait
 * without blocking the frame, whereas HttpPost blocks its caller.
 */
#include "platform/GalleryUtil.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/EnvSetting.h"
#include "engine/core/SceneObject.h"
#include "engine/host/HostActivity.h"
#include "engine/net/HttpClient.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/SafeFile.h"
#include "foundation/CommonUtil.h"
#include "foundation/DesCipher.h"
#include "foundation/FileUtilNew.h"
#include "foundation/LocalConfig.h"
#include "foundation/LoggerHelper.h"
#include "foundation/OutsideText.h"
#include "foundation/StringTools.h"
#include "net/CSWWWMgr.h"
#include "platform/BaseHomeController.h"
#include "platform/lua/PlatformBindings.h"
#include "runtime/TimeCtrl.h"

namespace Zentho::Sys {

using util::LoggerHelper;
namespace fs = std::filesystem;

namespace {

// Once the component is gone, get() gives null and GetInstance finds or creates it again.
Engine::WeakRef<GalleryUtil> g_gallery;

std::string DataRoot() {
    return util::FileUtilNew::GetPersisitPath();
}

bool IsHttpUrl(const std::string& url) {
    return url.starts_with("http://") || url.starts_with("https://");
}

bool Is2xx(long status) {
    return status >= 200 && status < 300;
}

// A picture we agree to keep: PNG/JPEG whose header size lies within the cap.
bool AcceptableImage(std::span<const std::uint8_t> bytes) {
    return !GalleryUtil::PictureRefusal(bytes);
}

// The size a PNG's IHDR chunk declares, read without the decoder.
std::optional<std::pair<int, int>> PngHeaderSize(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kHead[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // The width stands at byte 16 and the height at byte 20, right after the fixed head, so 24
    // bytes must be present before either is read.
    if (b.size() < 24 || !std::equal(std::begin(kHead), std::end(kHead), b.begin())) return std::nullopt;
    auto be = [&](std::size_t at) {
        // Most significant byte first: 0, 0, 2, 0 gives 512. The widening to uint32 comes before
        // the shift, so a high first byte does not overflow an int.
        return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
               (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
    };
    const std::uint32_t w = be(16), h = be(20);
    // Refusing sizes above INT32_MAX keeps the casts below from turning negative.
    if (w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return std::nullopt;
    return std::pair<int, int>{static_cast<int>(w), static_cast<int>(h)};
}

void ReadSettingsOnce() {
    // A local static is initialised once, so later calls cost nothing and later changes of the
    // environment are not seen. The current value serves as each setting's default.
    static const bool read = [] {
        GalleryUtil::maxImageBytes =
            Engine::PositiveEnvSetting("ZENTHO_AVATAR_MAX_BYTES", GalleryUtil::maxImageBytes);
        GalleryUtil::downloadTimeoutMs = static_cast<long>(
            Engine::PositiveEnvSetting("ZENTHO_AVATAR_TIMEOUT_MS", GalleryUtil::downloadTimeoutMs));
        GalleryUtil::postTimeoutMs = static_cast<long>(
            Engine::PositiveEnvSetting("ZENTHO_HTTP_POST_TIMEOUT_MS", GalleryUtil::postTimeoutMs));
        return true;
    }();
    (void)read;
}

// Milliseconds left of a deadline that began at `start`, at least one.
long LeftOf(std::chrono::steady_clock::time_point start, long deadlineMs) {
    const auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    // With a deadline of 10000 ms, 3200 used leave 6800; 10400 used would give -400, which is
    // raised to 1 so the next request still gets a positive limit.
    return std::max(1L, deadlineMs - static_cast<long>(used));
}

// Borrows the text's memory, so the string must outlive the span.
std::span<const std::uint8_t> BytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Both paths are resolved first, so ".." and links cannot hide where the file really lies, and the
// file itself need not exist yet. An error while resolving counts as outside.
bool UnderDataRoot(const fs::path& p) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(DataRoot(), ec);
    if (ec) return false;
    fs::path full = fs::weakly_canonical(fs::absolute(p, ec), ec);
    if (ec) return false;
    auto r = root.begin(), f = full.begin();
    // Compared folder by folder instead of as text, so "/data/root2" does not pass as being under
    // "/data/root".
    for (; r != root.end(); ++r, ++f)
        if (f == full.end() || *r != *f) return false;
    // At least one part must be left over: the root itself is not accepted.
    return f != full.end();
}

bool WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
    return Engine::SafeFile::WriteAtomic(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
}

}  // namespace

// An object of this name already in the scene is reused; a new one is kept across scene loads. The
// bindings and settings come before the component, so its methods find them ready.
GalleryUtil* GalleryUtil::GetInstance() {
    if (auto* g = g_gallery.get()) return g;
    InstallLuaBindings();
    Engine::SceneObject* go = Engine::SceneObject::Find(kObjectName);
    if (!go) {
        go = Engine::SceneObject::Create(kObjectName);
        go->DontDestroyOnLoad();
    }
    ReadSettingsOnce();
    // A value above INT32_MAX is ignored and the present cap stays, so the cast cannot wrap.
    if (auto edge = Engine::EnvInteger("ZENTHO_AVATAR_MAX_EDGE"); edge && *edge <= INT32_MAX)
        maxImageEdge = static_cast<int>(*edge);
    auto* g = go->GetOrAddComponent<GalleryUtil>();
    g_gallery = g;
    return g;
}

// The host reaches these methods by name with an untyped argument. The first two take the picked
// picture as Base64 text or from the file face.png, and both end in CircleImage_Upload. An
// argument of another type or a missing file leaves `bytes` empty, which is refused there as no
// image.
void GalleryUtil::Awake() {
    BindMethod("SetFaceImgFromGalleryStr", [this](const std::any& arg) {
        const auto* text = std::any_cast<std::string>(&arg);
        std::vector<std::uint8_t> bytes;
        try {
            if (text) bytes = util::des::Base64Decode(*text);
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("SetFaceImgFromGalleryStr: ") + e.what(), false);
            return;
        }
        CircleImage_Upload(bytes);
    });
    BindMethod("SetFaceImgFromGallery", [this](const std::any&) {
        std::ifstream in(fs::path(DataRoot()) / "face.png", std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        CircleImage_Upload(bytes);
    });
    BindMethod("SaveImageToPhotosAlbumCallBack", [this](const std::any& arg) {
        const auto* text = std::any_cast<std::string>(&arg);
        SaveImageToPhotosAlbumCallBack(text ? *text : std::string());
    });
}

void GalleryUtil::Start() {
    // The lists start empty with the component; requests made before its first frame (in the frame of the
    // first GetInstance) stay and are answered.
    SetFaceImageSize();
}

void GalleryUtil::SetFaceImageSize() {
    // A failed host call is only logged, so Start still completes.
    try {
        (void)Engine::HostActivity::Current().Call("SetFaceImageSize", {static_cast<std::int32_t>(imgSize)});
    } catch (const Engine::HostException& e) {
        LoggerHelper::Error(std::string("SetFaceImageSize: ") + e.what(), false);
    }
    stateStr = "设置头像大小";
}

// Gives the reason for refusing, or none when the picture is acceptable. Only the header is read,
// so an oversized picture is turned down before memory goes into decoding it. With a cap of 2048,
// a 4096 by 100 picture gives "4096x100 over the cap".
std::optional<std::string> GalleryUtil::PictureRefusal(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return "empty";
    auto size = Engine::Texture::ImageSize(bytes);
    // The decoder's reader turns down sizes too large for it; their header still says what they are.
    if (!size) size = PngHeaderSize(bytes);
    if (!size) return "not PNG/JPEG";
    const auto [w, h] = *size;
    if (w <= 0 || h <= 0 || w > maxImageEdge || h > maxImageEdge)
        return std::to_string(w) + "x" + std::to_string(h) + " over the cap";
    return std::nullopt;
}

std::optional<std::int64_t> GalleryUtil::ImageIdOf(double faceId) {
    // Lua numbers are doubles. NaN, infinities and values too large to be exact are refused before
    // the cast, which would be undefined for them.
    if (!std::isfinite(faceId) || std::abs(faceId) > 9.0e15) return std::nullopt;
    auto id = static_cast<std::int64_t>(faceId);
    if (id >= DEFAULT_FACE_BEGIN_ID && id <= DEFAULT_FACE_END_ID) return std::nullopt;
    // Ids above the built-in range move down by 11 and those below it stay. If DEFAULT_FACE_END_ID
    // were 20, face 25 would have image id 14.
    return id > DEFAULT_FACE_END_ID ? id - 11 : id;
}

std::string GalleryUtil::FacePath(std::int64_t imageId) const {
    return DataRoot() + "/face/" + std::to_string(imageId) + ".png";
}

// A sprite is returned only when the picture is already on disk. A built-in face gives null
// without a callback; otherwise null means the callback brings the answer, at once for an
// impossible id or after the download. For a picture, the callback's number is the image id, not
// the face id passed in.
std::shared_ptr<Engine::Sprite> GalleryUtil::GetFaceSpriteById(double faceId, LuaCallback luaCallback) {
    auto imageId = ImageIdOf(faceId);
    if (!imageId) {
        // The upper bound is one past the end because ImageIdOf cuts off the fraction: with an end
        // of 20, face 20.5 counts as 20 and is built in as well.
        if (faceId >= DEFAULT_FACE_BEGIN_ID && faceId < DEFAULT_FACE_END_ID + 1) return nullptr;  // built in
        // No image has this id: answered at once, as any failed download is.
        LoggerHelper::Error("face id out of range: " + ::StringTools::ToText(faceId), false);
        if (luaCallback) {
            try {
                luaCallback({faceId, std::any()});
            } catch (const std::exception& e) {
                LoggerHelper::Error(std::string("avatar callback failed: ") + e.what(), false);
            }
        }
        return nullptr;
    }
    std::string file = FacePath(*imageId);
    std::error_code ec;
    // The file decides whether a picture counts as present; the dictionary only saves decoding it
    // again.
    if (fs::exists(file, ec)) {
        std::shared_ptr<Engine::Sprite> spr;
        if (auto it = loadedSprDic.find(*imageId); it != loadedSprDic.end()) spr = it->second;
        if (!spr) {
            std::ifstream in(file, std::ios::binary);
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            spr = MakeSprite(bytes);
            // A file that cannot be decoded is not cached; the callback is still answered, with an
            // empty value.
            if (spr) loadedSprDic[*imageId] = spr;
        }
        if (luaCallback) luaCallback({static_cast<double>(*imageId), spr ? std::any(spr) : std::any()});
        return spr;
    }
    // One download for each image id: a further request only adds its callback to those waiting.
    if (std::find(loadingFaceList.begin(), loadingFaceList.end(), *imageId) != loadingFaceList.end()) {
        loadingFaceDic[*imageId].push_back(std::move(luaCallback));
        return nullptr;
    }
    // Both entries are made before the routine starts, since it answers from them whenever it
    // ends. CallLuaCallback removes them together.
    loadingFaceDic[*imageId] = {std::move(luaCallback)};
    loadingFaceList.push_back(*imageId);
    // Built on first use and then kept, so apiUrl has to be set before the first download, and a
    // later change has no effect here.
    if (phpPath_getPicture.empty()) phpPath_getPicture = LocalConfig::apiUrl + "Picture/getPicture?";
    // The server's download sign is the MD5 of the empty text.
    std::string url = phpPath_getPicture + "imgid=" + std::to_string(*imageId) +
                      "&sign=" + util::CommonUtil::Md5Sum(std::string_view());
    StartRoutine(DownloadFace(*imageId, std::move(url)));
    return nullptr;
}

// The first request returns JSON with the picture's address, the second fetches the picture. Every
// way out answers through CallLuaCallback, directly or through `refuse`. A new exit must do the
// same, or the id would stay in loadingFaceList and later requests for it would wait for good.
Engine::Routine GalleryUtil::DownloadFace(std::int64_t imageId, std::string url) {
    // One deadline for the whole download, both requests.
    const auto start = std::chrono::steady_clock::now();
    const long deadline = downloadTimeoutMs;
    // A timeout is recognised by the start of the client's error text. The line logged names the
    // whole deadline, because the second request's own text would show only the time that was left
    // to it.
    auto timedOut = [&](const std::string& error, const std::string& from) {
        if (!error.starts_with("timed out after ")) return false;
        LoggerHelper::Error("avatar " + std::to_string(imageId) + " download timed out after " +
                                std::to_string(deadline) + " ms, url: " + from,
                            false);
        return true;
    };
    // A failed request: why, how many bytes came and from where, in one line.
    auto failed = [&](const char* what, Engine::WebRequest& r, const std::string& from) {
        const std::string why = r.error().empty() ? "status " + std::to_string(r.status()) : r.error();
        LoggerHelper::Error(std::string(what) + " failed (" + why + ", " +
                                std::to_string(r.downloadedBytes()) + " bytes), url: " + from,
                            false);
    };
    auto req = Engine::WebRequest::Get(url, {Engine::HttpClientSettings::maxReplyBytes(), deadline});
    // The routine's frame owns the request while it is suspended, so the raw pointer in the
    // condition stays valid.
    co_await Engine::WaitUntil{[r = req.get()] { return r->isDone(); }};
    if (!req->error().empty() || !Is2xx(req->status())) {
        if (!timedOut(req->error(), url)) failed("avatar address request", *req, url);
        CallLuaCallback(imageId, nullptr);
        co_return;
    }
    std::string imgurl;
    try {
        auto j = reply::ParseObject(req->text());
        // A status other than the text "0" leaves the address empty, which the next check answers
        // as no picture.
        if (reply::Text(j, "stat") == "0") imgurl = reply::Text(j, "imgurl");
    } catch (const ReplyError& e) {
        LoggerHelper::Debug(std::string("GetImgURL www null: field ") + e.what());
    }
    // Only web addresses are followed.
    if (!IsHttpUrl(imgurl)) {
        if (!imgurl.empty()) LoggerHelper::Debug("GetImgURL www null: not an http(s) address");
        CallLuaCallback(imageId, nullptr);
        co_return;
    }
    // The picture has its own size cap but only the time the address request left over.
    auto pic = Engine::WebRequest::Get(imgurl, {maxImageBytes, LeftOf(start, deadline)});
    co_await Engine::WaitUntil{[r = pic.get()] { return r->isDone(); }};
    auto refuse = [&](const std::string& why, std::size_t bytes) {
        LoggerHelper::Error(
            "avatar picture refused (" + why + ", " + std::to_string(bytes) + " bytes), url: " + imgurl,
            false);
        CallLuaCallback(imageId, nullptr);
    };
    // Has to come before the general error check, which would log an oversized picture as a plain
    // failed download.
    if (pic->error() == Engine::OverCapError(maxImageBytes)) {
        refuse("over " + std::to_string(maxImageBytes) + " bytes",
               static_cast<std::size_t>(pic->downloadedBytes()));
        co_return;
    }
    if (!pic->error().empty() || !Is2xx(pic->status())) {
        if (!timedOut(pic->error(), imgurl)) failed("avatar picture download", *pic, imgurl);
        CallLuaCallback(imageId, nullptr);
        co_return;
    }
    const std::string& body = pic->text();
    // The server may answer with a 2xx status and an error text. Looking for it before the picture
    // check puts its own words in the log.
    if (body.find("errorcode") != std::string::npos) {
        LoggerHelper::Debug("下载头像失败:" + util::QuoteOutside(body) + "===url:===" + imgurl);
        CallLuaCallback(imageId, nullptr);
        co_return;
    }
    if (auto why = PictureRefusal(BytesOf(body))) {
        refuse(*why, body.size());
        co_return;
    }
    // Decoded before anything is written, so a picture that cannot be shown never reaches the
    // disk.
    auto spr = MakeSprite(BytesOf(body));
    if (!spr) {
        refuse("decode failed", body.size());
        co_return;
    }
    std::error_code ec;
    std::string file = FacePath(imageId);  // its folder is made by the safe writer, following no link
    if (!fs::exists(file, ec)) {
        std::string error;
        // A failed save is only logged: the sprite is still cached and delivered, but without the
        // file the next request downloads it again.
        if (!WriteFile(file, BytesOf(body), error)) LoggerHelper::Error("SaveFaceImg: " + error, false);
    }
    stateStr = "保存头像到本地";
    loadedSprDic[imageId] = spr;
    CallLuaCallback(imageId, spr);
}

// The waiting callbacks are moved out and both records erased before the first call. A callback
// may ask for the same face again, which then starts afresh instead of changing the list being
// walked.
void GalleryUtil::CallLuaCallback(std::int64_t faceID, const std::shared_ptr<Engine::Sprite>& spr) {
    std::vector<LuaCallback> waiting;
    if (auto it = loadingFaceDic.find(faceID); it != loadingFaceDic.end()) waiting = std::move(it->second);
    loadingFaceDic.erase(faceID);
    std::erase(loadingFaceList, faceID);
    for (auto& cb : waiting) {
        if (!cb) continue;
        // Caught one by one, so a failing callback does not keep the others from their answer.
        try {
            cb({static_cast<double>(faceID), spr ? std::any(spr) : std::any()});
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("avatar callback failed: ") + e.what(), false);
        }
    }
}

// Gives null when the bytes cannot be decoded. The rectangle uses the texture's size after
// loading, which need not be imgSize.
std::shared_ptr<Engine::Sprite> GalleryUtil::MakeSprite(std::span<const std::uint8_t> bytes) {
    auto texture = Engine::Texture::Create(imgSize, imgSize);
    if (!texture->LoadImage(bytes)) return nullptr;
    return Engine::Sprite::Create(
        texture, {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())}, {0, 0});
}

// Without the permission, or during an upload, it returns without calling `callback`. Only a
// granted permission is remembered, so a refusal is asked again next time. The callback waits in
// luaCallbackSelectFace until UploadFace takes it; another pick before that replaces it.
void GalleryUtil::SelectFaceImg(LuaCallback callback) {
    if (!hasPermission)
        hasPermission = util::CommonUtil::GetPermission("android.permission.WRITE_EXTERNAL_STORAGE");
    if (!hasPermission || uploading) return;
    luaCallbackSelectFace = std::move(callback);
    (void)Engine::HostActivity::Current().Call("OpenGallery", {});
    stateStr = "调用相册";
}

// Scales the picture to a square of `size` and keeps the pixels strictly inside the radius. With
// size 4 the radius is 2: pixel (1,1) lies 1.41 from the centre and is kept, while (0,2) lies
// exactly 2 away and becomes transparent.
std::shared_ptr<Engine::Texture> GalleryUtil::CircleCut(const Engine::Texture& source, int size) {
    auto out = Engine::Texture::Create(size, size);
    const int r = size / 2;
    Engine::Color32 last{255, 255, 255, 255};
    std::vector<Engine::Color32> pixels(static_cast<std::size_t>(size) * size);
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < size; ++j) {
            double di = i - r, dj = j - r;
            Engine::Color32 c;
            if (std::sqrt(di * di + dj * dj) < r) {
                last = source.GetPixelBilinear(static_cast<float>(j) / static_cast<float>(size),
                                               static_cast<float>(i) / static_cast<float>(size));
                c = last;
            } else {
                // Pixels outside take the colour of the last one inside with alpha 0, so smoothing
                // along the rim mixes in a similar colour. White applies until the first pixel
                // inside is met.
                c = {last.r, last.g, last.b, 0};
            }
            pixels[static_cast<std::size_t>(i) * size + j] = c;
        }
    out->SetPixels32(pixels);
    out->Apply();
    return out;
}

void GalleryUtil::CircleImage_Upload(std::span<const std::uint8_t> bytes) {
    Engine::Texture picked(2, 2);
    // The header check runs first and the `||` stops there, so a refused picture is not decoded.
    if (!AcceptableImage(bytes) || !picked.LoadImage(bytes)) {
        LoggerHelper::Error("the picked picture is not an image within the size cap", false);
        return;
    }
    auto cut = CircleCut(picked, imgSize);
    // Set before the routine starts, so SelectFaceImg refuses a new pick from here on; UploadFace
    // clears it once the request has ended. A picture refused above leaves it unset.
    uploading = true;
    if (phpPath_upload.empty()) phpPath_upload = LocalConfig::apiUrl + "Picture/newupload";
    StartRoutine(UploadFace(cut->EncodeToPNG()));
}

// Shows the cut picture to the waiting callback first, before the server has accepted it. The
// upload's success is announced separately by an event; a failure shows only in the log or in
// stateStr.
Engine::Routine GalleryUtil::UploadFace(std::vector<std::uint8_t> png) {
    auto spr = MakeSprite(png);
    if (luaCallbackSelectFace) {
        auto cb = std::move(luaCallbackSelectFace);
        // A moved-from callback need not be empty, so it is reset explicitly; one pick is then
        // answered once.
        luaCallbackSelectFace = {};
        try {
            cb({spr ? std::any(spr) : std::any()});
        } catch (const std::exception& e) {
            LoggerHelper::Error(std::string("avatar callback failed: ") + e.what(), false);
        }
    }
    // These four fields make up the sign and are repeated in the body; the picture is added to the
    // body alone.
    ParamMap signed_;
    signed_.Put("ptid", std::to_string(LocalConfig::GetPTID()));
    signed_.Put("zid", LocalConfig::zoneId);
    signed_.Put("roleid", LocalConfig::roleId);
    signed_.Put(
        "nowtime",
        std::to_string(static_cast<std::int64_t>(util::TimeCtrl::Instance().GetNowTimeMs() / 1000.0)));
    // Base64 uses "+", "/" and "=", which have meanings of their own in a form body; unescaped, a
    // "+" would be read as a space.
    std::string body = "data=" + EscapeDataString(util::des::Base64Encode(png));
    for (const auto& [k, v] : signed_.entries()) body += "&" + k + "=" + EscapeDataString(v);
    body += "&sign=" + GetArgsSignStr(signed_);
    auto req = Engine::WebRequest::Post(phpPath_upload, std::move(body), "application/x-www-form-urlencoded");
    co_await Engine::WaitUntil{[r = req.get()] { return r->isDone(); }};
    if (!req->error().empty()) {
        LoggerHelper::Debug(" OnUploadWithSign www error : " + req->error());
        uploading = false;
        co_return;
    }
    stateStr = "开始上传头像数据";
    std::optional<std::uint32_t> id;
    std::string data;
    try {
        auto j = reply::ParseObject(req->text());
        if (reply::Text(j, "stat") == "0") {
            data = reply::Text(j, "data");
            std::uint32_t v = 0;
            // "123" is taken. "12a" stops before its end, and "-1", "4294967296" and the empty
            // text give an error, so none of these sets an id.
            auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), v);
            // The id must be a whole uint32: anything else fails the upload.
            if (ec == std::errc() && end == data.data() + data.size() && !data.empty()) id = v;
        }
    } catch (const ReplyError& e) {
        LoggerHelper::Error(std::string("upload reply: malformed, field ") + e.what(), false);
    }
    // Cleared before the event goes out, so a listener may start the next pick at once.
    uploading = false;
    if (!id) {
        stateStr = "头像上传失败";
        co_return;
    }
    // The id is kept as the server's text, while the event carries it as a number.
    faceIdStr = data;
    CSEventTool::Send("UPLOAD_FACE_COMPLETE", {*id});
}

// Keys follow RootCollatedKeys, so the order in which a caller puts them does not matter. For a=1
// and b=2 the hash covers "a=1&b=2&key=" followed by the shared key.
std::string GalleryUtil::GetArgsSignStr(const ParamMap& args) {
    std::string query;
    for (const auto& key : RootCollatedKeys(args)) {
        if (!query.empty()) query += "&";
        query += key + "=" + ::StringTools::UrlEncode(*args.Find(key));
    }
    return util::CommonUtil::Md5Sum(query + "&key=" + net::CSWWWMgr::md5Key());
}

// Returns the whole reply only when the request has finished, and throws std::runtime_error with
// the address and the client's error when it fails.
std::string GalleryUtil::HttpPost(const std::string& Url, const std::string& postDataStr) {
    Engine::HttpRequest req;
    req.url = Url;
    req.method = Engine::HttpRequest::Method::PostForm;
    // Sent as UTF-8 with its byte count as the length.
    req.rawBody = postDataStr;
    // Makes the configured timeout apply even if nothing has read the settings before this call.
    ReadSettingsOnce();
    req.totalTimeoutMs = postTimeoutMs;
    req.maxBodyBytes = Engine::HttpClientSettings::maxReplyBytes();
    std::string reply;
    auto result = Engine::HttpClient::Perform(req, [&reply](const char* data, std::size_t size) {
        reply.append(data, size);
        return true;
    });
    if (!result.ok) throw std::runtime_error("HttpPost " + Url + ": " + result.error);
    return reply;
}

// The path is checked before the routine starts. Each outcome is reported through
// SCREEN_SHOT_RESULT: false with a message, or true alone.
void GalleryUtil::ScreenShoot(const std::string& savePath) {
    if (!UnderDataRoot(savePath)) {
        std::string message = "the path is outside the data root: " + savePath;
        LoggerHelper::Error("ScreenShoot error: " + message, false);
        CSEventTool::Send("SCREEN_SHOT_RESULT", {false, message});
        return;
    }
    StartRoutine(CaptureScreen(savePath));
}

// The path is taken by value, because the routine goes on after the caller's text may be gone.
Engine::Routine GalleryUtil::CaptureScreen(std::string savePath) {
    // Waits until the frame is fully drawn; captured earlier, the picture could be incomplete.
    co_await Engine::WaitEndOfFrame{};
    auto shot = Engine::CaptureScreenshotAsTexture();
    std::string error;
    if (!WriteFile(savePath, shot->EncodeToPNG(), error)) {
        LoggerHelper::Error("ScreenShoot error: " + error, false);
        CSEventTool::Send("SCREEN_SHOT_RESULT", {false, error});
        co_return;
    }
    CSEventTool::Send("SCREEN_SHOT_RESULT", {true});
}

// Without a texture or a callback nothing happens and nothing is reported. Otherwise the callback
// gets the path and an error text, which is empty on success.
void GalleryUtil::SaveGamePhotograhImg(const std::shared_ptr<Engine::Texture>& img,
                                       SaveGamePhotograhImgCallBack callBack) {
    if (!img || !callBack) return;
    LoggerHelper::Debug("准备保存游戏拍照到设备,imgName:savePhotograhImg");
    auto jpg = img->EncodeToJPG();
    std::string path = DataRoot() + "/gamePhotograhImg/savePhotograhImg.jpg";  // folder made as it is written
    // The previous photo is removed first, so a failed save does not leave an old picture under
    // the path given to the callback.
    Engine::SafeFile::RemoveEntry(path, false, nullptr);
    std::string error;
    if (jpg.empty())
        error = "the texture could not be encoded";
    else
        (void)WriteFile(path, jpg, error);
    // The error text alone decides between failure and success, which is why WriteFile's own
    // result is dropped above.
    if (!error.empty()) {
        callBack(path, error);
        return;
    }
    LoggerHelper::Debug("保存完成游戏拍照到设备,imgName:savePhotograhImg");
    callBack(path, "");
}

// The host does the copying. Its exceptions are not caught here and reach the caller.
void GalleryUtil::SaveImgToGallery(const std::string& filePath) {
    // The answer does not stop the save: the host asks again if it must.
    (void)util::CommonUtil::GetPermission("android.permission.WRITE_EXTERNAL_STORAGE");
    (void)Engine::HostActivity::Current().Call("saveImgToGallery", {filePath});
}

}  // namespace Zentho::Sys
