-- A chat line with emoji: the script rewrites the mark-up, shows the result and serves the images.
EmojiChat = { codes = {}, returned = {} }

local P = "<color=#00000000><size=%d>一</size></color>"

function EmojiChat.Wire(field)
    assert(EmojiField.reg1 == "<size=([0-9]|\\.)+>□\\d+</size>")
    assert(EmojiField.reg2 == "□\\d+" and EmojiField.rep2 == "一")
    assert(EmojiField.reg3 == "color=#00000000><size=\\d+>一</size></color")
    assert(EmojiField.rep1 == "<color=#00000000><size={0}>一</size></color>")
    local create = function(parent, code)
        assert(parent.name == "Chat")
        EmojiChat.codes[#EmojiChat.codes + 1] = code
        local go = Engine.SceneObject.New("Emoji" .. code)
        return go:AddComponent("Engine.RectTransform")
    end
    field.OnWillCreateItem = create
    assert(field.OnWillCreateItem == create)
    field.OnWillDesrtoyItem = function(obj)
        EmojiChat.returned[#EmojiChat.returned + 1] = obj.name
        Engine.Object.Destroy(obj)
    end
end

function EmojiChat.Show(field, line)
    local shown = field:TransformText(line)
    field.textComponent.text = shown
    return shown
end

function EmojiChat.Sizes(field)
    assert(EmojiChat.Show(field, "<size=0.99>□7</size>") == string.format(P, 19), "20 x 0.99 truncates")
    assert(EmojiChat.Show(field, "a<size=0>□7</size>b") == "a" .. string.format(P, 0) .. "b")
    assert(EmojiChat.Show(field, "plain") == "plain")
    for _, bad in ipairs({ "<size=1.2.3>□5</size>", "<size=.>□5</size>",
                           "<size=1>□1234567890123456789012345678901234567890</size>",
                           "<size=99999999999>□5</size>" }) do
        assert(EmojiChat.Show(field, bad) == bad, bad)
    end
    -- A bad mark-up beside a good one: only the good one becomes a placeholder.
    assert(EmojiChat.Show(field, "<size=1.2.3>□5</size><size=1>□6</size>") ==
        "<size=1.2.3>□5</size>" .. string.format(P, 20))
end

function EmojiChat.Pair(field)
    EmojiChat.codes = {}
    EmojiChat.Show(field, "<size=1>□1</size><size=1>□2</size>")
end

function EmojiChat.CutOff(field)
    EmojiChat.codes = {}
    EmojiChat.returned = {}
    local shown = field:TransformText("<size=1>□3</size><size=1>□4</size>")
    -- Only the first placeholder is shown: the second mark-up gets no image.
    field.textComponent.text = string.sub(shown, 1, #string.format(P, 20))
end
