// zentho-mapeditor --data DIR COMMAND ...: the editor's main road without a window. Prints every file
// written with its size, the restore summary and errors. Exit 0 on success, 1 when a step is refused,
// 2 on bad arguments.
// zentho-mapeditor --data DIR [--tool NAME] [--frames N | --until-quit] [--screenshot FILE]: the editor
// window (or a tool's); --frames quits after N frames, --until-quit when stdin reads "quit" or ends and
// prints after each frame what it has drawn and taken ("frame F presses P releases R keys K wheels W"), so
// a driver can wait for its input to be seen; --screenshot then writes the last frame as PNG. Exit 2 when no
// display can be reached. SIGINT or SIGTERM ends the window at once, saving nothing (exit 128 + signal).
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/mapeditor/MapCommands.h"
#include "engine/gui/EditorWindow.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorScene.h"
#include "mapeditor/scene/ToolScenes.h"

namespace {

using namespace VorlinMapEditor;

struct WindowOptions {
    std::string tool;
    int frames = 0;  // 0: until the window is closed
    bool untilQuit = false;
    std::string screenshot;
};

// True once stdin has said "quit" or ended; never blocks.
class QuitRequest {
  public:
    bool Asked() {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        while (!asked_ && ::poll(&p, 1, 0) > 0) {
            char buf[256];
            ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) {
                asked_ = true;
                break;
            }
            line_.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; !asked_ && (nl = line_.find('\n')) != std::string::npos;
                 line_.erase(0, nl + 1))
                asked_ = line_.compare(0, nl, "quit") == 0;
        }
        return asked_;
    }

  private:
    bool asked_ = false;
    std::string line_;
};

volatile std::sig_atomic_t endSignal = 0;
void OnEndSignal(int sig) {
    endSignal = sig;
}

int RunWindow(const WindowOptions& o) {
    Engine::Player player;
    RegisterEditorPlaceholderAssets();
    if (o.tool.empty())
        BuildMapEditorScene();
    else
        BuildToolScene(o.tool);
    std::string error;
    std::string title = o.tool.empty() ? "zentho-mapeditor" : "zentho-mapeditor " + o.tool;
    auto window = Engine::EditorWindow::Open(title, 1280, 800, error);
    if (!window) {
        std::fprintf(stderr, "zentho-mapeditor: %s\n", error.c_str());
        return 2;
    }
    if (o.tool.empty()) {
        window->backgroundQuads = CollectMapViewQuads;
        // Closing with unsaved work asks first.
        window->onCloseRequest = [w = window.get()] {
            return ShowMapMgrView::Instance().AskBeforeDiscard("关闭", [w] { w->Close(); });
        };
    }
    // A terminal's Ctrl+C ends the editor: no question, nothing saved, as the signal's default would.
    std::signal(SIGINT, OnEndSignal);
    std::signal(SIGTERM, OnEndSignal);
    constexpr double kFrame = 1.0 / 30;
    QuitRequest quit;
    bool last = false;
    for (int i = 0; !last && (o.frames == 0 || i < o.frames); ++i) {
        if (endSignal) break;
        auto start = std::chrono::steady_clock::now();
        // After a quit request one more frame is drawn, the one the screenshot keeps.
        last = o.untilQuit && quit.Asked();
        window->keepFrame = !o.screenshot.empty() && (last || i == o.frames - 1);
        if (!window->Frame(player, kFrame)) break;
        if (o.untilQuit) {
            const auto& seen = window->seen();
            std::printf("frame %lld presses %lld releases %lld keys %lld wheels %lld\n", seen.frames,
                        seen.presses, seen.releases, seen.keys, seen.wheels);
            std::fflush(stdout);
        }
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kFrame));
    }
    if (endSignal) {
        std::fprintf(stderr, "zentho-mapeditor: ended by signal %d, nothing saved\n",
                     static_cast<int>(endSignal));
        return 128 + endSignal;
    }
    if (!o.screenshot.empty() && !window->Screenshot(o.screenshot)) {
        std::fprintf(stderr, "zentho-mapeditor: cannot write the screenshot %s\n", o.screenshot.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string data;
    if (const int bad = TakeDataFolder(args, data)) return bad;
    // The window's options; no command opens the window.
    WindowOptions window;
    bool windowed = args.empty();
    for (std::size_t i = 0; i < args.size();) {
        const std::string& a = args[i];
        if (a == "--until-quit") {
            window.untilQuit = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            windowed = true;
            continue;
        }
        if ((a != "--tool" && a != "--frames" && a != "--screenshot") || i + 1 == args.size()) {
            ++i;
            continue;
        }
        const std::string& v = args[i + 1];
        if (a == "--tool") window.tool = v;
        if (a == "--frames") {
            if (!IsIntArg(v) || std::stoi(v) < 1)
                return MapCommandUsage("--frames N must be a positive integer");
            window.frames = std::stoi(v);
        }
        if (a == "--screenshot") window.screenshot = v;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        windowed = true;
    }
    if (windowed) {
        if (!args.empty())
            return MapCommandUsage(("a command does not take the window's options: " + args[0]).c_str());
        if (!window.tool.empty()) {
            bool known = false;
            for (auto n : ToolNames()) known = known || n == window.tool;
            if (!known) return MapCommandUsage(("unknown tool: " + window.tool).c_str());
        }
        if (window.untilQuit && window.frames != 0)
            return MapCommandUsage("give --frames N or --until-quit, not both");
        if (!window.screenshot.empty() && window.frames == 0 && !window.untilQuit)
            return MapCommandUsage("--screenshot needs --frames N or --until-quit");
        Engine::Application::SetDataPath(std::filesystem::absolute(data).lexically_normal().string());
        return RunWindow(window);
    }
    // The commands run on the map core alone.
    return RunMapCommand(data, args);
}
