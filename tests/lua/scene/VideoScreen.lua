-- A screen that plays videos through Zentho.VideoPlayCtrl and writes down every bus event it hears.
VideoScreen = { events = {} }

local function note(kind, ...)
    local parts = { kind }
    for i = 1, select("#", ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    VideoScreen.events[#VideoScreen.events + 1] = table.concat(parts, " ")
end

function VideoScreen.Open(ctrl, player, plane)
    VideoScreen.ctrl = ctrl
    ctrl.mediaPlayer = player
    ctrl.videoPlane = plane
    assert(ctrl.mediaPlayer == player and ctrl.videoPlane == plane)
    CSEventTool.Add("ON_VIDEO_COMPLETE", function(...) note("COMPLETE", ...) end)
    CSEventTool.Add("ON_VIDEO_FIRSTFRAME_READY", function(...) note("FIRST", ...) end)
    CSEventTool.Add("ON_VIDEO_SUBTITLE_CHANGE", function(...) note("SUB", ...) end)
end

-- The events heard since the last call, as one text.
function VideoScreen.Take()
    local t = table.concat(VideoScreen.events, ";")
    VideoScreen.events = {}
    return t
end

function VideoScreen.Names()
    local names = {}
    for _, n in ipairs({"Master", "BGM", "SoundEffect", "SE", "SceneObject", "SceneObject_Audio",
        "SceneObject_Audio_MainPlayer", "SceneObject_Audio_OtherPlayer", "SceneObject_Skill",
        "SceneObject_Skill_MainPlayer", "SceneObject_Skill_OtherPlayer", "UI", "Common_UI", "Dialog_UI"}) do
        assert(AudioConstant[n] == n, n)
    end
    AudioConstant.UI = "UI2"
    assert(AudioConstant.UI == "UI2")
    AudioConstant.UI = "UI"
    return true
end
