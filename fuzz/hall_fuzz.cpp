// What the halls hand the client: the local hall address, the 360 hall's launch parameters and its order
// text. Each is read or refused.
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzTemp.h"
#include "engine/host/Hall360Library.h"
#include "engine/host/HallWebSocket.h"
#include "engine/loop/Player.h"
#include "platform/hall/Hall360HomeController.h"

using Zentho::Sys::Hall360HomeController;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Engine::Player player;  // scene objects need a running player
    fuzzkit::Scratch();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto a = Engine::HallWebSocket::ParseLocalAddress(text))
        if (a->port == 0) __builtin_trap();
    static auto lib = Engine::InstallFakeHall360Library();
    lib->initAnswer = true;
    lib->params = text;
    Hall360HomeController::Init360Hall();
    {
        Hall360HomeController c;
        c.TryCallZF(text, std::nullopt);
    }
    return 0;
}
