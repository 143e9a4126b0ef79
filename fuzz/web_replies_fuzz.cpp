// Web replies the platform layer reads: the avatar service's picture check and face ids, the shared JSON
// reply readers, and the channel and hall controllers' init, login and payment replies. Each is read or
// refused; none may crash.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "FuzzTemp.h"
#include "engine/loop/Player.h"
#include "platform/AnZhuoHomeController.h"
#include "platform/GalleryUtil.h"
#include "platform/hall/Hall360HomeController.h"

using namespace Zentho::Sys;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine::Player player;  // the controllers post to scene objects
    fuzzkit::Scratch();
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)GalleryUtil::PictureRefusal(std::span<const std::uint8_t>(data, size));
    if (size >= sizeof(double)) {
        double id = 0;
        std::memcpy(&id, data, sizeof id);
        (void)GalleryUtil::ImageIdOf(id);
    }
    try {
        auto j = reply::ParseObject(text);
        for (const char* key : {"stat", "imgurl", "errorCode", "data", "errcode"}) {
            try {
                (void)reply::Text(j, key);
            } catch (const ReplyError&) {
            }
            try {
                (void)reply::Int(j, key);
            } catch (const ReplyError&) {
            }
        }
    } catch (const ReplyError&) {
    }
    {
        AnZhuoHomeController c;
        c.InitSDKCallBack(text);
        c.OnLoginCallBack(text);
        c.OnZFCallBack(text);
    }
    {
        Hall360HomeController h;
        h.OnZFCallBack(text);
    }
    return 0;
}
