// zentho-mapeditor --data DIR COMMAND ...: the editor's main road without a window. Prints every file
// written with its size, the restore summary and errors. Exit 0 on success, 1 when a step is refused,
// 2 on bad arguments.
// zentho-mapeditor --data DIR [--tool NAME] [--frames N | --until-quit] [--screenshot FILE]: the editor
// window (or a tool's); --frames quits after N frames, --until-quit when stdin reads "quit" or ends and
// prints after each frame what it has drawn and taken ("frame F presses P releases R keys K"), so a driver
// can wait for its input to be seen; --screenshot then writes the last frame as PNG. Exit 2 when no
// display can be reached.
#include <poll.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/EditorWindow.h"
#include "engine/loop/Player.h"
#include "engine/platform/Application.h"
#include "mapeditor/core/model/MapEditorModel.h"
#include "mapeditor/files/ShowMapMgrView.h"
#include "mapeditor/scene/EditorPlaceholderAssets.h"
#include "mapeditor/scene/MapEditorScene.h"
#include "mapeditor/scene/ToolScenes.h"
#include "mapeditor/views/ShowCreateViewFieldView.h"

namespace {

using namespace VorlinMapEditor;

int Usage(const char* why) {
    std::fprintf(
        stderr,
        "zentho-mapeditor: %s\n"
        "usage: zentho-mapeditor --data DIR create NAME W H | save NAME | export NAME | restore NAME |"
        " view-field MIN MAX\n"
        "       zentho-mapeditor --data DIR [--tool NAME] [--frames N | --until-quit] [--screenshot FILE]"
        "   (the window; tools: unit decorate army-move army-state switch sprite)\n",
        why);
    return 2;
}

bool IsInt(const std::string& s) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// What the last step wrote and removed; 1 with its error when it was refused.
int Report(bool ok, ShowMapMgrView& view) {
    for (const auto& f : view.written) std::printf("wrote %s %ju\n", f.path.c_str(), f.size);
    for (const auto& f : view.removed) std::printf("removed %s\n", f.c_str());
    for (const auto& m : view.messages) std::printf("note: %s\n", m.c_str());
    if (ok) return 0;
    std::fprintf(stderr, "error: %s\n", view.lastError.c_str());
    return 1;
}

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
    constexpr double kFrame = 1.0 / 30;
    QuitRequest quit;
    bool last = false;
    for (int i = 0; !last && (o.frames == 0 || i < o.frames); ++i) {
        auto start = std::chrono::steady_clock::now();
        // After a quit request one more frame is drawn, the one the screenshot keeps.
        last = o.untilQuit && quit.Asked();
        window->keepFrame = !o.screenshot.empty() && (last || i == o.frames - 1);
        if (!window->Frame(player, kFrame)) break;
        if (o.untilQuit) {
            const auto& seen = window->seen();
            std::printf("frame %lld presses %lld releases %lld keys %lld\n", seen.frames, seen.presses,
                        seen.releases, seen.keys);
            std::fflush(stdout);
        }
        std::this_thread::sleep_until(start + std::chrono::duration<double>(kFrame));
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
    if (args.size() >= 2 && args[0] == "--data") {
        data = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (data.empty()) return Usage("--data DIR is required");
    std::error_code ec;
    if (!std::filesystem::is_directory(data, ec)) return Usage("the data folder does not exist");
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
            if (!IsInt(v) || std::stoi(v) < 1) return Usage("--frames N must be a positive integer");
            window.frames = std::stoi(v);
        }
        if (a == "--screenshot") window.screenshot = v;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        windowed = true;
    }
    if (windowed) {
        if (!args.empty()) return Usage(("a command does not take the window's options: " + args[0]).c_str());
        if (!window.tool.empty()) {
            bool known = false;
            for (auto n : ToolNames()) known = known || n == window.tool;
            if (!known) return Usage(("unknown tool: " + window.tool).c_str());
        }
        if (window.untilQuit && window.frames != 0) return Usage("give --frames N or --until-quit, not both");
        if (!window.screenshot.empty() && window.frames == 0 && !window.untilQuit)
            return Usage("--screenshot needs --frames N or --until-quit");
        Engine::Application::SetDataPath(std::filesystem::absolute(data).lexically_normal().string());
        return RunWindow(window);
    }
    const std::string& cmd = args[0];
    auto want = [&](std::size_t n) { return args.size() == n + 1; };
    if (!((cmd == "create" && want(3)) ||
          ((cmd == "save" || cmd == "export" || cmd == "restore") && want(1)) ||
          (cmd == "view-field" && want(2))))
        return Usage(("bad command or argument count: " + cmd).c_str());
    if (cmd == "create" && !(IsInt(args[2]) && IsInt(args[3]))) return Usage("W and H must be integers");
    if (cmd == "view-field" && !(IsInt(args[1]) && IsInt(args[2])))
        return Usage("MIN and MAX must be integers");

    Engine::Application::SetDataPath(std::filesystem::absolute(data).lexically_normal().string());
    // What the editor scene sets and reads at start: the map projection, "common" and the templates.
    ShowMapMgrView::StartWithoutScene();

    ShowMapMgrView& view = ShowMapMgrView::Instance();
    if (cmd == "create") {
        // Creating saves at once: over a saved map of that name it would replace the map's work.
        if (ShowMapMgrView::HasSaveSet(args[1])) {
            std::fprintf(stderr, "error: 地图已存在:%s\n", args[1].c_str());
            return 1;
        }
        view.widthStr = args[2];
        view.heightStr = args[3];
        if (!view.CreateMapFun()) return Report(false, view);
        MapEditorModel::Instance().mapName = args[1];
        return Report(view.SaveClientFile(args[1]), view);
    }
    if (cmd == "save") {
        if (!view.LoadMap(args[1])) return Report(false, view);
        return Report(view.SaveClientFile(args[1]), view);
    }
    if (cmd == "export") {
        if (!view.LoadMap(args[1])) return Report(false, view);
        if (int rc = Report(view.ExportClientFile(args[1]), view); rc != 0) return rc;
        return Report(view.ExportServiceData(args[1]), view);
    }
    if (cmd == "restore") {
        bool ok = view.RebuildData(args[1]);
        std::printf("%s\n", view.lastRebuild.GetShowStr().c_str());
        return Report(ok, view);
    }
    auto& vf = ShowCreateViewFieldView::Instance();
    vf.minViewFieldStr = args[1];
    vf.maxViewFieldStr = args[2];
    return Report(vf.CreateViewFieldFun(), view);
}
