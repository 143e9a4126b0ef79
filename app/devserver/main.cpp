// zentho-devserver: the loopback login, gateway and HTTP peers for `make run` and manual testing.
// With --cdn DIR the HTTP peer also serves that folder as its CDN. Prints "login <port>", "gateway <port>"
// and "http <port>" lines, then serves until SIGTERM or SIGINT. With --pack ZIP it serves the PC resource
// pack at "/pack.txt" and "/pack.zip"; --pack-cut ends the first download of it part-way. With
// --stream-ms N every open login and gateway connection gets a game-time push every N ms, numbered from 1.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "app/devserver/DevServer.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

int Usage() {
    std::fprintf(
        stderr,
        "usage: zentho-devserver [--login-port N] [--gateway-port N] [--http-port N] [--sign-key K]\n"
        "                        [--cdn DIR] [--cdn-num N] [--pack ZIP [--pack-cut]] [--stream-ms N]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    uint16_t loginPort = 0, gatewayPort = 0, httpPort = 0;
    std::string key, cdn, pack;
    int cdnNum = 1;
    long streamMs = 0;
    bool packCut = false;
    if (const char* env = std::getenv("ZENTHO_HTTP_SIGN_KEY")) key = env;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--pack-cut") {
            packCut = true;
            continue;
        }
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        char* end = nullptr;
        long n = std::strtol(v.c_str(), &end, 10);
        const bool num = *end == '\0' && n >= 0 && n <= 65535;
        if (a == "--login-port" && num)
            loginPort = static_cast<uint16_t>(n);
        else if (a == "--gateway-port" && num)
            gatewayPort = static_cast<uint16_t>(n);
        else if (a == "--http-port" && num)
            httpPort = static_cast<uint16_t>(n);
        else if (a == "--sign-key")
            key = v;
        else if (a == "--cdn")
            cdn = v;
        else if (a == "--cdn-num" && num)
            cdnNum = static_cast<int>(n);
        else if (a == "--stream-ms" && num && n > 0)
            streamMs = n;
        else if (a == "--pack")
            pack = v;
        else
            return Usage();
    }
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);

    Zentho::devserver::GamePeer gateway, login;
    Zentho::devserver::HttpPeer http(key);
    http.KeepConnections();
    if (!cdn.empty()) http.ServeCdn(cdn, cdnNum);
    if (packCut && pack.empty()) return Usage();
    if (!pack.empty() && !http.ServePack(pack, packCut)) {
        std::fprintf(stderr, "zentho-devserver: %s is no readable zip archive\n", pack.c_str());
        return 1;
    }
    const uint16_t gp = gateway.Listen(gatewayPort);
    const uint16_t lp = login.Listen(loginPort);
    const uint16_t hp = http.Listen(httpPort);
    if (!gp || !lp || !hp) {
        std::fprintf(stderr, "zentho-devserver: cannot listen on 127.0.0.1\n");
        return 1;
    }
    gateway.SetHandler(Zentho::devserver::DefaultHandler(gp));
    login.SetHandler(Zentho::devserver::DefaultHandler(gp));
    std::printf("login %u\ngateway %u\nhttp %u\n", lp, gp, hp);
    std::fflush(stdout);
    for (uint64_t serial = 1; !g_stop; ++serial) {
        if (!streamMs) {
            pause();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(streamMs));
        auto frame = Zentho::devserver::GameTimeFrame(serial);
        login.Broadcast(frame);
        gateway.Broadcast(frame);
    }
    return 0;
}
