#pragma once
// The avatar service on the persistent scene object "GalleryUtil": downloads custom avatars from the game's
// web API, keeps them as PNG files under the data root ("/face/<image id>.png") and as sprites, answers the
// Lua callbacks waiting for them (each request exactly once), cuts a picture picked in the Android gallery
// to a circle and uploads it with a signed form. Also a screenshot to a file, a photo JPG, a gallery save,
// the web API's query signature and a blocking form POST. Main thread only; transfers are routines.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "platform/hall/HallPost.h"
#include "runtime/BaseClass.h"

namespace Zentho::Sys {

class GalleryUtil : public Zentho::BaseMonoClass {
  public:
    static constexpr const char* kObjectName = "GalleryUtil";
    static constexpr std::int32_t DEFAULT_FACE_BEGIN_ID = 60000000;
    static constexpr std::int32_t DEFAULT_FACE_END_ID = 60000010;
    static constexpr std::int32_t FACE_LIST_COUNT = 20;
    // Largest accepted edge of a downloaded or picked picture, read from its header (a setting).
    static inline int maxImageEdge = 4096;  // ZENTHO_AVATAR_MAX_EDGE overrides it at first use
    // Largest picture body taken (ZENTHO_AVATAR_MAX_BYTES), the deadline of a whole avatar download, both
    // requests included (ZENTHO_AVATAR_TIMEOUT_MS), and of the blocking HttpPost
    // (ZENTHO_HTTP_POST_TIMEOUT_MS). Each is read once, at the first GetInstance or HttpPost.
    static inline std::int64_t maxImageBytes = std::int64_t{8} << 20;
    static inline long downloadTimeoutMs = 60000;
    static inline long postTimeoutMs = 30000;

    // Receives [image id, sprite or nothing] (downloads) or [sprite] (a gallery pick).
    using LuaCallback = CSEventTool::EventBack;
    using SaveGamePhotograhImgCallBack =
        std::function<void(const std::string& path, const std::string& errorMsg)>;

    static GalleryUtil* GetInstance();

    void Awake() override;
    void Start() override;

    void SetFaceImageSize();
    void SelectFaceImg(LuaCallback callback);
    // The sprite when at hand, else null; the callback hears back once either way (not for built-in ids).
    std::shared_ptr<Engine::Sprite> GetFaceSpriteById(double faceId, LuaCallback luaCallback);
    std::string GetArgsSignStr(const ParamMap& args);
    // Blocks until the reply; throws std::runtime_error on failure.
    static std::string HttpPost(const std::string& Url, const std::string& postDataStr);
    // Only paths under the data root are written.
    void ScreenShoot(const std::string& savePath);
    void SaveGamePhotograhImg(const std::shared_ptr<Engine::Texture>& img,
                              SaveGamePhotograhImgCallBack callBack);
    void SaveImgToGallery(const std::string& filePath);
    void SaveImageToPhotosAlbumCallBack(const std::string& resultCode) { (void)resultCode; }

    // The picked picture's bytes: cut to a circle and uploaded.
    void CircleImage_Upload(std::span<const std::uint8_t> bytes);
    // `size` × `size` with the picture scaled in; outside the circle alpha 0.
    static std::shared_ptr<Engine::Texture> CircleCut(const Engine::Texture& source, int size);
    // The image id of a face id; none for the built-in faces and for values no image id can have.
    static std::optional<std::int64_t> ImageIdOf(double faceId);
    // Why downloaded or picked bytes are not kept as a picture ("empty", "not PNG/JPEG", "<w>x<h> over the
    // cap"), or none when their header is a PNG/JPEG within the edge cap.
    static std::optional<std::string> PictureRefusal(std::span<const std::uint8_t> bytes);

    std::string stateStr;
    std::string faceIdStr;
    int imgSize = 128;
    std::string phpPath_getPicture;
    std::string phpPath_upload;
    bool uploading = false;
    std::vector<std::int64_t> loadingFaceList;
    std::map<std::int64_t, std::vector<LuaCallback>> loadingFaceDic;
    std::map<std::int64_t, std::shared_ptr<Engine::Sprite>> loadedSprDic;
    LuaCallback luaCallbackSelectFace;
    std::int32_t selectedFaceId = 0;
    bool hasPermission = false;

  private:
    Engine::Routine DownloadFace(std::int64_t imageId, std::string url);
    Engine::Routine UploadFace(std::vector<std::uint8_t> png);
    Engine::Routine CaptureScreen(std::string savePath);
    void CallLuaCallback(std::int64_t faceID, const std::shared_ptr<Engine::Sprite>& spr);
    std::shared_ptr<Engine::Sprite> MakeSprite(std::span<const std::uint8_t> bytes);
    std::string FacePath(std::int64_t imageId) const;
};

}  // namespace Zentho::Sys
